/*
 * Exercises separate engine services on small scenes built in code: animation curves, UI
 * animations, sprite order, Euler angles and plane contacts. Scene tests create objects, advance
 * the engine by a set time and then read the state or the events gathered by listener components.
 * The contact tests depend on fixed physics ticks, so their distances, angles and durations are
 * chosen together and should be changed together.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "platform/animation_curve.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/plane_physics.hpp"
#include "platform/sprite.hpp"
#include "platform/ui_animation.hpp"
#include "recorder.hpp"

namespace engine::testing {
namespace {

class Facilities : public ::testing::Test, public EngineFixture {};

// At t = 0.5 half is left, so the value is 1 - 0.125 = 0.875.
TEST(AnimationCurve, EaseOutCubicFollowsOneMinusTheCubeOfWhatIsLeft) {
    const AnimationCurve curve = AnimationCurve::EaseOutCubic();
    for (float t : {0.f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.f})
        EXPECT_NEAR(curve.Evaluate(t), 1.f - std::pow(1.f - t, 3.f), 1e-5f) << t;
    // Outside the keys the end values hold.
    EXPECT_EQ(curve.Evaluate(-1.f), 0.f);
    EXPECT_EQ(curve.Evaluate(2.f), 1.f);
    // A curve without keys evaluates to 0 instead of failing.
    EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.f);
}

TEST(AnimationCurve, KeysStayInTimeOrderAndPiecesJoinThem) {
    AnimationCurve curve;
    // The key at time 1 is added before the one at time 0, so the checks below hold only if AddKey
    // sorts. The two zeros at the end of each key are flat tangents, which make the first piece a
    // smooth step: halfway it gives 10 * (3 * 0.25 - 2 * 0.125) = 5.
    curve.AddKey({1.f, 10.f, 0.f, 0.f});
    curve.AddKey({0.f, 0.f, 0.f, 0.f});
    curve.AddKey({2.f, 10.f, 0.f, 0.f});
    ASSERT_EQ(curve.keys().size(), 3u);
    EXPECT_EQ(curve.keys()[0].time, 0.f);
    EXPECT_NEAR(curve.Evaluate(0.5f), 5.f, 1e-5f);  // flat ends: the smooth step's middle
    EXPECT_NEAR(curve.Evaluate(1.5f), 10.f, 1e-5f);
    EXPECT_NEAR(AnimationCurve::Linear().Evaluate(0.3f), 0.3f, 1e-6f);
}

TEST_F(Facilities, AUiAnimationEndsAfterItsRealTimeEvenWhileTimeStandsStill) {
    auto& animation = Make("Panel").AddComponent<UIAnimation>();
    animation.duration = 0.5f;
    engine.Frames(1);
    engine.SetTimeScale(0.f);
    int ended = 0;
    animation.Play([&] { ++ended; });
    // With a duration of 0.5, the animation is still playing at 0.45 seconds and has ended at
    // 0.55. The extra second further down shows that the end callback is not repeated.
    engine.Advance(0.45);
    EXPECT_TRUE(animation.isPlaying());
    EXPECT_EQ(ended, 0);
    engine.Advance(0.1);
    EXPECT_FALSE(animation.isPlaying());
    EXPECT_EQ(ended, 1);
    EXPECT_FLOAT_EQ(animation.progress(), 1.f);
    engine.Advance(1.0);
    EXPECT_EQ(ended, 1);
}

TEST_F(Facilities, AScaledUiAnimationWaitsWhileTimeStandsStillAndAReplayDropsTheOldEnd) {
    auto& animation = Make("Panel").AddComponent<UIAnimation>();
    animation.duration = 0.5f;
    animation.unscaledTime = false;
    engine.Frames(1);
    int first = 0, second = 0;
    animation.Play([&] { ++first; });
    engine.SetTimeScale(0.f);
    engine.Advance(1.0);
    EXPECT_TRUE(animation.isPlaying());
    // Playing again while the first run is still pending replaces its callback. The 0.6 seconds
    // that follow cover the 0.5-second duration, so just the second callback fires.
    animation.Play([&] { ++second; });
    engine.SetTimeScale(1.f);
    engine.Advance(0.6);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(Facilities, SpritesDrawInRisingSortingOrderAndEqualOnesInCreationOrder) {
    auto& back = Make("Back").AddComponent<SpriteRenderer>();
    auto& front = Make("Front").AddComponent<SpriteRenderer>();
    auto& middle = Make("Middle").AddComponent<SpriteRenderer>();
    auto& alsoMiddle = Make("AlsoMiddle").AddComponent<SpriteRenderer>();
    // The orders are set so that they disagree with creation order, except for the tied pair,
    // where creation order has to decide.
    front.sortingOrder = 8;
    middle.sortingOrder = 3;
    alsoMiddle.sortingOrder = 3;
    back.sortingOrder = -1;
    const std::vector<SpriteRenderer*> order = SpriteRenderer::SceneDrawOrder();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], &back);
    EXPECT_EQ(order[1], &middle);
    EXPECT_EQ(order[2], &alsoMiddle);
    EXPECT_EQ(order[3], &front);
}

TEST_F(Facilities, EulerAnglesReadInZeroTo360) {
    struct Case {
        float set, read;
    };
    GameObject& o = Make("Turned");
    // 810 is two full turns plus 90. The tiny negative angles guard the upper bound: adding 360 to
    // -0.00001 in float rounds to exactly 360, which must be reported as 0.
    for (const Case c : {Case{0.f, 0.f}, Case{-90.f, 270.f}, Case{810.f, 90.f}, Case{360.f, 0.f},
                         Case{-0.0001f, 0.f}, Case{-0.00001f, 0.f}, Case{359.5f, 359.5f}, Case{-450.f, 270.f}}) {
        o.transform().SetLocalEulerAngles({0.f, 0.f, c.set});
        const float z = o.transform().localEulerAngles().z;
        EXPECT_GE(z, 0.f) << c.set;
        EXPECT_LT(z, 360.f) << c.set;
        // Compared round the circle: 359.9999 and 0 are the same turn.
        auto apart = [](float a, float b) { return std::abs(std::remainder(a - b, 360.f)); };
        EXPECT_LT(apart(z, c.read), 1e-3f) << c.set;
        EXPECT_LT(apart(o.transform().eulerAngles().z, c.read), 1e-3f) << c.set;
    }
}

/// Counts the plane contacts of its object.
class ContactLog : public Behaviour, public Contact2DListener {
public:
    // Kept in order of arrival, so a test can check that an enter comes before its exit as well as
    // how many there were.
    std::vector<std::string> events;
    void OnTriggerEnter2D(Collider2D& other) override { events.push_back("enter " + other.gameObject().name); }
    void OnTriggerExit2D(Collider2D& other) override { events.push_back("exit " + other.gameObject().name); }
    void OnCollisionEnter2D(Collider2D& other) override { events.push_back("touch " + other.gameObject().name); }
};

/// Turns its object about z by `step` degrees every physics tick.
class Spinner : public Behaviour {
public:
    float angle = 0.f;
    float step = 0.f;
    void FixedUpdate() override {
        // The angle moves on before the pose is set, so the starting value itself is not posed by
        // this component: a start of -25 with a step of 50 gives 25 on the first tick.
        angle += step;
        transform().SetLocalRotation(glm::angleAxis(glm::radians(angle), glm::vec3(0.f, 0.f, 1.f)));
    }
};

// A trigger yields enter and exit events in the log, while two solid circles yield a touch.
Collider2D& Circle(GameObject& o, float radius, bool trigger = false) {
    auto& c = o.AddComponent<Collider2D>();
    c.shape = Collider2D::Shape::Circle;
    c.radius = radius;
    c.isTrigger = trigger;
    return c;
}

TEST_F(Facilities, ATriggerOnAFastTurningParentIsEnteredAndLeftEvenWhenATickJumpsOverIt) {
    // A narrow segment (about ±3.6° seen from the hub) on a disc turning 50° a tick: no tick's pose
    // ever covers the pointer, yet each pass must enter and leave it once.
    GameObject& disc = Make("Disc");
    auto& spinner = disc.AddComponent<Spinner>();
    // From here the posed angles are 25, 75, 125 and so on. All end in 5, also after taking off
    // full turns, so the segment's centre stays at least 5° from the pointer. That is outside its
    // own ±3.6° even with the pointer's radius added.
    spinner.angle = -25.f;
    spinner.step = 50.f;
    GameObject& segment = Make("Segment", &disc.transform());
    segment.transform().SetLocalPosition({0.f, 0.8f, 0.f});
    auto& box = segment.AddComponent<Collider2D>();
    box.isTrigger = true;
    box.size = {0.1f, 0.2f};
    auto& log = segment.AddComponent<ContactLog>();
    GameObject& pointer = Make("Pointer");
    pointer.transform().SetLocalPosition({0.f, 0.8f, 0.f});
    Circle(pointer, 0.01f);
    auto& pointerLog = pointer.AddComponent<ContactLog>();

    // In 44 ticks, from 25° to 2175°, the segment passes the pointer six times.
    engine.Advance(44 * Engine::kFixedDeltaTime + 0.001);
    const std::vector<std::string> pass = {"enter Pointer", "exit Pointer"};
    // Six passes with one enter and one exit each make twelve events.
    ASSERT_EQ(log.events.size(), 12u);
    for (std::size_t i = 0; i < log.events.size(); i += 2)
        EXPECT_EQ(std::vector<std::string>(log.events.begin() + static_cast<long>(i), log.events.begin() + static_cast<long>(i) + 2), pass);
    EXPECT_EQ(pointerLog.events.front(), "enter Segment");
    // More than one substep shows that the tick was divided, which is how a pass between two poses
    // gets noticed.
    EXPECT_GT(PlanePhysics::Current().lastSubsteps(), 1);
}

// The peg starts 5 units from the pointer. Moving the group leaves their centres 0.05 apart, well
// inside the summed radii of 0.2, although the peg's own local position did not change.
TEST_F(Facilities, PlaneCollidersFollowTheirParentAndSolidOnesReportTouching) {
    GameObject& group = Make("Group");
    GameObject& peg = Make("Peg", &group.transform());
    Circle(peg, 0.1f);
    auto& pegLog = peg.AddComponent<ContactLog>();
    GameObject& pointer = Make("Pointer");
    pointer.transform().SetLocalPosition({5.f, 0.f, 0.f});
    Circle(pointer, 0.1f);
    engine.Advance(0.1);
    EXPECT_TRUE(pegLog.events.empty());
    // Moving the parent carries the bodiless peg onto the pointer.
    group.transform().SetLocalPosition({5.f, 0.05f, 0.f});
    engine.Advance(0.05);
    ASSERT_EQ(pegLog.events.size(), 1u);
    EXPECT_EQ(pegLog.events[0], "touch Pointer");
    EXPECT_TRUE(PlanePhysics::Current().Touching(*peg.GetComponent<Collider2D>(), *pointer.GetComponent<Collider2D>()));
}

// All three circles have radius 1 and sit at the origin, so they all overlap. A still reports just
// Outsider, because B shares its parent. Deactivating Outsider adds no exit event, so a listener
// cannot count on enters and exits balancing.
TEST_F(Facilities, SiblingsOnOneParentNeverMeetAndADeactivatedColliderLeavesSilently) {
    GameObject& disc = Make("Disc");
    GameObject& a = Make("A", &disc.transform());
    GameObject& b = Make("B", &disc.transform());
    Circle(a, 1.f, true);
    auto& aLog = a.AddComponent<ContactLog>();
    Circle(b, 1.f);
    GameObject& outsider = Make("Outsider");
    Circle(outsider, 1.f);
    engine.Advance(0.05);
    ASSERT_EQ(aLog.events.size(), 1u);
    EXPECT_EQ(aLog.events[0], "enter Outsider");
    outsider.SetActive(false);
    engine.Advance(0.05);
    EXPECT_EQ(aLog.events.size(), 1u);
}

}  // namespace
}  // namespace engine::testing
