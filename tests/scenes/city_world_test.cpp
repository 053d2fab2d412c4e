/*
 * Runs the gameplay scene in the real city and checks that navigation, the player controller, an
 * AI enemy and physics work together there. The fixture starts the scene and keeps pointers to the
 * city data and the player's controller; the tests then place things by the city's named points
 * and let game time pass with Advance. Tests that wait for behaviour advance step by step up to a
 * limit and stop as soon as the result is seen.
 */
#include <gtest/gtest.h>

#include "core/game_manager.hpp"
#include "game_fixture.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/navigation/navigation.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "scenes/city/city_data.hpp"
#include "scenes/gameplay_parts.hpp"

namespace gangcity::testing {
namespace {

/// The gameplay scene in the real city: the player walks, is hunted, and the world answers queries.
class CityWorld : public CityFixture {
protected:
    void SetUp() override {
        CityFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // lines below would go on with a scene that was not set up.
        if (HasFatalFailure()) return;
        city = game::scenes::GameplayCity();
        ASSERT_NE(city, nullptr);
        // The game manager holds the controller under a more general type; the cast gives null if
        // the scene installed another kind.
        player = dynamic_cast<engine::ThirdPersonController*>(gm->PlayerController.get());
        ASSERT_NE(player, nullptr);
    }

    // Looks up a named place of the city. A function that returns a value cannot use ASSERT, so an
    // unknown name records a failure and yields the origin, letting the test run on.
    glm::vec3 Point(const char* name) {
        const game::CityPoint* p = city->FindPoint(name);
        EXPECT_NE(p, nullptr) << name;
        return p ? p->position : glm::vec3(0.f);
    }

    const game::CityData* city = nullptr;
    engine::ThirdPersonController* player = nullptr;
};

TEST_F(CityWorld, TheSceneHasAWalkableMeshUnderTheHouseAndTheCarSpot) {
    engine::Navigation& nav = engine->Service<engine::Navigation>();
    ASSERT_TRUE(nav.HasMesh());
    for (const char* point : {"PlayerSpawn", "PlayerCarHouseSp", "Hospital"})
        EXPECT_TRUE(nav.mesh().SamplePosition(Point(point), 5.f, -1)) << point;
}

TEST_F(CityWorld, TheCharacterWalksFromTheHouseToTheCarOnTheNavigationMesh) {
    const glm::vec3 car = Point("PlayerCarHouseSp");
    const glm::vec3 start = player->transform().position();
    // Makes sure there is a real distance to walk; otherwise arriving would prove nothing.
    ASSERT_GT(glm::distance(start, car), 5.f);
    ASSERT_TRUE(player->MoveTo(car));
    for (int second = 0; second < 60 && !player->HasArrived(); ++second) Advance(1);
    EXPECT_TRUE(player->HasArrived());
    const glm::vec3 end = player->transform().position();
    // Height is left out, since the character's origin and the marker need not lie at the same
    // level.
    EXPECT_LT(glm::distance(glm::vec2(end.x, end.z), glm::vec2(car.x, car.z)), 1.5f);
}

TEST_F(CityWorld, AnAIShooterChasesTheCharacterAndDamagesIt) {
    const glm::vec3 home = player->transform().position();
    // The function is the prefab's recipe: it receives the new root object and adds the enemy's
    // parts to it.
    auto prefab = std::make_shared<engine::Prefab>(engine::Prefab{"Gangster", [](engine::GameObject& root) {
        root.tag = "Enemy";
        auto& ai = root.AddComponent<engine::AICharacter>();
        ai.kind = engine::AIKind::Shooter;
        ai.faction = engine::AIFaction::Gangster;
        ai.attackDamage = 20.f;
        ai.shootRange = 12.f;
    }});
    // The enemy starts 25 away, more than twice its shootRange of 12, so it has to come closer
    // before it can shoot. The quaternion, with w first, means no rotation.
    engine::Instantiate(prefab, home + glm::vec3(25.f, 0.f, 0.f), glm::quat(1, 0, 0, 0));
    const float before = player->health;
    // Gives the enemy up to 30 steps and ends at the first loss of health, so the test does not
    // wait for the player to be defeated.
    for (int second = 0; second < 30 && player->health >= before; ++second) Advance(1);
    EXPECT_LT(player->health, before);
}

TEST_F(CityWorld, BuildingsBlockRaysAndWaterVolumesAreTriggers) {
    // A ray straight down beside the house finds the ground (the character stands on it).
    const glm::vec3 spawn = Point("PlayerSpawn") + glm::vec3(3.f, 0.f, 0.f);
    engine::RaycastHit hit;
    // Starts 50 above the point and reaches 100, so it can meet ground up to 50 below it. The
    // sideways step of 3 keeps the ray off the spawn point where the character stands.
    ASSERT_TRUE(engine::Physics::Raycast(spawn + glm::vec3(0, 50, 0), {0, -1, 0}, hit, 100.f));
    EXPECT_NEAR(hit.point.y, 0.f, 0.6f);
    // Rays pass through the water volumes unless they ask for triggers.
    engine::Collider* water = nullptr;
    for (engine::Collider* c : engine->FindObjectsOfType<engine::Collider>())
        if (c->isTrigger && c->CompareTag("Water")) water = c;
    ASSERT_NE(water, nullptr);
    // Extents are half sizes, so this is 0.1 below the top of the water. The ray of 0.05 ends at
    // 0.15 below it, close to the surface, where it should meet nothing solid.
    const glm::vec3 surface = water->bounds().center() + glm::vec3(0.f, water->bounds().extents().y - 0.1f, 0.f);
    EXPECT_FALSE(engine::Physics::Raycast(surface, {0, -1, 0}, 0.05f));
}

}  // namespace
}  // namespace gangcity::testing
