#pragma once

#include <string>

#include "platform/reflect.hpp"
#include "platform/ui.hpp"

namespace game {

/// The opening film's scene: offers a skip button 4.5 s after it starts and loads the next scene when
/// the film ends or is skipped.
class GoToMainScene : public engine::Behaviour {
    GANGCITY_TYPE(GoToMainScene)
    using GO = engine::Ref<engine::GameObject>;
    std::string Scenename;
    GO Loading, Env, CutScene, SkipBtn;

    void Awake() override;
    void Start() override;
    void ok();
    void OnSkip();
    void ActiveSkipBtn();

private:
    void Leave();
    bool leaving_ = false;
};

/// The film itself: its end (after `length` seconds of game time from the scene's start) calls `ok` of
/// the scene's director.
class CutScenePlayer : public engine::Behaviour {
    GANGCITY_TYPE(CutScenePlayer)
    float length = 12.f;
    engine::Ref<GoToMainScene> director;
    void Start() override;
    void End();
};

/// Marks the third playable character unlocked and keeps the start of its 24-hour countdown.
class ActiveThirdCharacter : public engine::Behaviour {
    GANGCITY_TYPE(ActiveThirdCharacter)
    engine::Ref<engine::Text> TimeTxt, timeText;
    engine::Ref<engine::GameObject> ThirdCharacterbtn;
    void Start() override;
    /// Seconds left of the countdown (negative once it has run out).
    [[nodiscard]] double TimeRemaining() const { return timeRemaining_; }

private:
    double lastExecutionTicks_ = 0;
    double timeRemaining_ = 0;
};

}  // namespace game
