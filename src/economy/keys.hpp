#pragma once

#include <string>
#include <string_view>

/// Every key of the save store, in one place. A key built from a literal and a whole number appends the
/// number's decimal text with no separator and no leading zeros ("Vehicle" and 3 give "Vehicle3").
namespace game::keys {

// Currencies, counters and ammunition.
inline constexpr std::string_view kCoins = "coins";
inline constexpr std::string_view kBounty = "bounty";
inline constexpr std::string_view kPoliceKilled = "PoliceKilled";
inline constexpr std::string_view kCivilianKilled = "CivilianKilled";
inline constexpr std::string_view kVehicleDriven = "VehicleDriven";
inline constexpr std::string_view kPoliceRewardClaimed = "PoliceRewardClaimed";
inline constexpr std::string_view kCivilianRewardClaimed = "CivilianRewardClaimed";
inline constexpr std::string_view kDrivenKMSRewardClaimed = "DrivenKMSRewardClaimed";
inline constexpr std::string_view kTotalDistance = "TotalDistance";
inline constexpr std::string_view kRewardClaimCount = "RewardClaimCount";
inline constexpr std::string_view kLastMissionResetTime = "LastMissionResetTime";
inline constexpr std::string_view kExtraAmmoPistol = "ExtraAmmoPistol";
inline constexpr std::string_view kExtraAmmoRifle = "ExtraAmmoRifle";
inline constexpr std::string_view kExtraAmmoShotgun = "ExtraAmmoShotgun";
inline constexpr std::string_view kExtraAmmoSniper = "ExtraAmmoSniper";
inline constexpr std::string_view kExtraAmmoRPG = "ExtraAmmoRPG";
inline constexpr std::string_view kAmmoAddedOnce = "AmmoAddedOnce";
inline constexpr std::string_view kNOS = "NOS";
inline constexpr std::string_view kNitro = "nitro";
inline constexpr std::string_view kRopeAmount = "ropeAmount";

// Ownership and shop progress.
inline constexpr std::string_view kVehicle = "Vehicle";                // + car index
inline constexpr std::string_view kRewardCar = "RewardCar";            // + car index
inline constexpr std::string_view kSelectedWeapon = "SelectedWeapon";  // equipped kind; + gun index: owned
inline constexpr std::string_view kFirstuUnlocked = "FirstuUnlocked";
inline constexpr std::string_view kCar = "Car";  // + coin-store car index
inline constexpr std::string_view kGun = "Gun";  // + coin-store gun index
inline constexpr std::string_view kOneTimeShopOpen = "OneTimeShopOpen";
inline constexpr std::string_view kFirstTimeShopDOne = "FirstTimeShopDOne";
inline constexpr std::string_view kOneTimeCarPurchased = "OneTimeCarPurchased";
inline constexpr std::string_view kFirstTimeBuyed = "FirstTimeBuyed";
/// The garage's gun tab has been opened once on this device.
inline constexpr std::string_view kFirstGunTabOpen = "FirstGunTabOpen";

// Buildings and timed bonuses.
inline constexpr std::string_view kPassedTime = "PassedTime";
inline constexpr std::string_view kClaimedLast = "ClaimedLast";
inline constexpr std::string_view kTimepassed = "Timepassed";
inline constexpr std::string_view kLastClaimed = "LastClaimed";
inline constexpr std::string_view kDay = "Day";  // + day index 0 to 6
inline constexpr std::string_view kLastClaimedDay = "lastClaimedDay";
inline constexpr std::string_view kClicked = "clicked";
inline constexpr std::string_view kLeaveTimeData = "LeaveTimeData";
inline constexpr std::string_view kFirstTime = "FirstTime";
inline constexpr std::string_view kRadomValue = "RadomValue";
inline constexpr std::string_view kTimerKey = "TIMER_KEY";

// Missions, progress and timing.
inline constexpr std::string_view kCurrentLevel = "CurrentLevel";
inline constexpr std::string_view kLastLoginTime = "LastLoginTime";
inline constexpr std::string_view kPlayerMoney = "PlayerMoney";
inline constexpr std::string_view kLastExecutionTime = "LastExecutionTime";
inline constexpr std::string_view kUnlocked = "Unlocked";
inline constexpr std::string_view kMainCutScene = "mainCutScene";
inline constexpr std::string_view kTut = "Tut";
inline constexpr std::string_view kTut2 = "Tut2";
inline constexpr std::string_view kTut3 = "Tut3";

// Settings and profile.
inline constexpr std::string_view kMenuOnceAdded = "onceAdded";  // the main menu's first start
inline constexpr std::string_view kOnceAdded = "OnceAdded";      // the gameplay scene's first start
inline constexpr std::string_view kSound = "Sound";
inline constexpr std::string_view kMusicVolume = "MusicVolume";
inline constexpr std::string_view kQualityLevel = "QualityLevel";
inline constexpr std::string_view kArrow = "Arrow";
inline constexpr std::string_view kSteering = "Steering";
inline constexpr std::string_view kFlag = "Flag";
inline constexpr std::string_view kInputData = "InputData";
inline constexpr std::string_view kInputDate = "InputDate";
inline constexpr std::string_view kPrivacy = "Privacy";
inline constexpr std::string_view kOneTimeNameSet = "OneTimeNameSet";
inline constexpr std::string_view kOneTimeNameSet2 = "OneTimeNameSet2";
inline constexpr std::string_view kRateUsStatus = "RateUsStatus";

/// `literal` followed by the decimal text of `index` ("Vehicle", 3 → "Vehicle3").
[[nodiscard]] std::string Indexed(std::string_view literal, int index);

/// True when `key` is a key of the catalogue above, or a literal + index key of one of its families.
/// Keys that come from scene data (mission and building names) must not be one of these.
[[nodiscard]] bool IsCatalogueKey(std::string_view key);

/// Checks a store key that scene data supplies for `owner`; logs an error and returns false when it
/// is empty or would overwrite a catalogue key.
[[nodiscard]] bool CheckSceneKey(std::string_view key, std::string_view owner);

}  // namespace game::keys
