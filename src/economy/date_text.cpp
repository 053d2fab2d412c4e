/*
 * Reaches the clock, the store and the device culture through the current engine at each call, so
 * no function here keeps state between calls.
 */
#include "economy/date_text.hpp"

#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/store/date_time_text.hpp"
#include "platform/store/prefs_store.hpp"

namespace game::dates {

engine::DateTime Now() { return engine::Engine::Current().clock().Now(); }

std::optional<engine::DateTime> Read(std::string_view key, std::string_view owner) {
    engine::Engine& e = engine::Engine::Current();
    // Tested first so that a key never written returns quietly; the error below is left for text
    // that is present but fails both parses.
    if (!e.store().HasKey(key)) return std::nullopt;
    const std::string text = e.store().GetString(key);
    if (auto value = engine::DateTimeText::ParseWithFallback(text, e.device().culture)) return value;
    engine::Log::Error("{}: the date under '{}' does not read ('{}')", owner, key, text);
    return std::nullopt;
}

void Write(std::string_view key, engine::DateTime value, bool flush) {
    engine::Engine& e = engine::Engine::Current();
    e.store().SetString(key, engine::DateTimeText::Format(value, e.device().culture));
    if (flush) e.store().Flush();
}

}  // namespace game::dates
