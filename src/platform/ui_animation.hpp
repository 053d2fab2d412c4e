#pragma once

#include <functional>

#include "platform/behaviour.hpp"
#include "platform/reflect.hpp"

namespace engine {

/// A timed UI animation (a panel sliding or fading out, say): `Play` runs it for `duration` seconds and
/// then calls the end action once. It counts real time when `unscaledTime` is set (so it also ends while
/// play is stopped by a time scale of 0), scaled time otherwise; while its object is inactive it waits.
/// `progress` goes from 0 to 1 over the run, for the front end to draw.
class UIAnimation : public Behaviour {
    GANGCITY_TYPE(UIAnimation)
    /// Seconds a run takes.
    float duration = 0.5f;
    bool unscaledTime = true;

    /// Starts a run from the beginning; `onEnd` (may be empty) runs once when it ends. A run already under
    /// way is replaced: its end action is dropped.
    void Play(std::function<void()> onEnd = {});
    /// Ends a run at once without its end action.
    void Stop();
    [[nodiscard]] bool isPlaying() const { return playing_; }
    /// 0 to 1 along the current (or last) run.
    [[nodiscard]] float progress() const;
    /// Runs started so far.
    [[nodiscard]] int playCount() const { return playCount_; }

    void Update() override;

private:
    std::function<void()> onEnd_;
    float elapsed_ = 0.f;
    bool playing_ = false;
    int playCount_ = 0;
};

}  // namespace engine
