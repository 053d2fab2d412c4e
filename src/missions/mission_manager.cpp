/*
 * Runs the side missions offered by phone. A repeating check rings when nothing else is in the
 * way; answering picks a mission and shows its panel, and the start button launches it. While it
 * runs it is out of the lists, and a win files it as completed and saves it. Timed missions count
 * down in the fixed update and fail at zero. The offered mission and the running one are tracked
 * separately, because an offer may not have been started yet.
 */
#include "missions/mission_manager.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/game_manager.hpp"
#include "economy/keys.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/random.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {

GANGCITY_DESCRIBE(MissionManager, engine::Behaviour) {
    using M = MissionManager;
    t.Field("currentMission", &M::currentMission)
        .Field("randomIndex", &M::randomIndex)
        .Field("isCallInProgress", &M::isCallInProgress)
        .Field("callDelay", &M::callDelay)
        .Field("minutes", &M::minutes)
        .Field("seconds", &M::seconds)
        .Field("time", &M::time)
        .Field("TimerPaused", &M::TimerPaused)
        .Field("LevelTime", &M::LevelTime)
        .Field("MissionStarted", &M::MissionStarted)
        .Field("levelTimeLimit", &M::levelTimeLimit)
        .Field("isLevelFailed", &M::isLevelFailed)
        .Op("StartNewMissionOnOK", &M::StartNewMissionOnOK)
        .Op("StartOldMissionOnOk", &M::StartOldMissionOnOk)
        .Op("MissionComplete", &M::MissionComplete)
        .Op("CompleteMission", &M::CompleteMission)
        .Op("FailMission", &M::FailMission)
        .Op("StartCall", &M::StartCall)
        .Op("AnswerPhoneCall", &M::AnswerPhoneCall)
        .Op("CancelPhoneCall", &M::CancelPhoneCall)
        .Op("ReceivePhoneCall", &M::ReceivePhoneCall)
        .Op("GameTimer", &M::GameTimer)
        .Op("LoadCompletedMissions", &M::LoadCompletedMissions)
        .Op("SaveCompletedMissions", &M::SaveCompletedMissions)
        .Op("MissionRunning", &M::MissionRunning)
        .Op("IsRinging", &M::IsRinging)
        .Op("CallsRung", &M::CallsRung)
        .Op("CallsAnswered", &M::CallsAnswered)
        .Op("CallsCancelled", &M::CallsCancelled)
        .Op("Won", &M::Won)
        .Op("Failed", &M::Failed);
}

namespace {

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

void SetActive(const MissionManager::GO& object, bool active) {
    if (object) object->SetActive(active);
}

// The object's name identifies the mission in the store, so renaming the object loses its saved
// completion.
const std::string& KeyOf(const Mission& mission) { return mission.gameObject().name; }

/// The countdown's red, as (1, 0, 0, 1).
constexpr glm::vec4 kRed{1.f, 0.f, 0.f, 1.f};
constexpr glm::vec4 kWhite{1.f};

}  // namespace

// ---- creation and first frame ----

void MissionManager::Awake() {
    // Mission names become store keys: one that would overwrite a key of the game's own is left out.
    std::erase_if(allMissions, [](const engine::Ref<Mission>& mission) {
        return !mission || !keys::CheckSceneKey(KeyOf(*mission), "MissionManager");
    });
    // Copied after the filter, so rejected missions are never offered. LoadCompletedMissions then
    // moves the finished ones out of this copy.
    availableMissions = allMissions;
    completedMissions.clear();
    LoadCompletedMissions();
}

void MissionManager::Start() {
    if (pickUpButton) pickUpButton->onClick.AddListener(engine::Bind(this, &MissionManager::AnswerPhoneCall));
    if (cancelButton) cancelButton->onClick.AddListener(engine::Bind(this, &MissionManager::CancelPhoneCall));
    // The first attempt comes after 5 s and the next ones every 20 s; StartCall decides each time
    // whether the phone may ring.
    InvokeRepeating(&MissionManager::StartCall, 5.f, 20.f);
}

void MissionManager::LoadCompletedMissions() {
    for (const auto& mission : allMissions) {
        if (!mission) continue;
        const std::string& key = KeyOf(*mission);
        // Only a stored 1 marks a mission as completed; any other value leaves it available.
        if (!Store().HasKey(key) || Store().GetInt(key) != 1) continue;
        mission->SetCompleted(true);
        std::erase(availableMissions, mission);
        completedMissions.push_back(mission);
    }
}

void MissionManager::SaveCompletedMissions() {
    // Marks are only written, never cleared. A completed mission taken out of the list for a
    // replay therefore keeps its mark, even if the replay fails.
    for (const auto& mission : completedMissions)
        if (mission) Store().SetInt(KeyOf(*mission), 1);
    Store().Flush();
}

// ---- the call ----

bool MissionManager::CallAllowed() const {
    // A missing director or game manager blocks nothing; only the conditions of those present are
    // tested.
    if (const CallMissionhandler* director = CallMissionhandler::instance.get()) {
        if (director->PlayingMis || director->CallPanelActive) return false;
        if (director->FailPanel && director->FailPanel->activeInHierarchy()) return false;
    }
    if (const GameManager* gm = GameManager::Instance.get())
        if (gm->OtherPanelactive || gm->ShopOpened || gm->MapOpened || gm->MobileOpened || gm->PlayingRampLvl)
            return false;
    return true;
}

void MissionManager::StartCall() {
    if (MissionStarted || !CallAllowed()) return;
    // Counted only when the phone goes from hidden to shown, so a phone left ringing through
    // several 20 s ticks counts as one call.
    if (PhoneCall && !PhoneCall->activeSelf()) ++callsRung_;
    SetActive(PhoneCall, true);
}

bool MissionManager::IsRinging() const { return PhoneCall && PhoneCall->activeInHierarchy() && !MissionStarted; }

void MissionManager::AnswerPhoneCall() {
    if (isCallInProgress) return;
    SetActive(PhoneCall, false);
    // Set on answering, before the start button is tapped, so StartCall does not ring again while
    // the offer is open.
    MissionStarted = true;
    ++callsAnswered_;
    ReceivePhoneCall();
}

void MissionManager::CancelPhoneCall() {
    if (isCallInProgress) return;
    if (PhoneCall && PhoneCall->activeSelf()) ++callsCancelled_;
    SetActive(PhoneCall, false);
    // Lets StartCall ring again on a later tick.
    MissionStarted = false;
}

void MissionManager::ReceivePhoneCall() {
    // New missions come first; completed ones are offered for replay only when none are left. The
    // list and its start handler are chosen together, so that the mission is later removed from
    // the list it was drawn from.
    std::vector<engine::Ref<Mission>>* list = nullptr;
    void (MissionManager::*start)() = nullptr;
    if (!availableMissions.empty()) {
        list = &availableMissions;
        start = &MissionManager::StartNewMissionOnOK;
    } else if (!completedMissions.empty()) {
        list = &completedMissions;
        start = &MissionManager::StartOldMissionOnOk;
    } else {
        engine::Log::Info("No more missions available.");
        return;
    }
    // The result indexes the list directly: with 3 missions it has to be 0, 1 or 2.
    randomIndex = engine::RandomNumbers::Range(0, static_cast<int>(list->size()));
    currentMission = (*list)[static_cast<std::size_t>(randomIndex)];
    SetActive(MissionPanel, true);
    if (MissionDetail && currentMission) MissionDetail->Show(currentMission->MissionDetails);
    // One run-time binding, replaced on every call, so one tap starts this mission once.
    if (MissionStart) MissionStart->onClick.SetListener(engine::Bind(this, start));
}

void MissionManager::StartNewMissionOnOK() { StartOffered(availableMissions); }

void MissionManager::StartOldMissionOnOk() { StartOffered(completedMissions); }

// Starts the offered mission and takes it out of its list for the duration. Without a current
// mission it only closes the panel and clears the button.
void MissionManager::StartOffered(std::vector<engine::Ref<Mission>>& list) {
    SetActive(MissionPanel, false);
    // The start button belongs to this offer only.
    if (MissionStart) MissionStart->onClick.RemoveAllListeners();
    Mission* mission = currentMission.get();
    if (!mission) return;
    mission->StartMission();
    // The index was drawn when the call was answered, and the list may have changed since. It is
    // used only if it still points at this mission; otherwise the mission is searched for by
    // value.
    if (randomIndex >= 0 && randomIndex < static_cast<int>(list.size()) &&
        list[static_cast<std::size_t>(randomIndex)] == currentMission)
        list.erase(list.begin() + randomIndex);
    else
        std::erase(list, currentMission);
    // currentMission is set by the offer, runningMission_ only here; IsRunning and the failure
    // count depend on that difference.
    runningMission_ = currentMission;
    isLevelFailed = false;
    // Removes the red left by an earlier countdown.
    if (Timer_txt) Timer_txt->color = kWhite;
    if (mission->TimeBased()) {
        TimerPaused = false;
        // The countdown works on a copy, so the mission keeps its full limit for another attempt.
        LevelTime = mission->time;
        if (TimerTXT) TimerTXT->text = "TIMER";
        SetActive(Timer, true);
    }
}

// ---- endings ----

bool MissionManager::IsRunning(const Mission* mission) const {
    return mission && runningMission_.get() == mission && currentMission.get() == mission;
}

void MissionManager::MissionComplete() {
    // Only passes the event to the mission, for which it may be one kill out of several. The win
    // itself is recorded by CompleteMission below.
    if (currentMission) currentMission->CompleteMission();
}

void MissionManager::CompleteMission() {
    // The mission is cleared further down, so a repeated call stops here and neither counts nor
    // files the win twice.
    if (!currentMission) return;
    ++won_[KindOf(currentMission.get())];
    std::erase(availableMissions, currentMission);
    // A replayed mission left this list in StartOffered, so adding it back does not duplicate it.
    completedMissions.push_back(currentMission);
    currentMission = nullptr;
    runningMission_ = nullptr;
    MissionStarted = false;
    StopCountdown();
    // Saved after the mission joins the list, so the new win is written too.
    SaveCompletedMissions();
}

void MissionManager::FailMission() {
    // Counts a mission that was really started; a second call finds no running mission and adds
    // nothing.
    if (runningMission_) ++failed_[KindOf(runningMission_.get())];
    runningMission_ = nullptr;
    MissionStarted = false;
    StopCountdown();
    SaveCompletedMissions();
}

void MissionManager::StopCountdown() {
    // After a failure currentMission stays set and FixedUpdate keeps calling GameTimer, so this
    // flag is what stops the countdown.
    TimerPaused = true;
    SetActive(Timer, false);
}

// ---- countdown ----

void MissionManager::FixedUpdate() {
    // Runs at the fixed step because GameTimer subtracts fixedDeltaTime; calling it at another
    // rate would make the clock run wrong.
    if (currentMission && currentMission->TimeBased()) GameTimer();
}

void MissionManager::GameTimer() {
    if (TimerPaused) return;
    LevelTime -= engine::Time::fixedDeltaTime();
    if (LevelTime <= 0.f) {
        // One expiry gives one failure. The mission cleans up its own state first, then the
        // manager counts the failure and stops the clock. StartOffered lowers the flag for the
        // next mission.
        if (!isLevelFailed) {
            if (currentMission) currentMission->FailMission();
            isLevelFailed = true;
            FailMission();
        }
        return;
    }
    // Both parts are rounded down: 125.5 s gives 2 minutes and 5 seconds, shown as "02:05".
    minutes = static_cast<int>(std::floor(LevelTime / 60.f));
    seconds = static_cast<int>(std::floor(std::fmod(LevelTime, 60.f)));
    time = fmt::format("{:02d}:{:02d}", minutes, seconds);
    if (Timer_txt) {
        Timer_txt->text = time;
        // The limit is in minutes while LevelTime is in seconds: a limit of 0.5 turns the text red
        // from 30 s down.
        if (LevelTime <= levelTimeLimit * 60.f) Timer_txt->color = kRed;
    }
}

// ---- the ring ----

engine::Routine MissionManager::InitiatePhoneCall() {
    co_await engine::WaitForSeconds{callDelay};
    // Tested after the wait, because a call may have begun during callDelay.
    if (isCallInProgress) co_return;
    if (audioSource) {
        audioSource->clip = phoneCallSound;
        audioSource->Play();
    }
    SetActive(PhoneCall, true);
}

// ---- summary counts ----

std::string MissionManager::KindOf(const Mission* mission) {
    if (!mission) return "";
    // The reflected type name is the key of both tallies, so Won and Failed must be asked with
    // that exact name.
    return mission->Type().name;
}

int MissionManager::Won(const std::string& kind) const {
    // Uses find because looking up with brackets would insert an entry, which a const method
    // cannot do; a kind never won gives 0.
    const auto it = won_.find(kind);
    return it == won_.end() ? 0 : it->second;
}

int MissionManager::Failed(const std::string& kind) const {
    const auto it = failed_.find(kind);
    return it == failed_.end() ? 0 : it->second;
}

}  // namespace game
