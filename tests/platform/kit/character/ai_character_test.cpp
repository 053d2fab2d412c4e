/*
 * Runs AI characters through a simulated scene frame by frame and checks whom they chase, when
 * they attack and when they stop. The tests place a living player first, then a character from
 * MakeAI, and step the engine so that the character can look for a target and move. GiveWalledMesh
 * has to run before the frames in which a character must find its way round the wall. Results are
 * read from positions, attack counts and the target's health, which have to agree with one
 * another.
 */
#include "platform/kit/character/ai_character.hpp"

#include <gtest/gtest.h>

#include "character_test_support.hpp"
#include "platform/navigation/nav_build_input.hpp"
#include "platform/navigation/navigation.hpp"

namespace engine::kit_test {
namespace {

// Distance over the ground: y is dropped, so a difference in height does not count towards a
// range.
float Flat(glm::vec3 a, glm::vec3 b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

class AI : public CharacterTest {
protected:
    // 60 m x 60 m of ground with a wall across it (z 29..31, x 0..45), open at its east end.
    void GiveWalledMesh() {
        NavBuildInput input;
        // The first two strips leave z 29 to 31 uncovered, and the third rectangle bridges that
        // gap from x = 45 to 60. Without it no path would join the two halves.
        input.AddGround(0, 0, 60, 29, 0, NavMesh::kWalkable);
        input.AddGround(0, 31, 60, 60, 0, NavMesh::kWalkable);
        input.AddGround(45, 29, 60, 31, 0, NavMesh::kWalkable);
        input.AddBox({0, 0, 29}, {45, 3, 31});
        ASSERT_TRUE(engine.Service<Navigation>().Build(input));
    }

    AICharacter& MakeAI(const std::string& name, glm::vec3 at, AIKind kind, AIFaction faction = AIFaction::Police) {
        // Built as a template is: the fields are set before the character wakes.
        Engine::ConstructionBatch batch;
        // The batch stays open until the function returns, so fields a test sets on the result,
        // such as shootRange, are set after it has closed.
        GameObject& object = GameObject::Create(name);
        object.tag = "Enemy";
        object.transform().SetPosition(at);
        AICharacter& ai = object.AddComponent<AICharacter>();
        ai.kind = kind;
        ai.faction = faction;
        // The attack counts and health values expected below rest on these two numbers: 10 health
        // per attack and two attacks a second.
        ai.attackDamage = 10.f;
        ai.attackCooldown = 0.5f;
        return ai;
    }
};

TEST_F(AI, AShooterChasesOverTheMeshAndShootsItsTarget) {
    GiveWalledMesh();
    // Both stand at x = 10 with the wall between them, so the straight way is shut and the way
    // through the gap is about 80 m long.
    ThirdPersonController& player = MakeCharacter("Character", {10, 0, 50}, "Player");
    AICharacter& officer = MakeAI("PoliceMouldWithPistol(Clone)", {10, 0, 10}, AIKind::Shooter);
    officer.shootRange = 12.f;
    EXPECT_TRUE(officer.IsShooterKind());
    engine.Frames(1);
    ASSERT_EQ(officer.target.get(), &player.gameObject()) << "found the player at start";
    EXPECT_TRUE(officer.IsChasing());

    bool crossedTheWall = false;
    // At 60 frames a second this allows 30 s of walking, and it ends at the first attack.
    for (int i = 0; i < 60 * 30 && !officer.IsAttacking(); ++i) {
        engine.Frames(1);
        const glm::vec3 p = officer.transform().position();
        // The band reaches a metre beyond both faces of the wall, so a step through it cannot slip
        // between two frames unseen.
        if (p.z > 28.f && p.z < 32.f && p.x < 45.f) crossedTheWall = true;
    }
    ASSERT_TRUE(officer.IsAttacking());
    EXPECT_FALSE(crossedTheWall) << "it went round the wall";
    // The officer may shoot from slightly beyond its range: 12 m plus 15 percent is 13.8 m.
    EXPECT_LE(Flat(officer.transform().position(), player.transform().position()), 12.f * 1.15f);

    engine.Advance(2.0);
    // Two seconds at a 0.5 s cooldown give four attacks, or five depending on when the first one
    // fell. The player is left with 60 or 50 health and so stays a live target.
    EXPECT_GE(officer.AttackCount(), 4);
    EXPECT_LE(officer.AttackCount(), 5);
    EXPECT_FLOAT_EQ(player.health, 100.f - 10.f * officer.AttackCount());
    // It faces what it shoots at.
    const glm::vec3 to = glm::normalize(player.transform().position() - officer.transform().position());
    // A dot product of 0.99 allows about 8 degrees between the heading and the line to the player.
    EXPECT_GT(glm::dot(officer.transform().forward(), to), 0.99f);

    // The player runs off: the chase resumes.
    player.transform().SetPosition({55, 0, 58});
    engine.Advance(0.5);
    EXPECT_TRUE(officer.IsChasing());
}

TEST_F(AI, AShooterUsesTheGunOfItsItemManager) {
    ThirdPersonController& player = MakeCharacter("Character", {0, 0, 8}, "Player");
    AICharacter& gangster = MakeAI("Gangster", {0, 0, 0}, AIKind::Shooter, AIFaction::Gangster);
    ItemManager& items = gangster.gameObject().AddComponent<ItemManager>();
    WeaponItem& pistol = MakeWeapon(gangster.gameObject(), "Pistol", gun_kind::kPistol);
    pistol.infiniteAmmo = true;
    // Differs from the 10 that MakeAI gives attackDamage, so the health check shows that the
    // damage came from the gun: two shots leave 86, not 80.
    pistol.damage = 7.f;
    pistol.equipTime = 0.f;
    items.startItem = &pistol;
    gangster.items = &items;
    engine.Advance(1.0);
    EXPECT_EQ(items.CurrentGunKind(), gun_kind::kPistol);
    EXPECT_EQ(items.ShotsFired(), gangster.AttackCount());
    EXPECT_GE(items.ShotsFired(), 2);
    EXPECT_FLOAT_EQ(player.health, 100.f - 7.f * items.ShotsFired());
    // Infinite ammunition leaves the clip at its starting 12 however many shots were fired.
    EXPECT_EQ(pistol.ammoInClip, 12);
}

TEST_F(AI, AMeleeFighterStopsAttackingADeadTargetAndResumesWhenItLives) {
    // With 30 health the player falls to exactly three blows of 10.
    ThirdPersonController& player = MakeCharacter("Character", {0, 0, 6}, "Player", 30.f);
    AICharacter& thug = MakeAI("PoliceMouldWithBat(Clone)", {0, 0, 0}, AIKind::Melee);
    EXPECT_TRUE(thug.IsMeleeKind());
    for (int i = 0; i < 60 * 10 && !player.IsDead(); ++i) engine.Frames(1);
    ASSERT_TRUE(player.IsDead());
    EXPECT_EQ(thug.AttackCount(), 3);
    EXPECT_LE(Flat(thug.transform().position(), player.transform().position()), thug.meleeRange);

    // Long enough for six more blows at this cooldown, so an unchanged count means the thug has
    // really stopped.
    engine.Advance(3.0);
    EXPECT_EQ(thug.AttackCount(), 3);
    EXPECT_FALSE(thug.IsAttacking());
    EXPECT_FALSE(thug.IsChasing());

    player.ResetHealth(30.f);
    // Slightly more than one cooldown, which leaves time for at least one new blow.
    engine.Advance(0.6);
    EXPECT_GT(thug.AttackCount(), 3);
}

TEST_F(AI, RetargetingFollowsThePlayerIntoAVehicle) {
    ThirdPersonController& player = MakeCharacter("Character", {0, 0, 20}, "Player");
    AICharacter& officer = MakeAI("Officer", {0, 0, 0}, AIKind::Melee);
    engine.Frames(1);
    ASSERT_EQ(officer.target.get(), &player.gameObject());

    // The player gets into a car: the character is hidden inside it and the car carries the tag.
    GameObject& car = GameObject::Create("Car");
    car.tag = "Player";
    car.transform().SetPosition({20, 0, 0});
    CharacterHealth& carHealth = car.AddComponent<CharacterHealth>();
    // Both objects now carry the tag "Player", but the character is inactive, so Retarget has to
    // pass it over and choose the car.
    player.gameObject().SetActive(false);
    player.transform().SetParent(&car.transform());
    engine.Advance(0.5);
    EXPECT_FALSE(officer.IsChasing()) << "a hidden target is not chased";

    ASSERT_TRUE(officer.Retarget());
    EXPECT_EQ(officer.target.get(), &car);
    // Health is looked up on the new target as well. If the character's health were kept, the
    // blows would miss the car.
    EXPECT_EQ(officer.TargetHealth(), &carHealth);
    engine.Advance(10.0);
    EXPECT_LT(carHealth.health, 100.f);

    // Explicit targets too; and a cleared target leaves it standing.
    GameObject& decoy = GameObject::Create("Decoy");
    // Some 40 m from the car, so one second of walking cannot finish the chase. The decoy has no
    // health component and is chased all the same.
    decoy.transform().SetPosition({-20, 0, 0});
    officer.SetTarget(&decoy);
    engine.Advance(1.0);
    EXPECT_TRUE(officer.IsChasing());
    officer.ClearTarget();
    const glm::vec3 at = officer.transform().position();
    engine.Advance(1.0);
    // Exact equality: clearing the target has to stop the officer with no coasting at all, while a
    // dead one is allowed half a metre.
    EXPECT_EQ(officer.transform().position(), at);
}

TEST_F(AI, ADeadAIStopsForGood) {
    GiveWalledMesh();
    ThirdPersonController& player = MakeCharacter("Character", {50, 0, 50}, "Player");
    // Both are east of x = 45, so the straight line runs through the gap. With 40 m to go, the
    // officer is still moving when it dies.
    AICharacter& officer = MakeAI("Officer", {50, 0, 10}, AIKind::Shooter);
    officer.shootRange = 10.f;
    engine.Advance(1.0);
    ASSERT_TRUE(officer.IsChasing());
    officer.Damage(500.f);
    const glm::vec3 at = officer.transform().position();
    engine.Advance(2.0);
    EXPECT_LT(Flat(officer.transform().position(), at), 0.5f) << "at most the agent's coasting";
    EXPECT_EQ(officer.AttackCount(), 0);
    EXPECT_FLOAT_EQ(player.health, 100.f);
    // A live, tagged player is still in the scene, so the refusal comes from the officer's own
    // death.
    EXPECT_FALSE(officer.FindTarget());
}

TEST_F(AI, AWalkerWalksToItsMarkerAndNeverAttacks) {
    GiveWalledMesh();
    // Two metres from the pedestrian, so close that its kind, not the distance, must be what keeps
    // it from attacking.
    ThirdPersonController& player = MakeCharacter("Character", {30, 0, 12}, "Player");
    AICharacter& pedestrian = MakeAI("Pedestrian", {30, 0, 10}, AIKind::Walker, AIFaction::Civilian);
    GameObject& marker = GameObject::Create("Point");
    marker.transform().SetPosition({50, 0, 20});
    pedestrian.SetTarget(&marker);
    engine.Advance(0.5);
    // The marker is about 22.4 m away. Had the pedestrian taken the player as its target, or had
    // no path yet and reported 0, this would fail.
    EXPECT_GT(pedestrian.remainingDistance(), 15.f);
    engine.Advance(15.0);
    // The wanderer's "arrived" test: a remaining distance of 0.1 or less.
    EXPECT_LE(pedestrian.remainingDistance(), 0.1f);
    EXPECT_EQ(pedestrian.AttackCount(), 0);
    EXPECT_FLOAT_EQ(player.health, 100.f);
}

}  // namespace
}  // namespace engine::kit_test
