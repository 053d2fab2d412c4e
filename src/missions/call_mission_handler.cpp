#include "missions/call_mission_handler.hpp"

namespace game {

engine::Ref<CallMissionhandler> CallMissionhandler::instance;

GANGCITY_DESCRIBE(CallMissionhandler, engine::Behaviour) {
    t.Field("PlayingMis", &CallMissionhandler::PlayingMis)
        .Field("StartMisTimer", &CallMissionhandler::StartMisTimer)
        .Field("CallPanelActive", &CallMissionhandler::CallPanelActive)
        .Field("CivilianKillMis", &CallMissionhandler::CivilianKillMis)
        .Field("VehicleDesMis", &CallMissionhandler::VehicleDesMis)
        .Field("callPanel", &CallMissionhandler::callPanel);
}

void CallMissionhandler::Awake() { instance = this; }

void CallMissionhandler::OnDestroy() {
    if (instance == this) instance = nullptr;
}

}  // namespace game
