/*
 * Steps camera fades, motion blur and post-processing switches through a simulated engine and
 * checks the values they report. Each test builds its own cameras on the fixture's engine. The
 * fade and blur tests advance time before they read a value, because both effects change as frames
 * pass. The post-processing test advances nothing and reads the state straight after each switch.
 */
#include <gtest/gtest.h>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/vehicles/camera_effects.hpp"
#include "platform/kit/vehicles/car_camera.hpp"
#include "platform/render.hpp"

namespace engine::vehicles_test {
namespace {

class CameraEffects : public ::testing::Test {
protected:
    Engine engine;

    Camera& MakeCamera(const std::string& name) { return GameObject::Create(name).AddComponent<Camera>(); }
};

TEST_F(CameraEffects, AFadeCoversTheViewOverItsDurationStaysAndClearsAgain) {
    Camera& character = MakeCamera("CharacterCameraMain");
    Camera& car = MakeCamera("QorCam");
    auto& fade = GameObject::Create("Fade").AddComponent<CameraFade>();
    fade.SetTargetCamera(&character);
    fade.FadeOut();
    // The expected fade is linear over two seconds: 0.5 s gives 0.25 and 1 s gives 0.5. The 5 s
    // step checks that alpha then holds at 1.
    struct Step {
        float after;
        float alpha;
    };
    float elapsed = 0.f;
    for (const Step& s : {Step{0.5f, 0.25f}, Step{1.f, 0.5f}, Step{2.f, 1.f}, Step{5.f, 1.f}}) {
        // The step times count from the start of the fade, so only the difference is advanced:
        // 0.5, 0.5, 1 and 3 seconds.
        engine.Advance(s.after - elapsed);
        elapsed = s.after;
        EXPECT_NEAR(fade.alpha(), s.alpha, 0.02f) << s.after;
    }
    EXPECT_FALSE(fade.isFading());
    EXPECT_TRUE(fade.IsCovering(character));
    EXPECT_FALSE(fade.IsCovering(car)) << "only the camera it is pointed at";

    fade.EndFade();
    // Clearing also takes two seconds: half is left after 1 s, and the further 1.1 s runs just
    // past the end.
    engine.Advance(1.f);
    EXPECT_NEAR(fade.alpha(), 0.5f, 0.02f);
    engine.Advance(1.1f);
    EXPECT_FLOAT_EQ(fade.alpha(), 0.f);
    EXPECT_FALSE(fade.IsCovering(character));
}

TEST_F(CameraEffects, ARealTimeFadeRunsOnWhilePlayIsStoppedAndAScaledOneWaits) {
    struct Case {
        bool realTime;
        float alpha;
    };
    for (const Case& c : {Case{true, 0.5f}, Case{false, 0.f}}) {
        auto& fade = GameObject::Create("Fade").AddComponent<CameraFade>();
        fade.useRealTime = c.realTime;
        // At scale 0 no scaled time passes, so one advanced second brings the real-time fade to
        // 0.5 and leaves the scaled one at 0.
        engine.SetTimeScale(0.f);
        fade.FadeOut();
        engine.Advance(1.f);
        EXPECT_NEAR(fade.alpha(), c.alpha, 0.02f) << c.realTime;
        // The scale is put back and the fade removed so that the next case starts from normal
        // time.
        engine.SetTimeScale(1.f);
        Destroy(fade.gameObject());
        engine.Frames(1);
    }
}

TEST_F(CameraEffects, MotionBlurGrowsWithTheCameraSpeedOnlyWhileEnabled) {
    Camera& camera = MakeCamera("maincam");
    auto& blur = camera.gameObject().AddComponent<MotionBlur>();
    blur.intensity = 0.6f;
    blur.fullBlurSpeed = 40.f;
    engine.Frames(5);
    EXPECT_FLOAT_EQ(blur.currentBlur(), 0.f) << "standing still";
    struct Case {
        float speed;  // m/s
        float blur;
    };
    // The blur is the intensity times speed over fullBlurSpeed, capped at the intensity: 20 m/s
    // gives 0.6 * 20 / 40 = 0.3, and 80 m/s stays at 0.6.
    for (const Case& c : {Case{20.f, 0.3f}, Case{40.f, 0.6f}, Case{80.f, 0.6f}}) {
        for (int i = 0; i < 10; ++i) {
            camera.transform().Translate({0.f, 0.f, c.speed * static_cast<float>(Engine::kFrameTime)});
            engine.Frames(1);
        }
        EXPECT_NEAR(blur.currentBlur(), c.blur, 0.01f) << c.speed;
    }
    blur.SetEnabled(false);
    // Ten metres in one frame would read as a very high speed if the blur still compared positions
    // across the gap.
    camera.transform().Translate({0.f, 0.f, 10.f});
    engine.Frames(1);
    EXPECT_FLOAT_EQ(blur.currentBlur(), 0.f);
    blur.SetEnabled(true);
    engine.Frames(1);
    EXPECT_FLOAT_EQ(blur.currentBlur(), 0.f) << "no jump measured across the time it was off";
}

TEST_F(CameraEffects, TheCarCameraSwitchesThePostProcessingOfItsCameras) {
    GameObject& rig = GameObject::Create("Vehicle_Camera");
    auto& carCamera = rig.AddComponent<CarCamera>();
    GameObject& inner = GameObject::Create("QorCam", &rig.transform());
    Camera& camera = inner.AddComponent<Camera>();
    auto& stack = inner.AddComponent<PostProcessing>();
    EXPECT_EQ(PostProcessing::ActiveOn(camera), &stack);
    carCamera.TurnOffPostProcessing();
    EXPECT_FALSE(stack.isActive());
    EXPECT_EQ(PostProcessing::ActiveOn(camera), nullptr);
    // With the rig hidden the stack can be enabled without being active, so the two states are
    // checked separately until the rig is shown again.
    rig.SetActive(false);
    carCamera.TurnOnPostProcessing();
    EXPECT_TRUE(stack.enabled()) << "switched on while the rig is hidden";
    EXPECT_FALSE(stack.isActive());
    rig.SetActive(true);
    EXPECT_TRUE(stack.isActive());
}

}  // namespace
}  // namespace engine::vehicles_test
