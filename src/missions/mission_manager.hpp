#pragma once

#include <map>
#include <string>
#include <vector>

#include "missions/mission.hpp"
#include "platform/audio.hpp"
#include "platform/behaviour.hpp"
#include "platform/kit/text_reveal.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"
#include "platform/routine.hpp"
#include "platform/ui.hpp"

namespace game {

/// The side missions' manager: while no mission holds it, its phone rings every 20 s (first after 5 s);
/// an answered call offers a random mission not completed yet (or, once all are, a completed one to
/// replay), shows its description letter by letter and starts it on the start button; a timed mission
/// counts down and fails when its time is up. Completed missions are stored under their object names.
/// The story director's call comes first: the side phone rings only while no story mission is offered,
/// played or failed and no panel covers play.
class MissionManager : public engine::Behaviour {
    GANGCITY_TYPE(MissionManager)
    using GO = engine::Ref<engine::GameObject>;

    std::vector<engine::Ref<Mission>> allMissions;
    std::vector<engine::Ref<Mission>> availableMissions;
    std::vector<engine::Ref<Mission>> completedMissions;
    engine::Ref<Mission> currentMission;
    int randomIndex = 0;
    std::string phoneCallSound;
    engine::Ref<engine::AudioSource> audioSource;
    bool isCallInProgress = false;
    float callDelay = 5.f;
    engine::Ref<engine::Button> pickUpButton;
    engine::Ref<engine::Button> cancelButton;
    GO PhoneCall;
    GO MissionPanel;
    engine::Ref<engine::TextReveal> MissionDetail;
    engine::Ref<engine::Button> MissionStart;
    GO Timer;
    engine::Ref<engine::Text> TimerTXT;
    engine::Ref<engine::Text> Timer_txt;
    int minutes = 0;
    int seconds = 0;
    std::string time;
    bool TimerPaused = true;
    float LevelTime = 0.f;
    bool MissionStarted = false;
    /// Minutes: at or below this remaining time the countdown turns red.
    float levelTimeLimit = 2.f;
    bool isLevelFailed = false;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    void StartNewMissionOnOK();
    void StartOldMissionOnOk();
    /// The current mission's own completion step (one kill, the escort's arrival, the wreck).
    void MissionComplete();
    /// Records the current mission as completed and saves.
    void CompleteMission();
    /// Ends the mission's hold on the offers and saves.
    void FailMission();

    void StartCall();
    void AnswerPhoneCall();
    void CancelPhoneCall();
    void ReceivePhoneCall();
    void GameTimer();
    void LoadCompletedMissions();
    void SaveCompletedMissions();
    engine::Routine InitiatePhoneCall();

    /// True while `mission` was started and has neither been completed nor failed.
    [[nodiscard]] bool IsRunning(const Mission* mission) const;
    /// True while any mission runs (started, not yet completed or failed).
    [[nodiscard]] bool MissionRunning() const { return runningMission_.get() != nullptr; }
    /// The incoming side call is shown and not answered.
    [[nodiscard]] bool IsRinging() const;

    /// Counts for the session summary.
    [[nodiscard]] int CallsRung() const { return callsRung_; }
    [[nodiscard]] int CallsAnswered() const { return callsAnswered_; }
    [[nodiscard]] int CallsCancelled() const { return callsCancelled_; }
    [[nodiscard]] int Won(const std::string& kind) const;
    [[nodiscard]] int Failed(const std::string& kind) const;

private:
    /// Starts the offered mission and takes it out of `list`.
    void StartOffered(std::vector<engine::Ref<Mission>>& list);
    /// Nothing else holds the player: no story call, mission or failure, no panel over play.
    [[nodiscard]] bool CallAllowed() const;
    void StopCountdown();
    [[nodiscard]] static std::string KindOf(const Mission* mission);

    engine::Ref<Mission> runningMission_;
    int callsRung_ = 0;
    int callsAnswered_ = 0;
    int callsCancelled_ = 0;
    std::map<std::string, int> won_;
    std::map<std::string, int> failed_;
};

}  // namespace game
