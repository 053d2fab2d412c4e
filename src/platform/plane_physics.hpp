#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/engine.hpp"
#include "platform/object.hpp"
#include "platform/reflect.hpp"

namespace engine {

class Collider2D;

/// Hears of the plane contacts of the colliders on its own object. A behaviour that wants them derives
/// from this as well as from Behaviour. The other collider is valid during the call only.
class Contact2DListener {
public:
    /// A collider entered this trigger, or this collider entered a trigger.
    virtual void OnTriggerEnter2D(Collider2D& other) {}
    virtual void OnTriggerExit2D(Collider2D& other) {}
    /// Two solid plane colliders began or stopped touching.
    virtual void OnCollisionEnter2D(Collider2D& other) {}
    virtual void OnCollisionExit2D(Collider2D& other) {}

protected:
    ~Contact2DListener() = default;
};

/// A shape in the plane of the screen (world x and y; z is ignored), for flat UI mechanics such as a
/// prize wheel and its pointer. It has no body: every physics tick it takes its pose from its object's
/// transform, so it follows a moving or turning parent. A trigger reports what enters and leaves it;
/// two solid colliders report when they begin and stop touching. Between two ticks the plane world
/// sweeps the motion in small enough steps that a collider passing through another within one tick
/// still enters and leaves it (turns of less than half a revolution per tick are followed along the arc).
/// Colliders that share a parent, or of which one sits under the other, move as one and never meet.
class Collider2D : public Behaviour {
    GANGCITY_TYPE(Collider2D)
    enum class Shape { Box, Circle };
    Shape shape = Shape::Box;
    bool isTrigger = false;
    /// Centre in the object's local x and y.
    glm::vec2 offset{0.f};
    /// Box width and height, before the object's scale.
    glm::vec2 size{1.f};
    /// Circle radius, before the object's scale (the larger of x and y).
    float radius = 0.5f;

    void OnEnable() override;
    void OnDisable() override;
};

/// The plane world of the current engine (an engine service that steps on the physics tick).
class PlanePhysics final : public FixedStepSystem {
public:
    PlanePhysics();
    ~PlanePhysics() override;
    PlanePhysics(const PlanePhysics&) = delete;  // it registers its own address with the engine
    PlanePhysics& operator=(const PlanePhysics&) = delete;

    /// The current engine's plane world.
    static PlanePhysics& Current();

    /// Called by the engine every physics tick: sweeps from the last tick's poses to the current ones and
    /// sends the enter and exit calls, in the order the contacts began and ended.
    void FixedStep(float dt) override;

    /// Whether the two colliders touch now (current poses).
    [[nodiscard]] bool Touching(const Collider2D& a, const Collider2D& b) const;
    /// Sub-steps the last tick was swept in (1 when nothing moved fast).
    [[nodiscard]] int lastSubsteps() const { return lastSubsteps_; }

    void Register(Collider2D& c);
    void Unregister(Collider2D& c);

    /// A pose in the plane: a position and a turn about z, in degrees.
    struct Pose {
        glm::vec2 position{0.f};
        float angle = 0.f;
        glm::vec2 scale{1.f};
    };

private:
    struct Entry {
        Collider2D* collider;
        Ref<Collider2D> ref;
        // The pose of the collider's parent and the collider relative to it at the last tick.
        Pose parentPrev, localPrev;
        bool fresh = true;
    };
    using Pair = std::pair<std::uint64_t, std::uint64_t>;

    std::vector<Entry> entries_;
    std::map<Pair, std::pair<Ref<Collider2D>, Ref<Collider2D>>> touching_;
    std::uint64_t nextId_ = 1;
    std::map<const Collider2D*, std::uint64_t> ids_;
    int lastSubsteps_ = 1;
};

}  // namespace engine
