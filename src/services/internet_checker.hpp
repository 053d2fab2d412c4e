#pragma once

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "platform/routine.hpp"

namespace game {

/// The network watch: every 2 s of real time, also while the game is paused, it shows the no-internet
/// panel when the device has no network and hides it otherwise. The panel's button opens the system's
/// Wi-Fi settings. Its object persists across scene loads.
class InternetChecker : public engine::Behaviour {
    GANGCITY_TYPE(InternetChecker)
    engine::Ref<engine::GameObject> noInternetPanel;
    /// Seconds of real time between two looks at the network (the first look comes one interval after
    /// the first frame).
    float checkInterval = 2.f;

    void Awake() override;
    void Start() override;
    void OnEnable() override;

    /// The panel's button: opens the Android Wi-Fi settings screen.
    void OpenWifiSettings();

private:
    engine::Routine Watch();
    void StartWatch();

    bool started = false;
};

/// Creates the persistent object "InternetChecker" with its inactive panel "noInternetPanel" and the
/// panel's button "OpenWifiSettings". When a persistent network watch exists already, returns its object
/// and creates nothing.
engine::GameObject& BuildInternetCheckerObject();

}  // namespace game
