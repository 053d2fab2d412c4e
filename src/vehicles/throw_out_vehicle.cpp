#include "vehicles/throw_out_vehicle.hpp"

#include <glm/glm.hpp>

#include "core/game_manager.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/engine.hpp"
#include "vehicles/reflected_parts.hpp"
#include "vehicles/traffic_count.hpp"

namespace game {

namespace {

constexpr float kRemoveDelay = 5.f;

}  // namespace

GANGCITY_DESCRIBE(ThrowOutVehicle, engine::Behaviour) {
    using T = ThrowOutVehicle;
    t.Field("ThrowDistance", &T::ThrowDistance)
        .Field("myRoot", &T::myRoot)
        .Field("myBody", &T::myBody)
        .Field("human", &T::human)
        .Field("vehicle", &T::vehicle)
        .Field("FrameDelay", &T::FrameDelay)
        .Field("EnvVehicle", &T::EnvVehicle)
        .Op("DestroyOnly", &T::DestroyOnly)
        .Op("DestroyAi", &T::DestroyAi)
        .Op("DestroyAfterSomeTime", &T::DestroyAfterSomeTime);
}

engine::GameObject* ThrowOutVehicle::Player() {
    // The scene's objects all exist from its load on, so one search is enough.
    if (!lookedUp_) {
        lookedUp_ = true;
        player_ = reflected::Referenced(reflected::InScene("TrafficManager"), "player");
    }
    if (player_) return player_.get();
    GameManager* gm = GameManager::Instance.get();
    return gm ? gm->playerTransform.get() : nullptr;
}

void ThrowOutVehicle::Update() {
    if (EnvVehicle || FrameDelay <= 0) return;
    if (engine::Engine::Current().frameCount() % static_cast<std::uint64_t>(FrameDelay) != 0) return;
    const engine::GameObject* player = Player();
    if (!player || !myRoot) return;
    if (glm::distance(transform().position(), player->transform().position()) <= ThrowDistance) return;
    if (myBody && myBody->isVisible()) return;
    engine::Destroy(myRoot.get());
    CountRemoved();
}

void ThrowOutVehicle::Awake() {
    // The traffic spawner counts every car and pedestrian it creates, each of which carries one of these;
    // the parked vehicles of an area were never counted.
    if (!EnvVehicle && (human || vehicle)) TrafficCount::MarkCounted(Root(), vehicle);
}

engine::GameObject& ThrowOutVehicle::Root() { return myRoot ? *myRoot : gameObject(); }

void ThrowOutVehicle::CountRemoved() { TrafficCount::Uncount(Root()); }

void ThrowOutVehicle::DestroyOnly() { Invoke(&ThrowOutVehicle::DestroyAfterSomeTime, kRemoveDelay); }

void ThrowOutVehicle::DestroyAi() {
    // A person killed twice leaves the count once.
    if (human) CountRemoved();
    Invoke(&ThrowOutVehicle::DestroyAfterSomeTime, kRemoveDelay);
    // The cash pickup the controller keeps is a scene object, not a template, so no copy of it is dropped.
    GameManager* gm = GameManager::Instance.get();
    CallMissionhandler* director = CallMissionhandler::instance.get();
    if (director && director->CivilianKillMis) reflected::Call(director, "CivKiled");
    if (!CallMissionhandler::IsPlayingMission() && gm) gm->RegisterKill();
}

void ThrowOutVehicle::DestroyAfterSomeTime() {
    if (myRoot) engine::Destroy(myRoot.get());
}

}  // namespace game
