/*
 * Fires, reloads, equips and strikes through ItemManager and checks the result on ammunition,
 * health and hooks. Most tests start from MakeGunman, which gives a gun that is ready at once,
 * then change the gun's fields and step the engine between shots so that its waiting times run
 * out. A refused attack returns false and must change nothing, while an attack that hits nobody
 * still returns true. Tests that loop over cases destroy their characters and run a frame, so the
 * next case starts in a clear scene.
 */
#include "platform/kit/character/item_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character_test_support.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"

namespace engine::kit_test {
namespace {

using Items = CharacterTest;

// What the game's weapon layer does with the per-shot hook: lower the stored extra ammunition of the
// selected gun kind by the rounds the shot used.
class AmmoAccounting : public Behaviour {
public:
    // Maps a gun kind to the store key of its extra ammunition. Other kinds, such as fists, get an
    // empty key, and OnShot then leaves the store alone.
    static std::string KeyOf(int kind) {
        switch (kind) {
            case 1: return "ExtraAmmoPistol";
            case 2: return "ExtraAmmoRifle";
            case 3: return "ExtraAmmoShotgun";
            case 4: return "ExtraAmmoRPG";
            default: return {};
        }
    }
    // The lambda holds a bare this, so the behaviour is also passed as the hook's owner. That lets
    // the list skip the hook once the behaviour is destroyed, instead of calling into a dead
    // object.
    void Attach(ItemManager& items) {
        items.onShot.Add(*this, [this](int kind, int rounds) { OnShot(kind, rounds); });
    }
    void OnShot(int kind, int rounds) {
        ++calls;
        PrefsStore& store = Engine::Current().store();
        // The key comes from the stored selection, not from the kind argument, so "SelectedWeapon"
        // has to be set before the shot. With 3 selected and one round used, "ExtraAmmoShotgun"
        // goes from 50 to 49.
        const std::string key = KeyOf(store.GetInt("SelectedWeapon", 0));
        if (!key.empty()) store.SetInt(key, store.GetInt(key, 0) - rounds);
        kinds.push_back(kind);
    }
    int calls = 0;
    std::vector<int> kinds;
};

TEST_F(Items, EveryShotReachesTheAmmunitionAccountingWithItsRounds) {
    struct Case {
        int kind;
        int pellets;
        int roundsPerShot;
        int shots;
        int expectedDrop;
    };
    // Columns are kind, pellets, rounds per shot, shots and expected drop. No row uses up the 12
    // rounds in the clip, so no reload gets in the way.
    const Case cases[] = {
        {gun_kind::kPistol, 1, 1, 3, 3},
        {gun_kind::kAssaultRifle, 1, 1, 5, 5},
        {gun_kind::kShotgun, 8, 1, 2, 2},  // eight pellets are one cartridge
        {gun_kind::kRocketLauncher, 1, 1, 1, 1},
    };
    PrefsStore& store = engine.store();
    for (const Case& c : cases) {
        SCOPED_TRACE(AmmoAccounting::KeyOf(c.kind));
        Gunman g = MakeGunman("Player", {0, 0, 0}, c.kind);
        g.gun->pellets = c.pellets;
        g.gun->roundsPerShot = c.roundsPerShot;
        // Ten milliseconds between shots is less than a frame, so the gun is ready again on the
        // next frame.
        g.gun->fireRate = 100.f;
        auto& accounting = g.character->gameObject().AddComponent<AmmoAccounting>();
        accounting.Attach(*g.items);
        store.SetInt("SelectedWeapon", c.kind);
        store.SetInt(AmmoAccounting::KeyOf(c.kind), 50);

        int fired = 0;
        // The limit of 120 frames ends the loop even if the gun refuses every shot, and the ASSERT
        // below then reports it.
        for (int frame = 0; frame < 120 && fired < c.shots; ++frame) {
            if (g.items->Shoot()) ++fired;
            engine.Frames(1);
        }
        ASSERT_EQ(fired, c.shots);
        EXPECT_EQ(accounting.calls, c.shots);
        EXPECT_EQ(store.GetInt(AmmoAccounting::KeyOf(c.kind), 0), 50 - c.expectedDrop);
        // Parentheses matter here: they build as many copies of the kind as there were shots,
        // where braces would build a list of two numbers.
        EXPECT_EQ(accounting.kinds, std::vector<int>(c.shots, c.kind));
        EXPECT_EQ(g.gun->ammoInClip, 12 - c.shots * c.roundsPerShot);
        Destroy(g.character->gameObject());
        engine.Frames(1);
    }
}

TEST_F(Items, AHookWhoseOwnerIsGoneIsSkipped) {
    Gunman g = MakeGunman("Player", {0, 0, 0}, gun_kind::kPistol);
    GameObject& hud = GameObject::Create("Hud");
    auto& accounting = hud.AddComponent<AmmoAccounting>();
    accounting.Attach(*g.items);
    int unowned = 0;
    // This hook has no owner, so nothing but the list itself decides how long it lives.
    g.items->onShot.Add([&](int, int) { ++unowned; });
    ASSERT_TRUE(g.items->Shoot());
    EXPECT_EQ(accounting.calls, 1);

    Destroy(hud);
    // One second lets the gun's rate allow another shot and the Hud object go. The accounting
    // reference must not be read after this.
    engine.Advance(1.0);
    ASSERT_TRUE(g.items->Shoot());
    EXPECT_EQ(unowned, 2);
    // The dead hook is removed from the list, not merely passed over.
    EXPECT_EQ(g.items->onShot.Count(), 1u);
}

TEST_F(Items, AGunFiresNoFasterThanItsRate) {
    // Each rate divides 60 evenly, so shots fall on whole frames: at 10 a second the gun fires on
    // frames 0, 6, 12 and so on up to 54, which makes ten.
    for (float rate : {2.f, 10.f, 30.f}) {
        SCOPED_TRACE(rate);
        Gunman g = MakeGunman("Player", {0, 0, 0}, gun_kind::kAssaultRifle);
        g.gun->fireRate = rate;
        // At 30 shots a second the clip of 12 would run out, and a reload would spoil the count.
        g.gun->infiniteAmmo = true;
        int fired = 0;
        for (int frame = 0; frame < 60; ++frame) {  // the trigger held for one second
            if (g.items->Shoot()) ++fired;
            engine.Frames(1);
        }
        EXPECT_EQ(fired, static_cast<int>(rate));
        EXPECT_EQ(g.items->ShotsFired(), fired);
        Destroy(g.character->gameObject());
        engine.Frames(1);
    }
}

TEST_F(Items, FrozenTimeFiresNothing) {
    Gunman g = MakeGunman("Player", {0, 0, 0}, gun_kind::kPistol);
    // A shot before the freeze shows that the gun works, so the later refusals come from stopped
    // time. Frames still run at time scale 0, but game time does not advance.
    ASSERT_TRUE(g.items->Shoot());
    engine.SetTimeScale(0.f);
    int fired = 0;
    for (int frame = 0; frame < 60; ++frame) {
        if (g.items->Shoot()) ++fired;
        engine.Frames(1);
    }
    EXPECT_EQ(fired, 0);
}

TEST_F(Items, AnEmptyClipReloadsFromTheReserve) {
    Gunman g = MakeGunman("Player", {0, 0, 0}, gun_kind::kPistol);
    // The numbers are followed to the end: three shots empty the clip, the reload takes 3 of the 4
    // in reserve, three more shots empty it again, and the second reload finds a single round.
    g.gun->clipSize = 3;
    g.gun->ammoInClip = 3;
    g.gun->reserveAmmo = 4;
    g.gun->fireRate = 100.f;
    g.gun->reloadTime = 1.f;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(g.items->Shoot()) << i;
        engine.Frames(1);
    }
    // The last round started the reload by itself.
    EXPECT_TRUE(g.items->IsReloading());
    EXPECT_FALSE(g.items->Shoot());
    // A little more than the reload time, so rounding of the frame steps cannot leave the reload
    // unfinished.
    engine.Advance(1.05);
    EXPECT_FALSE(g.items->IsReloading());
    EXPECT_EQ(g.gun->ammoInClip, 3);
    EXPECT_EQ(g.gun->reserveAmmo, 1);

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(g.items->Shoot());
        engine.Frames(1);
    }
    engine.Advance(1.05);
    EXPECT_EQ(g.gun->ammoInClip, 1);
    EXPECT_EQ(g.gun->reserveAmmo, 0);
    ASSERT_TRUE(g.items->Shoot());
    engine.Frames(1);
    EXPECT_FALSE(g.items->Shoot()) << "clip and reserve are empty";
    // With no reserve there is nothing to load, so Reload refuses. Adding rounds for this gun's
    // kind is enough to make it start again.
    EXPECT_FALSE(g.items->Reload());
    g.items->AddAmmo(gun_kind::kPistol, 5);
    EXPECT_TRUE(g.items->Reload());
}

TEST_F(Items, EquippingWithItsAnimationTakesItsTime) {
    ThirdPersonController& c = MakeCharacter("Player", {0, 0, 0});
    ItemManager& items = c.gameObject().AddComponent<ItemManager>();
    WeaponItem& fists = MakeWeapon(c.gameObject(), "Melee", gun_kind::kFists);
    WeaponItem& rifle = MakeWeapon(c.gameObject(), "AR", gun_kind::kAssaultRifle);
    GameObject& model = GameObject::Create("ARModel", &c.gameObject().transform());
    rifle.model = &model;
    rifle.equipTime = 0.5f;

    // The game's order: put away at once, put the gun in its slot, equip it to the current slot.
    ASSERT_TRUE(items.AddItemToSlot(fists, 0, 0, false, true));
    ASSERT_TRUE(items.EquipItemToCurrentSlot(fists, 0, true));
    items.UnequipCurrentItem(0, true);
    EXPECT_EQ(items.EquippedItem(), nullptr);
    ASSERT_TRUE(items.AddItemToSlot(rifle, 0, 3, false, false));
    EXPECT_EQ(items.EquippedItem(), nullptr) << "no auto-equip";
    ASSERT_TRUE(items.EquipItemToCurrentSlot(rifle, 0, false));
    // The rifle counts as equipped from the start of its animation and its model already shows,
    // but it cannot fire until equipTime has passed.
    EXPECT_EQ(items.EquippedItem(), &rifle);
    EXPECT_EQ(items.CurrentSlot(0), 3) << "the slot it sits in becomes current";
    EXPECT_EQ(items.CurrentGunKind(), gun_kind::kAssaultRifle);
    EXPECT_TRUE(model.activeSelf());

    EXPECT_TRUE(items.IsEquipping());
    EXPECT_FALSE(items.Shoot());
    engine.Advance(0.55);
    EXPECT_TRUE(items.Shoot());

    // The immediate form needs no waiting time, and it hides the model of the rifle that was put
    // away.
    ASSERT_TRUE(items.EquipSlot(0, 0, true));
    EXPECT_EQ(items.CurrentGunKind(), gun_kind::kFists);
    EXPECT_FALSE(model.activeSelf());
    EXPECT_FALSE(items.Shoot()) << "fists do not shoot";
    EXPECT_FALSE(items.MeleeAttack()) << "the hands that just fired need their moment";
    engine.Advance(0.3);
    EXPECT_TRUE(items.MeleeAttack());

    // The capture has to exist before the two bad calls, which log two errors between them: set 1
    // and slot 7 are out of range.
    LogCapture log;
    EXPECT_FALSE(items.EquipSlot(1, 0, true));
    EXPECT_FALSE(items.AddItemToSlot(rifle, 0, 7, false, true));
    EXPECT_EQ(log.ErrorCount(), 2);
}

TEST_F(Items, ABulletHitsTheFirstLiveCharacterOnItsLine) {
    Gunman g = MakeGunman("Player", {0, 0, 0}, gun_kind::kPistol);
    g.gun->damage = 25.f;
    // Near and Far stand on the line of fire, and Aside is 3 m off it. One bullet may hurt just
    // the first of them, 100 - 25 = 75.
    ThirdPersonController& near = MakeCharacter("Near", {0, 0, 10});
    ThirdPersonController& far = MakeCharacter("Far", {0, 0, 20});
    ThirdPersonController& aside = MakeCharacter("Aside", {3, 0, 5});
    ASSERT_TRUE(g.items->Shoot());
    EXPECT_FLOAT_EQ(near.health, 75.f);
    EXPECT_FLOAT_EQ(far.health, 100.f);
    EXPECT_FLOAT_EQ(aside.health, 100.f);
    EXPECT_FLOAT_EQ(g.character->health, 100.f);

    // A body on the ground does not stop the next bullet.
    near.Kill();
    engine.Advance(1.0);
    ASSERT_TRUE(g.items->Shoot());
    EXPECT_FLOAT_EQ(far.health, 75.f);

    // Out of range, nothing.
    g.gun->range = 15.f;
    engine.Advance(1.0);
    // The shot still succeeds and is fired. Far stands at 20 m, beyond the new range of 15, and
    // keeps its 75.
    ASSERT_TRUE(g.items->Shoot());
    EXPECT_FLOAT_EQ(far.health, 75.f);
}

TEST_F(Items, ShotgunPelletsAndRocketBlasts) {
    Gunman shotgun = MakeGunman("Player", {0, 0, 0}, gun_kind::kShotgun);
    shotgun.gun->pellets = 8;
    shotgun.gun->damage = 10.f;
    ThirdPersonController& target = MakeCharacter("Target", {0, 0, 6});
    ASSERT_TRUE(shotgun.items->Shoot());
    // Eight pellets of 10 take 80, which holds if every pellet strikes at 6 m.
    EXPECT_FLOAT_EQ(target.health, 20.f);
    Destroy(shotgun.character->gameObject());
    Destroy(target.gameObject());
    engine.Frames(1);

    Gunman rpg = MakeGunman("Player", {0, 0, 0}, gun_kind::kRocketLauncher);
    rpg.gun->damage = 60.f;
    rpg.gun->splashRadius = 3.f;
    ThirdPersonController& struck = MakeCharacter("Struck", {0, 0, 20}, "Untagged", 100.f);
    ThirdPersonController& beside = MakeCharacter("Beside", {2, 0, 20.5f}, "Untagged", 100.f);
    ThirdPersonController& away = MakeCharacter("Away", {6, 0, 20}, "Untagged", 100.f);
    ASSERT_TRUE(rpg.items->Shoot());
    // The struck target loses 60 once, not once for the hit and again for the blast. Beside is
    // about 2.1 m away, inside the 3 m radius, and takes the full 60 without any fall-off. Away is
    // 6 m off and is spared.
    EXPECT_FLOAT_EQ(struck.health, 40.f);
    EXPECT_FLOAT_EQ(beside.health, 40.f);
    EXPECT_FLOAT_EQ(away.health, 100.f);
    EXPECT_FLOAT_EQ(rpg.character->health, 100.f);
}

TEST_F(Items, ABlowReachesOnlyWhatIsCloseAndInFront) {
    struct Case {
        const char* name;
        glm::vec3 at;
        bool hit;
    };
    // Fists reach 1.2 m past the target's 0.4 m body, 60 degrees either side of straight ahead.
    const Case cases[] = {
        {"close ahead", {0, 0, 1.5f}, true},
        {"just out of reach", {0, 0, 1.7f}, false},
        {"close behind", {0, 0, -1.0f}, false},
        {"ahead and to the side", {0.9f, 0, 0.9f}, true},
        {"square to the side", {1.2f, 0, 0}, false},
        {"pressed against the attacker", {0.2f, 0, -0.2f}, true},
    };
    // Reach is 1.2 + 0.4 = 1.6 m, so 1.5 hits and 1.7 misses. At (0.9, 0.9) the victim is 1.27 m
    // away at 45 degrees and is hit. The last one is at 135 degrees but only 0.28 m away, where
    // the bodies overlap and the angle no longer counts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThirdPersonController& fighter = MakeCharacter("Fighter", {0, 0, 0});
        ItemManager& items = fighter.gameObject().AddComponent<ItemManager>();
        ThirdPersonController& victim = MakeCharacter("Victim", c.at);
        // A blow that reaches nobody still counts as made, so this holds for the missing cases
        // too.
        ASSERT_TRUE(items.MeleeAttack());
        EXPECT_EQ(victim.health < 100.f, c.hit);
        EXPECT_FALSE(items.MeleeAttack()) << "a second blow waits for the rate";
        Destroy(fighter.gameObject());
        Destroy(victim.gameObject());
        engine.Frames(1);
    }
}

TEST_F(Items, NoAttacksWhileDeadOrOutOfControl) {
    Gunman g = MakeGunman("Player", {0, 0, 0}, gun_kind::kPistol);
    g.character->DisableControl();
    EXPECT_FALSE(g.items->Shoot());
    // Control is given back first, so that the refusals below come from death alone.
    g.character->EnableControl();
    g.character->Kill();
    EXPECT_FALSE(g.items->Shoot());
    EXPECT_FALSE(g.items->MeleeAttack());
    // None of the refused shots used up a round.
    EXPECT_EQ(g.gun->ammoInClip, 12);
}

}  // namespace
}  // namespace engine::kit_test
