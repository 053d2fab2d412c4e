/*
 * Drives the garage shop and the coin store by tapping named buttons, then checks the stored
 * integers, the coins, what is visible and which cars were cloned. The Shop fixture holds the
 * shared steps: open the garage, page to a car, and mark the gun tab as already visited. Coins,
 * advertisement views and a blocking wall are prepared with helpers from PanelsScene. Where a
 * button is hidden or disabled, some tests call SelectionManager or StoreHandler directly, so that
 * the refusal is shown to come from the manager and not just from the button.
 */
#include <gtest/gtest.h>

#include <string>

#include "../phone/panels_fixture.hpp"
#include "economy/player_manager.hpp"
#include "economy/selection_manager.hpp"
#include "economy/store_handler.hpp"
#include "platform/kit/character/item_manager.hpp"

namespace gangcity::testing {
namespace {

using game::SelectionManager;

class Shop : public PanelsScene {
protected:
    using PanelsScene::PanelsScene;
    SelectionManager& Garage() { return *SelectionManager::instance; }
    // A failed ASSERT in this helper returns from the helper alone; the calling test keeps running
    // with the failure recorded.
    void OpenShop() {
        Tap("Shopbtn");
        ASSERT_TRUE(gm->ShopOpened);
        ASSERT_TRUE(Shown("garage"));
    }
    /// Opens the shop on car `index`.
    void ShowCar(int index) {
        // The count of taps equals the index only if the garage opens on car 0. ShowCar(3) taps
        // three times and must end on 3; the assertion below catches any other starting car.
        OpenShop();
        for (int i = 0; i < index; ++i) Tap("nextCarButton");
        ASSERT_EQ(Garage().currentcarIndex, index);
    }
    /// The guns are past their first-visit lock.
    void GunTabKnown() {
        // Both flags must be set before GunClickBtn is tapped. Without them the first visit hides
        // the gun paging buttons and locks both tabs until a gun is equipped, so a test could not
        // page to a gun.
        engine->store().SetInt("FirstGunTabOpen", 1);
        engine->store().SetInt("FirstTimeShopDOne", 1);
    }
    [[nodiscard]] bool Immune() const { return gm->PlayerController->immortal; }
    [[nodiscard]] bool PointsOnPlayer() const {
        // True only while both points hang on the character. One detached point is enough to make
        // it false, so a false result does not tell which of the two was released.
        return CarPoint().parent() == &gm->Character->transform() && HeliPoint().parent() == &gm->Character->transform();
    }
};

TEST_F(Shop, AFreshInstallOpensOnTheFirstCarOwnedAndLeavingRestoresPlay) {
    OpenShop();
    // Car 0 is owned without a purchase, which is why the deliver button shows below while the
    // buy, watch and single-drive offers are hidden.
    EXPECT_EQ(StoredInt("Vehicle0"), 1);
    EXPECT_TRUE(Shown("CarMould[0]"));
    EXPECT_TRUE(Shown("SpawnCarBtn"));
    EXPECT_FALSE(Shown("buyCarButton"));
    EXPECT_FALSE(Shown("WatchToUnlockBtn"));
    EXPECT_FALSE(Shown("oneTimeDrive"));
    EXPECT_TRUE(Immune());
    EXPECT_FALSE(gm->CharacterCamera->enabled());
    EXPECT_FALSE(Interactable("previousCarButton"));
    EXPECT_TRUE(Interactable("nextCarButton"));
    Tap("StoreUi/BackBtn");
    EXPECT_FALSE(gm->ShopOpened);
    EXPECT_FALSE(Shown("garage"));
    EXPECT_FALSE(Shown("StoreUi"));
    EXPECT_FALSE(Immune());
    EXPECT_TRUE(gm->CharacterCamera->enabled());
    EXPECT_EQ(StoredInt("OneTimeShopOpen"), 1);
}

TEST_F(Shop, BrowsingShowsOneModelAndTheUnlockCounterOfTheCarOnShow) {
    ShowCar(3);
    EXPECT_TRUE(Shown("CarMould[3]"));
    EXPECT_FALSE(Shown("CarMould[2]"));
    // The price and the number of views needed belong to the car on show: car 3 needs 5 views,
    // while car 1 in the unlock tests needs 3.
    EXPECT_EQ(On<engine::Text>("CarPrice").text, "12000");
    EXPECT_EQ(On<engine::Text>("WatchToUnlockCount").text, "0/5");
    EXPECT_TRUE(Shown("buyCarButton"));
    EXPECT_FALSE(Shown("SpawnCarBtn"));
    // Starts at 3 because that car is already on show; the four taps lead to car 7, the last one.
    for (int i = 3; i < 7; ++i) Tap("nextCarButton");
    EXPECT_EQ(Garage().currentcarIndex, 7);
    EXPECT_FALSE(Interactable("nextCarButton"));
    // The button is disabled on the last car, so the upper bound of the manager itself is tested
    // by a direct call.
    Garage().NextVehicle();
    EXPECT_EQ(Garage().currentcarIndex, 7) << "the last car stays on show";
    Tap("previousCarButton");
    EXPECT_TRUE(Shown("CarMould[6]"));
    EXPECT_FALSE(Shown("CarMould[7]"));
}

// One purchase attempt: `position` counts from 0 along the cars or the guns, `coins` is the whole
// balance before the tap, and `bought` is the expected outcome.
struct BuyCase {
    const char* name;
    bool gun;
    int position;
    int coins;
    bool bought;
};

class ShopPurchase : public Shop, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(ShopPurchase, AnItemIsBoughtForItsPriceOnlyAndNeverChargedAgain) {
    const BuyCase c = GetParam();
    GunTabKnown();
    OpenShop();
    if (c.gun) {
        Tap("GunClickBtn");
        for (int i = 0; i < c.position; ++i) Tap("nextGunButton");
    } else {
        for (int i = 0; i < c.position; ++i) Tap("nextCarButton");
    }
    // Set right before the purchase, so the balance is exactly the one of the case. Successful
    // cases hold the exact price and must end at 0; the others are one coin short and must keep
    // everything.
    SetCoins(c.coins);
    Tap(c.gun ? "buyGunButton" : "buyCarButton");
    // The position is appended to the prefix, so car 7 is Vehicle7 and gun 1 is SelectedWeapon1.
    // These are ownership flags; the plain SelectedWeapon key holds the kind of gun chosen.
    const std::string key = (c.gun ? "SelectedWeapon" : "Vehicle") + std::to_string(c.position);
    EXPECT_EQ(StoredInt(key), c.bought ? 1 : 0);
    EXPECT_EQ(Coins(), c.bought ? 0 : c.coins);
    if (!c.bought) {
        EXPECT_TRUE(Shown(c.gun ? "buyGunButton" : "buyCarButton"));
        // The checks below concern an owned item, so a refused purchase ends here.
        return;
    }
    if (c.gun) {
        EXPECT_TRUE(Shown("EquipWeaponBtn"));
        EXPECT_FALSE(Shown("buyGunButton"));
    } else {
        // The purchase presentation: the purchase camera instead of the garage and its ways out.
        EXPECT_TRUE(Shown("PurchaseANimCam"));
        EXPECT_FALSE(Shown("GarageCam"));
        EXPECT_FALSE(Shown("StoreUi/BackBtn"));
        EXPECT_FALSE(Shown("SelectionButtons"));
        EXPECT_FALSE(Shown("buytutImage"));
        EXPECT_EQ(StoredInt("OneTimeCarPurchased"), 1);
        EXPECT_TRUE(Shown("SpawnCarBtn"));
    }
    // More than the highest price in the table, so an unchanged balance means the sale was refused
    // because of ownership and not for lack of coins.
    SetCoins(100000);
    if (c.gun)
        Garage().BuyCurrentGun();
    else
        Garage().BuyCurrentVehicle();
    EXPECT_EQ(Coins(), 100000) << "an owned item is not sold twice";
}

// Cars 1 and 7 and gun 1 are tried from both sides of their price, such as 4999 and 5000 for car
// 1. Gun 3 is tried at its exact price.
INSTANTIATE_TEST_SUITE_P(Prices, ShopPurchase,
                         ::testing::Values(BuyCase{"car1_short", false, 1, 4999, false},
                                           BuyCase{"car1_exact", false, 1, 5000, true},
                                           BuyCase{"car7_short", false, 7, 49999, false},
                                           BuyCase{"car7_exact", false, 7, 50000, true},
                                           BuyCase{"gun1_short", true, 1, 1499, false},
                                           BuyCase{"gun1_exact", true, 1, 1500, true},
                                           BuyCase{"gun3_exact", true, 3, 6000, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Shop, EndingThePresentationBringsTheGarageBack) {
    ShowCar(2);
    SetCoins(8000);
    Tap("buyCarButton");
    ASSERT_TRUE(Shown("PurchaseANimCam"));
    // The floor reflection follows one camera. It has to change over together with the view, to
    // the purchase camera here and back to the garage camera after ResetCams.
    EXPECT_EQ(On<game::FloorReflection>("garage/Plane").followed.get(), Find("ANimCamMain"));
    Tap("PurchaseANimCam/ResetCams");
    EXPECT_FALSE(Shown("PurchaseANimCam"));
    EXPECT_TRUE(Shown("GarageCam"));
    EXPECT_TRUE(Shown("StoreUi/BackBtn"));
    EXPECT_TRUE(Shown("SelectionButtons"));
    EXPECT_TRUE(Shown("PauseCanvas"));
    EXPECT_EQ(StoredInt("FirstTimeBuyed"), 1);
    EXPECT_EQ(On<game::FloorReflection>("garage/Plane").followed.get(), Find("GarageCamMain"));
}

// `fill` says whether a rewarded view is available, `earns` whether the viewer earns the reward,
// and `counted` is the expected RewardCar1 afterwards.
struct ShopUnlockCase {
    const char* name;
    bool fill;
    bool earns;
    int counted;
};

class ShopUnlock : public Shop, public ::testing::WithParamInterface<ShopUnlockCase> {};

TEST_P(ShopUnlock, OnlyAnEarnedViewCountsTowardsTheUnlock) {
    const ShopUnlockCase c = GetParam();
    // Left out for no_fill: there is then no view to show, the `earns` value plays no part, and
    // the NoAd notice has to appear.
    if (c.fill) RewardsReady(c.earns);
    ShowCar(1);
    Tap("WatchToUnlockBtn");
    Advance(1);
    EXPECT_EQ(StoredInt("RewardCar1"), c.counted);
    EXPECT_EQ(On<engine::Text>("WatchToUnlockCount").text, std::to_string(c.counted) + "/3");
    // Even the earned case stands at 1 of 3, so the car must still be unowned.
    EXPECT_EQ(StoredInt("Vehicle1"), 0);
    if (!c.fill) {
        EXPECT_TRUE(Shown("AdsManager/NoAd"));
    }
}

INSTANTIATE_TEST_SUITE_P(Views, ShopUnlock,
                         ::testing::Values(ShopUnlockCase{"earned", true, true, 1}, ShopUnlockCase{"skipped", true, false, 0},
                                           ShopUnlockCase{"no_fill", false, true, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Shop, TheThirdEarnedViewUnlocksACarOfThreeViews) {
    RewardsReady();
    ShowCar(1);
    for (int view = 1; view <= 3; ++view) {
        Tap("WatchToUnlockBtn");
        Advance(1);
        EXPECT_EQ(StoredInt("RewardCar1"), view);
    }
    EXPECT_EQ(StoredInt("Vehicle1"), 1);
    // Ownership is held in two places, the store and the vehicle list of the manager, and the two
    // have to agree.
    EXPECT_TRUE(Garage().vehicles[1].isPurchased);
    EXPECT_TRUE(Shown("PurchaseANimCam"));
    EXPECT_TRUE(Shown("buytutImage")) << "an unlock keeps the buy hint";
    // A further grant for the owned car counts nothing.
    Garage().RewardForUnlock();
    EXPECT_EQ(StoredInt("RewardCar1"), 3);
}

TEST_F(Shop, ACountAlreadyPastTheNeedUnlocksOnTheNextViewAndAnOwnedCarCountsNothing) {
    // The count starts beyond the need, so the next view makes it 10. A check for equality with
    // the need would miss it and leave the car locked.
    engine->store().SetInt("RewardCar2", 9);
    RewardsReady();
    ShowCar(2);
    Tap("WatchToUnlockBtn");
    Advance(1);
    EXPECT_EQ(StoredInt("Vehicle2"), 1);
    // The presentation hides SelectionButtons, so it must end before the test can page back from
    // car 2 to car 0.
    Tap("PurchaseANimCam/ResetCams");
    Tap("previousCarButton");
    Tap("previousCarButton");
    // WatchToUnlockBtn is hidden for the owned car 0, so the request is made directly.
    Garage().WatchAdToUnlockCar();
    Advance(1);
    EXPECT_EQ(StoredInt("RewardCar0"), 0);
}

TEST_F(Shop, AViewCountsForTheCarItWasAskedForAndItemsNotOwnedAreNotHandedOut) {
    RewardsReady();
    // A view of one second is still running when NextVehicle moves on to car 2. The reward arrives
    // with car 2 on show and must still go to car 1, where it was asked for.
    Ads().SetWatchDuration(1.0);
    ShowCar(1);
    Tap("WatchToUnlockBtn");
    Garage().NextVehicle();
    Advance(2);
    EXPECT_EQ(StoredInt("RewardCar1"), 1);
    EXPECT_EQ(StoredInt("RewardCar2"), 0);
    // Car 2 and gun 3 are not owned: their deliver and equip buttons are hidden, and nothing comes.
    Garage().SpwanCar();
    EXPECT_EQ(Clone("SpawnableCars[2]"), nullptr);
    GunTabKnown();
    Tap("GunClickBtn");
    for (int i = 0; i < 3; ++i) Tap("nextGunButton");
    Garage().EquipGun();
    // The stored value is the gun position plus one, so 4 would mean that gun 3 had been handed
    // out.
    EXPECT_NE(StoredInt("SelectedWeapon"), 4);
    EXPECT_TRUE(gm->ShopOpened);
}

TEST_F(Shop, TheFirstGunTabVisitWaitsForAGunToBeEquipped) {
    OpenShop();
    Tap("GunClickBtn");
    // The flag is written by the visit itself, before any gun is equipped. The tabs are freed by
    // the equipping, which sets FirstTimeShopDOne.
    EXPECT_EQ(StoredInt("FirstGunTabOpen"), 1);
    EXPECT_FALSE(Shown("GunSelectionBtns"));
    EXPECT_FALSE(Interactable("CarClickBtn"));
    EXPECT_FALSE(Interactable("GunClickBtn"));
    EXPECT_FALSE(Shown("StoreUi/BackBtn")) << "leaving now would keep the tabs locked for good";
    EXPECT_TRUE(Shown("EquipWeaponBtn")) << "gun 0 is owned from the first start";
    Tap("EquipWeaponBtn");
    EXPECT_FALSE(gm->ShopOpened);
    EXPECT_FALSE(Immune()) << "the shop's own leaving ends the immunity";
    EXPECT_EQ(StoredInt("FirstTimeShopDOne"), 1);
    OpenShop();
    EXPECT_TRUE(Interactable("CarClickBtn"));
    EXPECT_TRUE(Interactable("GunClickBtn"));
    EXPECT_TRUE(Shown("StoreUi/BackBtn"));
    Tap("GunClickBtn");
    EXPECT_TRUE(Shown("GunSelectionBtns"));
}

class ShopGunKinds : public Shop, public ::testing::WithParamInterface<int> {};

TEST_P(ShopGunKinds, EquippingTheGunAtAPositionHandsOverTheKindAfterIt) {
    const int position = GetParam();
    GunTabKnown();
    // Marks the four guns as owned, because EquipGun hands out nothing for a gun that is not
    // owned.
    for (int i = 0; i < 4; ++i) engine->store().SetInt("SelectedWeapon" + std::to_string(i), 1);
    // The player starts with the fists half a second in; the gun comes after that.
    Advance(1);
    OpenShop();
    Tap("GunClickBtn");
    for (int i = 0; i < position; ++i) Tap("nextGunButton");
    Tap("EquipWeaponBtn");
    // Kind 0 is the fists, so the guns begin at 1: position 0 gives kind 1 and position 3 gives
    // kind 4.
    EXPECT_EQ(StoredInt("SelectedWeapon"), position + 1);
    Advance(1);
    EXPECT_EQ(gm->playerManager->itemManager->CurrentGunKind(), position + 1);
}

INSTANTIATE_TEST_SUITE_P(Positions, ShopGunKinds, ::testing::Values(0, 1, 2, 3));

TEST_F(Shop, AnOwnedCarComesToTheDeliveryPointAndTheShopCloses) {
    OpenShop();
    // Read before the tap, since the point hangs on the player and its world position changes when
    // the player moves.
    const glm::vec3 at = CarPoint().position();
    Tap("SpawnCarBtn");
    engine::GameObject* car = Clone("SpawnableCars[0]");
    ASSERT_NE(car, nullptr) << "the interstitial cool-down runs: the car comes at once";
    EXPECT_LT(glm::length(car->transform().position() - at), 0.25f);
    // The logged name is one above the index: car 0 is logged as Car1.
    EXPECT_EQ(Logged("Car1"), 1);
    EXPECT_FALSE(gm->ShopOpened);
    EXPECT_FALSE(Immune());
    EXPECT_TRUE(PointsOnPlayer());
}

TEST_F(Shop, ADueInterstitialRunsBeforeTheDeliveryWhileThePointsWaitWhereTheyWere) {
    InterstitialDue();
    OpenShop();
    const glm::vec3 at = CarPoint().position();
    Tap("SpawnCarBtn");
    EXPECT_EQ(Clone("SpawnableCars[0]"), nullptr);
    EXPECT_FALSE(PointsOnPlayer());
    // Moves the player while the interstitial runs. Points still attached would move 6 units too,
    // and the car would miss the place remembered in `at`.
    gm->Character->transform().SetPosition(gm->Character->transform().position() + glm::vec3(6.f, 0.f, 0.f));
    // Steps one frame at a time and stops on the frame in which the car appears, so that the
    // engine time checked below is the delivery time. The limit of 150 frames ends the loop if no
    // car comes.
    for (int frame = 0; frame < 150 && !Clone("SpawnableCars[0]"); ++frame) engine->Frames(1);
    engine::GameObject* car = Clone("SpawnableCars[0]");
    ASSERT_NE(car, nullptr);
    EXPECT_NEAR(engine->time(), 1.6 + 5.5, 0.1) << "the car comes at the end of the interstitial sequence";
    EXPECT_LT(glm::length(car->transform().position() - at), 0.25f);
    EXPECT_TRUE(PointsOnPlayer());
    EXPECT_LT(glm::length(CarPoint().localPosition() - glm::vec3(3.5f, 0.f, 4.f)), 1e-4f)
        << "taken back, the point stands beside the player again";
}

TEST_F(Shop, ASingleDriveDeliversACarThatStaysUnowned) {
    RewardsReady();
    ShowCar(4);
    Tap("oneTimeDrive");
    Advance(1);
    ASSERT_NE(Clone("SpawnableCars[4]"), nullptr);
    // The delivery leaves no trace of ownership, neither in the store nor in the vehicle list.
    EXPECT_EQ(StoredInt("Vehicle4"), 0);
    EXPECT_FALSE(Garage().vehicles[4].isPurchased);
    EXPECT_EQ(Coins(), 0);
    EXPECT_TRUE(PointsOnPlayer());
}

TEST_F(Shop, ASkippedSingleDriveDeliversNothingAndThePointsComeBackAfterThreeSeconds) {
    RewardsReady(false);
    ShowCar(4);
    Tap("oneTimeDrive");
    Advance(1);
    EXPECT_EQ(Clone("SpawnableCars[4]"), nullptr);
    EXPECT_FALSE(PointsOnPlayer());
    // The move of 20 units shows that the points get their local offsets back. Attaching them
    // again with their world positions kept would leave them 20 units off.
    gm->Character->transform().SetPosition(gm->Character->transform().position() + glm::vec3(0.f, 0.f, 20.f));
    // Together with the second before it this makes 3.5 seconds since the tap, just past the
    // three-second wait.
    Advance(2.5);
    EXPECT_TRUE(PointsOnPlayer());
    EXPECT_LT(glm::length(CarPoint().localPosition() - glm::vec3(3.5f, 0.f, 4.f)), 1e-4f);
    EXPECT_LT(glm::length(HeliPoint().localPosition() - glm::vec3(8.f, 0.f, 14.f)), 1e-4f);
}

TEST_F(Shop, ABlockedPointShowsTheNoticeClosesTheShopAndChargesNothing) {
    WallBefore(CarPoint(), 4.f);
    RewardsReady();
    for (const char* offer : {"SpawnCarBtn", "oneTimeDrive"}) {
        // Car 0 is owned and has the deliver button; car 1 is not owned and has the single drive.
        // The std::string is needed because comparing two char pointers would compare addresses,
        // not text.
        ShowCar(offer == std::string("SpawnCarBtn") ? 0 : 1);
        Tap(offer);
        EXPECT_TRUE(Shown("ChangePostion")) << offer;
        EXPECT_FALSE(gm->ShopOpened) << offer;
        Tap("ChangePostion/CloseChangePostion");
        EXPECT_FALSE(Shown("ChangePostion"));
    }
    // Gives a late delivery or advertisement time to show up before the checks that nothing came.
    Advance(1);
    EXPECT_EQ(Clone("SpawnableCars[0]"), nullptr);
    EXPECT_EQ(Clone("SpawnableCars[1]"), nullptr);
    EXPECT_EQ(Ads().TotalShown(), 0);
    EXPECT_TRUE(PointsOnPlayer());
}

class ShopWithoutAds : public Shop {
protected:
    // Uses the constructor that Shop inherits from PanelsScene. The test below has no Advance
    // after the tap, so the car must arrive within the tap itself.
    ShopWithoutAds() : Shop(1, WithoutAds()) {}
};

TEST_F(ShopWithoutAds, WithoutAFacadeAnOwnedCarComesAtOnce) {
    OpenShop();
    Tap("SpawnCarBtn");
    EXPECT_NE(Clone("SpawnableCars[0]"), nullptr);
    EXPECT_TRUE(PointsOnPlayer());
    EXPECT_FALSE(gm->ShopOpened);
}

TEST_F(Shop, TheCoinStoreSellsEachItemOnceForItsPrice) {
    OpenShop();
    Tap("StoreUi/OpenCoinStore");
    ASSERT_TRUE(Shown("CoinStore"));
    struct Item {
        const char* tab;
        const char* item;
        const char* key;
        int price;
    };
    // The coin store keeps its own ownership keys, Car1 and Gun2, apart from the Vehicle and
    // SelectedWeapon keys of the garage. Prices differ too: car 1 costs 6000 here and 5000 there.
    for (const Item& it : {Item{"OnClickCarSelection", "CaraScroller/OnClickCar[1]", "Car1", 6000},
                           Item{"OnClickGunSelection", "GunScroller/OnCLickGun[2]", "Gun2", 3000}}) {
        Tap(std::string("CoinStore/") + it.tab);
        Tap(std::string("CoinStore/") + it.item);
        EXPECT_TRUE(Shown("CoinStore/BuyBtn")) << it.key;
        SetCoins(it.price - 1);
        Tap("CoinStore/BuyBtn");
        EXPECT_EQ(Coins(), it.price - 1) << it.key;
        EXPECT_EQ(StoredInt(it.key), 0) << it.key;
        EXPECT_TRUE(Shown("CoinStore/BuyBtn"));
        SetCoins(it.price);
        Tap("CoinStore/BuyBtn");
        EXPECT_EQ(Coins(), 0) << it.key;
        EXPECT_EQ(StoredInt(it.key), 1) << it.key;
        EXPECT_FALSE(Shown("CoinStore/BuyBtn"));
        EXPECT_TRUE(Shown("CoinStore/NextBtn"));
        // BuyBtn is hidden once the item is owned, so OnBuy is called directly, with enough coins
        // that only ownership can stop the sale.
        SetCoins(50000);
        On<game::StoreHandler>("CoinStore").OnBuy();
        EXPECT_EQ(Coins(), 50000) << it.key << " is not sold twice";
    }
}

}  // namespace
}  // namespace gangcity::testing
