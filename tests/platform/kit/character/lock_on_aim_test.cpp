/*
 * Checks how LockOnAim chooses a target, keeps it and directs shots at it. Choosing looks at tag,
 * life, range and view angle and takes the nearest match, while a target already held may leave
 * the view. With lock-on set, a frame of the engine does the choosing; SelectTarget does it at
 * once. The fixture's player starts at the origin facing along +z, and the expected angles depend
 * on that.
 */
#include "platform/kit/character/lock_on_aim.hpp"

#include <gtest/gtest.h>

#include "character_test_support.hpp"

namespace engine::kit_test {
namespace {

class LockOn : public CharacterTest {
protected:
    void SetUp() override {
        player = &MakeCharacter("Player", {0, 0, 0}, "Player");
        aim = &player->gameObject().AddComponent<LockOnAim>();
        aim->range = 30.f;
        // Measured to either side of straight ahead: a target at (8, 5) is 58 degrees off and
        // qualifies, while one at (10, 2) is 79 degrees off and does not.
        aim->viewAngle = 60.f;
        aim->SetTargetTags("Enemy");
    }
    // Plain pointers into the fixture's engine, which owns both objects. They are set anew for
    // each test.
    ThirdPersonController* player = nullptr;
    LockOnAim* aim = nullptr;
};

TEST_F(LockOn, WhoQualifies) {
    struct Case {
        const char* name;
        const char* tag;
        glm::vec3 at;
        bool dead;
        bool locks;
    };
    const Case cases[] = {
        {"an enemy ahead", "Enemy", {0, 0, 10}, false, true},
        {"an enemy at the edge of the view", "Enemy", {8, 0, 5}, false, true},
        {"an enemy outside the view", "Enemy", {10, 0, 2}, false, false},
        {"an enemy behind", "Enemy", {0, 0, -5}, false, false},
        {"an enemy out of range", "Enemy", {0, 0, 31}, false, false},
        {"a dead enemy", "Enemy", {0, 0, 10}, true, false},
        {"a passer-by", "Untagged", {0, 0, 10}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThirdPersonController& other = MakeCharacter("Other", c.at, c.tag);
        if (c.dead) other.Kill();
        EXPECT_EQ(aim->SelectTarget(), c.locks);
        // Compared both ways, so a case that must not lock also fails if the target is set while
        // SelectTarget returns false.
        EXPECT_EQ(aim->currentTarget.get() == &other, c.locks);
        Destroy(other.gameObject());
        engine.Frames(1);
    }
}

TEST_F(LockOn, PicksTheNearestAndHoldsItWhileItLives) {
    ThirdPersonController& far = MakeCharacter("Far", {0, 0, 20}, "Enemy");
    // Ten metres away and 37 degrees off, so it beats Far at 20 m. Behind is nearer still at 3 m
    // but out of view, so distance alone does not decide.
    ThirdPersonController& near = MakeCharacter("Near", {6, 0, 8}, "Enemy");
    MakeCharacter("Behind", {0, 0, -3}, "Enemy");
    aim->SetLockOn(true);
    engine.Frames(1);
    ASSERT_EQ(aim->currentTarget.get(), &near);

    // Turning away keeps the lock.
    Face(*player, {0, 0, -1});
    engine.Frames(5);
    EXPECT_EQ(aim->currentTarget.get(), &near);

    // Its death moves the lock to the best one in view: now the one behind the old heading.
    near.Kill();
    engine.Frames(1);
    ASSERT_NE(aim->currentTarget.get(), nullptr);
    EXPECT_EQ(aim->currentTarget->gameObject().name, "Behind");

    Face(*player, {0, 0, 1});
    // An explicit selection chooses afresh even though the held target is alive: Behind is now out
    // of view, so Far wins.
    aim->SelectTarget();
    EXPECT_EQ(aim->currentTarget.get(), &far);
    aim->SetLockOn(false);
    EXPECT_FALSE(aim->HasTarget());
    aim->ClearTargetTags();
    // Far is still alive and straight ahead, but an empty tag list matches nobody.
    EXPECT_EQ(aim->FindBestTarget(), nullptr);
}

TEST_F(LockOn, TagListsParseAndMatch) {
    // Spaces around a tag are trimmed and the empty entries after the last commas are dropped,
    // which leaves two tags.
    aim->SetTargetTags(" Enemy , Police,,");
    EXPECT_EQ(aim->TargetTagCount(), 2);
    ThirdPersonController& officer = MakeCharacter("Officer", {0, 0, 5}, "Police");
    EXPECT_TRUE(aim->SelectTarget());
    EXPECT_EQ(aim->currentTarget.get(), &officer);
    aim->SetTargetTags("Enemy");
    EXPECT_FALSE(aim->HasTarget()) << "a target whose tag left the list is dropped";
}

TEST_F(LockOn, ShotsGoToTheLockedTarget) {
    ItemManager& items = player->gameObject().AddComponent<ItemManager>();
    WeaponItem& rifle = MakeWeapon(player->gameObject(), "AR", gun_kind::kAssaultRifle);
    rifle.equipTime = 0.f;
    rifle.damage = 30.f;
    items.AddItemToSlot(rifle, 0, 3, true, true);
    // At 45 degrees and about 9.9 m, inside the view but far off the line of an unaided shot.
    ThirdPersonController& enemy = MakeCharacter("Enemy", {7, 0, 7}, "Enemy");
    aim->SetLockOn(true);
    // The target is chosen during a frame, so the shot has to wait for one.
    engine.Frames(1);
    ASSERT_TRUE(items.Shoot());
    EXPECT_FLOAT_EQ(enemy.health, 70.f);
    // The character turned to face its target.
    EXPECT_NEAR(player->transform().forward().x, player->transform().forward().z, 1e-3f);

    // Without lock-on the same shot goes straight ahead and misses.
    aim->SetLockOn(false);
    // The locked shot left the player facing the enemy, so it has to be turned back or the next
    // shot would hit without any lock.
    Face(*player, {0, 0, 1});
    engine.Advance(1.0);
    ASSERT_TRUE(items.Shoot());
    EXPECT_FLOAT_EQ(enemy.health, 70.f);
}

}  // namespace
}  // namespace engine::kit_test
