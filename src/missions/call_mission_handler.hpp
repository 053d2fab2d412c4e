#pragma once

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/reflect.hpp"

namespace game {

/// The phone-call mission director's shared state, which the gameplay controller, the vehicles, the
/// police and the panels read: whether a story mission is being played, its countdown runs, the call
/// panel is up, and which mission objective counts kills and wrecks. A scene without a director has no
/// `instance`, and every reader then takes "no mission".
class CallMissionhandler : public engine::Behaviour {
    GANGCITY_TYPE(CallMissionhandler)
    static engine::Ref<CallMissionhandler> instance;

    bool PlayingMis = false;
    bool StartMisTimer = false;
    bool CallPanelActive = false;
    bool CivilianKillMis = false;
    bool VehicleDesMis = false;
    engine::Ref<engine::GameObject> callPanel;

    void Awake() override;
    void OnDestroy() override;

    /// True while a story mission is played in the loaded scene.
    [[nodiscard]] static bool IsPlayingMission() { return instance && instance->PlayingMis; }
};

}  // namespace game
