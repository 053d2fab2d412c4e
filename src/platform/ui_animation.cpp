/*
 * Counts a run's time in Update and calls its end action once the duration is reached.
 */
#include "platform/ui_animation.hpp"

#include <algorithm>

#include "platform/engine.hpp"

namespace engine {

GANGCITY_DESCRIBE(UIAnimation, Behaviour) {
    t.Field("duration", &UIAnimation::duration)
        .Field("unscaledTime", &UIAnimation::unscaledTime)
        .Op("Stop", &UIAnimation::Stop)
        .Op("isPlaying", &UIAnimation::isPlaying)
        .Op("progress", &UIAnimation::progress);
}

void UIAnimation::Play(std::function<void()> onEnd) {
    onEnd_ = std::move(onEnd);
    elapsed_ = 0.f;
    playing_ = true;
    ++playCount_;
}

void UIAnimation::Stop() {
    playing_ = false;
    onEnd_ = nullptr;
}

// Avoids dividing by a duration of 0 or less: 0 while playing, 1 once ended.
float UIAnimation::progress() const {
    if (duration <= 0.f) return playing_ ? 0.f : 1.f;
    return std::clamp(elapsed_ / duration, 0.f, 1.f);
}

void UIAnimation::Update() {
    if (!playing_) return;
    const Engine& e = Engine::Current();
    elapsed_ += unscaledTime ? e.unscaledDeltaTime() : e.deltaTime();
    // The epsilon lets a run end on the frame where rounding leaves the summed time just short.
    if (elapsed_ + static_cast<float>(kTimeEpsilon) < duration) return;
    playing_ = false;
    // The action may start another run; take it out first.
    auto end = std::move(onEnd_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    onEnd_ = nullptr;
    if (end) end();
}

}  // namespace engine
