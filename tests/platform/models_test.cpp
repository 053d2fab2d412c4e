/*
 * Drives buttons, sliders, audio, cameras, animators and the clock through their public calls and
 * checks the state and callbacks that result. The component tests build their objects with the
 * fixture's helpers and then act on them directly; a frame is run just where a destroyed object
 * has to go. Callbacks write to local counters or lists, so a test can tell how often a listener
 * ran and with what value. The clock test needs no engine and works on a Clock of its own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"
#include "recorder.hpp"

namespace engine::testing {
namespace {

class Models : public ::testing::Test, public EngineFixture {};

// Scene bindings add up, while SetListener holds one run-time listener that the next call
// replaces. The first click therefore gives scene 1, runtime 0, replaced 1; after
// RemoveAllListeners the second click raises scene alone, to 2.
TEST_F(Models, ARuntimeBindingNeverRemovesTheScenesOwnBindings) {
    auto& button = Make("OnClickPause").AddComponent<Button>();
    int scene = 0, runtime = 0, replaced = 0;
    button.onClick.AddSceneBinding([&] { ++scene; });
    button.onClick.SetListener([&] { ++runtime; });
    button.onClick.SetListener([&] { ++replaced; });
    EXPECT_TRUE(button.Click());
    button.onClick.RemoveAllListeners();
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(scene, 2);
    EXPECT_EQ(runtime, 0);
    EXPECT_EQ(replaced, 1);
}

TEST_F(Models, ASceneBindingGivenAsADelegateRunsAndToolsCanReadWhatItCalls) {
    Recorder& r = MakeRecorder("r");
    auto& button = Make("b").AddComponent<Button>();
    int others = 0;
    button.onClick.AddSceneBinding([&] { ++others; });
    button.onClick.AddSceneBinding(Delegate::Bind(&r, &Recorder::Fire));
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(r.fired, 1);
    EXPECT_EQ(others, 1);
    // Only the delegate is listed; a plain action has nothing to name.
    ASSERT_EQ(button.onClick.SceneDelegates().size(), 1u);
    // A delegate bound anew to the same object and method compares equal, so a tool can look up a
    // binding without keeping the original delegate.
    EXPECT_TRUE(button.onClick.SceneDelegates()[0] == Delegate::Bind(&r, &Recorder::Fire));
    EXPECT_EQ(button.onClick.SceneDelegates()[0].Target(), &r);
    // A run-time listener neither replaces it nor joins the list.
    button.onClick.SetListener([] {});
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(r.fired, 2);
    EXPECT_EQ(button.onClick.SceneDelegates().size(), 1u);
}

// One obstacle is set at a time and lifted before the next, so each refusal has a single cause.
// The count of 1 at the end shows that the three refused clicks ran no binding.
TEST_F(Models, AButtonIsNotClickableWhenInactiveOrBlockedByACanvasGroup) {
    GameObject& canvas = Make("Canvas");
    auto& group = canvas.AddComponent<CanvasGroup>();
    auto& button = Make("Btn", &canvas.transform()).AddComponent<Button>();
    int clicks = 0;
    button.onClick.AddSceneBinding([&] { ++clicks; });
    group.interactable = false;
    EXPECT_FALSE(button.Click());
    group.interactable = true;
    canvas.SetActive(false);
    EXPECT_FALSE(button.Click());
    canvas.SetActive(true);
    button.interactable = false;
    EXPECT_FALSE(button.Click());
    button.interactable = true;
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(clicks, 1);
}

TEST_F(Models, ABoundDelegateDoesNothingOnceItsTargetIsGone) {
    Recorder& r = MakeRecorder("r");
    auto& button = Make("b").AddComponent<Button>();
    int others = 0;
    button.onClick.AddSceneBinding(Bind(&r, &Recorder::Fire));
    button.onClick.AddSceneBinding([&] { ++others; });
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(r.fired, 1);
    Destroy(r.gameObject());
    // The frame lets the destruction take effect before the next click. From here on r may refer
    // to a dead component, so the test reads just the other counter.
    engine.Frames(1);
    // The destroyed target's binding is skipped without touching it; the other binding still runs.
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(others, 2);
}

// Setting 2 is clamped to 1 and reported; setting 1 then changes nothing and stays silent. The
// silent setter still stores 0.25, which is why the list holds one entry while the value has moved
// on.
TEST_F(Models, SliderClampsAndNotifiesOnlyOnChange) {
    auto& slider = Make("s").AddComponent<Slider>();
    std::vector<float> seen;
    slider.onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    slider.SetValue(2.f);
    slider.SetValue(1.f);
    slider.SetValueWithoutNotify(0.25f);
    EXPECT_EQ(seen, std::vector<float>({1.f}));
    EXPECT_FLOAT_EQ(slider.value, 0.25f);
}

TEST_F(Models, ANaNNeverReachesASliderOrTheVolume) {
    auto& slider = Make("s").AddComponent<Slider>();
    slider.minValue = 0.2f;
    slider.value = 0.5f;
    std::vector<float> seen;
    slider.onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    slider.SetValue(std::nanf(""));
    EXPECT_EQ(seen, std::vector<float>({0.2f})) << "the control holds its lowest value, never NaN";
    // The value is moved off the minimum first, otherwise the fallback to 0.2 could not be told
    // from a call that did nothing. The negated NaN covers the other sign bit.
    slider.SetValueWithoutNotify(0.9f);
    slider.SetValueWithoutNotify(-std::nanf(""));
    EXPECT_FLOAT_EQ(slider.value, 0.2f);
    engine.SetMasterVolume(std::nanf(""));
    EXPECT_FLOAT_EQ(engine.masterVolume(), 0.f);
}

// The effective volume is the source's own volume times the master: 0.5 * 0.5 = 0.25. Mute
// overrides both, and a master of 3 is held at 1.
TEST_F(Models, AudioFollowsTheMasterVolume) {
    auto& source = Make("music").AddComponent<AudioSource>();
    source.volume = 0.5f;
    source.Play();
    engine.SetMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(source.EffectiveVolume(), 0.25f);
    source.mute = true;
    EXPECT_FLOAT_EQ(source.EffectiveVolume(), 0.f);
    engine.SetMasterVolume(3.f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.f);
}

TEST_F(Models, CameraViewVolumeAndLayerCulling) {
    auto& cam = Make("cam").AddComponent<Camera>();
    cam.farClipPlane = 100;
    cam.layerCullDistances[8] = 20;
    EXPECT_TRUE(cam.IsVisible(glm::vec3(0, 0, 50)));
    EXPECT_FALSE(cam.IsVisible(glm::vec3(0, 0, -5)));
    EXPECT_FALSE(cam.IsVisible(glm::vec3(0, 0, 150)));
    EXPECT_FALSE(cam.IsVisible(glm::vec3(200, 0, 50)));
    // The centre lies behind the camera, but a reach of 10 along z brings the box forward to -5 +
    // 10 = 5, so part of it is in view.
    EXPECT_TRUE(cam.IsVisible(glm::vec3(0, 0, -5), glm::vec3(1, 1, 10)));
    EXPECT_TRUE(cam.IsVisibleOnLayer(glm::vec3(0, 0, 15), 8));
    EXPECT_FALSE(cam.IsVisibleOnLayer(glm::vec3(0, 0, 30), 8));
    // Layer 0 was given no distance of its own, so the far plane at 100 decides and a point at 30
    // stays visible; on layer 8 the same point is past the limit of 20.
    EXPECT_TRUE(cam.IsVisibleOnLayer(glm::vec3(0, 0, 30), 0));
}

TEST_F(Models, AnimatorTriggersStayUntilConsumed) {
    auto& anim = Make("a").AddComponent<Animator>();
    anim.SetTrigger("Flash");
    anim.SetBool("Run", true);
    EXPECT_EQ(anim.TriggerCount("Flash"), 1);
    EXPECT_TRUE(anim.ConsumeTrigger("Flash"));
    EXPECT_FALSE(anim.ConsumeTrigger("Flash"));
    EXPECT_TRUE(anim.GetBool("Run"));
    EXPECT_FALSE(anim.GetBool("Walk"));
}

TEST(ClockTest, FollowsRealTimeWithoutDriftAndRejectsBadDates) {
    Clock clock;
    ASSERT_TRUE(clock.SetLocal(2026, 12, 23, 13, 5, 9));
    const std::int64_t start = clock.NowTicks();
    // 216000 steps of 1/60 s make exactly one hour. As 1/60 has no exact binary form, the equality
    // below holds only if rounding does not pile up from step to step.
    for (int i = 0; i < 3600 * 60; ++i) clock.Advance(1.0 / 60.0);
    EXPECT_EQ(clock.NowTicks() - start, 3600 * Clock::kTicksPerSecond);
    EXPECT_FALSE(clock.SetLocal(2026, 2, 29, 0, 0, 0));
    EXPECT_TRUE(clock.SetLocal(2028, 2, 29, 0, 0, 0));
    // Ties the day count to the tick count: both must place 1 January 1970 at the same distance
    // from their common zero.
    EXPECT_EQ(DaysFromCivil(1970, 1, 1) * 86400 * Clock::kTicksPerSecond, Clock::kUnixEpochTicks);
}

}  // namespace
}  // namespace engine::testing
