/*
 * Checks how the helicopter, tank and boat handlers, and two tutorial triggers, change the shared
 * game manager and scene. A test calls a handler or simulates a collider contact, lets simulated
 * time pass where the effect comes late, and then reads flags, active objects, the wanted level
 * and the character's position. Entry has to come before the exit or the wreck being tested,
 * because the handlers treat a vehicle the player is in differently from a parked one. The contact
 * tests end one contact before they start the next on the same pair of colliders.
 */
#include <gtest/gtest.h>

#include "economy/keys.hpp"
#include "platform/kit/character/ai_character.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "platform/kit/vehicles/minimap.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/store/prefs_store.hpp"
#include "vehicle_test_support.hpp"
#include "vehicles/boat_manager.hpp"
#include "vehicles/heli_manager.hpp"
#include "vehicles/tank_manager.hpp"

namespace gangcity::testing {
namespace {

class Handlers : public VehicleScene {
protected:
    // Two seconds is longer than the entry delay, which the next test places between 1.5 and 1.7
    // s. The check is EXPECT and not ASSERT because a fatal assertion needs a function returning
    // void.
    game::HeliManager& FlyHeli() {
        auto& heli = On<game::HeliManager>("Heli1");
        heli.OnEnter();
        Advance(2.0);
        EXPECT_TRUE(gm->InHeli);
        return heli;
    }
    /// A second helicopter of the same make, parked next to the first.
    game::HeliManager& SecondHeli() {
        engine::GameObject& o = engine::GameObject::Create("Heli2");
        o.transform().SetPosition(Find("Heli1")->transform().position() + glm::vec3(20.f, 0.f, 0.f));
        o.AddComponent<engine::Rigidbody>().mass = 1500.f;
        auto& hull = o.AddComponent<engine::BoxCollider>();
        hull.size = {2.f, 2.f, 6.f};
        o.AddComponent<engine::HelicopterController>();
        auto& heli = o.AddComponent<game::HeliManager>();
        // This helicopter has no separate body child, so both references point at the object
        // itself.
        heli.Parent = &o;
        heli.myBody = &o;
        return heli;
    }
    // Gives the raw pointer so that tests can compare identity: a minimap camera of some other
    // object fails the check. The map renderer must exist, as it is dereferenced here.
    [[nodiscard]] engine::MinimapCamera* Shown() const { return gm->mapRenderer->shownCamera.get(); }
};

TEST_F(Handlers, TheHelicopterEntryWaitsForItsInterstitialAndSwitchesTheMinimap) {
    auto& heli = On<game::HeliManager>("Heli1");
    heli.OnEnter();
    // The flag must still be clear at 1.5 s and set at 1.7 s, which brackets the entry delay from
    // both sides.
    Advance(1.5);
    EXPECT_FALSE(gm->InHeli);
    Advance(0.2);
    EXPECT_TRUE(gm->InHeli);
    auto* controller = heli.gameObject().GetComponent<engine::HelicopterController>();
    EXPECT_TRUE(controller->IsPlayerIn());
    EXPECT_EQ(gm->Heli.get(), controller);
    EXPECT_EQ(gm->CurrentHeli.get(), &heli.gameObject());
    EXPECT_FALSE(heli.HeliHud->activeSelf());
    EXPECT_EQ(Shown(), heli.gameObject().GetComponentInChildren<engine::MinimapCamera>(true));
    EXPECT_EQ(gm->HeliCameraTarget->target.get(), &heli.gameObject());

    gm->ExitHeli(false);
    EXPECT_FALSE(controller->IsPlayerIn());
    EXPECT_TRUE(controller->playerOut);
    EXPECT_EQ(Shown(), Character().GetComponentInChildren<engine::MinimapCamera>(true));
}

TEST_F(Handlers, AHelicopterExitPressedTwicePlacesTheCharacterOnce) {
    game::HeliManager& heli = FlyHeli();
    gm->ExitHeli(false);
    ExpectAt(*heli.PlayerOutPosition);
    // The character is moved 6 m away from the exit point first. If it had stayed there, a second
    // placement would move it by nothing and the test could not notice it.
    const glm::vec3 walked = Character().transform().position() + glm::vec3(6.f, 0.f, 0.f);
    Character().transform().SetPosition(walked);
    heli.OnExit();
    EXPECT_LT(glm::length(Character().transform().position() - walked), 1e-3f);
}

TEST_F(Handlers, OnlyTheHelicopterThePlayerFliesKillsThePlayerWhenWrecked) {
    FlyHeli();
    game::HeliManager& other = SecondHeli();
    Advance(0.1);
    // The player sits in Heli1 while Heli2 is wrecked, so the fail panel has to stay hidden and
    // InHeli has to stay set.
    other.Dead();
    Advance(0.2);
    EXPECT_FALSE(gm->FailPanel->activeSelf()) << "another helicopter's wreck does not kill";
    EXPECT_EQ(engine->FindObject("Heli2"), nullptr);
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 1) << "wrecking it is a crime";
    EXPECT_TRUE(gm->InHeli);

    On<game::HeliManager>("Heli1").Dead();
    Advance(0.2);
    EXPECT_TRUE(gm->FailPanel->activeSelf());
    // The flown helicopter is switched off but can still be found, whereas Heli2 above is gone
    // from the scene.
    EXPECT_FALSE(Find("Heli1")->activeSelf());
    EXPECT_NE(engine->FindObject("HeliWreck(Clone)"), nullptr);
    // The star count was already 1 from wrecking Heli2, so an unchanged 1 means that this death
    // added nothing.
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 1) << "dying in it is no crime";
}

TEST_F(Handlers, AHelicopterWreckedBySecondDeathEventCountsNoCrime) {
    auto& heli = On<game::HeliManager>("Heli1");
    // Dead2 removes the helicopter as Dead does, but leaves the stars at 0 where Dead on an
    // unflown helicopter gives 1.
    heli.Dead2();
    Advance(0.1);
    EXPECT_EQ(engine->FindObject("Heli1"), nullptr);
    EXPECT_EQ(gm->GetCurrentPoliceStars(), 0);
}

TEST_F(Handlers, TheHelicopterSmokesAtEightyHealth) {
    auto& heli = On<game::HeliManager>("Heli1");
    // Damage adds up to 79 and then to 80. Smoke must be off at the first total and on at the
    // second, so the limit itself counts.
    heli.health->Damage(79.f);
    Advance(0.05);
    EXPECT_FALSE(heli.Smoke->activeSelf());
    heli.health->Damage(1.f);
    Advance(0.05);
    EXPECT_TRUE(heli.Smoke->activeSelf());
    EXPECT_FLOAT_EQ(heli.ReturnCurrentHealth(), 80.f);
}

TEST_F(Handlers, TheTankEntryRunsTheTankAndTheExitLeavesItWhereItStands) {
    auto& tank = On<game::TankManager>("Tank");
    auto* body = tank.gameObject().GetComponent<engine::Rigidbody>();
    auto* hull = tank.gameObject().GetComponent<engine::TankController>();
    // A precondition for the later check: if the body were not kinematic while parked, finding it
    // non-kinematic after entry would prove nothing.
    ASSERT_TRUE(body->isKinematic);
    tank.Entertank();
    Advance(2.0);
    EXPECT_TRUE(gm->InTank);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(hull->enabled());
    EXPECT_TRUE(hull->engineRunning());
    EXPECT_TRUE(tank.gameObject().GetComponent<engine::TankTurret>()->enabled());
    EXPECT_EQ(tank.gameObject().tag, "Player");
    EXPECT_EQ(tank.myBody->layer, game::layers::kPlayer);
    EXPECT_EQ(gm->ZYTCam->GetComponent<engine::TankCamera>()->target.get(), &tank.gameObject());

    // Taken while the character is still carried by the tank. The tank has no exit point, so the
    // exit has to leave the character at this very position.
    const glm::vec3 carried = Character().transform().position();
    gm->ExitTank(false);
    EXPECT_FALSE(hull->enabled());
    EXPECT_FALSE(hull->engineRunning());
    EXPECT_EQ(tank.gameObject().tag, "Vehicle");
    EXPECT_EQ(tank.myBody->layer, game::layers::kVehicle);
    EXPECT_LT(glm::length(Character().transform().position() - carried), 1e-3f);
    EXPECT_FALSE(body->isKinematic) << "a tank left on land stays where it stands";
}

TEST_F(Handlers, TheDrivenTankCrushesWhatItTouchesEveryTime) {
    auto& tank = On<game::TankManager>("Tank");
    engine::GameObject& o = engine::GameObject::Create("Enemy");
    // Thirty metres keeps the two shapes apart, so the contacts come from the simulated calls and
    // not from the physics step.
    o.transform().SetPosition(tank.transform().position() + glm::vec3(0.f, 0.f, 30.f));
    auto& enemy = o.AddComponent<engine::AICharacter>();
    enemy.searchOnStart = false;
    auto& shape = o.AddComponent<engine::CapsuleCollider>();
    shape.Refresh();
    engine::Collider& crush = *tank.gameObject().GetComponent<engine::Collider>();
    ASSERT_TRUE(crush.isTrigger);

    Enter(shape, crush);
    EXPECT_EQ(enemy.health, 100.f) << "a parked tank crushes nothing";
    // Ends the contact so that the next Enter counts as a fresh touch.
    engine::Physics::SimulateTriggerExit(shape, crush);

    tank.Entertank();
    Advance(2.0);
    for (int touch = 1; touch <= 3; ++touch) {
        Enter(shape, crush);
        engine::Physics::SimulateTriggerExit(shape, crush);
        // No waiting time lies between the touches, and each must cost the full damage: after the
        // third, health is 100 minus three times damageValue. The car handler, in contrast, limits
        // how often it hits.
        EXPECT_FLOAT_EQ(enemy.health, 100.f - tank.damage.damageValue * static_cast<float>(touch));
    }
}

TEST_F(Handlers, TheBoatShowsItsDriverAndPutsTheCharacterAtItsExitPoint) {
    auto& boat = On<game::BoatManager>("Boat2");
    // No time is advanced after this call, so the boat entry has to take effect within it, unlike
    // the helicopter's and the tank's.
    boat.EnterBoat();
    EXPECT_TRUE(gm->InBoat);
    EXPECT_EQ(gm->CurrentBoat.get(), &boat.gameObject());
    EXPECT_TRUE(boat.BoatDriver->activeSelf());
    EXPECT_TRUE(gm->BoatUi->activeSelf());
    EXPECT_EQ(gm->Camera11->GetComponent<engine::VehicleFollowCamera>()->target.get(), &boat.gameObject());
    EXPECT_EQ(Shown(), boat.gameObject().GetComponentInChildren<engine::MinimapCamera>(true));
    // Leaves through the on-screen button, which also covers the link from the button to the exit.
    Tap("BoatUi/ExitBoat");
    EXPECT_FALSE(gm->InBoat);
    ExpectAt(*boat.ExitPositon);
    EXPECT_EQ(Shown(), Character().GetComponentInChildren<engine::MinimapCamera>(true));
}

// ---- the boat trip of the tutorial ----

TEST_F(Handlers, ThePlayerReachingTheBoatShowsTheNextStep) {
    auto& pick = On<game::PickBoat>("Tutorial/PickBoat");
    // The contact must show the next step, switch the trigger object off and log step 3 once,
    // without logging step 4 early.
    Enter(*Character().GetComponent<engine::Collider>(), *pick.gameObject().GetComponent<engine::Collider>());
    EXPECT_TRUE(pick.Next->activeSelf());
    EXPECT_TRUE(pick.Dalogue->activeSelf());
    EXPECT_FALSE(pick.gameObject().activeSelf());
    EXPECT_EQ(Logged("Tutorial3Started"), 1);
    EXPECT_EQ(Logged("Tutorial4Started"), 0);
}

TEST_F(Handlers, TheIslandFenceRisesOnlyBeforeTheTutorialIsDone) {
    auto& edge = On<game::ActiveShipIslandBoundary>("Tutorial/IslandBoundary");
    ASSERT_TRUE(edge.ShipIslandBoundary);
    // The finished case has to run first. Raising the fence switches the trigger object off, so in
    // the opposite order the second contact would meet an inactive object.
    engine->store().SetInt(game::keys::kTut, 1);
    Enter(*Character().GetComponent<engine::Collider>(), *edge.gameObject().GetComponent<engine::Collider>());
    EXPECT_FALSE(edge.ShipIslandBoundary->activeSelf());
    // Closes the first contact; the character must enter anew for the second case.
    engine::Physics::SimulateTriggerExit(*Character().GetComponent<engine::Collider>(),
                                         *edge.gameObject().GetComponent<engine::Collider>());
    engine->store().SetInt(game::keys::kTut, 0);
    Enter(*Character().GetComponent<engine::Collider>(), *edge.gameObject().GetComponent<engine::Collider>());
    EXPECT_TRUE(edge.ShipIslandBoundary->activeSelf());
    EXPECT_FALSE(edge.RecentBoundary->activeSelf());
    EXPECT_FALSE(edge.gameObject().activeSelf());
}

}  // namespace
}  // namespace gangcity::testing
