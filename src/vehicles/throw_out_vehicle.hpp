#pragma once

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "platform/render.hpp"

namespace game {

/// Removes a traffic car or a pedestrian once it is far from the player and no camera sees it, and
/// handles a killed pedestrian (its cash drop, the mission count or the crime).
class ThrowOutVehicle : public engine::Behaviour {
    GANGCITY_TYPE(ThrowOutVehicle)
    using GO = engine::Ref<engine::GameObject>;

    /// Metres from the player beyond which an unseen object is removed.
    float ThrowDistance = 200.f;
    GO myRoot;
    engine::Ref<engine::Renderer> myBody;
    /// Counted among the traffic manager's pedestrians / vehicles.
    bool human = false;
    bool vehicle = false;
    /// The distance test runs on every `FrameDelay`-th frame (never with 0).
    int FrameDelay = 10;
    /// Never removed by distance.
    bool EnvVehicle = false;

    void Update() override;
    void DestroyOnly();
    void DestroyAi();
    void DestroyAfterSomeTime();

private:
    /// The traffic manager's player object; the controller's player while the scene has no traffic manager.
    [[nodiscard]] engine::GameObject* Player();
    void CountRemoved();
};

}  // namespace game
