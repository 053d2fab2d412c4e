/*
 * Checks what the game shows and when: culling distances and resolution by device memory, camera
 * zones, the slow-motion jump, props that fall when hit, and small timed decorations. The gameplay
 * tests call Load themselves instead of relying on SetUp, because the memory size has to be in
 * place before the scene loads. Many tests then call a trigger handler directly with a chosen
 * collider, so no vehicle has to be driven there. Advance and Frames move time to just before and
 * just after a limit, which pins down the moment of a change.
 */
#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "economy/keys.hpp"
#include "game_fixture.hpp"
#include "platform/engine.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/kit/vehicles/car_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render.hpp"
#include "vehicles/vechicle_manager.hpp"
#include "world/camera_behaviours.hpp"
#include "world/props.hpp"

namespace gangcity::testing {
namespace {

using game::GameManager;

class Display : public GameFixture {
protected:
    // Memory and the stored rating status are written before LoadScene, so the scene's objects
    // find them when they start. The default of 4096 lies above 4000 and so gives the upper
    // culling table. gm is valid only after this call.
    void Load(int memory = 4096) {
        engine->device().systemMemorySize = memory;
        engine->store().SetInt(game::keys::kRateUsStatus, 5);
        LoadScene("GangsterGamePlay");
        gm = GameManager::Instance.get();
        ASSERT_NE(gm, nullptr);
        gm->PlayerController->immortal = true;
    }
    // The flag is checked without running time, so EnterCar has to set it within the call.
    void EnterPlayerCar() {
        gm->PlayerCar->GetComponent<game::VechicleManager>()->EnterCar();
        ASSERT_TRUE(gm->InCar);
    }
    engine::Collider& CharacterCollider() { return *gm->Character->GetComponent<engine::Collider>(); }
    GameManager* gm = nullptr;
};

// One row of the culling table: the device memory and the distances expected for layers 20 and 21.
struct Culling {
    int memory;
    float layer20;
    float layer21;
};

class CullingByMemory : public Display, public ::testing::WithParamInterface<Culling> {};

// Both bounds of the middle table are exclusive: 2001 and 3999 give 75 and 250, while 2000 and
// 4000 give 0. The upper table starts above 4000, so 4001 gives 100 and 300. A device with exactly
// 4000 therefore falls between the tables and gets neither.
TEST_P(CullingByMemory, TheMiddleAndUpperTablesApplyStrictlyBetweenTheirBounds) {
    const Culling c = GetParam();
    Load(c.memory);
    // Each camera takes its distances before its first frame, which comes when its rig is first shown.
    for (const GameManager::GO& rig : {gm->Vehicle_Camera, gm->Bike_Camera, gm->HeliCamera}) rig->SetActive(true);
    // The rigs were only just switched on, so one frame has to run before the distances are read.
    engine->Frames(1);
    for (const engine::Camera* camera : {gm->CharacterCamera.get(), gm->QorCam.get(), gm->bikecamera.get()}) {
        EXPECT_FLOAT_EQ(camera->layerCullDistances[20], c.layer20) << camera->name();
        EXPECT_FLOAT_EQ(camera->layerCullDistances[21], c.layer21) << camera->name();
        EXPECT_FLOAT_EQ(camera->layerCullDistances[0], 0.f);
    }
    // These values are the same in every row: the helicopter camera does not depend on the memory
    // size.
    const auto& heli = Find("HeliCamera/HeliCam")->GetComponent<engine::Camera>()->layerCullDistances;
    EXPECT_FLOAT_EQ(heli[19], 1.f);
    EXPECT_FLOAT_EQ(heli[22], 300.f);
    EXPECT_FLOAT_EQ(heli[25], 10.f);
}

// The memory size becomes the test name. Names within a suite must be unique, so two rows cannot
// share a size.
INSTANTIATE_TEST_SUITE_P(Memory, CullingByMemory,
                         ::testing::Values(Culling{2000, 0.f, 0.f}, Culling{2001, 75.f, 250.f},
                                           Culling{3999, 75.f, 250.f}, Culling{4000, 0.f, 0.f},
                                           Culling{4001, 100.f, 300.f}),
                         [](const auto& row) { return std::to_string(row.param.memory); });

struct Resolution {
    int memory;
    int width;
    int height;
};

class ResolutionByMemory : public Display, public ::testing::WithParamInterface<Resolution> {};

// Below 3072 both sides are scaled by 0.9: 1080 becomes 972 and 2400 becomes 2160. At 3072 the
// screen stays as it is. Title is loaded twice on purpose: a second scaling would shrink 972 to
// about 875, and the check would fail.
TEST_P(ResolutionByMemory, SmallDevicesDrawAtNineTenthsOnceForTheRun) {
    const Resolution r = GetParam();
    // The device is set up before the first load, which is the one that scales. Load is not used
    // here, so gm stays null.
    engine->device().systemMemorySize = r.memory;
    engine->device().screenWidth = 1080;
    engine->device().screenHeight = 2400;
    LoadScene("Title");
    LoadScene("Title");
    EXPECT_EQ(engine->device().screenWidth, r.width);
    EXPECT_EQ(engine->device().screenHeight, r.height);
}

INSTANTIATE_TEST_SUITE_P(Memory, ResolutionByMemory,
                         ::testing::Values(Resolution{3071, 972, 2160}, Resolution{3072, 1080, 2400}),
                         [](const auto& row) { return std::to_string(row.param.memory); });

TEST_F(Display, TheUpZoneReframesTheCarCameraAndLetsGoAtOnceOnFoot) {
    Load();
    auto& zone = On<game::handleCamMovingUp>("Props/CamZoneUp4");
    engine::CarCamera* cam = zone.cam.get();
    ASSERT_NE(cam, nullptr);
    // One call is enough: InTrigger stays set without further stay calls, and the camera goes on
    // easing during the next three seconds.
    zone.OnTriggerStay(CharacterCollider());
    EXPECT_TRUE(zone.InTrigger) << "on foot too";
    Advance(3);
    // The tolerances leave room for the easing, which approaches 7 and -11 gradually.
    EXPECT_NEAR(cam->distance, 7.f, 0.2f);
    EXPECT_NEAR(cam->pitchAngle, -11.f, 0.3f);
    zone.OnTriggerExit(CharacterCollider());
    EXPECT_FALSE(zone.InTrigger) << "left on foot";
    // On foot the zone drops the camera at once. The distance is noted and must be exactly the
    // same a second later, so no easing back may be running.
    const float distance = cam->distance;
    Advance(1);
    EXPECT_FLOAT_EQ(cam->distance, distance);
}

TEST_F(Display, ZonesLeftInACarEaseBackToTheCarsFramingForTwoSeconds) {
    Load();
    EnterPlayerCar();
    auto& car = *gm->PlayerCar->GetComponent<game::VechicleManager>();
    auto& up = On<game::handleCamMovingUp>("Props/CamZoneUp4");
    auto& down = On<game::handleCamMovingDown>("Props/CamZoneDown0");
    engine::Collider& body = *gm->PlayerCar->GetComponentInChildren<engine::Collider>();
    up.OnTriggerStay(body);
    Advance(3);
    up.OnTriggerExit(body);
    // Leaving in a car does not end the zone's work. The targets change to pitch 4 and the car's
    // own distance, and InTrigger stays true while the camera eases there. It is still set at 1.9
    // s and clear at 2.1 s, which encloses the two seconds.
    EXPECT_FLOAT_EQ(up.targetPitch, 4.f);
    EXPECT_FLOAT_EQ(up.targetDistance, car.Distance);
    Advance(1.9);
    EXPECT_TRUE(up.InTrigger);
    Advance(0.2);
    EXPECT_FALSE(up.InTrigger);
    // Entered only after the upper zone has let go, so the two do not pull at the camera together.
    // The results are read through up.cam, which works because both zones move the same camera.
    down.OnTriggerStay(body);
    EXPECT_TRUE(down.trigger);
    Advance(3);
    EXPECT_NEAR(up.cam->pitchAngle, 31.f, 0.5f);
    EXPECT_NEAR(up.cam->height, 5.f, 0.2f);
}

// The opposite of the upper zone, which also reacts to a player on foot.
TEST_F(Display, TheDownZoneIgnoresAPlayerOnFoot) {
    Load();
    auto& down = On<game::handleCamMovingDown>("Props/CamZoneDown0");
    down.OnTriggerStay(CharacterCollider());
    EXPECT_FALSE(down.trigger);
}

TEST_F(Display, TheSlowMotionJumpWorksOnlyInACarAndEndsItselfWhenTheEndIsMissed) {
    Load();
    auto& start = On<game::EnableAimCam>("SlowMoStart");
    // The entry on foot must not use the trigger up, because the same object has to start the slow
    // motion further down.
    start.OnTriggerEnter(CharacterCollider());
    EXPECT_FLOAT_EQ(engine->timeScale(), 1.f) << "on foot";
    EnterPlayerCar();
    engine::Collider& body = *gm->PlayerCar->GetComponentInChildren<engine::Collider>();
    start.OnTriggerEnter(body);
    EXPECT_FLOAT_EQ(engine->timeScale(), 0.6f);
    EXPECT_TRUE(Find("AnimCamera")->activeSelf());
    EXPECT_FALSE(gm->QorCam->gameObject().activeSelf());
    EXPECT_FALSE(gm->Vehicle_Camera->activeSelf());
    // The divisions turn game time into the time that Advance runs. At a scale of 0.6, 1.9 s of
    // game time takes about 3.17 s, and the next step brings the total to 2.2 s of game time. The
    // automatic end at 2 s lies between the two.
    Advance(1.9 / 0.6);
    EXPECT_FLOAT_EQ(engine->timeScale(), 0.6f);
    Advance(0.3 / 0.6);
    EXPECT_FLOAT_EQ(engine->timeScale(), 1.f) << "2 s of game time later";
    EXPECT_FALSE(Find("AnimCamera")->activeSelf());
    EXPECT_TRUE(gm->QorCam->gameObject().activeSelf());
    EXPECT_TRUE(gm->Vehicle_Camera->activeSelf());
}

TEST_F(Display, TheSlowMotionEndRestoresTheCarCamerasAndFullSpeed) {
    Load();
    EnterPlayerCar();
    engine::Collider& body = *gm->PlayerCar->GetComponentInChildren<engine::Collider>();
    auto& start = On<game::EnableAimCam>("SlowMoStart");
    auto& end = On<game::disableAnimCam>("SlowMoEnd");
    start.OnTriggerEnter(body);
    // Only 0.3 s of game time at a scale of 0.6, so the automatic end is still pending when the
    // end trigger is reached.
    Advance(0.5);
    end.OnTriggerEnter(body);
    EXPECT_FLOAT_EQ(engine->timeScale(), 1.f);
    // The pending end has to be cancelled too, or it would fire later and switch the cameras a
    // second time. Both triggers are then off, so the jump cannot be started again.
    EXPECT_FALSE(start.IsInvoking(&game::EnableAimCam::EndSlowMotion));
    EXPECT_FALSE(Find("SlowMoStart")->activeSelf());
    EXPECT_FALSE(Find("SlowMoEnd")->activeSelf());
    EXPECT_TRUE(gm->Vehicle_Camera->activeSelf());
}

// One row of the hit table: who hits the prop, what the game manager says the player is driving,
// and the bounty that should be paid.
struct PropHit {
    const char* name;
    /// The hitter: "own" the player's car, "ai" a city car without the player, "tank", "heli".
    const char* hitter;
    bool inTank;
    bool inHeli;
    int bounty;
};

class KnockDown : public Display, public ::testing::WithParamInterface<PropHit> {};

// The prop falls for each hitter in the table, but money comes only when the player is behind the
// hit. For a car the PlayerCar flag decides; for a tank or helicopter the tag is combined with
// InTank or InHeli.
TEST_P(KnockDown, ThePropFallsOnceAndPaysOnlyThePlayersOwnVehicle) {
    const PropHit h = GetParam();
    Load();
    // The flags are set by hand without boarding anything, so TankDriven and TankEmpty differ in
    // this one value and still pay 100 and 0.
    gm->InTank = h.inTank;
    gm->InHeli = h.inHeli;
    auto& cone = On<game::AddRig>("Props/Cone0");
    engine::GameObject& root = engine::GameObject::Create("Hitter");
    // Far from the city, so the hitter touches nothing and the prop is hit only by the direct
    // calls below.
    root.transform().SetPosition({3000.f, 0.f, 3000.f});
    const std::string hitter = h.hitter;
    // The manager goes on the root while the collider sits on the child Shell, so the prop has to
    // look upwards from what touched it. Tank and helicopter rows get no manager at all.
    if (hitter == "own" || hitter == "ai") root.AddComponent<game::VechicleManager>().PlayerCar = hitter == "own";
    engine::GameObject& shell = engine::GameObject::Create("Shell", &root.transform());
    shell.tag = hitter == "tank" ? "Tank" : hitter == "heli" ? "Heli" : "Vehicle";
    engine::Collider& collider = shell.AddComponent<engine::BoxCollider>();
    // The balance is compared as a difference, so the amount the player starts with does not
    // matter.
    const int bounty = game::DATASAVER::instance().Bounty();
    cone.OnTriggerEnter(collider);
    EXPECT_TRUE(cone.Onetime);
    EXPECT_NE(cone.gameObject().GetComponent<engine::Rigidbody>(), nullptr);
    // A second hit while the prop is falling. Onetime is already set, so it must neither pay again
    // nor move the time of disappearance.
    cone.OnTriggerEnter(collider);
    Advance(0.6);
    EXPECT_EQ(game::DATASAVER::instance().Bounty() - bounty, h.bounty);
    // Together with the 0.6 s above this makes 3.55 s, just past the 3.5 s limit. The bounty has
    // already arrived at 0.6 s and must not have grown since.
    Advance(2.95);
    EXPECT_FALSE(cone.gameObject().activeSelf()) << "gone 3.5 s after the hit";
    EXPECT_EQ(game::DATASAVER::instance().Bounty() - bounty, h.bounty) << "paid once";
}

INSTANTIATE_TEST_SUITE_P(Table, KnockDown,
                         ::testing::Values(PropHit{"OwnCar", "own", false, false, 100},
                                           PropHit{"AICar", "ai", false, false, 0},
                                           PropHit{"TankDriven", "tank", true, false, 100},
                                           PropHit{"TankEmpty", "tank", false, false, 0},
                                           PropHit{"HeliFlown", "heli", false, true, 100}),
                         [](const auto& row) { return std::string(row.param.name); });

// The character carries none of the hitter tags. No body is added and Onetime stays false, so the
// prop can still be knocked down later.
TEST_F(Display, AnUntaggedHitterLeavesThePropStanding) {
    Load();
    auto& cone = On<game::AddRig>("Props/Cone1");
    cone.OnTriggerEnter(CharacterCollider());
    EXPECT_FALSE(cone.Onetime);
    EXPECT_EQ(cone.gameObject().GetComponent<engine::Rigidbody>(), nullptr);
}

TEST_F(Display, TheSpeedCameraHeadTurnsOnlyToADrivingPlayerOutsideItsZone) {
    Load();
    engine::GameObject* head = Find("SpeedCam1/Head");
    auto& rotate = *head->GetComponent<game::RotateItself>();
    const glm::quat start = head->transform().rotation();
    gm->Character->transform().SetPosition(head->transform().position() + glm::vec3(30.f, 0.f, 0.f));
    Advance(2.1);
    EXPECT_EQ(head->transform().rotation(), start) << "on foot";
    EnterPlayerCar();
    rotate.player_Triggered = true;
    Advance(2.1);
    EXPECT_EQ(head->transform().rotation(), start) << "inside the zone";
    rotate.player_Triggered = false;
    // Placed again, because the character got into the car after the first placement. Turn is then
    // called directly, without waiting for its next turn in time. With the player 30 units along x
    // at the same height, the head has to face (1, 0, 0).
    gm->Character->transform().SetPosition(head->transform().position() + glm::vec3(30.f, 0.f, 0.f));
    rotate.Turn();
    const glm::vec3 facing = head->transform().forward();
    EXPECT_NEAR(facing.x, 1.f, 0.01f);
    EXPECT_NEAR(facing.y, 0.f, 0.01f);
}

TEST_F(Display, DecorationsWithNothingToShowDoNothingAndTheRestRunOnTime) {
    Load();
    engine::GameObject& o = engine::GameObject::Create("Decor");
    auto& renderer = o.AddComponent<engine::Renderer>();
    auto& emptyCycle = o.AddComponent<game::ChangeEmissionTexture>();
    auto& emptyPaint = o.AddComponent<game::colorchanger>();
    // This one has a renderer but no colours to choose from, so it must leave the material alone
    // instead of picking from an empty list.
    emptyPaint.carbody = &renderer;
    engine::GameObject& sign = engine::GameObject::Create("Sign");
    sign.AddComponent<engine::Renderer>();
    auto& cycle = sign.AddComponent<game::ChangeEmissionTexture>();
    cycle.emissionTextures = {"a", "b", "c"};
    // The two readings fit one step every two seconds through a list that wraps: "b" at 2 s, "c"
    // at 4 s and "a" again at 6 s.
    Advance(2.1);
    EXPECT_EQ(emptyCycle.currentIndex, 0);
    EXPECT_TRUE(renderer.material.textures.empty());
    EXPECT_TRUE(renderer.material.colors.empty());
    EXPECT_EQ(sign.GetComponent<engine::Renderer>()->material.textures.at("_EmissionMap"), "b");
    Advance(4);
    EXPECT_EQ(sign.GetComponent<engine::Renderer>()->material.textures.at("_EmissionMap"), "a");
}

TEST_F(Display, TimedSwitchesCountFromEachActivation) {
    Load();
    engine::GameObject& o = engine::GameObject::Create("Flash");
    auto& off = o.AddComponent<game::DeActiveObj>();
    off.timetoOff = 1.f;
    // Called by hand after timetoOff is set, so that the countdown runs with the one second given
    // here.
    off.OnEnable();
    Advance(0.6);
    o.SetActive(false);
    o.SetActive(true);
    // The first countdown would end at 1.0 s, but the object was switched off and on at 0.6 s. At
    // 1.2 s it must still be on, and at 1.7 s it is off, because the new deadline is 1.6 s. An old
    // timer left running would fail the first check.
    Advance(0.6);
    EXPECT_TRUE(o.activeSelf()) << "the second activation has its own second";
    Advance(0.5);
    EXPECT_FALSE(o.activeSelf());
}

TEST_F(Display, TheReflectionCameraRendersFiveFramesASecond) {
    Load();
    engine::GameObject& o = engine::GameObject::Create("ReflectionCam");
    auto& camera = o.AddComponent<engine::Camera>();
    o.AddComponent<game::ReflectionCamLimiter>();
    // Runs past the start first, so that only the steady rhythm is counted. Five frames out of 60
    // means the camera is enabled for one frame in twelve.
    engine->Frames(31);
    int rendered = 0;
    for (int frame = 0; frame < 60; ++frame) {
        engine->Frames(1);
        if (camera.enabled()) ++rendered;
    }
    EXPECT_EQ(rendered, 5) << "one second at 5 frames a second";
}

TEST_F(Display, TheEffectLivesThreeSecondsFromEachActivation) {
    Load();
    engine::GameObject& o = engine::GameObject::Create("CureEffect");
    o.AddComponent<game::CureCtrl>();
    Advance(2.5);
    o.SetActive(false);
    o.SetActive(true);
    // Five seconds have now passed in total, yet the effect is still on because the count began
    // again. Without a restart it would have gone off half a second into this step. At 3.1 s after
    // the second activation it is off.
    Advance(2.5);
    EXPECT_TRUE(o.activeSelf());
    Advance(0.6);
    EXPECT_FALSE(o.activeSelf());
}

TEST_F(Display, TheGarageFogFollowsItsObject) {
    Load();
    // Fog is a global setting, so it has to be off beforehand for the switch to mean anything.
    // Hiding the garage has to turn it off again for the rest of the city.
    ASSERT_FALSE(engine::RenderSettings::fog());
    gm->garage->SetActive(true);
    EXPECT_TRUE(engine::RenderSettings::fog());
    gm->garage->SetActive(false);
    EXPECT_FALSE(engine::RenderSettings::fog());
}

TEST_F(Display, MoversAndLimits) {
    Load();
    engine::GameObject& o = engine::GameObject::Create("Mover");
    o.transform().SetPosition({0.f, 2.f, 0.f});
    o.AddComponent<game::Movement>().movementVector = {4.f, 0.f, -1.f};
    auto& box = o.AddComponent<game::limit>();
    box.maximumX = 5.f;
    box.minimumX = -5.f;
    box.maximumZ = 5.f;
    box.minimumZ = -5.f;
    // In two seconds x would reach 8, so the limit holds it at 5 from 1.25 s on. z reaches -2,
    // well inside its range, and y is not moved at all.
    Advance(2);
    EXPECT_NEAR(o.transform().position().x, 5.f, 1e-3f);
    EXPECT_NEAR(o.transform().position().z, -2.f, 0.1f);
    EXPECT_FLOAT_EQ(o.transform().position().y, 2.f);
}

}  // namespace
}  // namespace gangcity::testing
