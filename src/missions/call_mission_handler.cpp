/*
 * Runs the story missions offered by phone, from the ringing call to the reward or the failure
 * panel. ShowCallPanel offers the stored level, accepting it builds the scene and loads the time
 * limit, and StartMission starts the clock, so accepting has to come first. Objective counters
 * lead to ActiveRewardPanel, and OnCompleteMission then advances the stored level; running out of
 * time, leaving, a wreck or a death tears the mission down without advancing it. currentLevel is
 * copied from the store on acceptance and indexes the per-level arrays, while PlayingMis,
 * StartMisTimer and isCmpltd decide together whether a completion counts.
 */
#include "missions/call_mission_handler.hpp"
#include "missions/mission_manager.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "economy/player_manager.hpp"
#include "missions/mission_manager.hpp"
#include "missions/mission_rewards.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/random.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/admob_handler.hpp"
#include "services/ads_timer_manger.hpp"
#include "services/log_event.hpp"
#include "vehicles/tank_manager.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace game {

engine::Ref<CallMissionhandler> CallMissionhandler::instance;

namespace {

using GO = CallMissionhandler::GO;

constexpr int kLastLevel = CallMissionhandler::kLevelCount - 1;
constexpr int kTankLevel = 2;
constexpr int kStealLevel = 3;
constexpr int kSpeedLevel = 4;
constexpr int kCivilianLevel = 5;
constexpr int kVehicleLevel = 6;
constexpr int kKillsToComplete = 5;
// The clock keeps running during this delay. A fifth kill with 0.3 s left in CMT still loses:
// Update reaches OnMisENd first, which clears PlayingMis, and the reward arriving at 0.5 s returns
// at its guard.
constexpr float kRewardDelay = 0.5f;
constexpr int kRifle = 2;
constexpr int kRocketLauncher = 4;

struct LevelTexts {
    const char* objective;
    const char* onScreen;
};

constexpr const char* kKillAll = "REACH THE DESTINATION USING VEHICLE AND KILL ALL THE GANGSTERS";
constexpr const char* kKillAllRpg = "REACH THE DESTINATION AND USE RPG TO KILL ALL THE GANGSTERS";

// Rows are in level order and indexed directly by currentLevel. A table shorter than kLevelCount
// still compiles and leaves null pointers in the missing rows, which SetText cannot turn into a
// string, so a new level needs its row here.
constexpr LevelTexts kTexts[CallMissionhandler::kLevelCount] = {
    {kKillAll, kKillAll},
    {kKillAllRpg, kKillAllRpg},
    {"REACH THE DESTINATION USE TANK AND KILL ALL THE GANGSTERS", "USE TANK AND KILL ALL THE GANGSTERS"},
    {"REACH THE DESTINATION & STEAL A VEHICLE FROM A HEAVILY GUARDED AREA", "STEAL A VEHICLE"},
    {"REACH A SPEED FROM 0 TO 200 IN 20 SEC.", "ACHIEVE 200 SPEED IN 20 SEC."},
    {"KILL A TOTAL OF 5 CIVILIANS.", "KILL 5 CIVILIANS."},
    {"DESTROY 5 CIVILIANS VEHICLES.", "USE GUN TO DESTROY 5 CIVILIAN VEHICLES."},
    {kKillAll, "REACH THE DESTINATION AND USE GUN TO KILL GANGSTERS."},
    {kKillAllRpg, "REACH THE DESTINATION AND USE RPG TO KILL GANGSTERS."},
    {kKillAll, kKillAll},
    {kKillAll, kKillAll},
    {kKillAll, kKillAll},
    {kKillAll, kKillAll},
    {kKillAll, kKillAll},
    {kKillAll, kKillAll},
    {kKillAll, kKillAll},
    {kKillAll, kKillAll},
};

bool ValidLevel(int level) { return level >= 0 && level <= kLastLevel; }

/// Levels whose mission is to kill gangsters created for it (level 3 guards the car to steal with them).
bool HasGangsters(int level) {
    // Levels 0, 1, 3 and everything from 7 up to the last pass; 2, 4, 5 and 6 do not. The tank
    // level is left out because StartMission creates its gangsters, not CheckLevelStats.
    return ValidLevel(level) && ((level <= kStealLevel && level != kTankLevel) || level > kVehicleLevel);
}

void SetActive(const GO& object, bool active) {
    if (object) object->SetActive(active);
}

void SetText(const CallMissionhandler::TextRef& text, const std::string& value) {
    if (text) text->text = value;
}

void PlaceAt(engine::GameObject& object, const GO& point) {
    // A missing point leaves the object where it stands instead of moving it to the origin.
    if (point) object.transform().SetPositionAndRotation(point->transform().position(), point->transform().rotation());
}

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

using rewards::AddCoins;
using rewards::Facade;
using rewards::InterstitialDue;

void Log(const std::string& event) { LogEvent::LogGAEvent(event); }

}  // namespace

GANGCITY_DESCRIBE(CallMissionhandler, engine::Behaviour) {
    using C = CallMissionhandler;
    t.Field("currentLevel", &C::currentLevel)
        .Field("PlayingMis", &C::PlayingMis)
        .Field("CallPanelActive", &C::CallPanelActive)
        .Field("StartMisTimer", &C::StartMisTimer)
        .Field("isCmpltd", &C::isCmpltd)
        .Field("CMT", &C::CMT)
        .Field("TotalKilled", &C::TotalKilled)
        .Field("civKilled", &C::civKilled)
        .Field("VehDestryd", &C::VehDestryd)
        .Field("SpeedAchievMis", &C::SpeedAchievMis)
        .Field("CivilianKillMis", &C::CivilianKillMis)
        .Field("VehicleDesMis", &C::VehicleDesMis)
        .Field("SpeedAchieved", &C::SpeedAchieved)
        .Field("spawned", &C::spawned)
        .Field("callPanel", &C::callPanel)
        .Field("LevelLoading", &C::LevelLoading)
        .Field("MisObjPanel", &C::MisObjPanel)
        .Field("OnScreenObj", &C::OnScreenObj)
        .Field("LeaveMisBtn", &C::LeaveMisBtn)
        .Field("RewardPanel", &C::RewardPanel)
        .Field("DoubleRewardbtn", &C::DoubleRewardbtn)
        .Field("DoubleRewardPanel", &C::DoubleRewardPanel)
        .Field("FailPanel", &C::FailPanel)
        .Field("civilianKilledObj", &C::civilianKilledObj)
        .Field("vehicledstryObj", &C::vehicledstryObj)
        .Field("Lvl4SCarSp", &C::Lvl4SCarSp)
        .Field("Lvl4EndP", &C::Lvl4EndP)
        .Field("PlayerCar", &C::PlayerCar)
        .Field("PlayerCar1", &C::PlayerCar1)
        .Op("ShowCallPanel", &C::ShowCallPanel)
        .Op("AcceptCall", &C::AcceptCall)
        .Op("AcceptAfterAd", &C::AcceptAfterAd)
        .Op("AcceptAfterAd2", &C::AcceptAfterAd2)
        .Op("RejectCall", &C::RejectCall)
        .Op("RejectAfterAd", &C::RejectAfterAd)
        .Op("RejectWithoutAd", &C::RejectWithoutAd)
        .Op("DeActvObjHint", &C::DeActvObjHint)
        .Op("CheckLevelStats", &C::CheckLevelStats)
        .Op("SpawnCharacterAftersomeTime", &C::SpawnCharacterAftersomeTime)
        .Op("EnterInTank", &C::EnterInTank)
        .Op("StartMission", &C::StartMission)
        .Op("ActivateLevel", &C::ActivateLevel)
        .Op("OnOrOff", &C::OnOrOff)
        .Op("ActiveObtext", &C::ActiveObtext)
        .Op("DisplayRampLevelTime", &C::DisplayRampLevelTime)
        .Op("OnkillGangster", &C::OnkillGangster)
        .Op("CivKiled", &C::CivKiled)
        .Op("VehDes", &C::VehDes)
        .Op("SpeedAchievedCmplt", &C::SpeedAchievedCmplt)
        .Op("ActiveStealVehicleTargt", &C::ActiveStealVehicleTargt)
        .Op("ActiveRewardPanel", &C::ActiveRewardPanel)
        .Op("OnClickDoubleReward", &C::OnClickDoubleReward)
        .Op("AfterwatchVideo", &C::AfterwatchVideo)
        .Op("OnClickContinue", &C::OnClickContinue)
        .Op("OnCompleteMission", &C::OnCompleteMission)
        .Op("OnMisENd", &C::OnMisENd)
        .Op("ContinueOnMisEnd", &C::ContinueOnMisEnd)
        .Op("ContinueOfFailAfterAd", &C::ContinueOfFailAfterAd)
        .Op("LeaveMission", &C::LeaveMission)
        .Op("kIlledinMisCar", &C::kIlledinMisCar)
        .Op("OnPlayerdeathReset", &C::OnPlayerdeathReset)
        .Op("Collect_Reward", &C::Collect_Reward)
        .Op("PlayAd", &C::PlayAd)
        .Op("showMedban", &C::showMedban)
        .Op("HideMedBan", &C::HideMedBan)
        .Op("StoredLevel", &C::StoredLevel)
        .Op("LevelEnemyCount", &C::LevelEnemyCount);
}

// ---- lifecycle ----

void CallMissionhandler::Awake() { instance = this; }

void CallMissionhandler::OnDestroy() {
    // The check keeps a director that is destroyed late from wiping the registration of one that
    // has replaced it.
    if (instance == this) instance = nullptr;
}

void CallMissionhandler::Start() {
    instance = this;
    // A director without any level (a scene built without the city) has nothing to offer but is no fault.
    if (levels.empty() && LvlSp.empty() && MisVehicles.empty() && PCarSp.empty() && CallPnlObjHInt.empty() &&
        MisTime.empty() && EnemySpw.empty()) {
        engine::Log::Info("CallMissionhandler: no story levels in this scene");
    } else {
        CheckLevelArrays();
    }
    ScheduleCall(40.f, 50.f);
}

// Only reports short arrays when the scene starts. The mission continues with what there is,
// because the set-up steps test their own index through HasEntry or a size check before they read.
void CallMissionhandler::CheckLevelArrays() const {
    const auto check = [](std::size_t size, const char* name) {
        if (size < static_cast<std::size_t>(kLevelCount))
            engine::Log::Error("CallMissionhandler: {} has {} entries of {}; the levels past it set up nothing from it",
                               name, size, kLevelCount);
    };
    check(levels.size(), "levels");
    check(LvlSp.size(), "LvlSp");
    check(MisVehicles.size(), "MisVehicles");
    check(PCarSp.size(), "PCarSp");
    check(CallPnlObjHInt.size(), "CallPnlObjHInt");
    check(MisTime.size(), "MisTime");
    check(EnemySpw.size(), "EnemySpw");
    // CreateLevelEnemies pairs Enemies[i] with SpEnem[i], so templates beyond the last spot are
    // not placed: 5 templates and 3 spots give 3 gangsters, while OnkillGangster waits for 5
    // kills.
    for (std::size_t level = 0; level < EnemySpw.size(); ++level)
        if (HasGangsters(static_cast<int>(level)) && EnemySpw[level].SpEnem.size() < Enemies.size())
            engine::Log::Error("CallMissionhandler: level {} places {} of its {} gangsters", level,
                               EnemySpw[level].SpEnem.size(), Enemies.size());
}

void CallMissionhandler::Update() {
    if (!StartMisTimer) return;
    // The end is noticed one frame after the time is used up. With CMT at 0.01 and a frame of
    // 0.016 s, CMT becomes -0.006 and the display shows zero; the next Update skips this branch,
    // stops the clock and fails the mission.
    if (CMT > 0.f) {
        CMT -= engine::Time::deltaTime();
        DisplayRampLevelTime(CMT);
        return;
    }
    StartMisTimer = false;
    if (!isCmpltd) OnMisENd();
}

int CallMissionhandler::StoredLevel() const {
    const int level = Store().GetInt(keys::kCurrentLevel, 0);
    // There is no upper limit here: a value past kLastLevel is returned as it is, and
    // ShowCallPanel reads it as the end of the story.
    if (level >= 0) return level;
    engine::Log::Error("CallMissionhandler: the stored level {} is negative; level 0 is offered", level);
    return 0;
}

int CallMissionhandler::LevelEnemyCount() const {
    // Counts the references that are not null, so the result can be lower than the size of
    // LevelEnemies.
    return static_cast<int>(std::count_if(LevelEnemies.begin(), LevelEnemies.end(), [](const GO& e) { return e.get(); }));
}

template <typename T>
bool CallMissionhandler::HasEntry(const std::vector<T>& array, const char* name) const {
    // Tests the level range as well as the array size, so a true result makes currentLevel a valid
    // index into this array, including after the cast to an unsigned type. A miss is logged and
    // the caller skips that part of the set-up.
    if (ValidLevel(currentLevel) && currentLevel < static_cast<int>(array.size())) return true;
    engine::Log::Info("CallMissionhandler: no {} entry for level {}", name, currentLevel);
    return false;
}

// ---- the call ----

void CallMissionhandler::ScheduleCall(float min, float max) {
    // Cancelling first keeps at most one call pending, so the latest request replaces the earlier
    // one. Several endings may therefore schedule a call without the phone ringing twice.
    CancelInvoke(&CallMissionhandler::ShowCallPanel);
    Invoke(&CallMissionhandler::ShowCallPanel, engine::RandomNumbers::Range(min, max));
}

void CallMissionhandler::ShowCallPanel() {
    GameManager* gm = GameManager::Instance.get();
    // An answered or running side mission holds the phone as a panel would.
    MissionManager* side = engine::Engine::Current().FindObjectOfType<MissionManager>();
    if ((gm && (gm->ShopOpened || gm->MapOpened || gm->MobileOpened || gm->PlayingRampLvl || gm->OtherPanelactive)) ||
        (side && side->MissionStarted)) {
        // A busy phone postpones the call rather than dropping it; the same test runs again 45 to
        // 50 s later.
        ScheduleCall(45.f, 50.f);
        return;
    }
    const int level = StoredLevel();
    // With the last level completed there is nothing to offer, and returning without ScheduleCall
    // ends the chain of calls.
    if (level > kLastLevel) return;
    // A side call still ringing gives way to the story call.
    if (side && side->IsRinging()) side->CancelPhoneCall();
    DeActvObjHint();
    if (level < static_cast<int>(CallPnlObjHInt.size())) SetActive(CallPnlObjHInt[static_cast<std::size_t>(level)], true);
    SetActive(callPanel, true);
    CallPanelActive = true;
    if (gm) {
        SetActive(gm->FullScreenMap, false);
        SetActive(gm->Star, false);
        // Marks the phone as an open panel, which also makes another run of ShowCallPanel postpone
        // itself. Each way of answering has to clear it again, or no further story call would get
        // through.
        gm->OtherPanelactive = true;
    }
    ShowFreeRoamHud(false);
    // One run-time binding each, so one tap answers once however often the phone has rung.
    if (acceptButton) acceptButton->onClick.SetListener(engine::Bind(this, &CallMissionhandler::AcceptCall));
    if (rejectButton) rejectButton->onClick.SetListener(engine::Bind(this, &CallMissionhandler::RejectCall));
    // ShowCallPanel can also be called directly while a timed call is still pending; without this
    // the phone would ring again over the open panel.
    CancelInvoke(&CallMissionhandler::ShowCallPanel);
}

void CallMissionhandler::ShowFreeRoamHud(bool show) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    SetActive(gm->MobileBtn, show);
    SetActive(gm->SuicideBtn, show);
    SetActive(gm->CarSpawnBtn, show);
    SetActive(gm->Shopbtn, show);
}

void CallMissionhandler::DeActvObjHint() {
    for (const GO& hint : CallPnlObjHInt) SetActive(hint, false);
}

// Picks one of three routes to SetUpAcceptedCall. With an advertisement due, set-up waits for the
// ShowInt callback; with none due, it runs at once and also clears the police; without a facade,
// it runs at once along the route used after an advertisement.
void CallMissionhandler::AcceptCall() {
    engine::Time::SetTimeScale(1);
    PlayingMis = true;
    AdmobHandler* facade = Facade();
    if (!facade) {
        AcceptAfterAd2();
        return;
    }
    if (!InterstitialDue()) {
        AcceptAfterAd();
        return;
    }
    facade->ShowInt(engine::Delegate::Bind(this, &CallMissionhandler::AcceptAfterAd2), false);
}

void CallMissionhandler::AcceptAfterAd() { SetUpAcceptedCall(true, false); }

void CallMissionhandler::AcceptAfterAd2() { SetUpAcceptedCall(false, true); }

// The shared set-up behind both accept routes. clearPolice removes the police, while
// afterInterstitial also discards an unoccupied leftover car to steal and ends with AfterAdShow.
void CallMissionhandler::SetUpAcceptedCall(bool clearPolice, bool afterInterstitial) {
    GameManager* gm = GameManager::Instance.get();
    engine::Time::SetTimeScale(1);
    PlayingMis = true;
    SetActive(callPanel, false);
    CallPanelActive = false;
    if (gm) gm->OtherPanelactive = false;
    // The car of the previous mission has to go before CheckLevelStats, because
    // SpawnMissionVehicle overwrites PlayerCar and the old car could no longer be reached through
    // it. A car the player is sitting in is spared.
    if (PlayerCar && !PlayerIsIn(PlayerCar)) engine::Destroy(PlayerCar.get());
    if (afterInterstitial && PlayerCar1 && !PlayerIsIn(PlayerCar1)) engine::Destroy(PlayerCar1.get());
    // Has to precede CheckLevelStats and the MisTime lookup, which both work from currentLevel.
    // The store may have advanced since the last mission, so the old value would build the wrong
    // level.
    currentLevel = StoredLevel();
    SetActive(LevelLoading, true);
    SetActive(civilianKilledObj, false);
    SetActive(vehicledstryObj, false);
    CheckLevelStats();
    if (clearPolice && gm) gm->RemoveAllPolice();
    if (HasEntry(MisTime, "MisTime")) CMT = MisTime[static_cast<std::size_t>(currentLevel)];
    Log(events::AcceptedCallLevel(currentLevel));
    // Reopens the completion guard; ActiveRewardPanel refuses to pay while this is set.
    isCmpltd = false;
    if (afterInterstitial && gm) gm->AfterAdShow();
}

void CallMissionhandler::RejectCall() {
    SetActive(callPanel, false);
    engine::Time::SetTimeScale(1);
    CallPanelActive = false;
    if (GameManager* gm = GameManager::Instance.get()) {
        SetActive(gm->FullScreenMap, true);
        SetActive(gm->Star, true);
        gm->OtherPanelactive = false;
    }
    ShowFreeRoamHud(true);
    // RejectAfterAd does the rescheduling and logging, so the next call comes after 45 to 50 s.
    RejectAfterAd();
}

void CallMissionhandler::RejectAfterAd() {
    isCmpltd = false;
    ScheduleCall(45.f, 50.f);
    Log(events::RejectedCallLevel(StoredLevel()));
}

void CallMissionhandler::RejectWithoutAd() {
    SetActive(callPanel, false);
    if (GameManager* gm = GameManager::Instance.get()) {
        SetActive(gm->FullScreenMap, true);
        SetActive(gm->Star, true);
        gm->OtherPanelactive = false;
    }
    ShowFreeRoamHud(true);
    CallPanelActive = false;
    // This refusal buys a longer rest than RejectCall does: 120 to 125 s against 45 to 50 s.
    ScheduleCall(120.f, 125.f);
    Log(events::RejectedCallLevel(StoredLevel()));
}

// ---- set-up ----

bool CallMissionhandler::PlayerIsIn(const GO& car) {
    if (!car) return false;
    // A VechicleManager on the car has the final word. The comparison with CurrentVehicle and
    // CurrentTank is reached only by objects without that component.
    if (const auto* handler = car->GetComponent<VechicleManager>()) return handler->PlayerIn;
    const GameManager* gm = GameManager::Instance.get();
    return gm && (gm->CurrentVehicle.get() == car.get() || gm->CurrentTank.get() == car.get());
}

void CallMissionhandler::MakeCharacterImmune(bool immune) {
    if (GameManager* gm = GameManager::Instance.get(); gm && gm->PlayerController) gm->PlayerController->immortal = immune;
}

// Prepares the world for currentLevel while the mission clock is still stopped: it takes the
// player out of any vehicle, queues the move to the level's start point, places the mission
// vehicle and gangsters, and sets the objective flags and text.
void CallMissionhandler::CheckLevelStats() {
    if (GameManager* gm = GameManager::Instance.get()) {
        if (gm->InCar || gm->InBus) {
            gm->ExitCar(false);
            Invoke(&CallMissionhandler::SpawnCharacterAftersomeTime, 4.f);
        } else if (gm->InBike) {
            gm->ExitBike(false);
            Invoke(&CallMissionhandler::SpawnCharacterAftersomeTime, 4.f);
        } else if (gm->InBoat) {
            gm->ExitBoat();
            Invoke(&CallMissionhandler::SpawnCharacterAftersomeTime, 4.f);
        } else if (gm->InHeli) {
            gm->ExitHeli(false);
            MakeCharacterImmune(true);
            Invoke(&CallMissionhandler::SpawnCharacterAftersomeTime, 2.f);
        }
        // A separate test, not another branch of the chain above: whoever is not in a tank,
        // including a player who has just left a car, passes through Exitparachute and becomes
        // immortal. That immunity lasts until StartMission lifts it.
        if (gm->InTank) {
            gm->ExitTank(false);
        } else {
            gm->Exitparachute();
            MakeCharacterImmune(true);
        }
    }
    // Requested on every path, since a player on foot or in a tank has to reach the start point
    // too. The car, bus, bike and boat branches ask for another placement at 4 s.
    Invoke(&CallMissionhandler::SpawnCharacterAftersomeTime, 2.f);
    // Everything below indexes by level, including kTexts, which has no check of its own.
    if (!ValidLevel(currentLevel)) return;

    if (currentLevel == kTankLevel) {
        // The tank mission uses its own tank, an object already in the scene that is placed and
        // shown rather than instantiated, so the free-roam tank is hidden meanwhile.
        if (GameManager* gm = GameManager::Instance.get()) SetActive(gm->Tank, false);
        if (HasEntry(MisVehicles, "MisVehicles"))
            if (const GO& tank = MisVehicles[kTankLevel].SceneObject) {
                if (HasEntry(PCarSp, "PCarSp")) PlaceAt(*tank, PCarSp[kTankLevel]);
                tank->SetActive(true);
            }
    } else {
        SpawnMissionVehicle();
    }
    // Has to come before SpawnLevelEnemies. On level 3 that call sets spawned, and this test would
    // then skip the car the player is meant to steal.
    if (currentLevel == kStealLevel && !spawned && Lvl4SpecialCar) {
        const GO& at = Lvl4SCarSp;
        // Without a spawn point the car appears at the origin, unrotated; the quaternion is given
        // with w first, so (1, 0, 0, 0) is the identity.
        PlayerCar1 = engine::Instantiate(Lvl4SpecialCar, at ? at->transform().position() : glm::vec3(0.f),
                                         at ? at->transform().rotation() : glm::quat(1.f, 0.f, 0.f, 0.f));
        SetActive(PlayerCar1, true);
    }
    if (HasGangsters(currentLevel)) SpawnLevelEnemies();
    // The three flags are assigned from the level each time, so at most one is true and none
    // survives from an earlier mission.
    SpeedAchievMis = currentLevel == kSpeedLevel;
    CivilianKillMis = currentLevel == kCivilianLevel;
    VehicleDesMis = currentLevel == kVehicleLevel;
    SetText(ObjTxt, kTexts[currentLevel].objective);
}

void CallMissionhandler::SpawnMissionVehicle() {
    if (!HasEntry(MisVehicles, "MisVehicles") || !HasEntry(PCarSp, "PCarSp")) return;
    const MissionVehicle& entry = MisVehicles[static_cast<std::size_t>(currentLevel)];
    const GO& at = PCarSp[static_cast<std::size_t>(currentLevel)];
    // Either a missing template or a missing spot means no vehicle is created; the rest of the
    // set-up carries on without it.
    if (!entry.Template || !at) return;
    PlayerCar = engine::Instantiate(entry.Template, at->transform().position(), at->transform().rotation());
    if (PlayerCar)
        if (auto* handler = PlayerCar->GetComponent<VechicleManager>()) SetActive(handler->EnvVehparticle, true);
}

void CallMissionhandler::CreateLevelEnemies() {
    if (!HasEntry(EnemySpw, "EnemySpw")) return;
    const std::vector<GO>& spots = EnemySpw[static_cast<std::size_t>(currentLevel)].SpEnem;
    // Template and spot share an index, so an empty entry on either side loses that one gangster
    // without shifting the others. New gangsters are appended, and the list is emptied only by
    // DestroyLevelEnemies.
    for (std::size_t i = 0; i < Enemies.size(); ++i) {
        if (i >= spots.size()) break;
        if (!Enemies[i] || !spots[i]) continue;
        LevelEnemies.emplace_back(
            engine::Instantiate(Enemies[i], spots[i]->transform().position(), spots[i]->transform().rotation()));
    }
}

void CallMissionhandler::SpawnLevelEnemies() {
    // Guards against a second set of gangsters if set-up runs again before the mission has ended.
    // The endings clear the flag; after a timeout that happens in ContinueOfFailAfterAd, not in
    // OnMisENd.
    if (spawned) return;
    CreateLevelEnemies();
    spawned = true;
}

void CallMissionhandler::SpawnCharacterAftersomeTime() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->Character || !HasEntry(LvlSp, "LvlSp")) return;
    // The start point is looked up when the timer fires, not when it was set, so it follows the
    // value currentLevel has at that moment.
    PlaceAt(*gm->Character, LvlSp[static_cast<std::size_t>(currentLevel)]);
}

void CallMissionhandler::EnterInTank() {
    if (currentLevel != kTankLevel || MisVehicles.size() <= static_cast<std::size_t>(kTankLevel)) return;
    if (const GO& tank = MisVehicles[kTankLevel].SceneObject)
        if (auto* handler = tank->GetComponent<TankManager>()) handler->EnterAfterAd();
    if (GameManager* gm = GameManager::Instance.get()) SetActive(gm->EnterCarBtn, false);
}

// ---- start ----

void CallMissionhandler::StartMission() {
    GameManager* gm = GameManager::Instance.get();
    ActivateLevel(currentLevel);
    if (gm) gm->OtherPanelactive = false;
    OnOrOff(false, 0);
    ActiveObtext();
    SetActive(LeaveMisBtn, true);
    // Gangster kills made between accepting the call and this point do not count towards the five.
    TotalKilled = 0;
    if (currentLevel == kTankLevel) {
        if (gm) SetActive(gm->TankEnterBtn, false);
        // The counterpart of HasGangsters leaving out level 2: these gangsters appear only when
        // the mission starts.
        CreateLevelEnemies();
    }
    EquipLevelWeapon();
    ShowCounterPanels();
    HideMedBan();
    // CMT was filled on acceptance but does not run down until this flag is set, so loading and
    // set-up cost the player no time.
    StartMisTimer = true;
    MakeCharacterImmune(false);
    Log(events::StartedCallLevel(currentLevel));
}

void CallMissionhandler::EquipLevelWeapon() {
    // The tank and the speed level are played from a vehicle and leave the player's weapon as it
    // is.
    if (!ValidLevel(currentLevel) || currentLevel == kTankLevel || currentLevel == kSpeedLevel) return;
    GameManager* gm = GameManager::Instance.get();
    PlayerManager* weapons = gm ? gm->playerManager.get() : nullptr;
    if (!weapons) return;
    // Levels 1 and 8 are the ones whose texts ask for the RPG and get item 4; the other armed
    // levels get item 2.
    weapons->OnEquipItem(currentLevel == 1 || currentLevel == 8 ? kRocketLauncher : kRifle);
}

void CallMissionhandler::ShowCounterPanels() {
    // Levels not named here need no branch, because SetUpAcceptedCall has already hidden both
    // counters.
    if (currentLevel == kCivilianLevel) {
        SetActive(civilianKilledObj, true);
        SetActive(vehicledstryObj, false);
    } else if (currentLevel == kVehicleLevel) {
        SetActive(civilianKilledObj, false);
        SetActive(vehicledstryObj, true);
    } else if (currentLevel == 7 || currentLevel == 8) {
        SetActive(civilianKilledObj, false);
        SetActive(vehicledstryObj, false);
    }
}

void CallMissionhandler::ActivateLevel(int levelIndex) {
    // Clearing first leaves at most one level object active; an index outside the array leaves
    // none.
    DeactivateLevels();
    if (levelIndex >= 0 && levelIndex < static_cast<int>(levels.size()))
        SetActive(levels[static_cast<std::size_t>(levelIndex)], true);
}

void CallMissionhandler::DeactivateLevels() {
    for (const GO& level : levels) SetActive(level, false);
}

void CallMissionhandler::OnOrOff(bool Enable, int x) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    for (const GO* object : {&gm->FullScreenMap, &gm->Star, &gm->EnemyGangs, &gm->MobileBtn, &gm->SuicideBtn,
                             &gm->CarSpawnBtn, &gm->Shopbtn, &gm->EnvVehicles})
        SetActive(*object, Enable);
    // A mission start passes (false, 0) and the endings pass (true, 1). Cancelling the pending
    // TogglePanelVisibility stops a toggle queued in free roam from firing during the mission;
    // startAutoF is called again afterwards.
    if (x == 1)
        gm->startAutoF();
    else
        gm->CancelInvoke(&GameManager::TogglePanelVisibility);
}

void CallMissionhandler::ActiveObtext() {
    SetActive(OnScreenObj, true);
    if (ValidLevel(currentLevel)) SetText(OnScreenObjtxt, kTexts[currentLevel].onScreen);
}

std::string CallMissionhandler::TimeText(float seconds) {
    // The countdown overshoots 0 by part of a frame before it ends; it never shows a negative time.
    const double t = std::max(0.0, static_cast<double>(seconds));
    // Each part is reduced to its own range and rounded down. For 3725.9 s, 1.03 hours gives 1,
    // 62.1 minutes modulo 60 gives 2 and 5.9 seconds gives 5, shown as 01:02:05. Hours start again
    // from 0 at 48, and the last second already reads 00:00:00.
    const int hours = static_cast<int>(std::floor(std::fmod(t / 3600.0, 48.0)));
    const int minutes = static_cast<int>(std::floor(std::fmod(t / 60.0, 60.0)));
    const int secs = static_cast<int>(std::floor(std::fmod(t, 60.0)));
    return fmt::format("{:02}:{:02}:{:02}", hours, minutes, secs);
}

void CallMissionhandler::DisplayRampLevelTime(float timeToDisplay) { SetText(MisTimeTxt, TimeText(timeToDisplay)); }

// ---- objectives ----

void CallMissionhandler::OnkillGangster() {
    TotalKilled += 1;
    if (TotalKilled < kKillsToComplete) return;
    // Starting again from 0 makes the fifth kill act once; a sixth counts as 1. On the steal level
    // five kills only change the objective text, and no reward is queued here.
    TotalKilled = 0;
    if (currentLevel == kStealLevel)
        ActiveStealVehicleTargt();
    else
        Invoke(&CallMissionhandler::ActiveRewardPanel, kRewardDelay);
}

void CallMissionhandler::ActiveStealVehicleTargt() { SetText(OnScreenObjtxt, "DELIVER THIS VEHICLE TO THE MARKED POINT"); }

void CallMissionhandler::CivKiled() {
    civKilled += 1;
    SetText(civiliankilled, std::to_string(civKilled));
    // Unlike TotalKilled, this counter runs on past 5 so that the display stays true, and each
    // further kill queues another completion. ClearObjectives sets it back to 0.
    if (civKilled >= kKillsToComplete) Invoke(&CallMissionhandler::ActiveRewardPanel, kRewardDelay);
}

void CallMissionhandler::VehDes() {
    VehDestryd += 1;
    SetText(vehiclesdestryd, std::to_string(VehDestryd));
    if (VehDestryd >= kKillsToComplete) Invoke(&CallMissionhandler::ActiveRewardPanel, kRewardDelay);
}

void CallMissionhandler::SpeedAchievedCmplt() {
    SpeedAchieved = true;
    Invoke(&CallMissionhandler::ActiveRewardPanel, kRewardDelay);
}

// ---- completion ----

void CallMissionhandler::ActiveRewardPanel() {
    // A completion pays once, and only while its mission runs: later kills past the fifth, a completion
    // landing after the time ran out, and leftover gangsters killed in free roam pay nothing.
    if (!PlayingMis || !StartMisTimer || isCmpltd) return;
    GameManager* gm = GameManager::Instance.get();
    isCmpltd = true;
    // Stopping the clock here keeps Update from reaching OnMisENd while the reward panel is open.
    StartMisTimer = false;
    rewards::OpenPanel({RewardPanel, DoubleRewardbtn, DoubleRewardPanel, TaskRewardTxt, TimeRewardTxt,
                        DoubleRewardPaneltxt});
    if (gm) gm->OtherPanelactive = true;
    doubleRewardOpen_ = true;
    // The basic reward is paid as the panel opens, not when the player continues; only the double
    // reward waits for the video.
    AddCoins(kReward);
    // The player has to be out of the stolen car before OnCompleteMission destroys it.
    if (currentLevel == kStealLevel && gm && gm->InCar) gm->ExitCar(false);
    Invoke(&CallMissionhandler::showMedban, 1.5f);
}

void CallMissionhandler::OnClickDoubleReward() {
    if (AdmobHandler* facade = Facade())
        facade->ShowRewardedVideo(engine::Delegate::Bind(this, &CallMissionhandler::AfterwatchVideo));
}

void CallMissionhandler::AfterwatchVideo() {
    // One double reward per completion, however often the button was tapped before the panel changed.
    if (!doubleRewardOpen_) return;
    // Closed before paying, so another callback from the same video button finds it false and
    // returns.
    doubleRewardOpen_ = false;
    rewards::PayDouble({RewardPanel, DoubleRewardbtn, DoubleRewardPanel, TaskRewardTxt, TimeRewardTxt,
                        DoubleRewardPaneltxt});
}

void CallMissionhandler::OnClickContinue() {
    GameManager* gm = GameManager::Instance.get();
    if (AdmobHandler* facade = Facade(); facade && InterstitialDue()) {
        // Completion does not wait for this advertisement: its callback only hides the banner, and
        // the steps below run straight away.
        facade->ShowInt(engine::Delegate::Bind(this, &CallMissionhandler::HideMedBan), true);
        if (gm) gm->AfterAdShow();
    }
    // Continuing gives up the double reward; a video callback that arrives later pays nothing.
    doubleRewardOpen_ = false;
    SetActive(RewardPanel, false);
    if (gm) SetActive(gm->TankEnterBtn, true);
    OnCompleteMission();
    spawned = false;
    SpeedAchieved = false;
}

// Resets only the counters and objective flags. The clock, spawned and the visible counter texts
// are left to each ending.
void CallMissionhandler::ClearObjectives() {
    civKilled = 0;
    VehDestryd = 0;
    PlayingMis = false;
    isCmpltd = false;
    SpeedAchievMis = false;
    CivilianKillMis = false;
    VehicleDesMis = false;
}

void CallMissionhandler::ResetCounterTexts() {
    SetText(civiliankilled, "0");
    SetText(vehiclesdestryd, "0");
}

void CallMissionhandler::OnCompleteMission() {
    GameManager* gm = GameManager::Instance.get();
    engine::Time::SetTimeScale(1);
    SetActive(LeaveMisBtn, false);
    if (gm) gm->OtherPanelactive = false;
    // Added in 64 bits so the largest stored value cannot overflow: 2147483647 + 1 is 2147483648
    // there, and the clamp writes 2147483647 back.
    const std::int64_t next = static_cast<std::int64_t>(Store().GetInt(keys::kCurrentLevel, 0)) + 1;
    Store().SetInt(keys::kCurrentLevel,
                   static_cast<std::int32_t>(std::min<std::int64_t>(next, std::numeric_limits<std::int32_t>::max())));
    DeactivateLevels();
    SetActive(OnScreenObj, false);
    HideMedBan();
    StartMisTimer = false;
    OnOrOff(true, 1);
    ClearObjectives();
    if (currentLevel == kStealLevel) DestroyCarToSteal();
    ScheduleCall(45.f, 50.f);
    // currentLevel still names the mission just finished, although the store already holds the
    // next one.
    Log(events::CompletedCallLevel(currentLevel));
}

// ---- failure, leaving, wreck, death ----

void CallMissionhandler::DestroyLevelEnemies() {
    // OnCompleteMission does not call this, so the survivors of a won mission stay in the world
    // and in the list until a later failure, departure, wreck or death.
    for (const GO& enemy : LevelEnemies)
        if (enemy) engine::Destroy(enemy.get());
    LevelEnemies.clear();
}

void CallMissionhandler::DestroyCarToSteal() {
    if (PlayerCar1) engine::Destroy(PlayerCar1.get());
}

void CallMissionhandler::ReleaseCarToSteal() {
    if (!PlayerCar1) return;
    // An occupied car is only vacated, not destroyed with the player inside. After a timeout,
    // ContinueOfFailAfterAd destroys it.
    if (PlayerIsIn(PlayerCar1)) {
        if (GameManager* gm = GameManager::Instance.get()) gm->ExitCar(false);
    } else {
        DestroyCarToSteal();
    }
}

// The first half of a timeout: it shows the failure panel and clears the mission, but brings back
// only the traffic. The rest of the HUD and the next call wait for ContinueOfFailAfterAd.
void CallMissionhandler::OnMisENd() {
    GameManager* gm = GameManager::Instance.get();
    SetActive(LeaveMisBtn, false);
    SetActive(OnScreenObj, false);
    SetActive(FailPanel, true);
    DestroyLevelEnemies();
    DeactivateLevels();
    if (currentLevel == kStealLevel) {
        ReleaseCarToSteal();
        SetActive(Lvl4EndP, false);
    }
    StartMisTimer = false;
    ClearObjectives();
    ResetCounterTexts();
    Invoke(&CallMissionhandler::showMedban, 2.f);
    if (gm) {
        SetActive(gm->EnvVehicles, true);
        gm->startAutoF();
    }
    SetText(MisTimeTxt, "0");
}

void CallMissionhandler::ContinueOnMisEnd() {
    AdmobHandler* facade = Facade();
    if (!facade || !InterstitialDue()) {
        ContinueOfFailAfterAd();
        return;
    }
    // Here the clean-up itself is the callback, unlike in OnClickContinue, so the failure panel
    // stays until the advertisement reports back.
    facade->ShowInt(engine::Delegate::Bind(this, &CallMissionhandler::ContinueOfFailAfterAd), false);
    if (GameManager* gm = GameManager::Instance.get()) gm->AfterAdShow();
}

void CallMissionhandler::ContinueOfFailAfterAd() {
    SetActive(FailPanel, false);
    PlayingMis = false;
    // Without this the next accepted mission would find spawned still set from the failed one and
    // create no gangsters.
    spawned = false;
    if (GameManager* gm = GameManager::Instance.get()) SetActive(gm->TankEnterBtn, true);
    HideMedBan();
    if (currentLevel == kStealLevel) DestroyCarToSteal();
    SpeedAchieved = false;
    OnOrOff(true, 1);
    ScheduleCall(45.f, 50.f);
}

// Quitting does at once what a timeout splits in two: it tears the mission down and restores the
// HUD under the failure panel. Scheduling the next call is still left to ContinueOfFailAfterAd.
void CallMissionhandler::LeaveMission() {
    SetActive(LeaveMisBtn, false);
    SetActive(OnScreenObj, false);
    SetActive(FailPanel, true);
    DestroyLevelEnemies();
    DeactivateLevels();
    // An unoccupied mission car goes now; one the player is driving stays and is looked at again
    // by the next SetUpAcceptedCall.
    if (PlayerCar && !PlayerIsIn(PlayerCar)) engine::Destroy(PlayerCar.get());
    if (currentLevel == kStealLevel) ReleaseCarToSteal();
    Invoke(&CallMissionhandler::showMedban, 2.f);
    StartMisTimer = false;
    spawned = false;
    ClearObjectives();
    ResetCounterTexts();
    OnOrOff(true, 1);
    if (GameManager* gm = GameManager::Instance.get()) {
        SetActive(gm->EnvVehicles, true);
        gm->startAutoF();
    }
    Log(events::LeftCallLevel(currentLevel));
}

// A quieter ending than LeaveMission: no failure panel is shown, no banner is queued and no new
// call is scheduled.
void CallMissionhandler::kIlledinMisCar() {
    SetActive(LeaveMisBtn, false);
    SetActive(OnScreenObj, false);
    DestroyLevelEnemies();
    DeactivateLevels();
    spawned = false;
    ClearObjectives();
    ResetCounterTexts();
    if (GameManager* gm = GameManager::Instance.get()) {
        SetActive(gm->EnvVehicles, true);
        gm->startAutoF();
    }
    SetText(MisTimeTxt, "0");
}

void CallMissionhandler::OnPlayerdeathReset() {
    SetActive(LeaveMisBtn, false);
    SetActive(OnScreenObj, false);
    // A death can also come while the phone is ringing, so the call panel is closed along with the
    // mission displays.
    SetActive(callPanel, false);
    DestroyLevelEnemies();
    DeactivateLevels();
    OnOrOff(true, 1);
    StartMisTimer = false;
    SetText(MisTimeTxt, "0");
    // Replaces any call still pending, so the wait after a death starts afresh.
    ScheduleCall(45.f, 50.f);
    if (currentLevel == kStealLevel) DestroyCarToSteal();
    spawned = false;
    ClearObjectives();
    ResetCounterTexts();
    if (GameManager* gm = GameManager::Instance.get()) SetActive(gm->EnvVehicles, true);
}

// ---- advertisements and banners ----

void CallMissionhandler::Collect_Reward() { ScheduleCall(40.f, 50.f); }

void CallMissionhandler::PlayAd() {
    AdmobHandler* facade = Facade();
    if (!facade || !InterstitialDue()) return;
    // The empty delegate means nothing waits for this advertisement; AfterAdShow is called
    // directly below.
    facade->ShowInt({}, false);
    if (GameManager* gm = GameManager::Instance.get()) gm->AfterAdShow();
}

void CallMissionhandler::showMedban() { rewards::ShowMediumBanner(true); }

void CallMissionhandler::HideMedBan() { rewards::ShowMediumBanner(false); }

}  // namespace game
