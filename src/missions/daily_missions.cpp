/*
 * Three daily goals run on counters held in DATASAVER. DriveDistanceCheck feeds the driven
 * distance into it, and the manager, subscribed to its events, refreshes texts, claim controls and
 * badges from the stored values. DailyMissionsRewardClaim pays coins and marks a mission claimed,
 * or raises onResetMissions, which the manager answers by clearing counters, flags and controls.
 * The manager has to be subscribed before the claim component starts, since a reset with no
 * listener is put off.
 */
#include "missions/daily_missions.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "economy/date_text.hpp"
#include "economy/keys.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {

engine::Ref<DailyMissionsManager> DailyMissionsManager::instance;
engine::PerEngineEvent DailyMissionsRewardClaim::onResetMissions;

GANGCITY_DESCRIBE(DailyMissionsManager, engine::Behaviour) {
    using M = DailyMissionsManager;
    t.Field("TotalPoliceKilled", &M::TotalPoliceKilled)
        .Field("TotalCivilianKilled", &M::TotalCivilianKilled)
        .Field("TotalDrivenKMS", &M::TotalDrivenKMS)
        .Field("ClaimPoliceKilled", &M::ClaimPoliceKilled)
        .Field("ClaimCivilianKilled", &M::ClaimCivilianKilled)
        .Field("ClaimKMSDriven", &M::ClaimKMSDriven)
        .Field("ClaimedPoliceKilled", &M::ClaimedPoliceKilled)
        .Field("ClaimedCivilianKilled", &M::ClaimedCivilianKilled)
        .Field("ClaimedKMSDriven", &M::ClaimedKMSDriven)
        .Op("UpdatePoliceKilled", &M::UpdatePoliceKilled)
        .Op("UpdateCivilianKilled", &M::UpdateCivilianKilled)
        .Op("UpdateKMSDriven", &M::UpdateKMSDriven)
        .Op("ResetMissions", &M::ResetMissions);
}

GANGCITY_DESCRIBE(DailyMissionsRewardClaim, engine::Behaviour) {
    using C = DailyMissionsRewardClaim;
    t.Field("resetIntervalHours", &C::resetIntervalHours)
        .Field("NameText", &C::NameText)
        .Op("ClaimRewardPoliceKilled", &C::ClaimRewardPoliceKilled)
        .Op("ClaimRewardCivilianKilled", &C::ClaimRewardCivilianKilled)
        .Op("ClaimRewardKMSDriven", &C::ClaimRewardKMSDriven);
}

GANGCITY_DESCRIBE(DriveDistanceCheck, engine::Behaviour) {
    t.Field("distanceText", &DriveDistanceCheck::distanceText)
        .Field("totalDistance", &DriveDistanceCheck::totalDistance)
        .Op("AfterEnterCarSaveLocatn", &DriveDistanceCheck::AfterEnterCarSaveLocatn);
}

namespace {

// The kill goals are compared with a strict "greater than", so 4 officers leave the mission open
// and the fifth completes it.
constexpr int kPoliceGoal = 4;     // complete above this many officers
constexpr int kCivilianGoal = 9;   // complete above this many civilians
constexpr float kDrivingGoal = 5.f;  // complete at this many kilometres

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

// Scene references may be unset; those are skipped, so callers need no check of their own.
void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

void ShowBadges(bool show) {
    if (!GameManager::Instance) return;
    SetActive(GameManager::Instance->Notifier1, show);
    SetActive(GameManager::Instance->Notifier2, show);
}

std::string Km(float km) { return fmt::format("{:.2f}", km); }

}  // namespace

// ---- the missions ----

bool DailyMissionsManager::PoliceComplete() { return DATASAVER::instance().PoliceKilled() > kPoliceGoal; }
bool DailyMissionsManager::CiviliansComplete() { return DATASAVER::instance().CivilianKilled() > kCivilianGoal; }
// Unlike the kill goals this one includes its limit: exactly 5 km is complete.
bool DailyMissionsManager::DrivingComplete() { return DATASAVER::instance().TotalDriveVehicle() >= kDrivingGoal; }

// Recounted from the saved values at each call. With 6 officers unclaimed, 10 civilians already
// claimed and 3 km driven, the result is 1. Any flag value other than 1 counts as unclaimed.
int DailyMissionsManager::WaitingRewards() {
    const DATASAVER& s = DATASAVER::instance();
    return (PoliceComplete() && s.PoliceRewardClaimed() != 1 ? 1 : 0) +
           (CiviliansComplete() && s.CivilianRewardClaimed() != 1 ? 1 : 0) +
           (DrivingComplete() && s.DrivenKMSRewardClaimed() != 1 ? 1 : 0);
}

void DailyMissionsManager::Subscribe(bool on) {
    // Repeated calls with the same state do nothing, so a handler is not added twice.
    if (on == subscribed_) return;
    subscribed_ = on;
    DATASAVER& s = DATASAVER::instance();
    // The same object and method pairs are bound for both branches, so Remove names exactly what
    // Add registered. A handler added to one branch needs its counterpart in the other.
    const auto police = engine::Delegate::Bind(this, &DailyMissionsManager::UpdatePoliceKilled);
    const auto civilians = engine::Delegate::Bind(this, &DailyMissionsManager::UpdateCivilianKilled);
    const auto driving = engine::Delegate::Bind(this, &DailyMissionsManager::UpdateKMSDriven);
    const auto reset = engine::Delegate::Bind(this, &DailyMissionsManager::ResetMissions);
    if (on) {
        s.PolicekilledUpdate.Add(police);
        s.CivilianKilledUpdate.Add(civilians);
        s.TotalDrive.Add(driving);
        DailyMissionsRewardClaim::onResetMissions.Add(reset);
    } else {
        s.PolicekilledUpdate.Remove(police);
        s.CivilianKilledUpdate.Remove(civilians);
        s.TotalDrive.Remove(driving);
        DailyMissionsRewardClaim::onResetMissions.Remove(reset);
    }
}

void DailyMissionsManager::Awake() {
    instance = this;
    // Subscribed from creation, so a reset raised by the claim component's first frame reaches it.
    Subscribe(true);
}

void DailyMissionsManager::OnDestroy() {
    Subscribe(false);
    // Cleared only while it still points here; a manager created later may already have taken the
    // slot.
    if (instance == this) instance = nullptr;
}

// Shows the saved progress at once instead of waiting for the next counter event.
void DailyMissionsManager::Start() {
    UpdatePoliceKilled();
    UpdateCivilianKilled();
    UpdateKMSDriven();
}

// This only switches objects on. Hiding them again is left to Claim and ResetMissions, so a
// counter that drops does not by itself remove a claim control.
void DailyMissionsManager::Evaluate(bool complete, int claimed, const GO& claim, const GO& mark) {
    if (complete && claimed != 1) {
        SetActive(claim, true);
        // The count is recomputed rather than incremented because this runs on every counter
        // update: the fifth and the sixth officer both store 1 if nothing else is waiting.
        Store().SetInt(keys::kRewardClaimCount, WaitingRewards());
        ShowBadges(true);
    }
    if (claimed == 1) SetActive(mark, true);
}

void DailyMissionsManager::UpdatePoliceKilled() {
    const DATASAVER& s = DATASAVER::instance();
    Evaluate(PoliceComplete(), s.PoliceRewardClaimed(), ClaimPoliceKilled, ClaimedPoliceKilled);
    if (TotalPoliceKilled) TotalPoliceKilled->text = std::to_string(s.PoliceKilled());
}

void DailyMissionsManager::UpdateCivilianKilled() {
    const DATASAVER& s = DATASAVER::instance();
    Evaluate(CiviliansComplete(), s.CivilianRewardClaimed(), ClaimCivilianKilled, ClaimedCivilianKilled);
    if (TotalCivilianKilled) TotalCivilianKilled->text = std::to_string(s.CivilianKilled());
}

void DailyMissionsManager::UpdateKMSDriven() {
    const DATASAVER& s = DATASAVER::instance();
    Evaluate(DrivingComplete(), s.DrivenKMSRewardClaimed(), ClaimKMSDriven, ClaimedKMSDriven);
    if (TotalDrivenKMS) TotalDrivenKMS->text = Km(s.TotalDriveVehicle());
}

// Counters are zeroed before the claimed flags. In the opposite order a mission already paid would
// for a moment be both complete and unclaimed, and an update in between would offer its reward
// again.
void DailyMissionsManager::ResetMissions() {
    DATASAVER& s = DATASAVER::instance();
    s.SetPoliceKilled(0);
    s.SetCivilianKilled(0);
    s.SetTotalDriveVehicle(0.f);
    // The driven distance also exists as stored metres and in the tracker's running total. All
    // copies must be zeroed, or the tracker's next Update would write the old distance back.
    Store().SetFloat(keys::kTotalDistance, 0.f);
    Store().Flush();
    if (GameManager::Instance)
        if (auto* tracker = GameManager::Instance->gameObject().GetComponent<DriveDistanceCheck>())
            tracker->totalDistance = 0.f;
    s.SetPoliceRewardClaimed(0);
    s.SetCivilianRewardClaimed(0);
    s.SetDrivenKMSRewardClaimed(0);
    ShowBadges(false);
    // Evaluate never hides anything, so all six objects are switched off here, after the flags are
    // cleared.
    for (const GO* o : {&ClaimPoliceKilled, &ClaimCivilianKilled, &ClaimKMSDriven, &ClaimedPoliceKilled,
                        &ClaimedCivilianKilled, &ClaimedKMSDriven})
        SetActive(*o, false);
    Store().SetInt(keys::kRewardClaimCount, 0);
}

// ---- claims and the daily reset ----

void DailyMissionsRewardClaim::OnEnable() {
    if (NameText) NameText->text = Store().GetString(keys::kInputData);
}

void DailyMissionsRewardClaim::Start() {
    const engine::DateTime now = dates::Now();
    const auto last = dates::Read(keys::kLastMissionResetTime, "DailyMissionsRewardClaim");
    if (!last) {
        // Absent or unreadable: the interval starts now.
        dates::Write(keys::kLastMissionResetTime, now, true);
        return;
    }
    // With the default of 24, a last reset 23.5 hours ago returns here, while exactly 24 hours
    // goes on to the reset. A stored time later than now gives negative hours and waits too.
    const double hours = now.SecondsSince(*last) / 3600.0;
    if (hours < static_cast<double>(resetIntervalHours)) return;
    // Only a reset that reached the missions starts a new interval.
    if (onResetMissions.Empty()) return;
    onResetMissions.Raise();
    // The next interval counts from this start, not from the moment the old one ran out: a reset
    // made after 30 hours is followed by another no sooner than 24 hours later.
    dates::Write(keys::kLastMissionResetTime, now, true);
}

// One body serves all three missions: the setter comes as a plain function pointer, and the two
// member pointers pick which of the manager's objects to switch.
void DailyMissionsRewardClaim::Claim(bool complete, int claimed, void (*setClaimed)(int), int reward,
                                     engine::Ref<engine::GameObject> DailyMissionsManager::*control,
                                     engine::Ref<engine::GameObject> DailyMissionsManager::*mark) {
    if (!complete || claimed == 1) {
        engine::Log::Info("DailyMissionsRewardClaim: nothing to claim");
        return;
    }
    // The flag is set before the coins are added, so a further claim reads 1 and is refused above.
    setClaimed(1);
    // Without a manager in the scene the reward is still paid; only the visual switch is left out.
    if (DailyMissionsManager* manager = DailyMissionsManager::instance.get()) {
        SetActive(manager->*control, false);
        SetActive(manager->*mark, true);
    }
    // With two rewards waiting the first claim stores 1 and the badges stay lit; the second stores
    // 0 and turns them off. The lower bound keeps a count that was already 0 from going negative.
    const int waiting = std::max(0, Store().GetInt(keys::kRewardClaimCount) - 1);
    Store().SetInt(keys::kRewardClaimCount, waiting);
    if (waiting == 0) ShowBadges(false);
    DATASAVER& s = DATASAVER::instance();
    s.SetCoins(s.Coins() + reward);
}

// Completion and flag are read afresh at each call, so the claim is judged on the saved state and
// not on whether its control is visible.
void DailyMissionsRewardClaim::ClaimRewardPoliceKilled() {
    Claim(DailyMissionsManager::PoliceComplete(), DATASAVER::instance().PoliceRewardClaimed(),
          [](int v) { DATASAVER::instance().SetPoliceRewardClaimed(v); }, kPoliceMissionReward,
          &DailyMissionsManager::ClaimPoliceKilled, &DailyMissionsManager::ClaimedPoliceKilled);
}

void DailyMissionsRewardClaim::ClaimRewardCivilianKilled() {
    Claim(DailyMissionsManager::CiviliansComplete(), DATASAVER::instance().CivilianRewardClaimed(),
          [](int v) { DATASAVER::instance().SetCivilianRewardClaimed(v); }, kCivilianMissionReward,
          &DailyMissionsManager::ClaimCivilianKilled, &DailyMissionsManager::ClaimedCivilianKilled);
}

void DailyMissionsRewardClaim::ClaimRewardKMSDriven() {
    Claim(DailyMissionsManager::DrivingComplete(), DATASAVER::instance().DrivenKMSRewardClaimed(),
          [](int v) { DATASAVER::instance().SetDrivenKMSRewardClaimed(v); }, kDrivingMissionReward,
          &DailyMissionsManager::ClaimKMSDriven, &DailyMissionsManager::ClaimedKMSDriven);
}

// ---- the distance tracker ----

void DriveDistanceCheck::AfterEnterCarSaveLocatn() {
    // Must run before measuring begins in a new vehicle. Otherwise the first Update would add the
    // straight line from the previous vehicle's last position to this one.
    if (GameManager::Instance && GameManager::Instance->CurrentVehicle)
        lastPosition = GameManager::Instance->CurrentVehicle->transform().position();
    totalDistance = Store().GetFloat(keys::kTotalDistance, 0.f);
}

void DriveDistanceCheck::Update() {
    // Frames without a vehicle to follow (between an exit and the controller disabling it) are skipped.
    if (!GameManager::Instance || !GameManager::Instance->CurrentVehicle) return;
    DATASAVER& s = DATASAVER::instance();
    // Measuring stops only once the total is past 5 km. The saved value then stays there, still
    // complete, until a reset.
    if (s.TotalDriveVehicle() > kDrivingGoal) return;
    const glm::vec3 position = GameManager::Instance->CurrentVehicle->transform().position();
    // Sums the straight line between consecutive frames, in metres.
    totalDistance += glm::distance(lastPosition, position);
    // Stored every measured frame, so AfterEnterCarSaveLocatn can resume from the same total.
    Store().SetFloat(keys::kTotalDistance, totalDistance);
    Store().Flush();
    lastPosition = position;
    // The tracker works in metres and the mission in kilometres: 1240 m is saved as 1.24.
    s.SetTotalDriveVehicle(totalDistance / 1000.f);
    if (distanceText) distanceText->text = Km(s.TotalDriveVehicle());
}

}  // namespace game
