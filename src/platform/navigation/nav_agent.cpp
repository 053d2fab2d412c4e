/*
 * Keeps a scene object and its agent in the navigation crowd in step. Enabling adds the agent and
 * registers it with the service; after that PushToCrowd hands over changed fields and outside
 * moves, and PullFromCrowd writes the agent's position and heading back to the transform. The
 * transform's version, recorded after the agent's own writes, tells those from outside moves.
 * While `navigation_` is null the agent is not in the crowd, and the queries answer without it.
 */
#include "platform/navigation/nav_agent.hpp"

#include <limits>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/navigation/navigation.hpp"

namespace engine {

GANGCITY_DESCRIBE(NavAgent, Behaviour) {
    t.Field("speed", &NavAgent::speed)
        .Field("acceleration", &NavAgent::acceleration)
        .Field("stoppingDistance", &NavAgent::stoppingDistance)
        .Field("radius", &NavAgent::radius)
        .Field("height", &NavAgent::height)
        .Field("areaMask", &NavAgent::areaMask)
        .Field("updateRotation", &NavAgent::updateRotation)
        .Op("remainingDistance", &NavAgent::remainingDistance)
        .Op("isStopped", &NavAgent::isStopped)
        .Op("hasPath", &NavAgent::hasPath)
        .Op("pathPending", &NavAgent::pathPending)
        .Op("isOnNavMesh", &NavAgent::isOnNavMesh)
        .Op("ResetPath", &NavAgent::ResetPath);
}

NavAgent::~NavAgent() {
    Detach();
}

NavAgentParams NavAgent::CurrentParams() const {
    NavAgentParams p;
    p.radius = radius;
    p.height = height;
    p.speed = speed;
    p.acceleration = acceleration;
    p.stoppingDistance = stoppingDistance;
    p.areaMask = areaMask;
    return p;
}

void NavAgent::OnEnable() {
    Navigation& navigation = Engine::Current().Service<Navigation>();
    NavCrowd& crowd = navigation.crowd();
    pushed_ = CurrentParams();
    id_ = crowd.AddAgent(transform().position(), pushed_);
    if (id_ == kNoNavAgent)
        return;  // the crowd is full and said so
    // Set only once the crowd has accepted the agent, so a non-null `navigation_` implies a usable
    // `id_`.
    navigation_ = &navigation;
    navigation.Register(*this);
    writtenVersion_ = transform().Version();
    // Picks up a destination set while disabled or kept from an earlier enabled spell.
    if (hasDestination_)
        crowd.SetDestination(id_, destination_);
}

void NavAgent::OnDisable() {
    Detach();
}

// Reached from both OnDisable and the destructor; the null check turns the second call into a
// no-op. `id_` is cleared last because RemoveAgent still needs it.
void NavAgent::Detach() {
    if (!navigation_)
        return;
    navigation_->Unregister(*this);
    navigation_->crowd().RemoveAgent(id_);
    navigation_ = nullptr;
    id_ = kNoNavAgent;
}

bool NavAgent::SetDestination(glm::vec3 target) {
    destination_ = target;
    hasDestination_ = true;
    if (!navigation_)
        return false;
    return navigation_->crowd().SetDestination(id_, target);
}

glm::vec3 NavAgent::destination() const {
    return hasDestination_ ? destination_ : transform().position();
}

void NavAgent::ResetPath() {
    hasDestination_ = false;
    if (navigation_)
        navigation_->crowd().ResetPath(id_);
}

bool NavAgent::Warp(glm::vec3 position) {
    transform().SetPosition(position);
    if (!navigation_)
        return false;
    NavCrowd& crowd = navigation_->crowd();
    const bool placed = crowd.Warp(id_, position);
    // The crowd may have snapped the agent to the mesh, so the object takes the agent's position
    // rather than the requested one. Recording the version afterwards keeps the next PushToCrowd
    // from warping again.
    transform().SetPosition(crowd.Position(id_));
    writtenVersion_ = transform().Version();
    return placed;
}

float NavAgent::remainingDistance() const {
    if (!navigation_)
        return hasDestination_ ? std::numeric_limits<float>::infinity() : 0.0f;
    return navigation_->crowd().RemainingDistance(id_);
}

bool NavAgent::isStopped() const {
    return navigation_ && navigation_->crowd().IsStopped(id_);
}
bool NavAgent::hasPath() const {
    return navigation_ && navigation_->crowd().HasPath(id_);
}
bool NavAgent::pathPending() const {
    return navigation_ && navigation_->crowd().PathPending(id_);
}
bool NavAgent::isOnNavMesh() const {
    return navigation_ && navigation_->crowd().IsOnMesh(id_);
}

glm::vec3 NavAgent::velocity() const {
    return navigation_ ? navigation_->crowd().Velocity(id_) : glm::vec3(0.0f);
}

void NavAgent::PushToCrowd(NavCrowd& crowd) {
    if (transform().Version() != writtenVersion_) {
        crowd.Warp(id_, transform().position());
        writtenVersion_ = transform().Version();
    }
    const NavAgentParams wanted = CurrentParams();
    // Compares with the raw values last sent, not with what the crowd made of them, so a radius
    // the crowd narrowed is not sent and logged again every frame.
    if (wanted.radius != pushed_.radius || wanted.height != pushed_.height || wanted.speed != pushed_.speed ||
        wanted.acceleration != pushed_.acceleration || wanted.stoppingDistance != pushed_.stoppingDistance ||
        wanted.areaMask != pushed_.areaMask) {
        crowd.SetParams(id_, wanted);
        pushed_ = wanted;
    }
}

void NavAgent::PullFromCrowd(NavCrowd& crowd) {
    const glm::vec3 position = crowd.Position(id_);
    Transform& t = transform();
    if (position != t.position())
        t.SetPosition(position);
    if (updateRotation) {
        const glm::vec3 v = crowd.Velocity(id_);
        // Dropping the vertical part keeps the object upright on slopes. The threshold below is a
        // squared speed: 0.01 stands for 0.1 m/s.
        const glm::vec3 flat(v.x, 0.0f, v.z);
        // Below a slow walk the heading is mostly avoidance jitter.
        if (glm::dot(flat, flat) > 0.01f)
            t.LookAt(position + flat);
    }
    writtenVersion_ = t.Version();
}

}  // namespace engine
