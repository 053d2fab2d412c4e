/*
 * Gives typed access to the saved currencies, counters and ammunition, and announces changes to
 * those that displays follow. Getters go to the store on each call and keep no copy, so a value
 * written by a setter is seen by the next read. Damaged values are replaced by 0 for the reader
 * and logged once per key, while the stored entry stays as it is. DATASAVER lives as a service of
 * the current engine and owns the events and the list of reported keys; PrefsManager's functions
 * share the same read helper.
 */
#include "economy/datasaver.hpp"

#include <cmath>
#include <memory>

#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {
namespace {

// Looked up on each call rather than cached, so it follows the current engine.
engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

// The article is part of the text because it completes the log sentence, as in "holds a string
// where an int is kept".
const char* TypeName(engine::PrefsStore::Type type) {
    switch (type) {
        case engine::PrefsStore::Type::Int: return "an int";
        case engine::PrefsStore::Type::Float: return "a float";
        case engine::PrefsStore::Type::String: return "a string";
    }
    return "a value";
}

// The currencies and counters are 0 or more (`counted`); the ammunition counters may go below 0. A value
// of another type or out of its range (a damaged or hand-edited store) is reported and read as an absent
// key would be, rather than being taken for 0 silently or carried into arithmetic.
std::int32_t ReadInt(std::string_view key, bool counted = true) {
    const engine::PrefsStore& store = Store();
    const auto type = store.TypeOf(key);
    // An absent key is the normal state of a new store and gives 0 without a report.
    if (!type) return 0;
    if (*type != engine::PrefsStore::Type::Int) {
        if (DATASAVER::instance().FirstReportOf(key))
            engine::Log::Error("DATASAVER: \"{}\" holds {} where an int is kept; it reads as 0", key, TypeName(*type));
        return 0;
    }
    const std::int32_t value = store.GetInt(key, 0);
    // A stored -5 is reported and read as 0 for coins, but returned as -5 for ammunition, which
    // passes counted as false.
    if (counted && value < 0) {
        if (DATASAVER::instance().FirstReportOf(key))
            engine::Log::Error("DATASAVER: \"{}\" holds {}, below 0; it reads as 0", key, value);
        return 0;
    }
    return value;
}

float ReadFloat(std::string_view key) {
    const engine::PrefsStore& store = Store();
    const auto type = store.TypeOf(key);
    if (!type) return 0.f;
    // The type must match exactly: a whole number stored as an int is refused as well.
    if (*type != engine::PrefsStore::Type::Float) {
        if (DATASAVER::instance().FirstReportOf(key))
            engine::Log::Error("DATASAVER: \"{}\" holds {} where a float is kept; it reads as 0", key, TypeName(*type));
        return 0.f;
    }
    const float value = store.GetFloat(key, 0.f);
    // The finite test is needed beside the comparison, because NaN < 0 is false and would pass as
    // a distance.
    if (!std::isfinite(value) || value < 0.f) {
        if (DATASAVER::instance().FirstReportOf(key))
            engine::Log::Error("DATASAVER: \"{}\" holds {}, not a distance; it reads as 0", key, value);
        return 0.f;
    }
    return value;
}

// The value is stored before the event is raised, since subscribers such as CashUpdate read it
// back inside their handler. The event is raised even if the value did not change; a null notify
// writes silently.
void WriteInt(std::string_view key, std::int32_t value, const engine::Event* notify) {
    Store().SetInt(key, value);
    if (notify) notify->Raise();
}

}  // namespace

DATASAVER& DATASAVER::instance() {
    // A service of the engine: each engine (each run, each test) starts with no subscribers.
    engine::Engine& engine = engine::Engine::Current();
    // The first call in an engine creates the service and hands its ownership to the engine, so a
    // kept pointer is valid only as long as that engine holds it.
    if (DATASAVER* saver = engine.FindService<DATASAVER>()) return *saver;
    return engine.SetService(std::unique_ptr<DATASAVER>(new DATASAVER));
}

// True only the first time a key is passed in, which keeps repeated reads of one bad entry from
// filling the log. A wrong type and a bad value share that single report.
bool DATASAVER::FirstReportOf(std::string_view key) {
    if (reported_.find(key) != reported_.end()) return false;
    reported_.emplace(key);
    return true;
}

std::int32_t DATASAVER::Coins() const { return ReadInt(keys::kCoins); }
void DATASAVER::SetCoins(std::int32_t v) { WriteInt(keys::kCoins, v, &allCashUpdate); }
std::int32_t DATASAVER::Bounty() const { return ReadInt(keys::kBounty); }
void DATASAVER::SetBounty(std::int32_t v) { WriteInt(keys::kBounty, v, &allBountyUpdate); }
std::int32_t DATASAVER::PoliceKilled() const { return ReadInt(keys::kPoliceKilled); }
void DATASAVER::SetPoliceKilled(std::int32_t v) { WriteInt(keys::kPoliceKilled, v, &PolicekilledUpdate); }
std::int32_t DATASAVER::CivilianKilled() const { return ReadInt(keys::kCivilianKilled); }
void DATASAVER::SetCivilianKilled(std::int32_t v) { WriteInt(keys::kCivilianKilled, v, &CivilianKilledUpdate); }

float DATASAVER::TotalDriveVehicle() const { return ReadFloat(keys::kVehicleDriven); }
// Writes first and raises afterwards, in the same order as WriteInt, which handles only ints.
void DATASAVER::SetTotalDriveVehicle(float km) {
    Store().SetFloat(keys::kVehicleDriven, km);
    TotalDrive.Raise();
}

std::int32_t DATASAVER::PoliceRewardClaimed() const { return ReadInt(keys::kPoliceRewardClaimed); }
// The reward counters pass no event, so a screen showing them has to read them again after a
// claim.
void DATASAVER::SetPoliceRewardClaimed(std::int32_t v) { WriteInt(keys::kPoliceRewardClaimed, v, nullptr); }
std::int32_t DATASAVER::CivilianRewardClaimed() const { return ReadInt(keys::kCivilianRewardClaimed); }
void DATASAVER::SetCivilianRewardClaimed(std::int32_t v) { WriteInt(keys::kCivilianRewardClaimed, v, nullptr); }
std::int32_t DATASAVER::DrivenKMSRewardClaimed() const { return ReadInt(keys::kDrivenKMSRewardClaimed); }
void DATASAVER::SetDrivenKMSRewardClaimed(std::int32_t v) { WriteInt(keys::kDrivenKMSRewardClaimed, v, nullptr); }

// The ammunition getters pass false so that a count below 0 reaches the caller unchanged; their
// setters raise no event.
std::int32_t PrefsManager::ExtraAmmoPistol() { return ReadInt(keys::kExtraAmmoPistol, false); }
void PrefsManager::SetExtraAmmoPistol(std::int32_t v) { Store().SetInt(keys::kExtraAmmoPistol, v); }
std::int32_t PrefsManager::ExtraAmmoRifle() { return ReadInt(keys::kExtraAmmoRifle, false); }
void PrefsManager::SetExtraAmmoRifle(std::int32_t v) { Store().SetInt(keys::kExtraAmmoRifle, v); }
std::int32_t PrefsManager::ExtraAmmoShotgun() { return ReadInt(keys::kExtraAmmoShotgun, false); }
void PrefsManager::SetExtraAmmoShotgun(std::int32_t v) { Store().SetInt(keys::kExtraAmmoShotgun, v); }
std::int32_t PrefsManager::ExtraAmmoSniper() { return ReadInt(keys::kExtraAmmoSniper, false); }
void PrefsManager::SetExtraAmmoSniper(std::int32_t v) { Store().SetInt(keys::kExtraAmmoSniper, v); }
std::int32_t PrefsManager::ExtraAmmoRPG() { return ReadInt(keys::kExtraAmmoRPG, false); }
void PrefsManager::SetExtraAmmoRPG(std::int32_t v) { Store().SetInt(keys::kExtraAmmoRPG, v); }

}  // namespace game
