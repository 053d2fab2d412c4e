/*
 * Steers a wandering character by moving a marker object that its AI walks to. OnEnable finds the
 * agent and creates the marker; Start places it, makes it the agent's target and begins a
 * repeating check, MuckAbout, which moves it on after arrival.
 */
#include "traffic/ai_movemet.hpp"

#include "platform/engine.hpp"
#include "platform/navigation/nav_mesh.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/random.hpp"

namespace game {

namespace {

constexpr float kArrived = 0.1f;
constexpr float kWanderInterval = 30.f;
constexpr int kExtraDraws = 6;

}  // namespace

GANGCITY_DESCRIBE(AiMovemet, engine::Behaviour) {
    using T = AiMovemet;
    t.Field("myAgent", &T::myAgent)
        .Field("areaMask", &T::areaMask)
        .Field("positionObject", &T::positionObject)
        .Field("lookAheadMinRange", &T::lookAheadMinRange)
        .Field("lookAheadMaxRange", &T::lookAheadMaxRange)
        .Field("boundsSize", &T::boundsSize)
        .Op("MuckAbout", &T::MuckAbout)
        .Op("PickWanderPoint", &T::PickWanderPoint);
}

void AiMovemet::OnEnable() {
    myAgent = gameObject().GetComponent<engine::AICharacter>();
    areaMask = engine::NavMesh::GetAreaMask("Walkable");
    engine::GameObject& marker = engine::GameObject::Create("Point");
    marker.transform().SetPosition(transform().position());
    positionObject = &marker;
    markers_.push_back(&marker);
}

void AiMovemet::Start() {
    PickWanderPoint();
    if (myAgent && positionObject) myAgent->SetTarget(positionObject.get());
    InvokeRepeating(&AiMovemet::MuckAbout, 0.f, kWanderInterval);
}

void AiMovemet::OnDestroy() {
    for (const auto& marker : markers_)
        if (marker) engine::Destroy(marker.get());
    markers_.clear();
}

void AiMovemet::MuckAbout() {
    // Arrival is only looked at on each repeat: an agent that arrives after 31 s waits until 60 s
    // for its next point.
    if (myAgent && myAgent->remainingDistance() <= kArrived) PickWanderPoint();
}

void AiMovemet::PickWanderPoint() {
    if (!positionObject) return;
    const glm::vec3 here = transform().position();
    glm::vec3 point = here + engine::RandomNumbers::insideUnitSphere() * lookAheadMaxRange;
    // Up to six redraws reject points that are too near; if all of them are, the last one is used
    // anyway.
    for (int i = 0; i < kExtraDraws && glm::distance(point, here) < lookAheadMinRange; ++i)
        point = here + engine::RandomNumbers::insideUnitSphere() * lookAheadMaxRange;
    auto* navigation = engine::Engine::Current().FindService<engine::Navigation>();
    if (!navigation || !navigation->HasMesh()) return;
    // The draw may lie above or below the ground, so it is moved onto the mesh. The hit can shift
    // it by up to lookAheadMaxRange, so the final distance is not held to the drawn range.
    if (const auto hit = navigation->mesh().SamplePosition(point, lookAheadMaxRange, areaMask))
        positionObject->transform().SetPosition(hit->position);
}

}  // namespace game
