#include "menu/go_to_main_scene.hpp"

#include "economy/keys.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/store/date_time_text.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {

GANGCITY_DESCRIBE(GoToMainScene, engine::Behaviour) {
    using G = GoToMainScene;
    t.Field("Scenename", &G::Scenename)
        .Field("Loading", &G::Loading)
        .Field("Env", &G::Env)
        .Field("CutScene", &G::CutScene)
        .Field("SkipBtn", &G::SkipBtn)
        .Op("ok", &G::ok)
        .Op("OnSkip", &G::OnSkip)
        .Op("ActiveSkipBtn", &G::ActiveSkipBtn);
}

GANGCITY_DESCRIBE(CutScenePlayer, engine::Behaviour) {
    t.Field("length", &CutScenePlayer::length).Op("End", &CutScenePlayer::End);
}

GANGCITY_DESCRIBE(ActiveThirdCharacter, engine::Behaviour) {
    t.Op("TimeRemaining", &ActiveThirdCharacter::TimeRemaining);
}

namespace {

constexpr float kSkipDelay = 4.5f;
constexpr double kCountdownSeconds = 24.0 * 3600.0;

engine::PrefsStore& Store() { return engine::Engine::Current().store(); }

}  // namespace

void GoToMainScene::Awake() {
    if (Env) Env->SetActive(true);
}

void GoToMainScene::Start() { Invoke(&GoToMainScene::ActiveSkipBtn, kSkipDelay); }

void GoToMainScene::ActiveSkipBtn() {
    if (SkipBtn) SkipBtn->SetActive(true);
}

void GoToMainScene::Leave() {
    // The film's end and the skip button may both come in one frame: the scene loads once.
    if (leaving_) return;
    leaving_ = true;
    Store().SetInt(keys::kMainCutScene, 1);
    engine::Engine::Current().LoadScene(Scenename);
}

void GoToMainScene::ok() {
    if (Loading) Loading->SetActive(true);
    Leave();
}

void GoToMainScene::OnSkip() {
    if (Loading) Loading->SetActive(true);
    if (CutScene) CutScene->SetActive(false);
    Leave();
}

void CutScenePlayer::Start() { Invoke(&CutScenePlayer::End, length); }

void CutScenePlayer::End() {
    if (director) director->ok();
}

void ActiveThirdCharacter::Start() {
    Store().SetInt(keys::kUnlocked, 1);
    engine::Engine& e = engine::Engine::Current();
    const engine::DateTime now = e.clock().Now();
    std::optional<engine::DateTime> last;
    if (Store().HasKey(keys::kLastExecutionTime)) {
        const std::string text = Store().GetString(keys::kLastExecutionTime);
        last = engine::DateTimeText::ParseTicks(text);
        if (!last) last = engine::DateTimeText::ParseWithFallback(text, e.device().culture);
        if (!last) engine::Log::Error("ActiveThirdCharacter: '{}' is no time; the countdown starts again", text);
    }
    if (!last) {
        last = now;
        Store().SetString(keys::kLastExecutionTime, engine::DateTimeText::FormatTicks(now));
        Store().Flush();
    }
    lastExecutionTicks_ = static_cast<double>(last->Ticks());
    timeRemaining_ = kCountdownSeconds - now.SecondsSince(*last);
}

}  // namespace game
