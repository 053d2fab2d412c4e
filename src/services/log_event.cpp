/*
 * Sends named analytics events and builds the numbered names used for them. The builders only join
 * a prefix and a number, and those with a limited range return an empty string for a number
 * outside it. Spelling and underscores differ between prefixes, and changing one would make the
 * event arrive under a new name.
 */
#include "services/log_event.hpp"

#include "platform/engine.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/log.hpp"

namespace game {

void LogEvent::LogGAEvent(const std::string& log) {
    // Engine::Current() is used only once an engine is known to exist; without one the event is
    // logged and dropped, not queued.
    if (!engine::Engine::HasCurrent()) {
        engine::Log::Error("LogEvent: no engine is running; the event {} was not sent", log);
        return;
    }
    engine::Engine::Current().Service<engine::Analytics>().Send(log);
}

namespace events {
namespace {

std::string Numbered(std::string_view prefix, int n) {
    return std::string(prefix) + std::to_string(n);
}

}  // namespace

std::string OfferedVehicle(int offerIndex) {
    // Turns an index from 0 into a name from 1: offer 0 is "Car1" and offer 4 is "Car5".
    return offerIndex >= 0 && offerIndex <= 4 ? Numbered("Car", offerIndex + 1) : std::string();
}

std::string PlayingRamp(int n) {
    return Numbered("PlyngRamp", n);
}
std::string CompletedRamp(int n) {
    return Numbered("CmpltRmpLvl", n);
}

std::string AcceptedCallLevel(int n) {
    return Numbered("Accpt_callLvl", n);
}
std::string RejectedCallLevel(int n) {
    return Numbered("Rjct_callLvl", n);
}
std::string StartedCallLevel(int n) {
    return Numbered("StrdtCallLvl", n);
}
std::string CompletedCallLevel(int n) {
    return Numbered("Cmplt_callLvl", n);
}
std::string LeftCallLevel(int n) {
    return Numbered("Leave_callLvl", n);
}

// One index runs through three vehicle kinds, and each range subtracts its own offset so that
// numbering restarts at 1: 30 gives "Car31", 31 gives "Bike_1", 35 gives "Bike_5", 36 gives
// "Heli1" and 39 gives "Heli4".
std::string PhoneVehicle(int selectionIndex) {
    if (selectionIndex >= 0 && selectionIndex <= 30)
        return Numbered("Car", selectionIndex + 1);
    if (selectionIndex >= 31 && selectionIndex <= 35)
        return Numbered("Bike_", selectionIndex - 30);
    if (selectionIndex >= 36 && selectionIndex <= 39)
        return Numbered("Heli", selectionIndex - 35);
    return {};
}

std::string DialCodeCar(int n) {
    return n >= 1 && n <= 25 ? Numbered("car", n) : std::string();
}

// Unlike the cars above, the count starts at 0 and the number is used unchanged, so 0 gives
// "Heli_0".
std::string DialCodeHeli(int n) {
    return n >= 0 && n <= 3 ? Numbered("Heli_", n) : std::string();
}

}  // namespace events
}  // namespace game
