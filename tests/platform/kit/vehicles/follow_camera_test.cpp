/*
 * Moves plain game objects through simulated frames and checks where the camera rigs that follow
 * them end up. A test creates a target and a rig, links them with SetTarget, moves the target, and
 * mostly reads the rig's position back in the target's own frame, so the expected offsets hold
 * wherever the target has got to. The car tests leave damping on and allow for lag, while the tank
 * and helicopter tests set damping to zero for close placement checks.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/car_camera.hpp"
#include "platform/kit/vehicles/vehicle_follow_camera.hpp"
#include "platform/render.hpp"

namespace engine::vehicles_test {
namespace {

// Positive angles turn the heading from +z towards +x, so Yaw(90) makes an object face +x.
glm::quat Yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 1.f, 0.f));
}

class FollowCamera : public ::testing::Test {
protected:
    Engine engine;

    /// Moves `target` along its heading at `speed` m/s for `seconds`, frame by frame.
    void Drive(GameObject& target, float speed, float seconds) {
        // Rounding instead of truncating keeps a quotient that lands just under a whole number
        // from costing a frame.
        const int frames = static_cast<int>(std::lround(seconds / Engine::kFrameTime));
        for (int i = 0; i < frames; ++i) {
            // The target moves before the frame runs, so the rig reacts to the new position in
            // that same frame. The heading is read again on each pass.
            target.transform().Translate(target.transform().forward() * speed *
                                         static_cast<float>(Engine::kFrameTime));
            engine.Frames(1);
        }
    }
    /// Where the target sits behind and below the rig, in the target's own frame.
    static glm::vec3 RigInTargetFrame(const GameObject& rig, const GameObject& target) {
        // Behind the target reads as negative z, above it as positive y, and to its right as
        // positive x.
        return target.transform().InverseTransformPoint(rig.transform().position());
    }
};

TEST_F(FollowCamera, TrailsItsTargetAtItsDistanceAndHeightAndLooksAtIt) {
    GameObject& car = GameObject::Create("Car");
    GameObject& rig = GameObject::Create("Vehicle_Camera");
    auto& follow = rig.AddComponent<CarCamera>();
    Camera& camera = GameObject::Create("QorCam", &rig.transform()).AddComponent<Camera>();
    follow.distance = 6.f;
    follow.height = 2.f;
    // No frame runs between this call and the first checks, so SetTarget itself has to put the rig
    // in place.
    follow.SetTarget(&car);
    glm::vec3 rel = RigInTargetFrame(rig, car);
    EXPECT_NEAR(rel.z, -6.f, 1e-3f) << "placed at once";
    EXPECT_NEAR(rel.y, 2.f, 1e-3f);

    // A straight run of 60 m gives the lag time to settle to a steady value.
    Drive(car, 20.f, 3.f);
    rel = RigInTargetFrame(rig, car);
    EXPECT_NEAR(rel.x, 0.f, 0.05f);
    EXPECT_NEAR(rel.y, 2.f, 0.05f);
    EXPECT_LT(rel.z, -6.f) << "it lags a little behind a moving car";
    EXPECT_GT(rel.z, -9.f);
    // Viewport coordinates put the centre at 0.5. The point checked is one metre above the car's
    // origin.
    const glm::vec3 seen = camera.WorldToViewportPoint(car.transform().position() + glm::vec3(0.f, 1.f, 0.f));
    EXPECT_NEAR(seen.x, 0.5f, 0.02f);
    EXPECT_GT(seen.y, 0.5f) << "the pitch tilts the view down, so the car sits above the centre";
    EXPECT_LT(seen.y, 0.8f);

    // A right turn: the rig swings round behind the new heading within a few seconds.
    car.transform().SetRotation(Yaw(90.f));
    // The car turns at once, but the rig starts out behind the old heading. An offset of 6 m
    // behind becomes about 6 m sideways in the turned car's frame, and 0.2 s is too short to
    // remove it.
    Drive(car, 20.f, 0.2f);
    EXPECT_GT(std::abs(RigInTargetFrame(rig, car).x), 1.f) << "still swinging round";
    Drive(car, 20.f, 3.f);
    rel = RigInTargetFrame(rig, car);
    EXPECT_NEAR(rel.x, 0.f, 0.2f);
    EXPECT_LT(rel.z, -5.f);

    // Camera zones change the orbit; the rig eases to it.
    follow.distance = 9.f;
    follow.height = 4.f;
    car.transform().Translate({0.f, 0.f, 0.f});
    // The car stands still here, so no lag from speed remains and the rig must reach the new orbit
    // within 5 cm.
    engine.Advance(3.f);
    rel = RigInTargetFrame(rig, car);
    EXPECT_NEAR(rel.z, -9.f, 0.05f);
    EXPECT_NEAR(rel.y, 4.f, 0.05f);
}

TEST_F(FollowCamera, TheCarCameraWidensItsViewWithSpeed) {
    GameObject& car = GameObject::Create("Car");
    GameObject& rig = GameObject::Create("Vehicle_Camera");
    auto& follow = rig.AddComponent<CarCamera>();
    Camera& camera = GameObject::Create("QorCam", &rig.transform()).AddComponent<Camera>();
    // The larger angle is passed first, yet 45 must end up as the minimum.
    follow.SetFieldOfViewRange(48.f, 45.f);
    EXPECT_FLOAT_EQ(follow.minimumFOV, 45.f);
    follow.SetTarget(&car);
    engine.Frames(2);
    EXPECT_NEAR(camera.fieldOfView, 45.f, 0.1f);
    // 150 km/h is about 41.7 m/s. Five seconds at that speed let the view settle at the wide end.
    Drive(car, 150.f / 3.6f, 5.f);
    EXPECT_NEAR(camera.fieldOfView, 48.f, 0.2f);
    // With both ends equal, speed no longer matters, and one frame must be enough to jump from
    // about 48 to 76.
    follow.SetFieldOfViewRange(76.f, 76.f);
    engine.Frames(1);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 76.f);
}

TEST_F(FollowCamera, TheTankCameraOrbitsAndTheHelicopterCameraPullsBackWithSpeed) {
    GameObject& tank = GameObject::Create("Tank");
    GameObject& rig = GameObject::Create("ZYTCam");
    auto& tankCam = rig.AddComponent<TankCamera>();
    tankCam.rotationDamping = 0.f;
    tankCam.positionDamping = 0.f;
    tankCam.SetTarget(&tank);
    tankCam.Look(90.f);
    engine.Frames(1);
    const glm::vec3 rel = RigInTargetFrame(rig, tank);
    EXPECT_NEAR(rel.x, -tankCam.distance, 1e-3f) << "looking right, the camera sits to the left";
    // A forward vector has length 1, so x equals this root only when z is zero: apart from its
    // pitch, the camera looks straight along +x.
    EXPECT_NEAR(rig.transform().forward().x,
                std::sqrt(1.f - rig.transform().forward().y * rig.transform().forward().y), 1e-3f);

    GameObject& heli = GameObject::Create("Heli");
    GameObject& heliRig = GameObject::Create("HeliCamera");
    auto& heliCam = heliRig.AddComponent<HelicopterCamera>();
    heliCam.positionDamping = 0.f;
    heliCam.SetTarget(&heli);
    engine.Frames(2);
    // The sign is flipped so that the distance behind the helicopter is positive. It is the
    // baseline for the pull-back checks.
    const float still = -RigInTargetFrame(heliRig, heli).z;
    EXPECT_NEAR(still, heliCam.distance, 0.01f);
    // Tilted forward as it flies, the camera still follows only the heading.
    heli.transform().SetRotation(glm::angleAxis(glm::radians(20.f), glm::vec3(1.f, 0.f, 0.f)));
    Drive(heli, 30.f, 4.f);
    // RigInTargetFrame would measure in the tilted frame and mix height with distance. The heading
    // is still 0, so a level frame gives the true distance behind.
    const glm::vec3 flying =
        glm::inverse(Yaw(0.f)) * (heliRig.transform().position() - heli.transform().position());
    EXPECT_GT(-flying.z, still + 3.f) << "pulled back at 30 m/s";
    EXPECT_LE(-flying.z, still + heliCam.maxPullBack + 0.5f);
    EXPECT_NEAR(heliRig.transform().position().y - heli.transform().position().y, heliCam.height, 0.1f);
}

}  // namespace
}  // namespace engine::vehicles_test
