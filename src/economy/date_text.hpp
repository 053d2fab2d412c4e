#pragma once

#include <optional>
#include <string_view>

#include "platform/store/date_time.hpp"

namespace game::dates {

/// The device's local time now.
[[nodiscard]] engine::DateTime Now();

/// The date-time stored as text under `key`: read in the device culture, then in the invariant one (for
/// text written before the culture changed). Nullopt when the key is absent or neither reads it; unreadable
/// text is logged once per read with `owner` named.
[[nodiscard]] std::optional<engine::DateTime> Read(std::string_view key, std::string_view owner);

/// Stores `value` under `key` as the device culture's date-time text; flushes when asked.
void Write(std::string_view key, engine::DateTime value, bool flush = false);

}  // namespace game::dates
