// The character kit on the physics world: floors carry characters, walls stop walks and bullets,
// colliders of health holders take hits, a rope hooks surfaces, a kinematic body hangs the character.
#include <gtest/gtest.h>

#include "character_test_support.hpp"
#include "platform/kit/character/grappling_rope.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"

namespace engine::kit_test {
namespace {

// Adds real colliders and bodies to the scene, where MakeCharacter alone gives a character
// neither.
class OnPhysics : public CharacterTest {
protected:
    GameObject& Box(const std::string& name, glm::vec3 center, glm::vec3 size) {
        GameObject& o = GameObject::Create(name);
        o.transform().SetPosition(center);
        auto& box = o.AddComponent<BoxCollider>();
        box.size = size;
        // The collider already exists when its size is set, so it has to be refreshed to take the
        // new size. PhysicalCharacter sets its fields inside a batch and needs no such call.
        box.Refresh();
        return o;
    }
    /// A character with the capsule collider and the body a scene gives the player.
    ThirdPersonController& PhysicalCharacter(const std::string& name, glm::vec3 at) {
        Engine::ConstructionBatch batch;
        GameObject& o = GameObject::Create(name);
        o.tag = "Player";
        o.transform().SetPosition(at);
        auto& capsule = o.AddComponent<CapsuleCollider>();
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        // Half the height, so the capsule's lower end sits at the object's origin and position y
        // is the height of the feet.
        capsule.center = {0.f, 0.9f, 0.f};
        // With rotation left free, contacts could tip the upright capsule over.
        o.AddComponent<Rigidbody>().SetFreezeRotation(true);
        return o.AddComponent<ThirdPersonController>();
    }
};

TEST_F(OnPhysics, CharactersStandOnFloorsAndFallOffTheirEdges) {
    Box("Roof", {0, 1, 0}, {6, 2, 6});  // top at y = 2, edges at x = +-3
    ThirdPersonController& c = PhysicalCharacter("Character", {0, 6, 0});
    engine.Advance(2.0);
    EXPECT_TRUE(c.IsGrounded());
    EXPECT_NEAR(c.transform().position().y, 2.f, 0.01f);
    EXPECT_NEAR(c.GroundDistance(), 0.f, 0.01f);

    // The input stays in force until it is changed, so one call keeps the character walking along
    // +x for the whole 2.5 s, over the edge 3 m away.
    c.SetMoveInput(1.f, 0.f);
    engine.Advance(2.5);
    EXPECT_GT(c.transform().position().x, 3.f);
    EXPECT_NEAR(c.transform().position().y, c.groundHeight, 0.01f) << "down to the plane below";
}

TEST_F(OnPhysics, WallsStopWalksAndBullets) {
    Box("Wall", {0, 1.5f, 5}, {10, 3, 0.4f});  // faces at z = 4.8 and 5.2
    ThirdPersonController& c = PhysicalCharacter("Character", {0, 0, 0});
    c.SetMoveInput(0.f, 1.f);
    engine.Advance(4.0);
    // The character must stop about one radius before the face. With a radius of 0.4 the two
    // checks allow z between 4.2 and 4.46, so neither sinking into the wall nor stopping far short
    // of it passes.
    EXPECT_LT(c.transform().position().z, 4.8f - c.capsuleRadius * 0.85f);
    EXPECT_GT(c.transform().position().z, 4.8f - c.capsuleRadius - 0.2f);

    c.SetMoveInput(0.f, 0.f);
    ItemManager& items = c.gameObject().AddComponent<ItemManager>();
    WeaponItem& pistol = MakeWeapon(c.gameObject(), "Pistol", gun_kind::kPistol);
    pistol.equipTime = 0.f;
    items.AddItemToSlot(pistol, 0, 1, true, true);
    // Straight ahead in the line of fire, so the wall alone keeps the bullet from it. The shot
    // itself still succeeds.
    ThirdPersonController& behind = MakeCharacter("Behind", {0, 0, 8});
    ASSERT_TRUE(items.Shoot());
    EXPECT_FLOAT_EQ(behind.health, 100.f);
}

TEST_F(OnPhysics, AHolderIsHitWhereverItsCollidersAre) {
    // A car: a wide box with a health holder, whose hit capsule alone would be a person at its centre.
    GameObject& car = Box("Car", {3, 0.75f, 10}, {4.5f, 1.5f, 2});
    CharacterHealth& carHealth = car.AddComponent<CharacterHealth>();
    // The shot runs along x = 1. The box spans x 0.75 to 5.25 and is hit, while the car's centre
    // is 2 m to the side, too far for a person-sized capsule.
    ThirdPersonController& shooter = MakeCharacter("Character", {1, 0, 0});
    ItemManager& items = shooter.gameObject().AddComponent<ItemManager>();
    // Below the top of the box at y = 1.5, so the bullet cannot pass over the car.
    items.aimHeight = 1.f;
    WeaponItem& pistol = MakeWeapon(shooter.gameObject(), "Pistol", gun_kind::kPistol);
    pistol.equipTime = 0.f;
    pistol.damage = 20.f;
    items.AddItemToSlot(pistol, 0, 1, true, true);
    engine.Frames(1);
    ASSERT_TRUE(items.Shoot());
    EXPECT_FLOAT_EQ(carHealth.health, 80.f);
}

TEST_F(OnPhysics, ARopeHooksTheSurfaceInItsAim) {
    Box("Tower", {0, 10, 15}, {4, 20, 4});  // front face at z = 13
    ThirdPersonController& c = PhysicalCharacter("Character", {0, 0, 0});
    GrapplingRope& rope = c.gameObject().AddComponent<GrapplingRope>();
    rope.AddRope();
    engine.Frames(1);
    ASSERT_TRUE(rope.ThrowRope());
    // The anchor lies on the front face, not at the tower's centre, z = 15. Its height depends on
    // the aim and is not checked.
    EXPECT_NEAR(rope.AnchorPoint().z, 13.f, 0.01f);
    EXPECT_EQ(rope.ropeAmount, 1);
    // Two seconds at most, so a pull that does not finish shows up as a wrong position below and
    // not as an endless loop.
    for (int frame = 0; frame < 120 && rope.IsPulling(); ++frame) engine.Frames(1);
    EXPECT_NEAR(c.transform().position().z, 13.f - rope.arriveDistance, 0.1f);
}

TEST_F(OnPhysics, AKinematicBodyHangsTheCharacter) {
    ThirdPersonController& c = PhysicalCharacter("Character", {0, 10, 0});
    auto* body = c.gameObject().GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    // PhysicalCharacter does not touch this flag, so the controller has cleared it. With both at
    // work the character would be pulled down twice.
    EXPECT_FALSE(body->useGravity) << "the controller does the falling";
    // Set on the body directly, so the controller has to notice the change by itself and stop its
    // own falling.
    body->SetKinematic(true);
    engine.Advance(1.0);
    EXPECT_TRUE(c.IsHanging());
    EXPECT_NEAR(c.transform().position().y, 10.f, 1e-3f);
    // Now the other way round: the controller is told, and the body's flag has to follow.
    c.SetKinematic(false);
    EXPECT_FALSE(body->isKinematic);
    // Time enough to drop the 10 m to the plane at y = 0, which shows that falling resumes after
    // the hang.
    engine.Advance(3.0);
    EXPECT_TRUE(c.IsGrounded());
    EXPECT_NEAR(c.transform().position().y, 0.f, 0.01f);
}

}  // namespace
}  // namespace engine::kit_test
