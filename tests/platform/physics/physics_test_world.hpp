/*
 * Supplies the scenery that the physics tests share: a fixture owning a world stepped in fixed
 * ticks, and a drivable four-wheeled car. The builders fill a descriptor, hand it to the world and
 * return the new id, through which a test then reads or changes the object. The car keeps ids
 * only, so its methods must be given the same world it was built in. Wheel inputs are written
 * first and act when the world is next stepped.
 */
#pragma once

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cmath>
#include <vector>

#include "platform/physics/physics_world.hpp"

namespace engine::test {

inline constexpr float kTick = 0.02f;

/// A world driven in fixed ticks, with builders for the usual props.
class PhysicsTestWorld : public ::testing::Test {
protected:
    PhysicsWorld world;

    void Step(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) world.Step(kTick);
    }
    // Rounds to the nearest whole tick, so a quotient landing just under an integer does not lose
    // one; 0.5 s gives 25 ticks.
    void Simulate(float seconds) { Step(static_cast<int>(std::lround(seconds / kTick))); }

    /// A static box of full size `size` centred at `center`.
    ColliderId StaticBox(glm::vec3 center, glm::vec3 size, int layer = 0,
                         glm::quat rotation = glm::quat(1.f, 0.f, 0.f, 0.f)) {
        ColliderDesc d;
        d.shape = ShapeDesc::Box(size);
        d.pose = Pose{center, rotation};
        d.layer = layer;
        return world.CreateCollider(d);
    }
    /// A flat ground whose top is at y = 0.
    ColliderId Ground(int layer = 0, float extent = 400.f) {
        // One metre thick and centred at -0.5, so the top face lies at -0.5 + 0.5 = 0.
        return StaticBox({0.f, -0.5f, 0.f}, {extent, 1.f, extent}, layer);
    }
    ColliderId Trigger(glm::vec3 center, glm::vec3 size, int layer = 0) {
        ColliderDesc d;
        d.shape = ShapeDesc::Box(size);
        d.pose.position = center;
        d.isTrigger = true;
        d.layer = layer;
        return world.CreateCollider(d);
    }
    /// A dynamic body with one collider of `shape`.
    BodyId DynamicBody(const ShapeDesc& shape, glm::vec3 position, float mass = 1.f, int layer = 0,
                       ColliderId* collider = nullptr) {
        BodyDesc b;
        b.pose.position = position;
        b.mass = mass;
        // Spin then changes only through what a test applies; a test that wants angular drag sets
        // it afterwards.
        b.angularDrag = 0.f;
        const BodyId id = world.CreateBody(b);
        ColliderDesc d;
        d.shape = shape;
        d.body = id;
        d.layer = layer;
        const ColliderId c = world.CreateCollider(d);
        if (collider)
            *collider = c;
        return id;
    }
};

/// A four-wheeled test car: 1200 kg, a 1.8 × 0.6 × 4.2 m box, wheels of 0.35 m radius on a 2.6 m base.
struct TestCar {
    BodyId body = kNoId;
    ColliderId chassis = kNoId;
    std::array<WheelId, 4> wheels{};  // front right, front left, back right, back left

    static constexpr float kMass = 1200.f;
    static constexpr float kRadius = 0.35f;
    static constexpr float kWheelBase = 2.6f;

    static WheelSettings Wheel(glm::vec3 position) {
        WheelSettings w;
        w.localPosition = position;
        w.radius = kRadius;
        w.mass = 20.f;
        w.suspensionDistance = 0.25f;
        w.spring = 35000.f;
        w.damper = 4000.f;
        w.targetPosition = 0.5f;
        return w;
    }

    TestCar(PhysicsWorld& world, glm::vec3 position, glm::quat rotation = glm::quat(1.f, 0.f, 0.f, 0.f),
            float drag = 0.f) {
        BodyDesc b;
        b.pose = Pose{position, rotation};
        b.mass = kMass;
        b.drag = drag;
        b.angularDrag = 0.05f;
        body = world.CreateBody(b);
        ColliderDesc c;
        c.shape = ShapeDesc::Box({1.8f, 0.6f, 4.2f}, {0.f, 0.5f, 0.f});
        c.body = body;
        chassis = world.CreateCollider(c);
        // Lower than the chassis box's own centre at y = 0.5, which makes the car harder to tip in
        // a turn.
        world.SetCenterOfMass(body, {0.f, 0.2f, 0.f});
        const float x = 0.8f;
        const float z = kWheelBase / 2.f;
        // Drive steers the first two entries, so the front pair must stay in front.
        wheels = {world.CreateWheel(body, Wheel({x, 0.1f, z})), world.CreateWheel(body, Wheel({-x, 0.1f, z})),
                  world.CreateWheel(body, Wheel({x, 0.1f, -z})),
                  world.CreateWheel(body, Wheel({-x, 0.1f, -z}))};
    }

    // Torques are per wheel: a motor value of 200 drives the car with 800 N·m in total. Steer is
    // in degrees. The values stay on the wheels until they are written again.
    void Drive(PhysicsWorld& world, float motor, float brake = 0.f, float steer = 0.f) const {
        for (int i = 0; i < 4; ++i) {
            WheelModel* w = world.Wheel(wheels[i]);
            w->motorTorque = motor;
            w->brakeTorque = brake;
            w->steerAngle = i < 2 ? steer : 0.f;
        }
    }
    // Projects the velocity on the car's own +z axis, so sideways sliding does not count and
    // reversing reads negative.
    [[nodiscard]] float ForwardSpeed(const PhysicsWorld& world) const {
        const Pose p = world.GetBodyPose(body);
        return glm::dot(world.GetVelocity(body), p.rotation * glm::vec3(0.f, 0.f, 1.f));
    }
};

}  // namespace engine::test
