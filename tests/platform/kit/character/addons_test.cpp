/*
 * Tests three character add-ons on a live character: the parachute, the grappling rope and the
 * weapon wheel. The parachute tests follow a request through gliding to closing and count the
 * reported events. The rope tests follow a charge from the store through a throw and back to the
 * store. The wheel tests turn a stick direction into a slot and then into an equipped weapon.
 * Movement is checked by advancing the engine and comparing positions with the add-ons' own speeds
 * and distances.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character_test_support.hpp"
#include "platform/event.hpp"
#include "platform/kit/character/grappling_rope.hpp"
#include "platform/kit/character/parachute_controller.hpp"
#include "platform/kit/character/weapon_wheel.hpp"
#include "platform/store/prefs_store.hpp"

namespace engine::kit_test {
namespace {

class Parachute : public CharacterTest {
protected:
    // The character starts at height 40, high enough for a request to succeed. Requests and
    // closings are counted on separate objects, outside the character's hierarchy, so the two
    // totals cannot mix.
    void SetUp() override {
        character = &MakeCharacter("Character", {0, 40, 0}, "Player");
        canopy = &GameObject::Create("Parachute", &character->gameObject().transform());
        canopy->tag = "Parachute";
        chute = &character->gameObject().AddComponent<ParachuteController>();
        chute->parachute = canopy;
        requests = &GameObject::Create("Requests").AddComponent<CallCounter>();
        closings = &GameObject::Create("Closings").AddComponent<CallCounter>();
        chute->onOpenRequest.Add(Delegate::Bind(requests, &CallCounter::Count));
        chute->onClosed.Add(Delegate::Bind(closings, &CallCounter::Count));
    }
    ThirdPersonController* character = nullptr;
    GameObject* canopy = nullptr;
    ParachuteController* chute = nullptr;
    CallCounter* requests = nullptr;
    CallCounter* closings = nullptr;
};

TEST_F(Parachute, OpensHighUpGlidesAndClosesOnLanding) {
    // Sets up the hanging state that a successful request must clear; without it the IsHanging
    // check would prove nothing.
    character->SetKinematic(true);
    engine.Frames(1);
    EXPECT_FALSE(canopy->activeSelf());
    // The tutorial's prompt hung the character in mid-air; opening lets it go.
    ASSERT_TRUE(chute->RequestOpen());
    EXPECT_TRUE(chute->IsOpen());
    EXPECT_TRUE(canopy->activeSelf());
    EXPECT_FALSE(character->IsHanging());
    EXPECT_EQ(requests->calls, 1);

    engine.Advance(2.0);
    const glm::vec3 p = character->transform().position();
    // It sinks at the glide's fall speed, not in free fall, and moves forward.
    EXPECT_NEAR(p.y, 40.f - 2.f * chute->fallSpeed, 1.f);
    EXPECT_NEAR(p.z, 2.f * chute->glideSpeed, 0.5f);

    // Leaves time to glide down the remaining height. Landing alone must close the canopy and
    // report it once, with no call to exit.
    engine.Advance(12.0);
    EXPECT_TRUE(character->IsGrounded());
    EXPECT_FALSE(chute->IsOpen());
    EXPECT_FALSE(canopy->activeSelf());
    EXPECT_EQ(closings->calls, 1);
}

// Both requests are refused, for different reasons, yet the counter reaches 2.
TEST_F(Parachute, EveryRequestIsReportedEvenWhenRefused) {
    character->transform().SetPosition({0, 1, 0});
    EXPECT_FALSE(chute->RequestOpen()) << "too low";
    character->transform().SetPosition({0, 40, 0});
    character->Kill();
    EXPECT_FALSE(chute->RequestOpen()) << "dead";
    EXPECT_EQ(requests->calls, 2);
    EXPECT_FALSE(chute->IsOpen());
}

TEST_F(Parachute, ImmediateExitDropsTheCharacterAndIsAlwaysReported) {
    ASSERT_TRUE(chute->RequestOpen());
    EXPECT_FALSE(chute->RequestOpen()) << "already open";
    engine.Advance(1.0);
    chute->ExitImmediately();
    EXPECT_FALSE(chute->IsOpen());
    EXPECT_FALSE(canopy->activeSelf());
    EXPECT_FALSE(character->IsGliding());
    EXPECT_EQ(closings->calls, 1);

    const float y = character->transform().position().y;
    engine.Advance(1.0);
    // Free fall: about g/2 in the first second, far more than the glide's sink.
    EXPECT_LT(character->transform().position().y, y - 4.f);

    // An exit while closed (police removal, water) is still reported, so the game can clear its flags.
    chute->ExitImmediately();
    EXPECT_EQ(closings->calls, 2);
}

TEST_F(Parachute, PullingBackBrakesByThePitchBackDrag) {
    for (float drag : {2.f, 8.75f}) {
        SCOPED_TRACE(drag);
        // Each pass starts from a fresh height with the canopy closed, because a request made
        // while it is open is refused.
        character->transform().SetPosition({0, 60, 0});
        chute->SetPitchBackDrag(drag);
        ASSERT_TRUE(chute->RequestOpen());
        character->SetMoveInput(0.f, -1.f);
        engine.Advance(0.5);
        // Half a second of braking takes off half the drag: 1 for a drag of 2, and 4.375 for 8.75.
        EXPECT_NEAR(chute->ForwardSpeed(), chute->glideSpeed - 0.5f * drag, 0.1f);
        character->SetMoveInput(0.f, 0.f);
        chute->ExitImmediately();
    }
}

TEST_F(CharacterTest, RopeChargesAreSpentAndStored) {
    PrefsStore& store = engine.store();
    // Written before the rope is added, since the component takes its count from the store when it
    // becomes active.
    store.SetInt(GrapplingRope::kStoreKey, 1);
    ThirdPersonController& character = MakeCharacter("Character", {0, 0, 0}, "Player");
    GrapplingRope& rope = character.gameObject().AddComponent<GrapplingRope>();
    EXPECT_EQ(rope.ropeAmount, 1) << "read from the store on activation";

    // This point is about 51 units away. The next one, at about 12.8, is within reach and costs
    // the single charge, which is written back to the store at once.
    EXPECT_FALSE(rope.ThrowRopeAt({0, 10, 50})) << "out of reach: no charge used";
    EXPECT_EQ(rope.ropeAmount, 1);
    ASSERT_TRUE(rope.ThrowRopeAt({0, 8, 10}));
    EXPECT_EQ(rope.ropeAmount, 0);
    EXPECT_EQ(store.GetInt(GrapplingRope::kStoreKey, -1), 0);

    // The pull carries the character up to the hook without falling on the way.
    for (int frame = 0; frame < 120 && rope.IsPulling(); ++frame) engine.Frames(1);
    EXPECT_FALSE(rope.IsPulling());
    // The pull ends short of the hook by arriveDistance, not on the point itself.
    EXPECT_NEAR(glm::distance(character.transform().position(), glm::vec3(0, 8, 10)), rope.arriveDistance, 0.05f);

    character.transform().SetPosition({0, 0, 0});
    engine.Frames(1);
    EXPECT_FALSE(rope.ThrowRopeAt({0, 8, 10})) << "no charges left";
    rope.AddRope();
    // One AddRope call grants two charges, here from 0 to 2, and saves them too.
    EXPECT_EQ(rope.ropeAmount, 2);
    EXPECT_EQ(store.GetInt(GrapplingRope::kStoreKey, -1), 2);

    rope.unlimitedRope = true;
    // An unlimited throw leaves the count alone, but a second throw during the pull is still
    // refused until the rope is released.
    ASSERT_TRUE(rope.ThrowRopeAt({0, 8, 10}));
    EXPECT_EQ(rope.ropeAmount, 2);
    EXPECT_FALSE(rope.ThrowRopeAt({0, 8, 12})) << "one rope at a time";
    rope.Release();

    // Reactivation reads the stored count again.
    store.SetInt(GrapplingRope::kStoreKey, 5);
    character.gameObject().SetActive(false);
    character.gameObject().SetActive(true);
    EXPECT_EQ(rope.ropeAmount, 5);
}

TEST_F(CharacterTest, ARopeThrowHooksTheAnchorInItsAim) {
    ThirdPersonController& character = MakeCharacter("Character", {0, 0, 0}, "Player");
    GrapplingRope& rope = character.gameObject().AddComponent<GrapplingRope>();
    rope.AddRope();
    GameObject& behind = GameObject::Create("Behind");
    behind.tag = "RopeAnchor";
    // The character looks along +z, so an anchor at z = -8 is out of the aim. The refused throw
    // must leave both charges.
    behind.transform().SetPosition({0, 10, -8});
    EXPECT_FALSE(rope.ThrowRope()) << "the only anchor is behind";
    EXPECT_EQ(rope.ropeAmount, 2);

    GameObject& ahead = GameObject::Create("Ahead");
    ahead.tag = "RopeAnchor";
    ahead.transform().SetPosition({3, 12, 20});
    // Both anchors exist now, so the throw has to choose the one in front, about 23.5 units away.
    ASSERT_TRUE(rope.ThrowRope());
    EXPECT_EQ(rope.AnchorPoint(), ahead.transform().position());
    EXPECT_EQ(rope.ropeAmount, 1);
}

class Wheel : public CharacterTest {
protected:
    void SetUp() override {
        character = &MakeCharacter("Character", {0, 0, 0}, "Player");
        items = &character->gameObject().AddComponent<ItemManager>();
        for (int kind = 0; kind < 5; ++kind) {
            static const char* const names[] = {"Melee", "Pistol", "Shotgun", "AR", "RPG"};
            // Slots 2 and 3 hold kinds 3 and 2, so slot number and gun kind differ there. Code
            // that confused the two would equip the wrong weapon.
            static const int kinds[] = {0, 1, 3, 2, 4};
            WeaponItem& w = MakeWeapon(character->gameObject(), names[kind], kinds[kind]);
            items->AddItemToSlot(w, 0, kind, false, true);
        }
        panel = &GameObject::Create("WeaponWheel");
        panel->SetActive(false);
        wheel = &GameObject::Create("WheelControl").AddComponent<WeaponWheel>();
        wheel->itemManager = items;
        wheel->panel = panel;
    }
    ThirdPersonController* character = nullptr;
    ItemManager* items = nullptr;
    GameObject* panel = nullptr;
    WeaponWheel* wheel = nullptr;
};

TEST_F(Wheel, DirectionsPickSectorsClockwiseFromTheTop) {
    struct Case {
        float x, y;
        int slot;
    };
    // Five sectors of 72 degrees; sector 0 spans -36..36 around straight up.
    const Case cases[] = {
        {0.f, 1.f, 0},   {0.5f, 0.8f, 0},  {1.f, 0.3f, 1},   {0.6f, -0.8f, 2}, {-0.6f, -0.8f, 3},
        {-1.f, 0.3f, 4}, {-0.5f, 0.8f, 0}, {0.05f, 0.1f, -1}, {0.f, 0.f, -1},
    };
    // The angle runs clockwise from up: (1, 0.3) is about 73°, inside sector 1's 36 to 108, and
    // (-0.5, 0.8) is about 328°, which wraps back into sector 0. A direction as short as (0.05,
    // 0.1) lies in the dead zone and gives -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(wheel->SlotAt(c.x, c.y), c.slot);
    }
}

TEST_F(Wheel, SelectingEquipsTheSlotAndCloses) {
    std::vector<int> selected;
    wheel->onSlotSelected.Add([&](int slot) { selected.push_back(slot); });
    EXPECT_FALSE(wheel->SelectSlot(3)) << "closed";
    wheel->Open();
    EXPECT_TRUE(panel->activeSelf());
    // Nothing has been highlighted since opening, so a centred stick gives -1; further down the
    // same dead zone returns the earlier 3.
    EXPECT_EQ(wheel->Highlight(0.f, 0.f), -1);
    EXPECT_EQ(wheel->Highlight(-0.6f, -0.8f), 3);
    EXPECT_EQ(wheel->Highlight(0.01f, 0.f), 3) << "the dead zone keeps the highlight";
    ASSERT_TRUE(wheel->ConfirmHighlighted());
    EXPECT_FALSE(wheel->IsOpen());
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(items->CurrentSlot(0), 3);
    EXPECT_EQ(items->CurrentGunKind(), gun_kind::kAssaultRifle);
    // A single entry shows that neither the refused selection nor the highlighting raised the
    // event.
    EXPECT_EQ(selected, std::vector<int>{3});

    wheel->Toggle();
    // There are five slots, so 9 is refused, and a refused choice leaves the wheel open.
    EXPECT_FALSE(wheel->SelectSlot(9));
    EXPECT_TRUE(wheel->IsOpen());
}

}  // namespace
}  // namespace engine::kit_test
