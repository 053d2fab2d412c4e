#include "economy/datasaver.hpp"

#include <memory>

#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {
namespace {

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

std::int32_t ReadInt(std::string_view key) { return Store().GetInt(key, 0); }

void WriteInt(std::string_view key, std::int32_t value, const engine::Event* notify) {
    Store().SetInt(key, value);
    if (notify) notify->Raise();
}

}  // namespace

DATASAVER& DATASAVER::instance() {
    // A service of the engine: each engine (each run, each test) starts with no subscribers.
    engine::Engine& engine = engine::Engine::Current();
    if (DATASAVER* saver = engine.FindService<DATASAVER>()) return *saver;
    return engine.SetService(std::unique_ptr<DATASAVER>(new DATASAVER));
}

std::int32_t DATASAVER::Coins() const { return ReadInt(keys::kCoins); }
void DATASAVER::SetCoins(std::int32_t v) { WriteInt(keys::kCoins, v, &allCashUpdate); }
std::int32_t DATASAVER::Bounty() const { return ReadInt(keys::kBounty); }
void DATASAVER::SetBounty(std::int32_t v) { WriteInt(keys::kBounty, v, &allBountyUpdate); }
std::int32_t DATASAVER::PoliceKilled() const { return ReadInt(keys::kPoliceKilled); }
void DATASAVER::SetPoliceKilled(std::int32_t v) { WriteInt(keys::kPoliceKilled, v, &PolicekilledUpdate); }
std::int32_t DATASAVER::CivilianKilled() const { return ReadInt(keys::kCivilianKilled); }
void DATASAVER::SetCivilianKilled(std::int32_t v) { WriteInt(keys::kCivilianKilled, v, &CivilianKilledUpdate); }

float DATASAVER::TotalDriveVehicle() const { return Store().GetFloat(keys::kVehicleDriven, 0.f); }
void DATASAVER::SetTotalDriveVehicle(float km) {
    Store().SetFloat(keys::kVehicleDriven, km);
    TotalDrive.Raise();
}

std::int32_t DATASAVER::PoliceRewardClaimed() const { return ReadInt(keys::kPoliceRewardClaimed); }
void DATASAVER::SetPoliceRewardClaimed(std::int32_t v) { WriteInt(keys::kPoliceRewardClaimed, v, nullptr); }
std::int32_t DATASAVER::CivilianRewardClaimed() const { return ReadInt(keys::kCivilianRewardClaimed); }
void DATASAVER::SetCivilianRewardClaimed(std::int32_t v) { WriteInt(keys::kCivilianRewardClaimed, v, nullptr); }
std::int32_t DATASAVER::DrivenKMSRewardClaimed() const { return ReadInt(keys::kDrivenKMSRewardClaimed); }
void DATASAVER::SetDrivenKMSRewardClaimed(std::int32_t v) { WriteInt(keys::kDrivenKMSRewardClaimed, v, nullptr); }

std::int32_t PrefsManager::ExtraAmmoPistol() { return ReadInt(keys::kExtraAmmoPistol); }
void PrefsManager::SetExtraAmmoPistol(std::int32_t v) { Store().SetInt(keys::kExtraAmmoPistol, v); }
std::int32_t PrefsManager::ExtraAmmoRifle() { return ReadInt(keys::kExtraAmmoRifle); }
void PrefsManager::SetExtraAmmoRifle(std::int32_t v) { Store().SetInt(keys::kExtraAmmoRifle, v); }
std::int32_t PrefsManager::ExtraAmmoShotgun() { return ReadInt(keys::kExtraAmmoShotgun); }
void PrefsManager::SetExtraAmmoShotgun(std::int32_t v) { Store().SetInt(keys::kExtraAmmoShotgun, v); }
std::int32_t PrefsManager::ExtraAmmoSniper() { return ReadInt(keys::kExtraAmmoSniper); }
void PrefsManager::SetExtraAmmoSniper(std::int32_t v) { Store().SetInt(keys::kExtraAmmoSniper, v); }
std::int32_t PrefsManager::ExtraAmmoRPG() { return ReadInt(keys::kExtraAmmoRPG); }
void PrefsManager::SetExtraAmmoRPG(std::int32_t v) { Store().SetInt(keys::kExtraAmmoRPG, v); }

}  // namespace game
