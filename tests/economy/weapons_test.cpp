/*
 * Loads the gameplay scene and checks how the player equips, fires, unlocks and is offered guns,
 * and when money and login time are saved. Two values run side by side: the kind of gun in the
 * hand, read from the ItemManager, and the number stored under SelectedWeapon; several tests set
 * them apart on purpose. Play comes before most steps, because it loads the scene and lets the
 * automatic start with the fists pass. After OnEquipItem the tests let time run before they fire
 * or read the hand. Stands and weapon tutorials are reached through simulated trigger contacts
 * instead of walking.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "economy/gun_stand.hpp"
#include "economy/inventory_manager.hpp"
#include "economy/player_manager.hpp"
#include "game_fixture.hpp"
#include "platform/clock.hpp"
#include "platform/kit/character/item_manager.hpp"
#include "platform/kit/character/lock_on_aim.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/store/prefs_store.hpp"

namespace gangcity::testing {
namespace {

using game::GameManager;
using game::PlayerManager;

class Weapons : public GameFixture {
protected:
    // The second of play covers the half second after which the fists are equipped and
    // SelectedWeapon is reset to 0. A test that needs another SelectedWeapon must therefore store
    // it after Play, whereas ownership flags such as SelectedWeapon2 can be stored before.
    void Play() {
        LoadScene("GangsterGamePlay");
        Advance(1);
    }
    // This and the accessors built on it need the GameManager of a loaded scene. The store helpers
    // do not, and tests use them before loading to prepare saved values.
    GameManager& Gm() { return *GameManager::Instance; }
    PlayerManager& Pm() { return *Gm().playerManager; }
    engine::ItemManager& Items() { return *Pm().itemManager; }
    engine::LockOnAim& Aim() { return *Gm().Character->GetComponent<engine::LockOnAim>(); }
    int Stored(const std::string& key) { return engine->store().GetInt(key); }
    void Store(const std::string& key, int value) { engine->store().SetInt(key, value); }
    engine::Collider& PlayerBody() { return *Gm().Character->GetComponent<engine::Collider>(); }
};

TEST_F(Weapons, ThePlayerStartsWithFistsHalfASecondAfterTheCharacterStarts) {
    Store("SelectedWeapon", 3);
    LoadScene("GangsterGamePlay");
    // The two steps enclose the half second: at 0.4 the stored 3 is still there, at 0.6 it has
    // been replaced by 0.
    Advance(0.4);
    EXPECT_EQ(Stored("SelectedWeapon"), 3);
    Advance(0.2);
    EXPECT_EQ(Stored("SelectedWeapon"), 0);
    EXPECT_EQ(Items().EquippedItem(), Pm().Melee.get());
    EXPECT_EQ(Items().CurrentGunKind(), 0);
}

// The slot is not the same number as the kind: kind 2 goes into slot 3 and kind 3 into slot 2.
// `lockOnTags` is the number of target tags expected, 1 with lock-on and 0 without.
struct EquipCase {
    int kind;
    int slot;
    int lockOnTags;
};

class Equip : public Weapons, public ::testing::WithParamInterface<EquipCase> {};

TEST_P(Equip, EachGunKindGoesIntoItsSlotWithItsAiming) {
    const EquipCase c = GetParam();
    Play();
    // Starts from a gun that has one lock-on tag, so the cases expecting 0 show that the tag is
    // taken away and was not simply missing from the start.
    Pm().OnEquipItem(engine::gun_kind::kAssaultRifle);
    Advance(1);
    ASSERT_EQ(Aim().TargetTagCount(), 1);
    Pm().OnEquipItem(c.kind);
    Advance(1);
    EXPECT_EQ(Items().CurrentGunKind(), c.kind);
    ASSERT_NE(Items().EquippedItem(), nullptr);
    EXPECT_EQ(Items().EquippedItem()->gunKind, c.kind);
    EXPECT_EQ(Items().ItemInSlot(0, c.slot), Items().EquippedItem());
    EXPECT_EQ(Aim().TargetTagCount(), c.lockOnTags);
    // front() must not be called on an empty list, so the tag is read only where one is expected.
    if (c.lockOnTags) {
        EXPECT_EQ(Aim().tagsToLock.front(), "Enemy");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Equip,
                         ::testing::Values(EquipCase{0, 0, 1}, EquipCase{1, 1, 0}, EquipCase{2, 3, 1},
                                           EquipCase{3, 2, 0}, EquipCase{4, 4, 0}),
                         [](const auto& p) { return "kind" + std::to_string(p.param.kind); });

TEST_F(Weapons, AnUnknownKindChangesNothing) {
    Play();
    // The shotgun is neither the starting weapon nor kind 0, so an unknown kind that fell back to
    // the fists would be noticed.
    Pm().OnEquipItem(engine::gun_kind::kShotgun);
    Advance(1);
    // 7 and -1 lie on either side of the kinds 0 to 4 used in the equip table.
    Pm().OnEquipItem(7);
    Pm().OnEquipItem(-1);
    Advance(1);
    EXPECT_EQ(Items().CurrentGunKind(), engine::gun_kind::kShotgun);
}

// `selected` is the value put into SelectedWeapon, not the gun in the hand, which is the pistol in
// each case.
struct AmmoCase {
    int selected;
    const char* counter;  // null: no counter moves
};

class Ammunition : public Weapons, public ::testing::WithParamInterface<AmmoCase> {};

TEST_P(Ammunition, EveryShotDrawsTheStoredExtraAmmunitionOfTheSelectedKind) {
    const AmmoCase c = GetParam();
    const char* counters[] = {"ExtraAmmoPistol", "ExtraAmmoRifle", "ExtraAmmoShotgun", "ExtraAmmoRPG"};
    // Gives the four counters the same start, so that a shot drawn from the wrong one shows up as
    // well.
    for (const char* key : counters) Store(key, 1);
    Play();
    Pm().OnEquipItem(engine::gun_kind::kPistol);
    Advance(1);
    // Stored after Play, which would reset it to 0. With the pistol in the hand and another kind
    // selected, the counter that moves shows that the selection decides and not the gun fired.
    Store("SelectedWeapon", c.selected);
    ASSERT_TRUE(Items().Shoot());
    Advance(1);
    ASSERT_TRUE(Items().Shoot());
    for (const char* key : counters)
        EXPECT_EQ(Stored(key), c.counter && std::string(key) == c.counter ? -1 : 1)
            << key << ": two shots of one round each, the counter may go below 0";
}

// Selections 1 to 4 have a counter each; 0, the fists, and 5, beyond the last kind, must leave the
// four counters at 1.
INSTANTIATE_TEST_SUITE_P(Kinds, Ammunition,
                         ::testing::Values(AmmoCase{0, nullptr}, AmmoCase{1, "ExtraAmmoPistol"},
                                           AmmoCase{2, "ExtraAmmoRifle"}, AmmoCase{3, "ExtraAmmoShotgun"},
                                           AmmoCase{4, "ExtraAmmoRPG"}, AmmoCase{5, nullptr}),
                         [](const auto& p) { return "selected" + std::to_string(p.param.selected); });

TEST_F(Weapons, AShotIsChargedToTheGunLastChosenInTheGarage) {
    Store("ExtraAmmoRifle", 30);
    Store("ExtraAmmoShotgun", 10);
    Play();
    // Selection and hand are changed together here. The first shot takes the rifle from 30 to 29;
    // after the change the shotgun goes from 10 to 9 and the rifle stays at 29.
    Store("SelectedWeapon", 2);
    Pm().OnEquipItem(2);
    Advance(1);
    ASSERT_TRUE(Items().Shoot());
    EXPECT_EQ(Stored("ExtraAmmoRifle"), 29);
    Store("SelectedWeapon", 3);
    Pm().OnEquipItem(3);
    Advance(1);
    ASSERT_TRUE(Items().Shoot());
    EXPECT_EQ(Stored("ExtraAmmoRifle"), 29);
    EXPECT_EQ(Stored("ExtraAmmoShotgun"), 9);
}

TEST_F(Weapons, PausingSavesTheMoneyAndTheLoginTimeButResumingDoesNot) {
    // Stored before the scene loads, so that the player manager finds it as the previous login.
    engine->store().SetString("LastLoginTime", "12/23/2026 1:05:09 PM");
    Play();
    EXPECT_EQ(Pm().LastLoginText(), "12/23/2026 1:05:09 PM");
    // Moves the clock to a different moment, so the saved text can be told from the one loaded.
    // The format has the month first, a 12-hour clock and no leading zeros in month, day and hour.
    engine->clock().SetLocal(2027, 1, 2, 8, 30, 0);
    game::DATASAVER::instance().SetCoins(1234);
    engine->SetPaused(true);
    EXPECT_FLOAT_EQ(engine->store().GetFloat("PlayerMoney"), 1234.f);
    EXPECT_EQ(engine->store().GetString("LastLoginTime"), "1/2/2027 8:30:00 AM");
    // The coins change while the game is paused. If resuming saved as well, the store would hold
    // 99 instead of 1234.
    game::DATASAVER::instance().SetCoins(99);
    engine->SetPaused(false);
    EXPECT_FLOAT_EQ(engine->store().GetFloat("PlayerMoney"), 1234.f);
}

class Inventory : public Weapons {
protected:
    game::InventoryManager& Panel() { return *Find("WeaponWheel")->GetComponent<game::InventoryManager>(); }
    void Open() {
        Tap("InventoryBtn");
        ASSERT_TRUE(Find("WeaponWheel")->activeSelf());
    }
};

TEST_F(Inventory, OpeningHidesTheOpenerAndTheUnlockButtonsOfOwnedGuns) {
    // SelectedWeapon followed by an index is the ownership flag of that gun, counted from 0. It is
    // a different key from SelectedWeapon alone.
    Store("SelectedWeapon2", 1);
    Play();
    Open();
    EXPECT_FALSE(Find("InventoryBtn")->activeSelf());
    const bool shown[] = {false, true, false, true};  // gun 0 is given on the first start
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Find("BuyGunBtn[" + std::to_string(i) + "]")->activeSelf(), shown[i]) << i;
    Tap("WeaponWheel/Offinvntry");
    EXPECT_TRUE(Find("InventoryBtn")->activeSelf());
}

TEST_F(Inventory, ChoosingTheRifleTwiceOnlyClosesTheSecondTime) {
    // Gun index 1 is the rifle, whose kind is 2; that is the number expected in SelectedWeapon and
    // recentWeaponId below.
    Store("SelectedWeapon1", 1);
    Play();
    Open();
    Tap("WeaponWheel/ChooseAR");
    EXPECT_FALSE(Find("WeaponWheel")->activeSelf());
    EXPECT_EQ(Stored("SelectedWeapon"), 2);
    EXPECT_EQ(Panel().recentWeaponId, 2);
    // Choosing a gun closes the wheel and must also restart time, which the open wheel had
    // stopped.
    EXPECT_EQ(engine->timeScale(), 1.f);
    Advance(1);
    EXPECT_EQ(Items().CurrentGunKind(), 2);

    // Changes hand and selection without the wheel, whose recentWeaponId still says 2. Choosing
    // the rifle again then matches the last choice, so the wheel closes and the pistol and the
    // stored 1 remain.
    Pm().OnEquipItem(engine::gun_kind::kPistol);
    Store("SelectedWeapon", 1);
    // Time has to run before the wheel opens, because the open wheel sets the time scale to 0.
    Advance(1);
    Open();
    Tap("WeaponWheel/ChooseAR");
    Advance(1);
    EXPECT_FALSE(Find("WeaponWheel")->activeSelf());
    EXPECT_EQ(Items().CurrentGunKind(), engine::gun_kind::kPistol) << "no re-equip on the same choice";
    EXPECT_EQ(Stored("SelectedWeapon"), 1);
}

TEST_F(Inventory, AGunThatIsNotOwnedCannotBeChosen) {
    Play();
    Open();
    Tap("WeaponWheel/ChooseRPG");
    // A refused choice leaves the wheel open, unlike the repeated choice of an owned gun, which
    // closes it.
    EXPECT_TRUE(Find("WeaponWheel")->activeSelf());
    EXPECT_EQ(Stored("SelectedWeapon"), 0);
    EXPECT_EQ(Items().CurrentGunKind(), 0);
}

struct UnlockCase {
    bool earns;
};

class Unlock : public Inventory, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(Unlock, AGunUnlockedByAdvertisementIsOwnedOnlyWhenEarnedAndFreezesTheGame) {
    engine::AdSimulation& ads = engine->Service<engine::AdSimulation>();
    // A view is available in both cases, so the difference in outcome comes from the viewer
    // earning it or not.
    ads.SetFill(engine::AdKind::Rewarded, true);
    ads.SetViewerEarns(GetParam().earns);
    Play();
    Open();
    Tap("WeaponWheel/BuyGunBtn[3]");
    // Counted in frames because the open wheel holds game time at a scale of 0.
    engine->Frames(10);
    EXPECT_EQ(Stored("SelectedWeapon3"), GetParam().earns ? 1 : 0);
    EXPECT_EQ(Find("BuyGunBtn[3]")->activeSelf(), !GetParam().earns);
    EXPECT_EQ(Find("RewardPanel")->activeSelf(), GetParam().earns);
    // The open wheel has stopped time already; the grant keeps it stopped behind its reward panel.
    EXPECT_EQ(engine->timeScale(), 0.f);
    // Without a reward there is no panel to close and no gun to choose, so the skipped case ends
    // here.
    if (!GetParam().earns) return;
    // Closing the panel restarts time, which the Advance after choosing the gun relies on. The
    // wheel itself is still there to choose from.
    Tap("WeaponWheel/RewardPanel/CloseRewardPanel");
    EXPECT_EQ(engine->timeScale(), 1.f);
    Tap("WeaponWheel/ChooseRPG");
    Advance(1);
    EXPECT_EQ(Items().CurrentGunKind(), engine::gun_kind::kRocketLauncher);
}

INSTANTIATE_TEST_SUITE_P(Viewers, Unlock, ::testing::Values(UnlockCase{true}, UnlockCase{false}),
                         [](const auto& p) { return std::string(p.param.earns ? "earned" : "skipped"); });

TEST_F(Inventory, TheFistsButtonEquipsTheFistsAndRestoresTheHud) {
    Play();
    // Puts a gun in the hand first, so that ending with the fists is a real change and not the
    // starting state.
    Pm().OnEquipItem(engine::gun_kind::kPistol);
    Advance(1);
    Open();
    GameManager& gm = Gm();
    // Hidden by hand after the wheel has opened, so that their return can only be the work of the
    // fists button.
    gm.Map->SetActive(false);
    gm.CoinCash->SetActive(false);
    Tap("WeaponWheel/OnClickPunch");
    Advance(1);
    EXPECT_EQ(Items().CurrentGunKind(), 0);
    EXPECT_EQ(Items().EquippedItem(), Pm().Melee.get());
    EXPECT_TRUE(gm.Map->activeSelf());
    EXPECT_TRUE(gm.CoinCash->activeSelf());
    EXPECT_FALSE(Find("WeaponWheel")->activeSelf());
}

struct StandCase {
    const char* name;
    bool GameManager::*situation;  // null: on foot
    bool opens;
};

class GunStand : public Weapons, public ::testing::WithParamInterface<StandCase> {};

TEST_P(GunStand, AStandOffersItsGunOnFootOnAMotorbikeOrInABoatOnly) {
    const StandCase c = GetParam();
    Play();
    GameManager& gm = Gm();
    // The member pointer selects one of the situation flags, so a single test body covers them
    // without placing a vehicle. On foot is the case in which no flag is set.
    if (c.situation) gm.*(c.situation) = true;
    engine::Physics::SimulateTriggerEnter(PlayerBody(), *Find("RPGStand")->GetComponent<engine::Collider>());
    EXPECT_EQ(gm.EquipPanel->activeSelf(), c.opens);
    EXPECT_EQ(gm.OtherPanelactive, c.opens);
    // A refused offer has chosen no gun, so the checks of number and picture apply to the opened
    // panel alone.
    if (!c.opens) return;
    EXPECT_EQ(gm.weaponParticleid, 4);
    EXPECT_TRUE(gm.RPGImage->activeSelf());
    EXPECT_FALSE(gm.ARImage->activeSelf());
    EXPECT_FALSE(gm.ShotgunImage->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Situations, GunStand,
                         ::testing::Values(StandCase{"onFoot", nullptr, true},
                                           StandCase{"motorbike", &GameManager::InBike, true},
                                           StandCase{"boat", &GameManager::InBoat, true},
                                           StandCase{"car", &GameManager::InCar, false},
                                           StandCase{"helicopter", &GameManager::InHeli, false},
                                           StandCase{"tank", &GameManager::InTank, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// `picture` points to the GameManager member that holds the image expected for this stand, and
// `kind` is the number expected in weaponParticleid.
struct OfferCase {
    const char* stand;
    int kind;
    GameManager::GO GameManager::*picture;
};

class StandKinds : public Weapons, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(StandKinds, EachStandOffersItsOwnGunPicture) {
    const OfferCase c = GetParam();
    Play();
    GameManager& gm = Gm();
    engine::Physics::SimulateTriggerEnter(PlayerBody(), *Find(c.stand)->GetComponent<engine::Collider>());
    EXPECT_EQ(gm.weaponParticleid, c.kind);
    // Goes through the three pictures and compares member pointers, so exactly the expected one
    // must be on and the other two off.
    for (auto picture : {&GameManager::ARImage, &GameManager::ShotgunImage, &GameManager::RPGImage})
        EXPECT_EQ((gm.*picture)->activeSelf(), picture == c.picture);
}

INSTANTIATE_TEST_SUITE_P(Stands, StandKinds,
                         ::testing::Values(OfferCase{"ARStand", 2, &GameManager::ARImage},
                                           OfferCase{"ShotgunStand", 3, &GameManager::ShotgunImage},
                                           OfferCase{"RPGStand", 4, &GameManager::RPGImage}),
                         [](const auto& p) { return std::string(p.param.stand); });

TEST_F(Weapons, ThePistolStandHandsThePistolOverAtOnceAndLeavesNothingOpen) {
    Play();
    GameManager& gm = Gm();
    // Unlike the other stands, this one equips at contact: there is no panel to confirm, and
    // OtherPanelactive must stay false.
    engine::Physics::SimulateTriggerEnter(PlayerBody(), *Find("PistolStand")->GetComponent<engine::Collider>());
    Advance(1);
    EXPECT_EQ(Items().CurrentGunKind(), engine::gun_kind::kPistol);
    EXPECT_FALSE(gm.EquipPanel->activeSelf());
    EXPECT_FALSE(gm.OtherPanelactive);
    EXPECT_EQ(Stored("SelectedWeapon"), 0) << "a stand does not change the selected weapon";
}

TEST_F(Weapons, EnteringAStandTwiceWithinThreeSecondsOpensTheOfferOnce) {
    Play();
    GameManager& gm = Gm();
    engine::Collider& stand = *Find("ARStand")->GetComponent<engine::Collider>();
    engine::Physics::SimulateTriggerEnter(PlayerBody(), stand);
    ASSERT_TRUE(gm.EquipPanel->activeSelf());
    // Closed by hand, so that a second opening can be seen at all.
    gm.EquipPanel->SetActive(false);
    engine::Physics::SimulateTriggerExit(PlayerBody(), stand);
    Advance(2.5);
    engine::Physics::SimulateTriggerEnter(PlayerBody(), stand);
    EXPECT_FALSE(gm.EquipPanel->activeSelf());
    engine::Physics::SimulateTriggerExit(PlayerBody(), stand);
    // 2.5 and 0.6 seconds make 3.1 since the first contact. The refused contact in between must
    // not restart the wait, or the offer would still be held back here.
    Advance(0.6);
    engine::Physics::SimulateTriggerEnter(PlayerBody(), stand);
    EXPECT_TRUE(gm.EquipPanel->activeSelf());
}

TEST_F(Weapons, TheTutorialWeaponTriggerShowsItsPathOnceForThePlayer) {
    Play();
    engine::GameObject& path = engine::GameObject::Create("PathHint");
    path.SetActive(false);
    engine::GameObject& trigger = engine::GameObject::Create("WeaponTutorial");
    auto& box = trigger.AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.Refresh();
    trigger.AddComponent<game::EquipWeaponINTut>().PathShow = &path;
    // The stranger goes first, while the trigger is still unused, to show that a body other than
    // the player neither reveals the path nor uses the trigger up.
    engine::GameObject& stranger = engine::GameObject::Create("Stranger");
    auto& strangerBody = stranger.AddComponent<engine::BoxCollider>();
    // Asserts that the contact was delivered; otherwise the unchanged path and trigger below would
    // prove nothing.
    ASSERT_TRUE(engine::Physics::SimulateTriggerEnter(strangerBody, box));
    EXPECT_FALSE(path.activeSelf());
    EXPECT_TRUE(trigger.activeSelf());
    engine::Physics::SimulateTriggerEnter(PlayerBody(), box);
    EXPECT_TRUE(path.activeSelf());
    // The trigger object switches itself off after the player's contact, which is what limits the
    // hint to one showing.
    EXPECT_FALSE(trigger.activeSelf());
}

}  // namespace
}  // namespace gangcity::testing
