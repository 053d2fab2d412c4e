#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/event.hpp"

namespace game {

/// The currencies and daily-mission counters that several subsystems share. Holds no values of its own:
/// every read goes to the store and every write goes to the store at once, then notifies the property's
/// subscribers synchronously, in the order they subscribed.
class DATASAVER {
public:
    /// The running engine's instance, created on first use and destroyed with the engine.
    static DATASAVER& instance();

    DATASAVER(const DATASAVER&) = delete;
    DATASAVER& operator=(const DATASAVER&) = delete;

    [[nodiscard]] std::int32_t Coins() const;
    void SetCoins(std::int32_t value);
    [[nodiscard]] std::int32_t Bounty() const;
    void SetBounty(std::int32_t value);
    [[nodiscard]] std::int32_t PoliceKilled() const;
    void SetPoliceKilled(std::int32_t value);
    [[nodiscard]] std::int32_t CivilianKilled() const;
    void SetCivilianKilled(std::int32_t value);
    /// Kilometres driven for the daily driving mission.
    [[nodiscard]] float TotalDriveVehicle() const;
    void SetTotalDriveVehicle(float km);

    // 1 = today's reward of that daily mission has been claimed. Writing notifies nobody.
    [[nodiscard]] std::int32_t PoliceRewardClaimed() const;
    void SetPoliceRewardClaimed(std::int32_t value);
    [[nodiscard]] std::int32_t CivilianRewardClaimed() const;
    void SetCivilianRewardClaimed(std::int32_t value);
    [[nodiscard]] std::int32_t DrivenKMSRewardClaimed() const;
    void SetDrivenKMSRewardClaimed(std::int32_t value);

    // Change events, shared by the whole run.
    engine::Event allCashUpdate;
    engine::Event allBountyUpdate;
    engine::Event PolicekilledUpdate;
    engine::Event CivilianKilledUpdate;
    engine::Event TotalDrive;

    /// True the first time `key` is named in this run: a damaged stored value is reported once, not at
    /// every read.
    bool FirstReportOf(std::string_view key);

private:
    DATASAVER() = default;

    std::set<std::string, std::less<>> reported_;
};

/// The persistent extra-ammunition counters of the gun kinds, read and written straight through.
struct PrefsManager {
    [[nodiscard]] static std::int32_t ExtraAmmoPistol();
    static void SetExtraAmmoPistol(std::int32_t v);
    [[nodiscard]] static std::int32_t ExtraAmmoRifle();
    static void SetExtraAmmoRifle(std::int32_t v);
    [[nodiscard]] static std::int32_t ExtraAmmoShotgun();
    static void SetExtraAmmoShotgun(std::int32_t v);
    [[nodiscard]] static std::int32_t ExtraAmmoSniper();
    static void SetExtraAmmoSniper(std::int32_t v);
    [[nodiscard]] static std::int32_t ExtraAmmoRPG();
    static void SetExtraAmmoRPG(std::int32_t v);
};

}  // namespace game
