/*
 * Checks what is left after a vehicle is destroyed and the explosion force that pushes bodies. The
 * wreck tests instantiate a template, let a few frames run so that the wheels are thrown, then
 * follow the pieces through Ref handles until they are gone. The explosion cases apply the force
 * to one free body and judge only the direction of its velocity, not its size.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "game_fixture.hpp"
#include "missions/destroyed_vehicle.hpp"
#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "platform/physics/rigidbody.hpp"
#include "scenes/wreck_templates.hpp"

namespace gangcity::testing {
namespace {

class Wrecks : public GameFixture {
protected:
    void SetUp() override { LoadScene("GangsterGamePlay"); }
};

TEST_F(Wrecks, ACarWreckThrowsItsFourWheelsAndIsGoneAfterFourAndAHalfSeconds) {
    const glm::vec3 at{0.f, 30.f, 0.f};
    engine::GameObject* wreck =
        engine::Instantiate(game::scenes::CarWreckTemplate(), at, glm::quat(1.f, 0.f, 0.f, 0.f));
    auto* behaviour = wreck->GetComponent<game::Destroyedvehicle>();
    ASSERT_EQ(behaviour->Rightwheels.size(), behaviour->LeftWheels.size());
    // The handles are collected before any frame runs, while the wreck still lists its wheels. A
    // Ref turns false once its object is destroyed, which the end of the test relies on.
    std::vector<engine::Ref<engine::GameObject>> wheels = behaviour->Rightwheels;
    wheels.insert(wheels.end(), behaviour->LeftWheels.begin(), behaviour->LeftWheels.end());
    ASSERT_EQ(wheels.size(), 4u);
    const engine::Ref<engine::GameObject> ref(wreck);
    engine->Frames(3);
    EXPECT_TRUE(wreck->GetComponent<engine::AudioSource>() != nullptr);
    for (const auto& wheel : wheels) {
        ASSERT_TRUE(wheel);
        EXPECT_EQ(wheel->transform().parent(), nullptr) << "detached";
        // Equal signs give a positive product: a wheel at x = -1 moving at -2 gives 2, while one
        // flying inwards gives a negative value.
        const glm::vec3 v = wheel->GetComponent<engine::Rigidbody>()->velocity();
        const glm::vec3 out = wheel->transform().position() - at;
        // Thrown outwards, away from the wreck's middle, on its side of the car.
        EXPECT_GT(v.x * out.x, 0.f) << wheel->name;
    }
    // The two waits straddle 4.5 s: still there a little after 4.3 s, gone after 4.6 s.
    Advance(4.3);
    EXPECT_TRUE(ref);
    Advance(0.3);
    EXPECT_FALSE(ref);
    // Detached wheels do not go with the wreck as children would, so their removal is checked
    // separately.
    for (const auto& wheel : wheels) EXPECT_FALSE(wheel);
}

// A bike's wheels lie along its length, so the throw is read on z: front forwards, rear backwards.
TEST_F(Wrecks, ABikeWreckThrowsItsTwoWheels) {
    engine::GameObject* wreck =
        engine::Instantiate(game::scenes::BikeWreckTemplate(), {0.f, 30.f, 0.f}, glm::quat(1.f, 0.f, 0.f, 0.f));
    auto* bike = wreck->GetComponent<game::DestroyedBike>();
    const engine::Ref<engine::GameObject> front = bike->Rightwheels;
    const engine::Ref<engine::GameObject> rear = bike->LeftWheels;
    engine->Frames(3);
    ASSERT_TRUE(front && rear);
    EXPECT_GT(front->GetComponent<engine::Rigidbody>()->velocity().z, 0.f);
    EXPECT_LT(rear->GetComponent<engine::Rigidbody>()->velocity().z, 0.f);
    Advance(4.6);
    EXPECT_FALSE(front);
    EXPECT_FALSE(rear);
}

// One case: where the body stands relative to the blast, and whether it should be pushed at all
// and lifted.
struct Blast {
    float upwardsModifier;
    glm::vec3 bodyOffset;
    bool pushed;
    bool upwards;
};

class Explosion : public GameFixture, public ::testing::WithParamInterface<Blast> {};

TEST_P(Explosion, PushesAwayWithinItsRadiusAndLiftsByTheModifier) {
    const Blast b = GetParam();
    engine::GameObject& o = engine::GameObject::Create("Body");
    o.transform().SetPosition(glm::vec3(0.f, 50.f, 0.f) + b.bodyOffset);
    auto& body = o.AddComponent<engine::Rigidbody>();
    // Without gravity, any vertical speed comes from the blast alone.
    body.useGravity = false;
    engine->Frames(1);
    game::AddExplosionForce(body, 500.f, {0.f, 50.f, 0.f}, 3.f, b.upwardsModifier);
    engine->Frames(2);
    const glm::vec3 v = body.velocity();
    // Compares both ways, so a body beyond the radius must stay practically still.
    EXPECT_EQ(glm::length(v) > 0.01f, b.pushed);
    if (b.pushed) {
        EXPECT_GT(glm::dot(v, b.bodyOffset), 0.f);
        EXPECT_EQ(v.y > 0.01f, b.upwards);
    }
}

// The radius is 3: an offset of 2.9 is still pushed and 3.5 is not. The first two rows differ only
// in the modifier, which alone turns a level push into one with lift.
INSTANTIATE_TEST_SUITE_P(Cases, Explosion,
                         ::testing::Values(Blast{0.f, {1.f, 0.f, 0.f}, true, false},
                                           Blast{0.3f, {1.f, 0.f, 0.f}, true, true},
                                           Blast{0.3f, {0.f, 0.f, 2.9f}, true, true},
                                           Blast{0.3f, {3.5f, 0.f, 0.f}, false, false}));

}  // namespace
}  // namespace gangcity::testing
