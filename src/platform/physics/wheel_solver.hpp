#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <span>
#include <vector>

#include "platform/physics/wheel_model.hpp"

namespace engine {

/// The body under a set of wheels, as the wheel solver sees it (world frame). The solver changes the
/// velocities; the world writes them back.
struct WheelBodyState {
    Pose pose;                    ///< the body's frame
    glm::vec3 centerOfMass{0.f};  ///< world
    glm::vec3 velocity{0.f};
    glm::vec3 angularVelocity{0.f};
    float inverseMass = 0.f;
    glm::mat3 inverseInertia{0.f};  ///< world
    glm::vec3 linearFactor{1.f};
    glm::vec3 angularFactor{1.f};

    [[nodiscard]] glm::vec3 PointVelocity(glm::vec3 p) const {
        return velocity + glm::cross(angularVelocity, p - centerOfMass);
    }
    void ApplyImpulse(glm::vec3 impulse, glm::vec3 p) {
        velocity += inverseMass * impulse * linearFactor;
        angularVelocity += angularFactor * (inverseInertia * glm::cross(p - centerOfMass, impulse));
    }
    /// 1 / effective mass of the body at `p` along the unit direction `d`.
    [[nodiscard]] float InverseEffectiveMass(glm::vec3 d, glm::vec3 p) const {
        const glm::vec3 rn = glm::cross(p - centerOfMass, d);
        return inverseMass * glm::dot(d * linearFactor, d) +
               glm::dot(rn, angularFactor * (inverseInertia * rn));
    }
};

/// What the suspension ray found.
struct WheelGroundProbe {
    glm::vec3 point{0.f};
    glm::vec3 normal{0.f, 1.f, 0.f};
    float distance = 0.f;
    ColliderId collider = kNoId;
    BodyId body = kNoId;
    void* user = nullptr;
    glm::vec3 pointVelocity{0.f};  ///< the ground's velocity at `point`
};

/// Casts a suspension ray; returns true and fills the probe on a hit. Must skip the wheels' own body
/// and triggers.
using WheelCast = std::function<bool(glm::vec3 origin, glm::vec3 direction, float length, std::uint32_t mask,
                                     WheelGroundProbe&)>;

/// The equal and opposite push a wheel gives the body it stands on.
struct WheelReaction {
    BodyId ground = kNoId;
    glm::vec3 point{0.f};
    glm::vec3 impulse{0.f};  ///< N·s on the ground body
};

/// The wheel math. Runs once per tick for all wheels of one body together, so their tyre forces share
/// the body consistently.
class WheelSolver {
public:
    /// Casts, applies suspension and tyre impulses to `body` and advances the wheels' spin over `dt`
    /// seconds. `iterations` rounds of the tyre solve; reactions on ground bodies are appended.
    static void Solve(std::span<WheelModel* const> wheels, WheelBodyState& body, float dt,
                      const WheelCast& cast, int iterations, std::vector<WheelReaction>& reactions);

    /// The suspension ray Solve casts for `wheel` on a body at `bodyPose`: from the mount along the
    /// wheel's −y, `length` metres (travel plus radius).
    struct SuspensionRay {
        glm::vec3 origin{0.f};
        glm::vec3 direction{0.f};
        float length = 0.f;
    };
    [[nodiscard]] static SuspensionRay RayOf(const WheelModel& wheel, const Pose& bodyPose);

    /// Recomputes the wheel's world pose from its body's pose after the body moved.
    static void UpdatePose(WheelModel& wheel, const Pose& bodyPose);
};

}  // namespace engine
