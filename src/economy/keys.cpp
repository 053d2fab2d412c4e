/*
 * Builds indexed save keys and guards the store's names: CheckSceneKey turns away a name from
 * scene data that is empty or that IsCatalogueKey recognises as a plain key or as a family name
 * plus a number. A new key must also be entered in the lists below, or the check will not protect
 * it.
 */
#include "economy/keys.hpp"

#include <array>

#include "platform/log.hpp"

namespace game::keys {

std::string Indexed(std::string_view literal, int index) {
    std::string key(literal);
    key += std::to_string(index);
    return key;
}

namespace {

constexpr std::array kPlainKeys = {
    kCoins, kBounty, kPoliceKilled, kCivilianKilled, kVehicleDriven, kPoliceRewardClaimed,
    kCivilianRewardClaimed, kDrivenKMSRewardClaimed, kTotalDistance, kRewardClaimCount, kLastMissionResetTime,
    kExtraAmmoPistol, kExtraAmmoRifle, kExtraAmmoShotgun, kExtraAmmoSniper, kExtraAmmoRPG, kAmmoAddedOnce, kNOS,
    kNitro, kRopeAmount, kSelectedWeapon, kFirstuUnlocked, kOneTimeShopOpen, kFirstTimeShopDOne,
    kOneTimeCarPurchased, kFirstTimeBuyed, kFirstGunTabOpen, kPassedTime, kClaimedLast, kTimepassed, kLastClaimed, kLastClaimedDay,
    kClicked, kLeaveTimeData, kFirstTime, kRadomValue, kTimerKey, kCurrentLevel, kLastLoginTime, kPlayerMoney,
    kLastExecutionTime, kUnlocked, kMainCutScene, kTut, kTut2, kTut3, kMenuOnceAdded, kOnceAdded, kSound,
    kMusicVolume, kQualityLevel, kArrow, kSteering, kFlag, kInputData, kInputDate, kPrivacy, kOneTimeNameSet,
    kOneTimeNameSet2, kRateUsStatus};

constexpr std::array kIndexedFamilies = {kVehicle, kRewardCar, kSelectedWeapon, kCar, kGun, kDay};

// Accepts just the form Indexed writes for a non-negative number: "0" and "12" pass, "03" and an
// empty text do not, so "Vehicle03" stays free for scene data.
bool IsDecimalIndex(std::string_view s) {
    if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

bool IsCatalogueKey(std::string_view key) {
    for (std::string_view k : kPlainKeys)
        if (key == k) return true;
    // The index has no upper limit, so "Day7" is reserved as well as "Day6". The length test
    // passes over a bare family name; that counts only when the plain list has it, as with
    // "SelectedWeapon".
    for (std::string_view family : kIndexedFamilies)
        if (key.size() > family.size() && key.substr(0, family.size()) == family &&
            IsDecimalIndex(key.substr(family.size())))
            return true;
    return false;
}

bool CheckSceneKey(std::string_view key, std::string_view owner) {
    if (key.empty()) {
        engine::Log::Error("{} has no name to store its progress under; it is disabled", owner);
        return false;
    }
    if (IsCatalogueKey(key)) {
        engine::Log::Error("{} stores its progress under \"{}\", a key the game already uses; it is disabled", owner,
                           key);
        return false;
    }
    return true;
}

}  // namespace game::keys
