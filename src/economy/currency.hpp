#pragma once

#include <cstdint>
#include <limits>

#include "economy/datasaver.hpp"

namespace game::currency {

/// `balance` + `delta`, held within 0 … int32 max: a sum that would overflow stops at the largest
/// balance, and a charge larger than the balance leaves 0.
[[nodiscard]] constexpr std::int32_t Sum(std::int32_t balance, std::int64_t delta) {
    const std::int64_t sum = static_cast<std::int64_t>(balance) + delta;
    if (sum <= 0) return 0;
    if (sum >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(sum);
}

/// `value` + `delta` within the int32 range, for stored counts that may go below 0 (ammunition).
[[nodiscard]] constexpr std::int32_t SaturatingAdd(std::int32_t value, std::int64_t delta) {
    const std::int64_t sum = static_cast<std::int64_t>(value) + delta;
    if (sum <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (sum >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(sum);
}

/// Adds `delta` (negative to charge) to the stored coins, saturating; notifies the cash displays.
inline void AddCoins(std::int64_t delta) {
    DATASAVER& saver = DATASAVER::instance();
    saver.SetCoins(Sum(saver.Coins(), delta));
}

/// Adds `delta` to the stored bounty, saturating; notifies the bounty displays.
inline void AddBounty(std::int64_t delta) {
    DATASAVER& saver = DATASAVER::instance();
    saver.SetBounty(Sum(saver.Bounty(), delta));
}

}  // namespace game::currency
