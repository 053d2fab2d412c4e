/*
 * Two trigger and marker behaviours: one turns a collider entering its volume into an event, the
 * other resizes and lifts its own object every frame. Both scale and height follow a single
 * fraction of the distance range, so they change in step.
 */
#include "missions/checkpoint.hpp"

#include <glm/glm.hpp>

#include <algorithm>

#include "core/game_manager.hpp"
#include "platform/log.hpp"

namespace game {

GANGCITY_DESCRIBE(Checkpoint, engine::Behaviour) {}

void Checkpoint::OnTriggerEnter(engine::Collider&) {
    engine::Log::Info("Activate");
    if (!CheckpointActivated.Empty()) CheckpointActivated.Raise();
}

GANGCITY_DESCRIBE(CheckpointScaler, engine::Behaviour) {
    using C = CheckpointScaler;
    t.Field("minDistance", &C::minDistance)
        .Field("maxDistance", &C::maxDistance)
        .Field("minScale", &C::minScale)
        .Field("maxScale", &C::maxScale)
        .Field("minYPosition", &C::minYPosition)
        .Field("maxYPosition", &C::maxYPosition);
}

void CheckpointScaler::Update() {
    const GameManager* gm = GameManager::Instance.get();
    if (!gm || !gm->Character) return;
    // The distance is three-dimensional, so the marker's current height counts in it.
    const glm::vec3 at = transform().position();
    const float d = glm::distance(at, gm->Character->transform().position());
    const float span = maxDistance - minDistance;
    // With the default fields a distance of 5.5 gives t = 0.5, hence scale 1.25 and height 2.5.
    // Equal distances would divide by zero, so that case becomes a step from 0 to 1.
    const float t = span != 0.f ? std::clamp((d - minDistance) / span, 0.f, 1.f) : (d >= maxDistance ? 1.f : 0.f);
    // The bounds are sorted because std::clamp needs low before high, and a marker may be set to
    // shrink with distance.
    const float s = std::clamp(minScale + (maxScale - minScale) * t, std::min(minScale, maxScale),
                               std::max(minScale, maxScale));
    const float y = std::clamp(minYPosition + (maxYPosition - minYPosition) * t, std::min(minYPosition, maxYPosition),
                               std::max(minYPosition, maxYPosition));
    transform().SetLocalScale(glm::vec3(s));
    transform().SetPosition({at.x, y, at.z});
}

}  // namespace game
