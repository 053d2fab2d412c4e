/*
 * Drives the helicopter, tank, boat and bike controllers in a simulated world and judges them by
 * position, heading and attitude after a given time. The builder methods assemble each vehicle
 * from a rigid body, box and wheel colliders and its controller; the tests then set inputs and let
 * the simulation run. Inputs keep their value until changed, so later steps in a test often rely
 * on a button or throttle set earlier. Most checks need a settling time first, because vehicles
 * are created slightly above their resting height.
 */
#include <cmath>

#include "platform/kit/vehicles/bike_control.hpp"
#include "platform/kit/vehicles/boat_controller.hpp"
#include "platform/kit/vehicles/helicopter_controller.hpp"
#include "platform/kit/vehicles/tank_controller.hpp"
#include "platform/kit/vehicles/touch_inputs.hpp"
#include "vehicle_test_world.hpp"

namespace engine::vehicles_test {
namespace {

// Positive with the nose down: a forward vector with y = -0.5 gives asin(0.5) = 30 degrees.
float Pitch(const GameObject& o) {
    return glm::degrees(std::asin(-o.transform().forward().y));
}
// Positive with the right side down, that is, banking to the right.
float Roll(const GameObject& o) {
    return glm::degrees(std::asin(-o.transform().right().y));
}

class Vehicles : public VehicleWorld {
protected:
    // Large enough for the bikes, which start at z = -1500 and need a long run, while the boat
    // test puts its lake beyond the edge at x = 3000.
    void SetUp() override { Ground(4000.f); }

    // Body and hull are in place before the controller is added. The hull gets its size after it
    // was attached, so Refresh has to follow for the collider to take it up.
    HelicopterController& Heli(glm::vec3 at, const std::string& name = "Heli") {
        GameObject& o = GameObject::Create(name);
        o.transform().SetPosition(at);
        auto& rb = o.AddComponent<Rigidbody>();
        rb.SetMass(1500.f);
        rb.SetDrag(0.5f);
        rb.SetAngularDrag(2.f);
        auto& hull = o.AddComponent<BoxCollider>();
        hull.size = {2.f, 2.f, 6.f};
        hull.Refresh();
        return o.AddComponent<HelicopterController>();
    }

    // Plain pointers into the scene's objects, for the tests to reach the parts; they own nothing.
    struct TankParts {
        TankController* hull;
        TankTurret* gun;
        GameObject* turret;
    };
    TankParts Tank(glm::vec3 at) {
        GameObject& o = GameObject::Create("Tank");
        o.transform().SetPosition(at);
        auto& rb = o.AddComponent<Rigidbody>();
        rb.SetMass(20000.f);
        // Lower than the middle of the hull box at 0.9, which helps the tank against tipping when
        // it accelerates or turns.
        rb.SetCenterOfMass({0.f, 0.5f, 0.f});
        auto& body = o.AddComponent<BoxCollider>();
        body.size = {3.5f, 1.8f, 7.f};
        // Half of the height 1.8, so the underside of the box lies level with the object's origin.
        body.center = {0.f, 0.9f, 0.f};
        body.Refresh();
        // Six road wheels carry the hull.
        for (float x : {-1.5f, 1.5f}) {
            for (float z : {-2.5f, 0.f, 2.5f}) {
                GameObject& w = GameObject::Create("RoadWheel", &o.transform());
                // The axle sits at 0.5, so with the radius of 0.45 and 0.3 of suspension travel
                // the tyre can reach 0.25 below the hull's underside. The wheels meet the ground
                // before the box does.
                w.transform().SetLocalPosition({x, 0.5f, z});
                auto& wc = w.AddComponent<WheelCollider>();
                wc.radius = 0.45f;
                wc.mass = 60.f;
                wc.suspensionDistance = 0.3f;
                wc.suspensionSpring = {500000.f, 40000.f, 0.5f};
            }
        }
        GameObject& turret = GameObject::Create("Turret", &o.transform());
        turret.transform().SetLocalPosition({0.f, 2.2f, 0.f});
        // The barrel hangs on the turret and the turret on the hull, so turning the turret carries
        // the barrel along while elevation can move the barrel alone.
        GameObject& barrel = GameObject::Create("Barrel", &turret.transform());
        barrel.transform().SetLocalPosition({0.f, 0.2f, 1.f});
        auto& hull = o.AddComponent<TankController>();
        auto& gun = o.AddComponent<TankTurret>();
        // Turret and barrel are handed over after the component is added, so this has to happen
        // before the first frame is run.
        gun.turret = &turret;
        gun.barrel = &barrel;
        return {&hull, &gun, &turret};
    }

    BoatController& Boat(glm::vec3 at, const std::string& name = "Boat") {
        GameObject& o = GameObject::Create(name);
        o.transform().SetPosition(at);
        auto& rb = o.AddComponent<Rigidbody>();
        rb.SetMass(800.f);
        rb.SetDrag(0.3f);
        rb.SetAngularDrag(1.f);
        auto& hull = o.AddComponent<BoxCollider>();
        hull.size = {2.f, 1.f, 5.f};
        // The box is 1 high around 0.2, so it reaches from 0.3 below the origin to 0.7 above it.
        hull.center = {0.f, 0.2f, 0.f};
        hull.Refresh();
        return o.AddComponent<BoatController>();
    }
    /// A lake: a water volume tagged "Water" whose surface is at y = 0, over a sea bed at y = -10.
    GameObject& Lake(glm::vec3 center, float size) {
        // The centre at -10.5 plus half the thickness of 1 puts the top of the bed at -10.
        Box("Seabed", center + glm::vec3(0.f, -10.5f, 0.f), {size, 1.f, size});
        GameObject& water = Box("Water", center + glm::vec3(0.f, -4.75f, 0.f), {size, 10.5f, size}, true);
        water.tag = "Water";
        return water;
    }

    // Both wheels stand on the centre line, so they give no support to the side. The upright
    // stance the tests look for has to come from BikeControl.
    BikeControl& Bike(glm::vec3 at, const std::string& name = "Bike") {
        GameObject& o = GameObject::Create(name);
        o.transform().SetPosition(at);
        auto& rb = o.AddComponent<Rigidbody>();
        rb.SetMass(220.f);
        rb.SetDrag(0.02f);
        // Well below the middle of the frame box at 0.8, which lowers the tipping moment.
        rb.SetCenterOfMass({0.f, 0.35f, 0.f});
        auto& frame = o.AddComponent<BoxCollider>();
        frame.size = {0.4f, 0.6f, 1.8f};
        frame.center = {0.f, 0.8f, 0.f};
        frame.Refresh();
        for (float z : {0.7f, -0.7f}) {
            GameObject& w = GameObject::Create(z > 0.f ? "Front" : "Rear", &o.transform());
            w.transform().SetLocalPosition({0.f, 0.45f, z});
            auto& wc = w.AddComponent<WheelCollider>();
            wc.radius = 0.33f;
            wc.mass = 12.f;
            wc.suspensionDistance = 0.2f;
            wc.suspensionSpring = {20000.f, 2000.f, 0.5f};
        }
        return o.AddComponent<BikeControl>();
    }
};

TEST_F(Vehicles, TheHelicopterSpinsUpClimbsAndHoldsItsHeight) {
    HelicopterController& heli = Heli({0.f, 1.2f, 0.f});
    Run(1.f);
    EXPECT_FLOAT_EQ(heli.enginePower(), 0.f) << "nobody in";
    EXPECT_EQ(HelicopterController::Registered(), nullptr);
    // Pressed before anyone is in and left pressed, so the climb further down starts from
    // SetPlayerIn without a new press.
    heli.speedUpPressed = true;
    Run(1.f);
    EXPECT_LT(heli.transform().position().y, 1.5f) << "the buttons do nothing without the player";

    heli.SetPlayerIn(true);
    EXPECT_EQ(HelicopterController::Registered(), &heli);
    // Half power after 1.5 s means about 3 s to spin up; the 5 s that follow are enough to finish
    // that and climb.
    Run(1.5f);
    EXPECT_NEAR(heli.enginePower(), 0.5f, 0.02f) << "half way through spinning up";
    Run(5.f);
    EXPECT_FLOAT_EQ(heli.enginePower(), 1.f);
    EXPECT_GT(heli.transform().position().y, 15.f) << "climbing";

    heli.speedUpPressed = false;
    // Gives the climb time to die away before the height is taken as the reference for the next 3
    // s.
    Run(3.f);
    const float height = heli.transform().position().y;
    Run(3.f);
    EXPECT_NEAR(heli.transform().position().y, height, 0.5f) << "hovering";
    EXPECT_NEAR(Pitch(heli.gameObject()), 0.f, 1.f);
    EXPECT_NEAR(Roll(heli.gameObject()), 0.f, 1.f);

    heli.SetPlayerOut(true);
    EXPECT_FALSE(heli.IsPlayerIn());
    // Pressed anew after leaving, so a zero command shows that the controller looks at the player
    // and not just at cleared buttons.
    heli.speedUpPressed = true;
    EXPECT_FLOAT_EQ(heli.Command().climbRate, 0.f) << "buttons count for nothing once the player is out";
    // Winding down takes no longer than engineStartTime; the extra 0.1 s covers the last frame.
    Run(heli.engineStartTime + 0.1f);
    EXPECT_FLOAT_EQ(heli.enginePower(), 0.f) << "the rotor winds down";
    Run(3.f);
    EXPECT_LT(heli.transform().position().y, height - 5.f) << "falls without lift";
}

TEST_F(Vehicles, EachHelicopterButtonFliesItsWay) {
    struct Case {
        const char* name;
        // A pointer to member lets one loop press a different button in each case.
        bool HelicopterController::*flag;
        glm::vec3 moved;  // sign of the expected travel along x, y, z (0: no more than 3 m)
        float turned;     // sign of the heading change
        float pitch;      // sign of the nose-down attitude while held
        float roll;       // sign of the bank while held
    };
    const Case cases[] = {
        {"SpeedUp", &HelicopterController::speedUpPressed, {0, 1, 0}, 0, 0, 0},
        {"SpeedDown", &HelicopterController::speedDownPressed, {0, -1, 0}, 0, 0, 0},
        {"Forward", &HelicopterController::forwardPressed, {0, 0, 1}, 0, 1, 0},
        {"Backward", &HelicopterController::backwardPressed, {0, 0, -1}, 0, -1, 0},
        {"TurnLeft", &HelicopterController::turnLeftPressed, {0, 0, 0}, -1, 0, 0},
        {"TurnRight", &HelicopterController::turnRightPressed, {0, 0, 0}, 1, 0, 0},
        {"TiltLeft", &HelicopterController::tiltLeftPressed, {-1, 0, 0}, 0, 0, -1},
        {"TiltRight", &HelicopterController::tiltRightPressed, {1, 0, 0}, 0, 0, 1},
    };
    float x = 0.f;
    for (const Case& c : cases) {
        // Earlier helicopters stay in the scene, so each new one is placed 100 m further along x.
        // The height of 60 leaves SpeedDown room to sink for 3 s.
        HelicopterController& heli = Heli({x += 100.f, 60.f, 0.f}, c.name);
        // Practically skips the spin-up, so that 2 s later the machine hovers and the start
        // position and heading are steady.
        heli.engineStartTime = 0.01f;
        heli.SetPlayerIn(true);
        Run(2.f);
        const glm::vec3 start = heli.transform().position();
        const float heading = Heading(heli.gameObject());
        heli.*c.flag = true;
        Run(3.f);
        const glm::vec3 moved = heli.transform().position() - start;
        for (int axis = 0; axis < 3; ++axis) {
            // Multiplying by the expected sign turns both directions into one check: a travel of
            // -8 with sign -1 gives 8, which is above 5, while a move the wrong way gives a
            // negative number.
            if (c.moved[axis] == 0.f)
                EXPECT_LT(std::abs(moved[axis]), 3.f) << c.name << " axis " << axis;
            else
                EXPECT_GT(moved[axis] * c.moved[axis], 5.f) << c.name << " axis " << axis;
        }
        const float turned = Heading(heli.gameObject()) - heading;
        if (c.turned == 0.f)
            EXPECT_LT(std::abs(turned), 2.f) << c.name;
        else
            EXPECT_GT(turned * c.turned, 100.f) << c.name << " (60°/s for 3 s)";
        // Read while the button is still held, because the attitude is expected to return to level
        // after ReleaseButtons.
        const float pitch = Pitch(heli.gameObject());
        const float roll = Roll(heli.gameObject());
        if (c.pitch == 0.f)
            EXPECT_LT(std::abs(pitch), 2.f) << c.name;
        else
            EXPECT_NEAR(pitch, c.pitch * heli.maxPitchAngle, 3.f) << c.name;
        if (c.roll == 0.f)
            EXPECT_LT(std::abs(roll), 2.f) << c.name;
        else
            EXPECT_NEAR(roll, c.roll * heli.maxRollAngle, 3.f) << c.name;

        heli.ReleaseButtons();
        Run(3.f);
        EXPECT_LT(std::abs(Pitch(heli.gameObject())), 1.f) << c.name << " levels out";
        EXPECT_LT(std::abs(Roll(heli.gameObject())), 1.f) << c.name << " levels out";
    }
}

TEST_F(Vehicles, TheTankDrivesOnlyWithItsEngineAndTurnsOnTheSpot) {
    TankParts tank = Tank({0.f, 0.3f, 0.f});
    auto& stick = GameObject::Create("Joystick").AddComponent<TouchJoystick>();
    tank.hull->joystick = &stick;
    Run(1.f);
    // The driving checks that follow would mean nothing for a tank whose wheels do not touch the
    // ground.
    ASSERT_TRUE(tank.hull->isGrounded());
    stick.Move(0.f, 1.f);
    Run(3.f);
    EXPECT_LT(tank.hull->speed(), 0.5f) << "engine off";

    // The stick is still held forward from the step before, so starting the engine is all that
    // changes.
    tank.hull->StartEngine();
    Run(8.f);
    EXPECT_NEAR(tank.hull->speed(), tank.hull->maxSpeed, 1.f);
    EXPECT_NEAR(tank.hull->transform().position().x, 0.f, 0.5f) << "straight ahead";

    // Just the flag is cleared and the stick is not moved back, so the tank has to go by pressed
    // to know that it was let go.
    stick.pressed = false;
    Run(3.f);
    EXPECT_LT(tank.hull->speed(), 0.5f) << "a released stick brakes the tracks";

    const glm::vec3 spot = tank.hull->transform().position();
    const float heading = Heading(tank.hull->gameObject());
    stick.Move(1.f, 0.f);
    Run(2.f);
    const float turned = Heading(tank.hull->gameObject()) - heading;
    // 2 s at turnSpeed degrees per second; the 10 degrees allow for getting the turn going.
    EXPECT_NEAR(turned, 2.f * tank.hull->turnSpeed, 10.f);
    EXPECT_LT(glm::distance(tank.hull->transform().position(), spot), 0.5f) << "on the spot";

    stick.Release();
    // The stick is pushed forward again after this, so standing still is due to the stopped
    // engine.
    tank.hull->StopEngine();
    stick.Move(0.f, 1.f);
    Run(2.f);
    EXPECT_LT(tank.hull->speed(), 0.5f);

    // Switched off while rolling (the player got out), it stands on its parking brakes.
    tank.hull->StartEngine();
    Run(4.f);
    // The component is disabled at speed with the stick still forward. It gets 4 s to come to
    // rest, and then may creep less than 5 cm in 2 s.
    tank.hull->SetEnabled(false);
    Run(4.f);
    const glm::vec3 parked = tank.hull->transform().position();
    Run(2.f);
    EXPECT_LT(glm::distance(tank.hull->transform().position(), parked), 0.05f);
}

TEST_F(Vehicles, TheTurretTurnsAtItsRateToTheAimAndKeepsToItsElevationLimits) {
    TankParts tank = Tank({0.f, 0.3f, 0.f});
    Run(0.5f);
    // Level with the turret and straight along +x, which is a yaw of 90 degrees without elevation.
    tank.gun->SetAimPoint(tank.turret->transform().position() + glm::vec3(100.f, 0.f, 0.f));
    Run(1.f);
    EXPECT_NEAR(tank.gun->turretYaw(), tank.gun->turnSpeed, 2.f) << "45°/s";
    EXPECT_FALSE(tank.gun->IsOnTarget(2.f));
    // After 2.5 s in all, 45 degrees per second could have covered 112, so a reading of 90 shows
    // that the turret stops at its aim.
    Run(1.5f);
    EXPECT_NEAR(tank.gun->turretYaw(), 90.f, 0.5f);
    EXPECT_TRUE(tank.gun->IsOnTarget(1.f));
    EXPECT_NEAR(tank.turret->transform().forward().x, 1.f, 1e-3f) << "the turret object turned";

    // Far above: the barrel stops at its limit.
    tank.gun->SetAimPoint(tank.turret->transform().position() + glm::vec3(100.f, 100.f, 0.f));
    Run(3.f);
    EXPECT_FLOAT_EQ(tank.gun->barrelElevation(), tank.gun->maxElevation);
    // On target is measured against the nearest reachable direction, so a barrel resting at its
    // limit counts as aimed.
    EXPECT_TRUE(tank.gun->IsOnTarget(1.f)) << "as close as the limits allow";

    // Without an aim point it aims where the aim source (the tank camera) looks.
    GameObject& camera = GameObject::Create("ZYTCam");
    // Turning +z by -90 degrees about the vertical makes the camera look along -x.
    camera.transform().SetRotation(glm::angleAxis(glm::radians(-90.f), glm::vec3(0.f, 1.f, 0.f)));
    tank.gun->aimSource = &camera;
    tank.gun->ClearAimPoint();
    // From 90 to -90 is half a turn, 4 s at 45 degrees per second, which leaves a second to spare.
    Run(5.f);
    EXPECT_NEAR(tank.gun->turretYaw(), -90.f, 1.f);

    EXPECT_TRUE(tank.gun->Fire());
    EXPECT_FALSE(tank.gun->Fire()) << "reloading";
    Run(tank.gun->reloadTime + 0.1f);
    EXPECT_TRUE(tank.gun->Fire());
    // Three calls but two shots: the one refused during reloading is not counted.
    EXPECT_EQ(tank.gun->shotsFired(), 2);
}

TEST_F(Vehicles, TheBoatFloatsAndDrivesInWaterOnly) {
    // The lake lies beyond the edge of the ground.
    GameObject& lake = Lake({3000.f, 0.f, 0.f}, 400.f);
    // The lake is 400 across, so it runs from z = -200 to 200 and leaves this boat about 350 m of
    // water ahead.
    BoatController& boat = Boat({3000.f, 0.5f, -150.f});
    // Stands on the dry ground and gets the same throttle later, so the water is what separates
    // the two results.
    BoatController& beached = Boat({1000.f, 0.8f, 0.f}, "Beached");
    Run(5.f);
    ASSERT_TRUE(boat.inWater());
    EXPECT_NEAR(boat.waterSurface(), 0.f, 1e-3f);
    EXPECT_NEAR(boat.transform().position().y, boat.floatHeight, 0.2f) << "floats at the surface";
    // 0.99 corresponds to a tilt of about 8 degrees.
    EXPECT_GT(boat.transform().up().y, 0.99f);
    EXPECT_FALSE(beached.inWater());

    const glm::vec3 start = boat.transform().position();
    const glm::vec3 dry = beached.transform().position();
    boat.throttleInput = beached.throttleInput = 1.f;
    Run(10.f);
    EXPECT_GT(boat.transform().position().z - start.z, 60.f);
    EXPECT_LE(boat.speed(), boat.maxSpeed + 2.f);
    EXPECT_LT(glm::distance(beached.transform().position(), dry), 0.2f) << "no drive out of the water";

    const float heading = Heading(boat.gameObject());
    // The throttle is still fully open, so the boat is steered while under way.
    boat.steerInput = 1.f;
    Run(2.f);
    EXPECT_GT(Heading(boat.gameObject()) - heading, 30.f) << "the rudder turns it right";

    // A water volume switched off sends no exit; the boat no longer counts as in water.
    lake.SetActive(false);
    // A few frames are enough for the boat to notice that the volume is gone, without waiting for
    // an exit event.
    Run(0.1f);
    EXPECT_FALSE(boat.inWater());
}

TEST_F(Vehicles, TheBikeRidesUprightLeansIntoTurnsAndObeysOnlyWhenActive) {
    BikeControl& bike = Bike({0.f, 0.5f, -1500.f});
    GameObject& rig = GameObject::Create("Bike_Camera");
    auto& camera = rig.AddComponent<BikeCamera>();
    // The bike is driven through this camera rig, whose input methods act on the target set here.
    camera.SetTarget(&bike.gameObject());
    Run(1.f);
    // Given before control is active, and expected to have no effect.
    camera.BikeAccelForward(1.f);
    Run(2.f);
    EXPECT_LT(bike.speed(), 1.f) << "inactive: the rider is not on";
    EXPECT_GT(bike.transform().up().y, 0.98f) << "parked upright";

    bike.SetActiveControl(true);
    // Given again after activation, so the test does not depend on what became of the earlier
    // press.
    camera.BikeAccelForward(1.f);
    Run(5.f);
    EXPECT_GT(bike.speed(), 50.f);
    EXPECT_GT(bike.engineRPM(), bike.minEngineRPM);
    EXPECT_LT(std::abs(bike.leanAngle()), 3.f);
    EXPECT_NEAR(bike.transform().position().x, 0.f, 1.f) << "straight";

    const float heading = Heading(bike.gameObject());
    // The throttle stays open through the turn; a lean needs speed to bring the heading round.
    camera.BikeTurnRight(0.5f);
    Run(1.5f);
    EXPECT_GT(bike.leanAngle(), 5.f) << "leans right";
    EXPECT_GT(Heading(bike.gameObject()) - heading, 10.f);
    camera.BikeTurnStop();
    Run(2.f);
    EXPECT_LT(std::abs(bike.leanAngle()), 3.f) << "straightens up";

    camera.BikeAccelStop();
    // The bike is still moving forward here, so the same input first brakes it and then engages
    // reverse. The 6 s have to cover both.
    camera.BikeAccelBack(1.f);
    Run(6.f);
    EXPECT_EQ(bike.currentGear(), -1) << "stopped, then reversing";
    EXPECT_LE(bike.speed(), bike.maxReverseSpeed + 1.f);
    EXPECT_GT(bike.transform().up().y, 0.95f);

    bike.SetActiveControl(false);
    // No stop call came before this, so the zero has to come from SetActiveControl.
    EXPECT_FLOAT_EQ(bike.brakeInput, 0.f) << "going inactive releases the inputs";
}

// The two bikes run side by side, 10 m apart, for the same frames and with the same throttle.
// shiftInput is the one difference, so it accounts for the higher peak.
TEST_F(Vehicles, HoldingShiftLetsTheBikeRevFurtherBeforeItChangesUp) {
    BikeControl& normal = Bike({-5.f, 0.5f, -1500.f}, "Normal");
    BikeControl& shifting = Bike({5.f, 0.5f, -1500.f}, "Shifting");
    Run(1.f);
    float peakNormal = 0.f, peakShifting = 0.f;
    for (BikeControl* b : {&normal, &shifting}) {
        b->SetActiveControl(true);
        b->accelInput = 1.f;
    }
    shifting.shiftInput = true;
    // 480 single frames make 8 s. The engine speed drops at each gear change, so it is sampled
    // after every frame to catch the peak.
    for (int i = 0; i < 60 * 8; ++i) {
        engine.Frames(1);
        peakNormal = std::max(peakNormal, normal.engineRPM());
        peakShifting = std::max(peakShifting, shifting.engineRPM());
    }
    EXPECT_LE(peakNormal, normal.maxEngineRPM + 1.f);
    // The peak must pass the normal limit by more than 3 percent, well clear of the 1 rpm allowed
    // above.
    EXPECT_GT(peakShifting, normal.maxEngineRPM * 1.03f);
}

}  // namespace
}  // namespace engine::vehicles_test
