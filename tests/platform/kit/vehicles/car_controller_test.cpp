/*
 * Checks how a simulated car turns its inputs into motion: engine, fuel, nitrous, gears, driven
 * wheels, handling presets, touch controls and re-initialisation. Tests set the public inputs on a
 * car, run the engine for a while, then compare speed, gear, torque or reserves with values
 * derived from the car's own settings. Speeds from speed() are in km/h, while forwardSpeed() is in
 * m/s. Preset, control mode and player registration go through the shared CarPhysics settings, so
 * tests that change them affect every car that reads them.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/kit/touch_control.hpp"
#include "platform/kit/vehicles/car_ai_driver.hpp"
#include "platform/kit/vehicles/car_physics_settings.hpp"
#include "platform/kit/vehicles/car_touch_controls.hpp"
#include "platform/kit/vehicles/touch_inputs.hpp"
#include "platform/log.hpp"
#include "vehicle_test_world.hpp"

namespace engine::vehicles_test {
namespace {

class CarDriving : public VehicleWorld {
protected:
    void SetUp() override { Ground(4000.f); }
};

TEST_F(CarDriving, OnlyARunningEngineDrivesTheCar) {
    CarController& car = Car({0.f, 0.6f, -1500.f});
    car.runEngineAtAwake = false;
    car.KillEngine();
    Run(0.5f);
    // Full throttle is held from here through the restart, so the engine state is the only thing
    // that changes between the two measurements.
    car.throttleInput = 1.f;
    Run(3.f);
    EXPECT_LT(car.speed(), 0.5f) << "a stopped engine gives no drive";
    EXPECT_FLOAT_EQ(car.engineRPM(), 0.f);

    car.StartEngine();
    Run(3.f);
    EXPECT_GT(car.speed(), 25.f);
    EXPECT_GT(car.engineRPM(), car.minEngineRPM);

    car.KillEngine();
    // The throttle is still down here, so the loss of speed shows that a killed engine ignores it.
    // Keeping more than half the speed after two seconds separates coasting from braking.
    const float before = car.speed();
    Run(2.f);
    EXPECT_LT(car.speed(), before) << "rolls on and slows down";
    EXPECT_GT(car.speed(), 0.5f * before) << "killing the engine is no brake";
}

TEST_F(CarDriving, FuelBurnsWithEngineSpeedAndAnEmptyTankStopsTheCar) {
    CarController& car = Car({0.f, 0.6f, -1500.f});
    // Lets the car settle on its suspension before the fuel level is sampled.
    Run(0.5f);
    const float start = car.fuelTank;
    Run(10.f);
    const float idleBurn = start - car.fuelTank;
    EXPECT_GT(idleBurn, 0.f) << "an idling engine burns a little";
    car.throttleInput = 1.f;
    const float beforeDrive = car.fuelTank;
    Run(10.f);
    const float driveBurn = beforeDrive - car.fuelTank;
    EXPECT_GT(driveBurn, 3.f * idleBurn) << "revving burns more";
    // Ten seconds at the full-throttle rate is the upper bound, with a small allowance for
    // rounding over many steps.
    EXPECT_LT(driveBurn, 10.f * car.fuelConsumptionRate + 1e-3f) << "never more than the full-throttle rate";

    // Run the tank dry at speed: the engine dies, the car rolls to a stop and will not restart.
    car.fuelTank = 0.2f;
    Run(10.f);
    EXPECT_FLOAT_EQ(car.fuelTank, 0.f);
    EXPECT_FALSE(car.engineRunning());
    // Extra drag brings the coasting car to rest within the six seconds. It is lowered again
    // before the restart, or it would hold back the refuelled car too.
    car.body()->SetDrag(3.f);
    Run(6.f);
    EXPECT_LT(car.speed(), 1.f);
    car.StartEngine();
    EXPECT_FALSE(car.engineRunning()) << "no start on an empty tank";

    car.AddFuel(500.f);
    // Adding 500 is meant to overshoot, which shows that the amount is clamped to the capacity.
    EXPECT_FLOAT_EQ(car.fuelTank, car.fuelTankCapacity) << "the tank holds its capacity";
    car.body()->SetDrag(0.01f);
    car.StartEngine();
    Run(3.f);
    EXPECT_GT(car.speed(), 20.f) << "refuelled, it drives again";
}

TEST_F(CarDriving, NitrousPullsHarderWhileTheReserveLastsAndThenRefills) {
    // Two cars run side by side in the same world, so the plain one gives the speed to expect
    // without nitrous.
    CarController& plain = Car({-20.f, 0.6f, -1500.f}, kIdentity, "Plain");
    CarController& boosted = Car({20.f, 0.6f, -1500.f}, kIdentity, "Boosted");
    Run(0.5f);
    for (CarController* c : {&plain, &boosted}) c->throttleInput = 1.f;
    Run(6.f);
    // The cars must match before the boost, otherwise the later gap could not be put down to
    // nitrous.
    ASSERT_NEAR(boosted.speed(), plain.speed(), 0.5f);
    boosted.boostInput = true;
    Run(2.f);
    EXPECT_TRUE(boosted.boosting());
    // The reserve starts at 100 and loses nosConsumption per second, so two seconds take away
    // twice that amount.
    EXPECT_NEAR(boosted.nitrous, 100.f - 2.f * boosted.nosConsumption, 1.f);
    EXPECT_GT(boosted.speed(), plain.speed() + 5.f) << "plain " << plain.speed();

    // Let go with some left: it refills only after the delay.
    boosted.boostInput = false;
    const float left = boosted.nitrous;
    Run(boosted.nosRegenDelay - 0.1f);
    EXPECT_FLOAT_EQ(boosted.nitrous, left) << "no refill before the delay";
    // The previous run ended 0.1 s before the delay was over, so 1.1 s leaves one full second of
    // refilling, which is nosRegenRate units.
    Run(1.1f);
    EXPECT_NEAR(boosted.nitrous, left + boosted.nosRegenRate, 1.f);

    // Boost until empty: then nothing more.
    boosted.boostInput = true;
    Run(4.f);
    EXPECT_FLOAT_EQ(boosted.nitrous, 0.f);
    EXPECT_FALSE(boosted.boosting()) << "an empty reserve gives nothing";
}

TEST_F(CarDriving, GovernorHoldsTheEngineNearItsSpeedForTheThrottleInTopGear) {
    struct Case {
        float throttle;
    };
    float x = -300.f;
    for (const Case& c : {Case{0.3f}, Case{0.6f}}) {
        CarController& car = Car({x += 100.f, 0.6f, -1900.f});
        Run(0.5f);
        car.throttleInput = c.throttle;
        // Long enough for the car to shift through all gears and settle at its governed speed.
        Run(40.f);
        // The throttle picks a point between the lowest and highest engine speed. If those were
        // 1000 and 7000, a throttle of 0.3 would give 1000 + 6000 * 0.3 = 2800.
        const float governed = car.minEngineRPM + (car.maxEngineRPM - car.minEngineRPM) * c.throttle;
        // The engine speed is averaged over 60 samples in one second, so a small ripple around the
        // governed value does not decide the result.
        float sum = 0.f;
        for (int i = 0; i < 60; ++i) {
            Run(1.f / 60.f);
            sum += car.engineRPM();
        }
        EXPECT_NEAR(sum / 60.f, governed, 0.05f * governed) << c.throttle;
        EXPECT_LE(car.engineRPM(), governed + 1.f) << c.throttle;
        EXPECT_EQ(car.currentGear(), 5) << "it shifted all the way up on the way " << c.throttle;
        // The engine turns with the wheels: top gear times the final drive.
        const float wheelRpm = car.rearLeftWheel->rpm();
        // The last ratio is the right one only because the check above has established that the
        // car is in its top gear.
        EXPECT_NEAR(car.engineRPM(), wheelRpm * car.gearRatios.back() * car.finalDriveRatio,
                    0.02f * governed);
        Destroy(car.gameObject());
        Run(0.1f);
    }
}

TEST_F(CarDriving, BrakingFromAStandstillReversesAndTheThrottleEndsIt) {
    CarController& car = Car({0.f, 0.6f, 0.f});
    Run(0.5f);
    // On a standing car the brake selects reverse, shown as gear -1, and then acts as the pedal
    // for driving backwards.
    car.brakeInput = 1.f;
    Run(6.f);
    EXPECT_EQ(car.currentGear(), -1);
    EXPECT_LT(car.forwardSpeed(), -5.f);
    EXPECT_LE(car.speed(), car.maxReverseSpeed + 1.f);
    car.brakeInput = 0.f;
    car.throttleInput = 1.f;
    Run(0.5f);
    // forwardSpeed() is in m/s and maxReverseSpeed in km/h, hence the division by 3.6. After half
    // a second the car may still roll backwards, but slower than its limit.
    EXPECT_GT(car.forwardSpeed(), -car.maxReverseSpeed / 3.6f)
        << "the throttle brakes the reversing car first";
    Run(4.f);
    EXPECT_GE(car.currentGear(), 1);
    EXPECT_GT(car.forwardSpeed(), 5.f);
}

TEST_F(CarDriving, DriveTypePicksTheDrivenWheels) {
    struct Case {
        CarDriveType type;
        bool front;
        bool rear;
    };
    CarController& car = Car({0.f, 0.6f, -1500.f});
    Run(0.5f);
    car.throttleInput = 1.f;
    for (const Case& c :
         {Case{CarDriveType::RearWheelDrive, false, true}, Case{CarDriveType::FrontWheelDrive, true, false},
          Case{CarDriveType::AllWheelDrive, true, true}}) {
        car.SetDriveType(c.type);
        // Gives the new drive type a few frames to reach the wheels, so torque left from the
        // previous case is not counted.
        Run(0.1f);
        float front = 0.f, rear = 0.f;
        for (int i = 0; i < 30; ++i) {
            engine.Frames(1);
            // The peak over 30 frames is kept, so a single frame without torque cannot make a
            // driven axle look undriven.
            front = std::max({front, car.frontLeftWheel->motorTorque, car.frontRightWheel->motorTorque});
            rear = std::max({rear, car.rearLeftWheel->motorTorque, car.rearRightWheel->motorTorque});
        }
        EXPECT_EQ(front > 0.f, c.front) << static_cast<int>(c.type);
        EXPECT_EQ(rear > 0.f, c.rear) << static_cast<int>(c.type);
    }
}

/// Slide angle (degrees between heading and direction of travel) after a hard turn at speed with the
/// hand brake pulled.
float SlideInATurn(CarDriving& world, CarController& car) {
    // The car must be able to pass 70 km/h on its own, because the loop below ends only at that
    // speed. Both cars are thus measured from the same starting speed.
    car.throttleInput = 1.f;
    while (car.speed() < 70.f) world.engine.Frames(1);
    car.steerInput = 1.f;
    car.handbrakeInput = 1.f;
    float peak = 0.f;
    for (int i = 0; i < 90; ++i) {
        world.engine.Frames(1);
        const glm::vec3 v = car.body()->velocity();
        const glm::vec3 f = car.transform().forward();
        // Both vectors are flattened to the ground and normalised, so pitch and speed do not
        // count. A dot product of 0.707 gives 45 degrees. The clamp is needed because rounding can
        // push the product just past 1, where acos returns NaN.
        const float slide = glm::degrees(std::acos(std::clamp(
            glm::dot(glm::normalize(glm::vec3(v.x, 0.f, v.z)), glm::normalize(glm::vec3(f.x, 0.f, f.z))),
            -1.f, 1.f)));
        peak = std::max(peak, slide);
    }
    return peak;
}

TEST_F(CarDriving, TheDriftPresetLetsTheRearSlideOnlyWhileTheOverrideIsSet) {
    // The preset is selected here but the override is still off, so the first car must slide with
    // its own handling.
    CarPhysics::SetBehavior(2);
    CarController& own = Car({-100.f, 0.6f, -1500.f}, kIdentity, "Own");
    Run(0.5f);
    const float ownSlide = SlideInATurn(*this, own);

    CarPhysics::SetOverrideBehavior(true);
    CarController& drifting = Car({100.f, 0.6f, -1500.f}, kIdentity, "Drifting");
    drifting.SetDriveType(CarDriveType::RearWheelDrive);
    Run(0.5f);
    const float driftSlide = SlideInATurn(*this, drifting);
    EXPECT_GT(driftSlide, ownSlide + 5.f) << "own " << ownSlide << " drift " << driftSlide;

    // The shared selection is put back. With the override off, EffectiveHandling must return the
    // very object it was given, which is why addresses are compared.
    CarPhysics::SetBehavior(0);
    CarPhysics::SetOverrideBehavior(false);
    EXPECT_EQ(&CarPhysics::EffectiveHandling(own.handling), &own.handling);
}

TEST(CarPresets, AnUnknownPresetIsRefusedAndTheSelectionKept) {
    Engine engine;
    CarPhysics::SetBehavior(2);
    // Capturing starts after the accepted call, so the two errors can only come from the refused
    // indices, one above the range and one below it.
    LogCapture log;
    CarPhysics::SetBehavior(9);
    CarPhysics::SetBehavior(-1);
    EXPECT_EQ(log.ErrorCount(), 2);
    EXPECT_EQ(CarPhysics::Settings().behaviorSelectedIndex, 2);
    // The override makes the kept selection visible: index 2 is the preset named "Drift", and it
    // replaces the car's own handling.
    CarPhysics::SetOverrideBehavior(true);
    const CarHandling own;
    EXPECT_EQ(CarPhysics::EffectiveHandling(own).name, "Drift");
}

/// The driving canvas of the player: pedals, arrows, steering wheel, hand brake and NOS.
struct Canvas {
    CarTouchControls* controls;
    TouchControl* gas;
    TouchControl* brake;
    TouchControl* left;
    TouchControl* right;
    TouchControl* nos;
    SteeringWheelControl* wheel;
    GameObject* arrows;
    GameObject* wheelGroup;
};

// Arrows and steering wheel sit in separate groups so that a whole layout can be switched on or
// off at once. The pedals and the NOS button hang from the root and stay usable in both layouts.
Canvas MakeCanvas() {
    Canvas c{};
    GameObject& root = GameObject::Create("Vehicles_Canves");
    GameObject& arrows = GameObject::Create("Arrows", &root.transform());
    GameObject& wheelGroup = GameObject::Create("Wheel", &root.transform());
    const auto control = [](const char* name, Transform* parent) -> TouchControl& {
        return GameObject::Create(name, parent).AddComponent<TouchControl>();
    };
    c.gas = &control("RaceBtn", &root.transform());
    c.brake = &control("Brake", &root.transform());
    c.nos = &control("NOSBtn", &root.transform());
    c.left = &control("Left", &arrows.transform());
    c.right = &control("Right", &arrows.transform());
    c.wheel =
        &GameObject::Create("SteeringWheel", &wheelGroup.transform()).AddComponent<SteeringWheelControl>();
    c.arrows = &arrows;
    c.wheelGroup = &wheelGroup;
    c.controls = &root.AddComponent<CarTouchControls>();
    c.controls->gasPedal = c.gas;
    c.controls->brakePedal = c.brake;
    c.controls->leftArrow = c.left;
    c.controls->rightArrow = c.right;
    c.controls->nosButton = c.nos;
    c.controls->steeringWheel = c.wheel;
    c.controls->arrowControls = &arrows;
    c.controls->steeringWheelControls = &wheelGroup;
    // Comes last, once both groups are assigned, so that the canvas starts in the layout the
    // shared settings select.
    c.controls->ApplyMode(CarPhysics::Settings().mobileController);
    return c;
}

TEST_F(CarDriving, OnlyTheRegisteredPlayerVehicleReadsTheOnScreenControls) {
    Canvas canvas = MakeCanvas();
    CarController& mine = Car({-50.f, 0.6f, -1500.f}, kIdentity, "Mine");
    CarController& other = Car({50.f, 0.6f, -1500.f}, kIdentity, "Other");
    Run(0.5f);
    CarPhysics::RegisterPlayerVehicle(mine);
    // The gas pedal stays pressed to the end of the test. The later checks rely on this to tell a
    // car that ignores the controls from one that has no input.
    canvas.gas->PointerDown();
    canvas.right->PointerDown();
    Run(1.f);
    EXPECT_FLOAT_EQ(mine.throttleInput, 1.f);
    EXPECT_FLOAT_EQ(mine.steerInput, 1.f);
    EXPECT_GT(mine.steerAngle(), 0.f) << "turning right";
    EXPECT_FLOAT_EQ(other.throttleInput, 0.f);
    EXPECT_LT(other.speed(), 0.5f);

    // The steering wheel layout ignores the arrows and reads the wheel.
    CarPhysics::SetMobileController(CarControllerMode::SteeringWheel);
    EXPECT_FALSE(canvas.arrows->activeSelf());
    EXPECT_TRUE(canvas.wheelGroup->activeSelf());
    canvas.wheel->PointerDown();
    // Half lock is 135 degrees, so -135 gives -0.5 and full lock is 270. The right arrow was
    // pressed earlier and never released, yet it must not affect the result.
    canvas.wheel->Rotate(-135.f);
    Run(0.1f);
    EXPECT_FLOAT_EQ(mine.steerInput, -0.5f);
    canvas.wheel->PointerUp();
    Run(1.f);
    EXPECT_FLOAT_EQ(mine.steerInput, 0.f) << "a released wheel springs back";
    CarPhysics::SetMobileController(CarControllerMode::TouchArrows);
    EXPECT_TRUE(canvas.arrows->activeSelf());

    // An AI-driven car ignores the controls even when registered; de-registering releases the inputs.
    mine.externalController = true;
    // 0.25 differs from the 1 that the held pedal would write, so an unchanged value shows that
    // the controls were not read.
    mine.throttleInput = 0.25f;
    Run(0.1f);
    EXPECT_FLOAT_EQ(mine.throttleInput, 0.25f);
    // Registering again also takes the car back from external control.
    CarPhysics::RegisterPlayerVehicle(mine);
    EXPECT_FALSE(mine.externalController);
    CarPhysics::DeRegisterPlayerVehicle();
    EXPECT_FLOAT_EQ(mine.throttleInput, 0.f);
    Run(0.5f);
    EXPECT_FLOAT_EQ(mine.throttleInput, 0.f) << "no longer reads the held pedal";

    // Disallowed control: the held inputs do nothing.
    CarPhysics::RegisterPlayerVehicle(mine, false);
    // The pedal is still held, so a falling speed shows that the car is registered but not driven.
    const float speed = mine.speed();
    Run(1.f);
    EXPECT_LT(mine.speed(), speed);
}

TEST_F(CarDriving, ASwitchedOffControllerLeavesNoDriveBehind) {
    // As the police car does when it stops: inputs set, then the controller switched off in one frame.
    CarController& car = Car({0.f, 0.6f, -1500.f});
    Run(0.5f);
    car.throttleInput = 1.f;
    Run(4.f);
    const float speed = car.speed();
    ASSERT_GT(speed, 30.f);
    car.throttleInput = 0.f;
    car.handbrakeInput = 1.f;
    car.body()->SetDrag(7.f);
    car.SetEnabled(false);
    // No frame runs between switching off and this check, so disabling the controller must itself
    // clear the motor torque and apply the hand brake to the wheels.
    for (WheelCollider* w : {car.frontLeftWheel.get(), car.frontRightWheel.get(), car.rearLeftWheel.get(),
                             car.rearRightWheel.get()})
        EXPECT_FLOAT_EQ(w->motorTorque, 0.f);
    EXPECT_GT(car.rearLeftWheel->brakeTorque, 0.f) << "the hand brake stays pulled";
    Run(3.f);
    // The controller is off, so the speed is read from the body instead. The car faces along z,
    // and 3.6 converts m/s to km/h.
    EXPECT_LT(car.body()->velocity().z * 3.6f, 1.f) << "it stops where it is";
}

TEST_F(CarDriving, ReinitialisingMakesAnAIDrivenCarAnOrdinaryOne) {
    CarController& car = Car({0.f, 0.6f, -1500.f});
    GameObject& target = Box("Target", {0.f, 1.f, -1400.f}, {1.f, 1.f, 1.f});
    auto& ai = car.gameObject().AddComponent<CarAIDriver>();
    ai.target = &target;
    Run(2.f);
    EXPECT_TRUE(car.externalController);
    // Confirms that the AI was really driving, so the zero throttle after re-initialising is a
    // change and not the starting state.
    EXPECT_GT(car.throttleInput, 0.f);
    car.ReInitialize();
    EXPECT_FALSE(ai.enabled());
    EXPECT_FALSE(car.externalController);
    EXPECT_FLOAT_EQ(car.throttleInput, 0.f);
    Run(1.f);
    EXPECT_FLOAT_EQ(car.throttleInput, 0.f) << "the AI no longer drives it";
}

TEST_F(CarDriving, ReinitialisingTakesUpTheWheelSetThatIsSwitchedOn) {
    // A traffic car: its own wheel set is active, the driving set waits switched off.
    CarController& car = Car({0.f, 0.6f, -1500.f});
    // Collected before the driving set is created, so the list holds only the traffic wheels.
    std::vector<GameObject*> trafficWheels;
    for (WheelCollider* w : car.gameObject().GetComponentsInChildren<WheelCollider>())
        trafficWheels.push_back(&w->gameObject());
    GameObject& drivingSet = GameObject::Create("QORWheels", &car.transform());
    drivingSet.transform().SetLocalPosition({0.f, 0.f, 0.f});
    for (GameObject* t : trafficWheels) {
        GameObject& w = GameObject::Create("Q" + t->name, &drivingSet.transform());
        // The set itself has no local offset, so the copied positions are not shifted by it.
        w.transform().SetLocalPosition(t->transform().localPosition());
        auto& wc = w.AddComponent<WheelCollider>();
        wc.radius = 0.35f;
        wc.suspensionDistance = 0.25f;
        wc.suspensionSpring = {35000.f, 4500.f, 0.5f};
    }
    drivingSet.SetActive(false);
    Run(0.5f);
    // While the driving set is off, the car must keep using the wheels it started with.
    EXPECT_EQ(&car.frontLeftWheel->gameObject(), trafficWheels[0]);

    // The sets are swapped before re-initialising, because that call picks its wheels from the set
    // that is active at that moment.
    for (GameObject* t : trafficWheels) t->SetActive(false);
    drivingSet.SetActive(true);
    car.ReInitialize();
    // Stops the test if no wheel was found, since the next line dereferences it.
    ASSERT_TRUE(car.frontLeftWheel);
    EXPECT_EQ(car.frontLeftWheel->gameObject().transform().parent(), &drivingSet.transform());
    car.throttleInput = 1.f;
    Run(2.f);
    EXPECT_GT(car.speed(), 15.f) << "drives on the driving set";
}

TEST_F(CarDriving, ACarWithoutABodySaysSoOnceAndDoesNothing) {
    // Capturing starts before the component is added, so an error is counted whether it comes at
    // creation or in a later frame.
    LogCapture log;
    GameObject& bare = GameObject::Create("Bare");
    auto& car = bare.AddComponent<CarController>();
    car.throttleInput = 1.f;
    Run(1.f);
    // The engine runs for a whole second, so a count of one shows that the error is not repeated
    // every frame.
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_TRUE(log.Contains("Bare"));
    EXPECT_FLOAT_EQ(car.speed(), 0.f);
}

}  // namespace
}  // namespace engine::vehicles_test
