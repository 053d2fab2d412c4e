#pragma once

#include <string>

#include "platform/behaviour.hpp"
#include "platform/reflect.hpp"

namespace engine {

/// A sound source: the model the front end plays and tests read. Its audible level is
/// `volume` × the engine's master volume (0 when muted).
class AudioSource : public Behaviour {
    GANGCITY_TYPE(AudioSource)
    std::string clip;
    float volume = 1.f;
    float pitch = 1.f;
    bool mute = false;
    bool loop = false;
    bool playOnAwake = false;

    void Play();
    void Stop();
    void Pause();
    /// Plays `clipName` once over whatever plays (one-shot effects).
    void PlayOneShot(const std::string& clipName);
    [[nodiscard]] bool isPlaying() const { return playing_; }
    [[nodiscard]] float EffectiveVolume() const;
    [[nodiscard]] const std::string& lastOneShot() const { return lastOneShot_; }

    void Awake() override;
    void OnDisable() override { playing_ = false; }

private:
    bool playing_ = false;
    std::string lastOneShot_;
};

/// The audio output's master volume (0 to 1), shared by every source.
struct AudioListener {
    static float volume();
    static void SetVolume(float v);
};

}  // namespace engine
