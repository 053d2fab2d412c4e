/*
 * Tracks a sound source as plain state, with no sound output here: a playing flag, the last
 * one-shot name and a level scaled by the current engine's master volume. An engine must therefore
 * be current before levels are read or set.
 */
#include "platform/audio.hpp"

#include "platform/engine.hpp"

namespace engine {

GANGCITY_DESCRIBE(AudioSource, Behaviour) {
    t.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("mute", &AudioSource::mute)
        .Field("loop", &AudioSource::loop)
        .Op("Play", &AudioSource::Play)
        .Op("Stop", &AudioSource::Stop)
        .Op("isPlaying", &AudioSource::isPlaying);
}

void AudioSource::Awake() {
    if (playOnAwake) playing_ = true;
}

void AudioSource::Play() {
    if (gameObject().activeInHierarchy() && enabled()) playing_ = true;
}
void AudioSource::Stop() { playing_ = false; }
void AudioSource::Pause() { playing_ = false; }
void AudioSource::PlayOneShot(const std::string& clipName) { lastOneShot_ = clipName; }

// With volume 0.5 and master volume 0.5 the result is 0.25; a stopped or paused source gives 0.
float AudioSource::EffectiveVolume() const {
    return mute || !playing_ ? 0.f : volume * Engine::Current().masterVolume();
}

float AudioListener::volume() { return Engine::Current().masterVolume(); }
void AudioListener::SetVolume(float v) { Engine::Current().SetMasterVolume(v); }

}  // namespace engine
