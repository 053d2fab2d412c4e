// Speed cameras and ramp challenges: the capture and too-slow panels, the challenge's start, timer,
// time-out and success, and their rewards.
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "core/game_manager.hpp"
#include "core/speed_camera_and_ramps.hpp"
#include "economy/cash_update.hpp"
#include "economy/currency.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/engine.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"
#include "services/admob_handler.hpp"
#include "services/log_event.hpp"
#include "vehicles/vehicle_common.hpp"

namespace game {

namespace {

// In seconds; the clock shows it as 00:02:10.
constexpr float kRampTime = 130.f;
// Paid in claimReward, not at the moment the challenge is completed.
constexpr int kRampReward = 2000;
constexpr float kDrivingDrag = 0.01f;

void SetActive(const GameManager::GO& object, bool active) {
    if (object) object->SetActive(active);
}

void SetDrag(const GameManager::GO& object, float drag) { vehicle::SetDrag(object.get(), drag); }

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (text) text->text = value;
}

/// A number in decimal, without decimals when it is whole.
std::string Number(float value) {
    // Gives "85" for 85 and "85.5" for 85.5. The size limit keeps the integer conversion in range;
    // larger values are left to the formatter.
    if (std::floor(value) == value && std::abs(value) < 1e9f) return std::to_string(static_cast<long long>(value));
    return fmt::format("{}", value);
}

// Stops at the end of the shorter of count and list, so one count can be used for lists of
// different lengths.
void SetEach(const std::vector<GameManager::GO>& entries, std::size_t count, bool active) {
    for (std::size_t i = 0; i < count && i < entries.size(); ++i) SetActive(entries[i], active);
}

// Null for an index outside the list. The pointer refers into the vector itself, so use it before
// the vector changes size.
const GameManager::GO* Entry(const std::vector<GameManager::GO>& entries, int index) {
    if (index < 0 || index >= static_cast<int>(entries.size())) return nullptr;
    return &entries[static_cast<std::size_t>(index)];
}

void SetEntry(const std::vector<GameManager::GO>& entries, int index, bool active) {
    if (const GameManager::GO* entry = Entry(entries, index)) SetActive(*entry, active);
}

// Null when the index is out of range, the entry is empty or no such component is found, so
// callers need just one check.
template <typename T>
T* OnEntry(const std::vector<GameManager::GO>& entries, int index) {
    const GameManager::GO* entry = Entry(entries, index);
    return entry && *entry ? (*entry)->GetComponentInChildren<T>(true) : nullptr;
}

}  // namespace

void GameManager::DescribeRampFlows(engine::TypeBuilder<GameManager>& t) {
    using G = GameManager;
    t.Field("SpeedChecked", &G::SpeedChecked)
        .Field("SpedCaptureImage", &G::SpedCaptureImage)
        .Field("speedTooLowPnl", &G::speedTooLowPnl)
        .Field("ScreenShotFlash", &G::ScreenShotFlash)
        .Field("EndRampleve", &G::EndRampleve)
        .Field("CompleteRampLevel", &G::CompleteRampLevel)
        .Op("CaptureSpeedShow", &G::CaptureSpeedShow)
        .Op("OffCapturedSpeedDialogue", &G::OffCapturedSpeedDialogue)
        .Op("OffPanelSpeedCptr", &G::OffPanelSpeedCptr)
        .Op("GiveReward", &G::GiveReward)
        .Op("OnSpeedLess", &G::OnSpeedLess)
        .Op("ONStartRampLevel", &G::ONStartRampLevel)
        .Op("StartRampLevelAfterAd", &G::StartRampLevelAfterAd)
        .Op("Dismiss", &G::Dismiss)
        .Op("ActivePanel", &G::ActivePanel)
        .Op("DisplayRampLevelTime", &G::DisplayRampLevelTime)
        .Op("CheckLevelIfComplete", &G::CheckLevelIfComplete)
        .Op("OnCompleteRampLevel", &G::OnCompleteRampLevel)
        .Op("claimReward", &G::claimReward)
        .Op("ok", &G::ok);
}

// ---- speed camera ----

void GameManager::CaptureSpeedShow(float speed, float ReqSpeed, int reward) {
    // Stored in the field because the payout may come much later, from the panel's closing
    // callback, which carries no arguments.
    Reward = reward;
    const CallMissionhandler* director = CallMissionhandler::instance.get();
    // During a mission with the call panel active, the reward is paid at once, without a panel and
    // without stopping time.
    if (director && director->CallPanelActive && director->PlayingMis) {
        GiveReward();
        return;
    }
    // The game stands still until OffCapturedSpeedDialogue sets the scale back to 1.
    engine::Time::SetTimeScale(0);
    SetText(CaptrPnlreqspeed, Number(ReqSpeed));
    SetText(CaptrPnlcptrspeed, Number(speed));
    SetText(CaptrPnlrewtxt, std::to_string(reward));
    SetActive(SpedCaptureImage, true);
    SpeedChecked = speed;
    SetText(SpeedCapturedTxt, Number(speed));
}

void GameManager::OffCapturedSpeedDialogue() {
    // One capture pays once: a second tap on the close button, also while its interstitial runs, does
    // nothing.
    if (capturePending_ || !SpedCaptureImage || !SpedCaptureImage->activeSelf()) return;
    engine::Time::SetTimeScale(1);
    if (!admobHandler) {
        OffPanelSpeedCptr();
        return;
    }
    // Set before the advertisement is requested. If the callback ran inside ShowInt, setting the
    // flag afterwards would leave it on and block the next capture's close button.
    capturePending_ = true;
    admobHandler->ShowInt(engine::Delegate::Bind(this, &GameManager::OffPanelSpeedCptr), true);
}

// Hiding the panel also closes the way to a second payout, because OffCapturedSpeedDialogue
// refuses to act while the panel is inactive.
void GameManager::OffPanelSpeedCptr() {
    capturePending_ = false;
    SetActive(SpedCaptureImage, false);
    GiveReward();
}

// Takes the amount from Reward, so the caller must have set that field; CaptureSpeedShow does so
// first.
void GameManager::GiveReward() {
    if (cash) cash->CoinAMountToAdd = Reward;
    currency::AddCoins(Reward);
    if (CoinAnimatnTxt) {
        // The text is replaced before the object is shown, so the amount of an earlier reward does
        // not flash up.
        if (auto* label = CoinAnimatnTxt->GetComponentInChildren<engine::Text>(true)) label->text = std::to_string(Reward);
        CoinAnimatnTxt->SetActive(true);
    }
    if (Cashparticle)
        if (auto* effect = Cashparticle->GetComponentInChildren<engine::ParticleSystem>(true)) effect->Play();
}

// Shows the required speed only; unlike a capture, it neither stops time nor pays.
void GameManager::OnSpeedLess(int ReqSpeed) {
    SetActive(speedTooLowPnl, true);
    SetText(lowSpeedTxt, std::to_string(ReqSpeed));
}

// ---- ramp challenge: offer and start ----

void GameManager::ONStartRampLevel() { GatedInterstitial(&GameManager::StartRampLevelAfterAd, false, true); }

void GameManager::StartRampLevelAfterAd() {
    // RampIndex picks the same position in three parallel lists: start points, end points and
    // particles.
    const int k = RampIndex;
    auto* start = OnEntry<StartRampLevel>(RamplevelStartPoints, k);
    if (CurrentVehicle && start && start->SP)
        CurrentVehicle->transform().SetPositionAndRotation(start->SP->transform().position(),
                                                           start->SP->transform().rotation());
    PlayingRampLvl = true;
    SetDrag(Character, kDrivingDrag);
    SetDrag(CurrentVehicle, kDrivingDrag);
    SetActive(StartRampLevelPanel, false);
    // Everything goes off first and then entry k comes on, so exactly one marker can be lit
    // whatever was lit before.
    SetEach(Ramplevelparticles, Ramplevelparticles.size(), false);
    SetEntry(Ramplevelparticles, k, true);
    // Hidden triggers send no exit: both ends of this challenge are armed again for a later offer.
    if (start) start->Onetime = false;
    if (auto* end = OnEntry<EndRampLevel>(RampLevelEndPoints, k)) end->ResetOnetime();
    // Hides all the starts, so no second challenge can be offered during this one;
    // ResetRampChallenges shows them again.
    SetEach(RamplevelStartPoints, RamplevelStartPoints.size(), false);
    SetEntry(RampLevelEndPoints, k, true);
    CalculateRampLevelTime = true;
    SetActive(RmplevelTimetxtObj, true);
    // An active object whose group still had alpha 0 would stay invisible.
    if (RmplevelTimetxtObj)
        if (auto* group = RmplevelTimetxtObj->GetComponent<engine::CanvasGroup>()) group->alpha = 1.f;
    // UpdateRampTimer treats zero as time-out, so the time must be filled in before its next call,
    // now that the flag is on.
    RampLevelTime = kRampTime;
    LogEvent::LogGAEvent(events::PlayingRamp(k));
}

void GameManager::Dismiss() {
    if (!admobHandler) {
        ActivePanel();
        return;
    }
    admobHandler->ShowInt(engine::Delegate::Bind(this, &GameManager::ActivePanel), false);
}

// Closes the offer, despite its name. It also serves as the callback after the advertisement in
// Dismiss.
void GameManager::ActivePanel() {
    SetActive(StartRampLevelPanel, false);
    SetDrag(Character, kDrivingDrag);
    SetDrag(CurrentVehicle, kDrivingDrag);
}

// ---- ramp challenge: timer, time-out, success ----

void GameManager::UpdateRampTimer(float dt) {
    if (!CalculateRampLevelTime) return;
    // The frame that uses up the time still only updates the clock; the time-out follows on the
    // next call. With 0.01 left and a step of 0.016 the value becomes -0.006, the clock shows
    // zero, and the call after that ends the challenge.
    if (RampLevelTime > 0.f) {
        RampLevelTime -= dt;
        DisplayRampLevelTime(RampLevelTime);
    } else {
        // Cleared before the evaluation, so one time-out is handled once.
        CalculateRampLevelTime = false;
        CheckLevelIfComplete();
    }
}

void GameManager::DisplayRampLevelTime(float timeToDisplay) {
    // The last frame of a challenge may overshoot: the clock stops at zero.
    const float t = std::max(timeToDisplay, 0.f);
    // Each unit is rounded down: 129.4 seconds give 0 hours, 2 minutes and 9 seconds, shown as
    // 00:02:09. Hours wrap at 48.
    const int hours = static_cast<int>(std::floor(std::fmod(t / 3600.f, 48.f)));
    const int minutes = static_cast<int>(std::floor(std::fmod(t / 60.f, 60.f)));
    const int seconds = static_cast<int>(std::floor(std::fmod(t, 60.f)));
    SetText(RmplevelTimetxt, fmt::format("{:02}:{:02}:{:02}", hours, minutes, seconds));
}

void GameManager::OnCompleteRampLevel() {
    // Copied because RampIndex returns to 0 at the end, while the lists and the logged event need
    // the finished challenge's number.
    const int k = RampIndex;
    CalculateRampLevelTime = false;
    SetEntry(Ramplevelparticles, k, false);
    SetEntry(RampLevelEndPoints, k, false);
    RampLevelTime = 0.f;
    SetActive(RmplevelTimetxtObj, false);
    PlayingRampLvl = false;
    SetActive(CompleteRampLevel, true);
    // Otherwise the next time-out would be taken for a success.
    RampCmpltd = false;
    if (auto* start = OnEntry<StartRampLevel>(RamplevelStartPoints, k)) start->Onetime = false;
    LogEvent::LogGAEvent(events::CompletedRamp(k));
    RampIndex = 0;
}

// Decides between success and failure by RampCmpltd alone, so that flag has to be set before the
// call. Either way all the challenges are put on offer again afterwards.
void GameManager::CheckLevelIfComplete() {
    if (RampCmpltd) {
        OnCompleteRampLevel();
    } else {
        RampLevelTime = 0.f;
        SetActive(RmplevelTimetxtObj, false);
        RampIndex = 0;
        SetActive(EndRampleve, true);
    }
    ResetRampChallenges();
}

// Ends a running challenge without the time-out panel, because ONFallInWater opens the fail panel
// itself. Without a running challenge it changes nothing.
void GameManager::EndRampLevelOnDeath() {
    if (!PlayingRampLvl && !CalculateRampLevelTime) return;
    CalculateRampLevelTime = false;
    RampLevelTime = 0.f;
    SetActive(RmplevelTimetxtObj, false);
    RampIndex = 0;
    ResetRampChallenges();
}

void GameManager::ResetRampChallenges() {
    RampCmpltd = false;
    // The number of starts governs all three lists: SetEach copes with shorter ones, and entries
    // beyond that number keep their state.
    const std::size_t count = RamplevelStartPoints.size();
    SetEach(RamplevelStartPoints, count, true);
    SetEach(RampLevelEndPoints, count, false);
    SetEach(Ramplevelparticles, count, false);
    PlayingRampLvl = false;
}

void GameManager::claimReward() {
    // The callback is empty, so the coins below do not depend on the advertisement being shown or
    // finished.
    if (admobHandler) admobHandler->ShowInt(AfterLoading{}, false);
    currency::AddCoins(kRampReward);
    SetActive(CompleteRampLevel, false);
    SetDrag(Character, kDrivingDrag);
    SetDrag(CurrentVehicle, kDrivingDrag);
    OtherPanelactive = false;
}

// Closes the time-out panel; nothing is paid.
void GameManager::ok() {
    if (admobHandler) admobHandler->ShowInt(AfterLoading{}, false);
    SetActive(EndRampleve, false);
    OtherPanelactive = false;
}

}  // namespace game
