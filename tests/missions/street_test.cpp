/*
 * Checks how street props, enemy cars and the first tutorial trigger react to a contact. The prop
 * and enemy car tests build their objects around x = z = 3000, and contacts are fed in by hand,
 * through Physics::SimulateTriggerEnter or a direct call to OnCollisionEnter. The tests then move
 * the clock with Advance and read flags, pending invokes and active states back. The tank and
 * helicopter flags sit on the shared gm while a car's flag sits on its own handler, so both are
 * set before the contact.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <string>

#include "core/game_manager.hpp"
#include "game_fixture.hpp"
#include "missions/breakable_props.hpp"
#include "missions/disable_on_hit.hpp"
#include "missions/enemy_carhealth.hpp"
#include "platform/engine.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/log.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/ui.hpp"
#include "vehicles/vechicle_manager.hpp"

namespace gangcity::testing {
namespace {

class Street : public CityFixture {
protected:

    /// A prop standing far from the city's own objects.
    game::BreakableProps& Prop(const std::string& name) {
        // The trigger gets its flag and size before Refresh, and BreakableProps goes on last, when
        // the body and the collider are already on the object.
        engine::GameObject& o = engine::GameObject::Create(name);
        o.transform().SetPosition({3000.f, 0.f, 3000.f});
        o.AddComponent<engine::Rigidbody>();
        auto& trigger = o.AddComponent<engine::BoxCollider>();
        trigger.isTrigger = true;
        trigger.size = {1.2f, 1.4f, 1.2f};
        trigger.Refresh();
        return o.AddComponent<game::BreakableProps>();
    }
    /// A collider tagged `tag`; with `handler`, on the child of a car carrying a car handler.
    engine::Collider& Hitter(const std::string& tag, bool handler, bool playerIn) {
        // The tag sits on the shell and the handler on its parent, so code that receives the
        // collider has to climb the hierarchy to learn whether the player drives. The root stands
        // ten units from the prop, which leaves the simulated call as the contact under test.
        engine::GameObject& root = engine::GameObject::Create("Hitter" + tag);
        root.transform().SetPosition({3000.f, 0.f, 3010.f});
        if (handler) root.AddComponent<game::VechicleManager>().PlayerIn = playerIn;
        engine::GameObject& shell = engine::GameObject::Create("Shell", &root.transform());
        shell.tag = tag;
        return shell.AddComponent<engine::BoxCollider>();
    }
    static engine::Collider& TriggerOf(game::BreakableProps& prop) {
        return *prop.gameObject().GetComponent<engine::BoxCollider>();
    }
};

// One row of the hit table: what touches the prop, who is driving according to the handler or gm,
// and the outcome. `marked` is the expected Onetime flag, `pays` whether AddBountyPoint is queued.
struct PropHit {
    const char* name;
    const char* tag;
    bool handler;
    bool playerIn;
    bool inTank;
    bool inHeli;
    bool marked;
    bool pays;
    // Counted in seconds from the hit, not from the payment.
    float hiddenAfter;  // 0: never
};

class PropHits : public Street, public ::testing::WithParamInterface<PropHit> {};

// Checks three moments of one hit: the mark and the queued payment at once, the payment after half
// a second, and the hiding later. The hiding is bracketed from both sides, so a prop that goes too
// early fails as well as one that goes too late.
TEST_P(PropHits, TheHitDecidesBountyAndWhenThePropGoes) {
    const PropHit h = GetParam();
    gm->InTank = h.inTank;
    gm->InHeli = h.inHeli;
    game::BreakableProps& prop = Prop("Prop");
    engine::Collider& hitter = Hitter(h.tag, h.handler, h.playerIn);
    // No time passes between the contact and the next two checks, so a payment must still be
    // waiting as an invoke.
    engine::Physics::SimulateTriggerEnter(hitter, TriggerOf(prop));
    EXPECT_EQ(prop.Onetime, h.marked);
    EXPECT_EQ(prop.IsInvoking(&game::BreakableProps::AddBountyPoint), h.pays);
    {
        // The payment is the controller's in-play rewards operation, which this scene's controller lacks:
        // the log names what the payment reached.
        engine::LogCapture log;
        // Just past the 0.5 s delay of the payment, and well before the earliest hiding at 2.5 s.
        Advance(0.55);
        EXPECT_EQ(log.Contains("info: GameManager has no operation OnGetBountyPoint"), h.pays);
        EXPECT_EQ(log.ErrorCount(), 0);
    }
    EXPECT_FALSE(prop.IsInvoking(&game::BreakableProps::AddBountyPoint)) << "paid after 0.5 s";
    if (h.hiddenAfter > 0.f) {
        // Lands 0.1 s before the hiding, then 0.1 s after it. For 3 s the step is 2.35, so the
        // prop is checked at 2.9 and 3.1; for 2.5 s it is 1.85, giving 2.4 and 2.6.
        Advance(h.hiddenAfter - 0.55 - 0.1);
        EXPECT_TRUE(prop.gameObject().activeSelf());
        Advance(0.2);
        EXPECT_FALSE(prop.gameObject().activeSelf());
    } else {
        // Reaches 4.55 s in all, beyond the longest hiding time in the table.
        Advance(4.0);
        EXPECT_TRUE(prop.gameObject().activeSelf());
    }
}

// For "Vehicle" the handler decides: with the player in, the prop pays and hides; parked, it only
// hides; with no handler it is marked but neither pays nor hides. "Tank" and "Heli" have no
// handler here and take the answer from gm, and their props go half a second sooner. Another tag
// leaves the prop untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropHits,
    ::testing::Values(PropHit{"PlayersCar", "Vehicle", true, true, false, false, true, true, 3.f},
                      PropHit{"ParkedCar", "Vehicle", true, false, false, false, true, false, 3.f},
                      PropHit{"VehicleWithoutHandler", "Vehicle", false, false, false, false, true, false, 0.f},
                      PropHit{"PlayersTank", "Tank", false, false, true, false, true, true, 2.5f},
                      PropHit{"EmptyTank", "Tank", false, false, false, false, true, false, 2.5f},
                      PropHit{"PlayersHeli", "Heli", false, false, false, true, true, true, 2.5f},
                      PropHit{"EmptyHeli", "Heli", false, false, false, false, true, false, 2.5f},
                      PropHit{"Pedestrian", "Untagged", false, false, false, false, false, false, 0.f}),
    [](const ::testing::TestParamInfo<PropHit>& p) { return std::string(p.param.name); });

// Tank at 0 s, car and tank again at 0.2 s, checks at 0.6 s and 2.6 s. A payment queued by the
// later hits would be due at 0.7 s and still pending at the first check. A hiding queued by the
// car would be due at 3.2 s, so a pending Reset at the second check would give it away.
TEST_F(Street, APropPaysOnlyForTheFirstHit) {
    gm->InTank = true;
    game::BreakableProps& prop = Prop("Prop");
    engine::Collider& tank = Hitter("Tank", false, false);
    engine::Collider& car = Hitter("Vehicle", true, true);
    engine::Physics::SimulateTriggerEnter(tank, TriggerOf(prop));
    Advance(0.2);
    engine::Physics::SimulateTriggerEnter(car, TriggerOf(prop));
    // The tank leaves first so that its second contact is a fresh entry.
    engine::Physics::SimulateTriggerExit(tank, TriggerOf(prop));
    engine::Physics::SimulateTriggerEnter(tank, TriggerOf(prop));
    EXPECT_TRUE(prop.IsInvoking(&game::BreakableProps::AddBountyPoint));
    {
        engine::LogCapture log;
        Advance(0.4);
        EXPECT_TRUE(log.Contains("info: GameManager has no operation OnGetBountyPoint")) << "the payment ran";
    }
    EXPECT_FALSE(prop.IsInvoking(&game::BreakableProps::AddBountyPoint));
    Advance(2.0);
    EXPECT_FALSE(prop.IsInvoking(&game::BreakableProps::Reset)) << "one hiding, after 2.5 s";
    EXPECT_FALSE(prop.gameObject().activeSelf());
}

/// An enemy car rammed by a car whose handler says whether the player drives it.
class EnemyCar : public Street {
protected:
    // Smoke and the wrecked body start inactive, so finding either one active later means that the
    // damage switched it on. All three parts are children of the car, and would vanish with it
    // unless detached.
    game::EnemyCarhealth& MakeEnemy(float health) {
        engine::GameObject& car = engine::GameObject::Create("EnemyCar");
        car.transform().SetPosition({3000.f, 0.f, 3000.f});
        auto& h = car.AddComponent<game::EnemyCarhealth>();
        h.health = health;
        h.Healthbar = &engine::GameObject::Create("Healthbar", &car.transform()).AddComponent<engine::Image>();
        h.Smoke = &engine::GameObject::Create("Smoke", &car.transform());
        h.Smoke->SetActive(false);
        h.DestroyedBody = &engine::GameObject::Create("DestroyedBody", &car.transform());
        h.DestroyedBody->SetActive(false);
        return h;
    }
    // Unlike Hitter, the tag, the handler and the body share one object, because a collision is
    // judged here by its rigidbody.
    engine::Rigidbody& Rammer(const std::string& tag, bool handler, bool playerIn) {
        engine::GameObject& root = engine::GameObject::Create("Rammer");
        root.tag = tag;
        root.transform().SetPosition({3000.f, 0.f, 3010.f});
        if (handler) root.AddComponent<game::VechicleManager>().PlayerIn = playerIn;
        return root.AddComponent<engine::Rigidbody>();
    }
    // Calls the handler directly with only the rigidbody filled in, so a ram happens exactly when
    // a test asks for one and does not depend on speed or contact points.
    static void Ram(game::EnemyCarhealth& enemy, engine::Rigidbody& by) {
        engine::Collision c;
        c.rigidbody = &by;
        enemy.OnCollisionEnter(c);
    }
};

// Rams fall at 0, 1, 2.1, 4.2 and 6.3 s. The second comes inside the two-second window and changes
// nothing; the others take 25 each, so 100 goes to 75, 50, 25 and 0. Smoke appears at 25 and the
// wreck at 0.
TEST_F(EnemyCar, OneRamCountsEveryTwoSecondsAndTheFourthWrecksIt) {
    game::EnemyCarhealth& enemy = MakeEnemy(100.f);
    engine::Rigidbody& player = Rammer("Player", true, true);
    // Taken before the rams, so the final checks reach the body without going through the enemy
    // car, which is inactive by then.
    const engine::Ref<engine::GameObject> wreck = enemy.DestroyedBody;
    // `wait` passes before the ram; the other values are expected right after it.
    struct Step {
        float wait;
        float health;
        bool smoke;
        bool wrecked;
    };
    for (const Step s : {Step{0.f, 75.f, false, false}, Step{1.f, 75.f, false, false}, Step{1.1f, 50.f, false, false},
                         Step{2.1f, 25.f, true, false}, Step{2.1f, 0.f, true, true}}) {
        Advance(s.wait);
        Ram(enemy, player);
        SCOPED_TRACE(s.health);
        EXPECT_FLOAT_EQ(enemy.health, s.health);
        EXPECT_FLOAT_EQ(enemy.Healthbar->fillAmount, s.health / 100.f);
        EXPECT_EQ(enemy.Smoke->activeSelf(), s.smoke);
        EXPECT_EQ(enemy.gameObject().activeSelf(), !s.wrecked);
    }
    ASSERT_TRUE(wreck);
    // The car is inactive now, so its wrecked body can be active in the hierarchy only because it
    // has been detached.
    EXPECT_TRUE(wreck->activeInHierarchy());
    EXPECT_EQ(wreck->transform().parent(), nullptr);
}

// The 2.1 s waits make all six rams count: 65, 40, 15, -10, -35, -60. Health steps over 0 without
// ever equalling it, and the car stays active with its wrecked body hidden.
TEST_F(EnemyCar, NinetyHealthPassesZeroAndIsNeverWrecked) {
    game::EnemyCarhealth& enemy = MakeEnemy(90.f);
    engine::Rigidbody& player = Rammer("Player", true, true);
    for (int i = 0; i < 6; ++i) {
        Ram(enemy, player);
        Advance(2.1);
    }
    EXPECT_FLOAT_EQ(enemy.health, 90.f - 6 * 25.f);
    EXPECT_TRUE(enemy.gameObject().activeSelf());
    EXPECT_FALSE(enemy.DestroyedBody->activeSelf());
}

// Each ram misses one of the conditions: a handler, the "Player" tag, the player inside. Onetime
// staying false shows that a refused ram does not open the two-second window, which is why no
// waits are needed between them.
TEST_F(EnemyCar, OnlyThePlayersCarDamagesIt) {
    game::EnemyCarhealth& enemy = MakeEnemy(100.f);
    Ram(enemy, Rammer("Player", false, false));       // the character on foot
    Ram(enemy, Rammer("Vehicle", true, true));        // not tagged as the player's
    Ram(enemy, Rammer("Player", true, false));        // a car the player is not in
    EXPECT_FLOAT_EQ(enemy.health, 100.f);
    EXPECT_FALSE(enemy.Onetime);
}

TEST_F(Street, TheFirstTutorialTriggerShowsTheNextStepAndGoes) {
    // Switched off first, so that finding traffic active at the end is the trigger's doing.
    gm->TrafficTransform->SetActive(false);
    // Uses the canvas group already on the buttons if there is one, and adds one otherwise.
    auto& group = gm->CombatBtns->GetComponent<engine::CanvasGroup>()
                      ? *gm->CombatBtns->GetComponent<engine::CanvasGroup>()
                      : gm->CombatBtns->AddComponent<engine::CanvasGroup>();
    engine::GameObject& trigger = engine::GameObject::Create("TutorialStep1");
    trigger.transform().SetPosition({3000.f, 0.f, 3000.f});
    auto& volume = trigger.AddComponent<engine::BoxCollider>();
    volume.isTrigger = true;
    volume.Refresh();
    auto& step = trigger.AddComponent<game::DisableOnHit>();
    step.Next = &engine::GameObject::Create("TutorialStep2");
    step.Next->SetActive(false);
    step.MovePoint = &engine::GameObject::Create("MovePoint");
    engine::GameObject& walker = engine::GameObject::Create("Walker");
    // On the street in front of the player's house, so that it stands on the ground.
    walker.transform().SetPosition(gm->Character->transform().position() + glm::vec3(2.f, 0.f, 0.f));
    auto& controller = walker.AddComponent<engine::ThirdPersonController>();
    step.vThird = &controller;
    auto& body = walker.AddComponent<engine::CapsuleCollider>();
    // Gives the controller time to find the ground; the assert ends the test here if it has not.
    engine->Frames(10);
    ASSERT_TRUE(controller.IsGrounded());

    walker.tag = "Untagged";
    engine::Physics::SimulateTriggerEnter(body, volume);
    EXPECT_TRUE(trigger.activeSelf()) << "only the player ends the step";

    walker.tag = "Player";
    // The walker is already inside from the untagged attempt, so it has to leave before it can
    // enter again as the player.
    engine::Physics::SimulateTriggerExit(body, volume);
    engine::Physics::SimulateTriggerEnter(body, volume);
    EXPECT_TRUE(step.Next->activeSelf());
    EXPECT_FLOAT_EQ(group.alpha, 0.f);
    EXPECT_FALSE(group.interactable);
    EXPECT_FALSE(group.blocksRaycasts);
    EXPECT_TRUE(gm->TrafficTransform->activeSelf());
    EXPECT_FALSE(trigger.activeSelf());
    EXPECT_TRUE(controller.IsRolling());
    // Exactly one event for two entries: the untagged one must not have been logged.
    EXPECT_EQ(engine->Service<engine::Analytics>().Count("Tutorial1Completed"), 1);
}

}  // namespace
}  // namespace gangcity::testing
