/*
 * Removes pedestrians and vehicles, either when they are far from the player and out of view or a
 * few seconds after a kill. Update handles the first case; DestroyOnly and DestroyAi schedule the
 * second through DestroyAfterSomeTime. CountRemoved keeps the traffic manager's live count in step
 * with these removals.
 */
#include "vehicles/throw_out_vehicle.hpp"

#include <glm/glm.hpp>

#include "core/game_manager.hpp"
#include "missions/call_mission_handler.hpp"
#include "platform/engine.hpp"
#include "traffic/traffic_manager.hpp"
#include "vehicles/reflected_parts.hpp"

namespace game {

namespace {

constexpr float kRemoveDelay = 5.f;
constexpr float kCashDropLift = 0.65f;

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

// Prefers the traffic manager's player and falls back to the gameplay controller's. The result may
// be null, and Update then removes nothing.
engine::GameObject* ThrowOutVehicle::Player() {
    if (const TrafficManager* manager = TrafficManager::manager.get(); manager && manager->player)
        return manager->player.get();
    GameManager* gm = GameManager::Instance.get();
    return gm ? gm->playerTransform.get() : nullptr;
}

void ThrowOutVehicle::Update() {
    // A FrameDelay of 0 or less turns the check off and also keeps the modulo below from dividing
    // by zero.
    if (EnvVehicle || FrameDelay <= 0) return;
    // With a FrameDelay of 30 the distance is measured on frames 30, 60, 90 and so on.
    if (engine::Engine::Current().frameCount() % static_cast<std::uint64_t>(FrameDelay) != 0) return;
    const engine::GameObject* player = Player();
    if (!player || !myRoot) return;
    if (glm::distance(transform().position(), player->transform().position()) <= ThrowDistance) return;
    // Without a myBody the object counts as unseen, and distance alone decides.
    if (myBody && myBody->isVisible()) return;
    engine::Destroy(myRoot.get());
    CountRemoved();
}

void ThrowOutVehicle::CountRemoved() {
    // The manager counts each object once, so a pedestrian already uncounted when it was killed is not
    // uncounted again when it is removed.
    TrafficManager* manager = TrafficManager::manager.get();
    // Only objects marked human or vehicle touch the count, and the root is the key whenever it is
    // set.
    if (manager && (human || vehicle)) manager->Uncount(myRoot ? *myRoot : gameObject());
}

void ThrowOutVehicle::DestroyOnly() { Invoke(&ThrowOutVehicle::DestroyAfterSomeTime, kRemoveDelay); }

void ThrowOutVehicle::DestroyAi() {
    // A killed pedestrian leaves the live count now, not 5 seconds later when the body goes.
    if (human) CountRemoved();
    Invoke(&ThrowOutVehicle::DestroyAfterSomeTime, kRemoveDelay);
    GameManager* gm = GameManager::Instance.get();
    // The cash appears 0.65 above the object, unrotated: glm's quaternion constructor takes w
    // first.
    if (gm && gm->CashPartcle)
        engine::Instantiate(gm->CashPartcle, transform().position() + glm::vec3(0.f, kCashDropLift, 0.f),
                            glm::quat(1.f, 0.f, 0.f, 0.f));
    CallMissionhandler* director = CallMissionhandler::instance.get();
    if (director && director->CivilianKillMis) director->CivKiled();
    if (!CallMissionhandler::IsPlayingMission() && gm) gm->RegisterKill();
}

void ThrowOutVehicle::DestroyAfterSomeTime() {
    if (myRoot) engine::Destroy(myRoot.get());
}

}  // namespace game
