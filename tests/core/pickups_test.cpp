/*
 * Plays out the ways of gaining and spending coins, gold, fuel and NOS in the gameplay scene, and
 * checks the radio as well. A test sends a collider into a trigger, taps a button or calls the
 * manager, then compares the saved balance, the stored bottle count, the fuel and the visible
 * panels with what they were before. The balance, the engine's store and the GameManager are
 * shared by all these steps, so starting values are read or set just before the action under test.
 * Tests that depend on rewarded advertisements call RewardsReady before tapping, and those that
 * need a vehicle get the player into it first.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>
#include <string>

#include <fmt/format.h>

#include "economy/currency.hpp"
#include "economy/keys.hpp"
#include "missions/call_mission_handler.hpp"
#include "missions/destroy_it.hpp"
#include "missions/triggershandler.hpp"
#include "money_scene.hpp"
#include "platform/store/prefs_store.hpp"
#include "vehicles/throw_out_vehicle.hpp"

namespace gangcity::testing {
namespace {

class Pickups : public MoneyScene {
protected:
    // Reads the stored bottle count, which is separate from the manager's NosCount field; a test
    // that needs both in step has to set both.
    [[nodiscard]] int Nos() const { return engine->store().GetInt(game::keys::kNOS); }
};

// ---- who collects what ----

enum class Collector { Walker, PlayersCar, ParkedCar, RiddenBike, ParkedBike };

// One row of the collecting table. Coins are a range because small cash is drawn at random from
// 75, 85, 90, 105 and 145; where the amount is fixed, both bounds are the same.
struct CollectCase {
    const char* name;
    Collector collector;
    const char* pickup;
    bool collected;
    int minCoins, maxCoins;
    int nos;
    float carFuel;  // added to the player's last car
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const CollectCase& c, std::ostream* os) { *os << c.name; }

class Collecting : public Pickups, public ::testing::WithParamInterface<CollectCase> {};

TEST_P(Collecting, OnlyThePlayerOrHisVehicleCollectsAndEachPickupPaysWhatItShows) {
    const CollectCase& c = GetParam();
    auto& car = On<engine::CarController>("PlayerCar");
    std::string who;
    switch (c.collector) {
        case Collector::Walker: who = "Character"; break;
        case Collector::PlayersCar: Drive("PlayerCar"); who = "PlayerCar"; break;
        case Collector::ParkedCar:
            // The player drove his car before and walks now: a parked car must not pay him or fill it.
            Drive("PlayerCar");
            gm->ExitCar(false);
            // The collector is a different car from the one just left, so a wrong payment into the
            // last driven car would show up in PlayerCar's tank.
            who = "Parking/Downtown/Car1";
            break;
        case Collector::RiddenBike: Ride("PlayerGarage/Bike"); who = "PlayerGarage/Bike"; break;
        case Collector::ParkedBike: who = "Parking/Downtown/Bike1"; break;
    }
    // Set after Drive and ExitCar so that neither can disturb it. Half a tank leaves room for a
    // can's 20 units: 50 becomes 70 of 100, and the capacity does not cut the gain short.
    car.fuelTank = 50.f;
    const float bikeFuel = On<game::FuelManager>("PlayerGarage/Bike").fuel;
    const int coins = Coins();
    const int nos = Nos();
    const std::string pickup = std::string("Pickups/") + c.pickup;
    // No frame runs between this call and the checks, so the effects must be immediate, and a
    // running engine has no time to burn fuel and spoil the exact comparison.
    Enter(who, pickup);
    // A pickup that is refused must stay visible, so that the right collector can still take it.
    EXPECT_EQ(Shown(pickup), !c.collected);
    EXPECT_GE(Coins() - coins, c.minCoins);
    EXPECT_LE(Coins() - coins, c.maxCoins);
    EXPECT_EQ(Nos() - nos, c.nos);
    EXPECT_FLOAT_EQ(car.fuelTank - 50.f, c.carFuel);
    EXPECT_FLOAT_EQ(On<game::FuelManager>("PlayerGarage/Bike").fuel, bikeFuel) << "a fuel can gives a motorbike nothing";
}

// A walker takes money but neither NOS nor fuel, and parked vehicles take nothing. The ridden
// motorbike is the odd row: it uses up the fuel can, yet neither its own tank nor the car's gains
// anything.
INSTANTIATE_TEST_SUITE_P(
    Table, Collecting,
    ::testing::Values(CollectCase{"WalkerCash", Collector::Walker, "Cash1", true, 75, 145, 0, 0.f},
                      CollectCase{"WalkerBigCash", Collector::Walker, "BigCash1", true, 500, 500, 0, 0.f},
                      CollectCase{"WalkerNos", Collector::Walker, "Nos1", false, 0, 0, 0, 0.f},
                      CollectCase{"WalkerFuel", Collector::Walker, "Fuel1", false, 0, 0, 0, 0.f},
                      CollectCase{"CarCash", Collector::PlayersCar, "Cash1", true, 75, 145, 0, 0.f},
                      CollectCase{"CarBigCash", Collector::PlayersCar, "BigCash1", true, 500, 500, 0, 0.f},
                      CollectCase{"CarNos", Collector::PlayersCar, "Nos1", true, 0, 0, 1, 0.f},
                      CollectCase{"CarFuel", Collector::PlayersCar, "Fuel1", true, 0, 0, 0, 20.f},
                      CollectCase{"ParkedCarCash", Collector::ParkedCar, "Cash1", false, 0, 0, 0, 0.f},
                      CollectCase{"ParkedCarBigCash", Collector::ParkedCar, "BigCash1", false, 0, 0, 0, 0.f},
                      CollectCase{"ParkedCarNos", Collector::ParkedCar, "Nos1", false, 0, 0, 0, 0.f},
                      CollectCase{"ParkedCarFuel", Collector::ParkedCar, "Fuel1", false, 0, 0, 0, 0.f},
                      CollectCase{"BikeCash", Collector::RiddenBike, "Cash1", true, 75, 145, 0, 0.f},
                      CollectCase{"BikeBigCash", Collector::RiddenBike, "BigCash1", true, 500, 500, 0, 0.f},
                      CollectCase{"BikeNos", Collector::RiddenBike, "Nos1", true, 0, 0, 1, 0.f},
                      CollectCase{"BikeFuel", Collector::RiddenBike, "Fuel1", true, 0, 0, 0, 0.f},
                      CollectCase{"ParkedBikeCash", Collector::ParkedBike, "Cash1", false, 0, 0, 0, 0.f},
                      CollectCase{"ParkedBikeNos", Collector::ParkedBike, "Nos1", false, 0, 0, 0, 0.f}),
    [](const ::testing::TestParamInfo<CollectCase>& p) { return std::string(p.param.name); });

TEST_F(Pickups, TheShownAmountIsTheAddedAmountForEveryDraw) {
    std::set<int> seen;
    // Sixty draws make it very unlikely that one of the five amounts never turns up: with equal
    // chances, at most 5 × 0.8^60, or less than 0.00001.
    for (int i = 0; i < 60; ++i) {
        // Collecting hides the pickup, so it has to be switched on again for each draw.
        Find("Pickups/Cash1")->SetActive(true);
        const int before = Coins();
        Enter("Character", "Pickups/Cash1");
        const int added = Coins() - before;
        EXPECT_EQ(TextOf("CoinAnimatnTxt"), fmt::format("${}", added));
        seen.insert(added);
    }
    // Comparing whole sets fails on a missing amount as well as on an unexpected one.
    EXPECT_EQ(seen, (std::set<int>{75, 85, 90, 105, 145}));
}

TEST_F(Pickups, TwoCollidersOfOneCarInOneTickPayOnce) {
    Drive("PlayerCar");
    engine::GameObject& car = *Find("PlayerCar");
    engine::GameObject& pickup = *Find("Pickups/Cash1");
    // Both the root's collider and the body's overlap the pickup in the same physics tick.
    car.transform().SetPosition(pickup.transform().position() + glm::vec3(0.f, 0.2f, 0.f));
    // The car already stands on the pickup, but no frame has run since it was moved, so nothing
    // has been paid yet.
    const int before = Coins();
    // Here the physics finds the overlaps itself, unlike Enter, which reports a single chosen
    // collider.
    engine->Frames(3);
    EXPECT_FALSE(pickup.activeSelf());
    // Two payments would come to at least 75 + 75 = 150, more than the largest single draw of 145,
    // so a double payment can never pass as one.
    const int added = Coins() - before;
    EXPECT_TRUE(added == 75 || added == 85 || added == 90 || added == 105 || added == 145) << added;
}

// One car can touch a trigger through two colliders with different tags. The double-contact test
// above depends on the body having its own collider, and a check on the "Player" tag alone would
// match only the root.
TEST_F(Pickups, ThePlayersCarBodyIsTaggedVehicleWhileTheRootIsThePlayers) {
    Drive("PlayerCar");
    EXPECT_EQ(Find("PlayerCar")->tag, "Player");
    EXPECT_EQ(Find("PlayerCar/Body")->tag, "Vehicle");
    EXPECT_NE(Find("PlayerCar/Body")->GetComponent<engine::Collider>(), nullptr);
}

TEST_F(Pickups, CoinSumsStopAtTheLargestBalanceAndChargesAtZero) {
    struct Sum {
        std::int32_t balance;
        // Wider than the balance, so that a sum beyond the 32-bit range can be formed and then
        // limited.
        std::int64_t delta;
        std::int32_t expected;
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // The rows sit at the edges: kMax - 100 + 500 would be 400 too many and stops at kMax, while
    // 1500 - 2000 would be -500 and stops at 0. The last row uses the most negative 32-bit number,
    // which cannot be negated in 32 bits.
    for (const Sum& s : {Sum{100, 500, 600}, Sum{kMax - 100, 500, kMax}, Sum{kMax, kMax, kMax}, Sum{1500, -2000, 0},
                         Sum{0, std::numeric_limits<std::int32_t>::min(), 0}})
        EXPECT_EQ(game::currency::Sum(s.balance, s.delta), s.expected) << s.balance << " + " << s.delta;
    // The same limit is now tried through a real pickup, whose 500 coins overshoot by 400.
    SetCoins(kMax - 100);
    Enter("Character", "Pickups/BigCash1");
    EXPECT_EQ(Coins(), kMax);
    // Only 50 below the limit, so the bounty point has to add at least 50 for the result to reach
    // kMax.
    game::DATASAVER::instance().SetBounty(kMax - 50);
    gm->OnGetBountyPoint();
    EXPECT_EQ(game::DATASAVER::instance().Bounty(), kMax);
}

TEST_F(Pickups, TheCarToStealCompletesItsMissionAtTheDeliveryPointWhoeverDrives) {
    auto& director = engine::GameObject::Create("CallMissionhandler").AddComponent<game::CallMissionhandler>();
    // The director is put into the state of a running mission with its timer on, so the timer flag
    // going down later is evidence that completion ran.
    director.PlayingMis = true;
    director.StartMisTimer = true;
    engine::GameObject& delivery = engine::GameObject::Create("Lvl4EndP");
    delivery.tag = "Lvl4End";
    delivery.transform().SetPosition({3000.f, 0.f, 3000.f});
    auto& volume = delivery.AddComponent<engine::BoxCollider>();
    volume.isTrigger = true;
    volume.Refresh();
    // The level-3 flag works whatever the vehicle's other flags, with the player in it or not.
    On<game::Triggershandler>("Parking/Downtown/Car2").lvl4vehicle = true;
    // The player never gets into this car, which covers the "whoever drives" part of the test's
    // name. The colliders are passed directly because the delivery volume was made here and is
    // already at hand.
    engine::Physics::SimulateTriggerEnter(ColliderOf("Parking/Downtown/Car2"), volume);
    EXPECT_FALSE(delivery.activeSelf());
    EXPECT_FALSE(director.StartMisTimer) << "the director's mission completion ran";
}

TEST_F(Pickups, AKilledOfficerOrPedestrianLeavesCashThatPaysLikeAPickup) {
    engine::GameObject& officer = engine::GameObject::Create("Officer");
    officer.transform().SetPosition({3000.f, 0.f, 3000.f});
    officer.AddComponent<game::DestroyIt>().RemoveIt();
    engine::GameObject& walker = engine::GameObject::Create("Walker");
    // The walker stands 100 units from the officer, which keeps the two drops well apart.
    walker.transform().SetPosition({3100.f, 0.f, 3000.f});
    walker.AddComponent<game::ThrowOutVehicle>().DestroyAi();
    std::vector<engine::GameObject*> drops;
    // The drops are found by the name an instantiated copy gets, the prefab's name followed by
    // "(Clone)".
    for (engine::GameObject* o : engine->activeScene().Objects())
        if (o->name == "CashPartcle(Clone)") drops.push_back(o);
    // An assertion rather than an expectation, because the lines below index both elements.
    ASSERT_EQ(drops.size(), 2u);
    // The officer stood at height 0, so the cash appears 0.65 above that point.
    EXPECT_NEAR(drops[0]->transform().position().y, 0.65f, 1e-4f);
    EXPECT_TRUE(drops[0]->activeInHierarchy());
    const int before = Coins();
    engine::Physics::SimulateTriggerEnter(ColliderOf("Character"), *drops[0]->GetComponent<engine::Collider>());
    EXPECT_GT(Coins(), before);
    EXPECT_FALSE(drops[0]->activeSelf());
    // Only the first drop was collected; the second was left lying to test the time limit.
    engine->Advance(30.1);
    EXPECT_FALSE(drops[1]->activeSelf()) << "dropped cash goes after 30 s";
}

// ---- rewarded offers pay only when earned ----

struct RewardCase {
    const char* name;
    bool earns;
};

class Rewards : public Pickups, public ::testing::WithParamInterface<RewardCase> {};

// The three offers run one after another in the same scene, so each takes its own starting value
// just before its tap instead of relying on the one before.
TEST_P(Rewards, DoublingGoldAndNosPayOnlyWhenTheViewerEarns) {
    const bool earns = GetParam().earns;
    RewardsReady();
    // Decides how the simulated advertisements end, so it has to be set before the first tap.
    Ads().SetViewerEarns(earns);

    Enter("Character", "Pickups/BigCash1");
    ASSERT_TRUE(Shown("DoubleThePickedCashBtn"));
    // Read after the pickup has paid its 500, so the difference below is the reward alone. An
    // earning viewer gets 1000 on top, 1500 in all.
    int before = Coins();
    Tap("DoubleThePickedCashBtn");
    engine->Frames(3);
    EXPECT_EQ(Coins() - before, earns ? 1000 : 0);

    Enter("Character", "Gold/Gold[2]");
    ASSERT_TRUE(Shown("GoldPickPanel"));
    // The manager remembers which bar was touched, so the reward can later hide Gold[2] and not
    // another one.
    EXPECT_EQ(gm->GoldIndex, 2);
    before = Coins();
    Tap("GoldPickPanel/OnClickGoldOk");
    engine->Frames(3);
    EXPECT_EQ(Coins() - before, earns ? 2500 : 0);
    EXPECT_EQ(Shown("Gold/Gold[2]"), !earns) << "the bar stays until its reward is granted";
    if (earns) {
        EXPECT_EQ(TextOf("GOLDRECEIVEDPANEL"), "2500");
    }

    // Starting from 7 tells setting from adding: a stock set to 2 reads 2, while 2 added bottles
    // would give 9.
    engine->store().SetInt(game::keys::kNOS, 7);
    gm->NosPurchaseBtn->SetActive(true);
    Tap("NosPurchaseBtn");
    engine->Frames(3);
    EXPECT_EQ(Nos(), earns ? 2 : 7) << "the advertisement sets the bottles to 2";
}

INSTANTIATE_TEST_SUITE_P(Viewer, Rewards, ::testing::Values(RewardCase{"Earns", true}, RewardCase{"Skips", false}),
                         [](const ::testing::TestParamInfo<RewardCase>& p) { return std::string(p.param.name); });

TEST_F(Pickups, TheDoublingButtonLastsFourSeconds) {
    Enter("Character", "Pickups/BigCash1");
    // The checks at 3.9 s and 4.1 s enclose the four-second limit.
    engine->Advance(3.9);
    EXPECT_TRUE(Shown("DoubleThePickedCashBtn"));
    engine->Advance(0.2);
    EXPECT_FALSE(Shown("DoubleThePickedCashBtn"));
}

TEST_F(Pickups, DeclinedGoldStaysToBeFoundAgain) {
    Enter("Character", "Gold/Gold[0]");
    Tap("GoldPickPanel/PlayAdOnGoldDecline");
    // The panel need not vanish at the tap itself, so time is given for it to close.
    engine->Advance(2.0);
    EXPECT_FALSE(Shown("GoldPickPanel"));
    EXPECT_TRUE(Shown("Gold/Gold[0]"));
}

// ---- fuel end ----

enum class Tank { CarEmpty, CarFull, BikeEmpty };
// CashTooPoor taps the same button as Cash and differs only in the starting balance, 1000 instead
// of 5000.
enum class Pay { Cash, CashTooPoor, Ad, Back };

// One row of the refill table. When both panel flags are false, play is expected to resume.
struct RefillCase {
    const char* name;
    Tank ride;
    Pay pay;
    int coinsAfter;      // from 5000 (or 1000 when too poor)
    float fuelAfter;     // the car's tank or the motorbike's fuel
    bool panelOpen;      // the fuel-end panel still covers play
    bool refilledPanel;  // the "refilled" panel came up
};

void PrintTo(const RefillCase& c, std::ostream* os) { *os << c.name; }

class Refills : public Pickups, public ::testing::WithParamInterface<RefillCase> {};

TEST_P(Refills, CoinsFuelTimeAndBannersAfterEachWayOfPaying) {
    const RefillCase& c = GetParam();
    RewardsReady();
    SetCoins(c.pay == Pay::CashTooPoor ? 1000 : 5000);
    // A car keeps its fuel in its controller and a motorbike in its FuelManager; the pointer lets
    // one check below serve both.
    float* fuel = nullptr;
    if (c.ride == Tank::BikeEmpty) {
        Ride("Parking/Harbour/Bike1");
        fuel = &On<game::FuelManager>("Parking/Harbour/Bike1").fuel;
    } else {
        engine::CarController& car = Drive("PlayerCar");
        car.fuelTank = c.ride == Tank::CarFull ? car.fuelTankCapacity : 0.f;
        fuel = &car.fuelTank;
    }
    // Called directly instead of by running dry, so the panel can also be opened over a full tank.
    gm->ONFuelEnd();
    ASSERT_TRUE(Shown("FuelEndPanel"));
    EXPECT_EQ(engine->timeScale(), 0.f);
    EXPECT_TRUE(gm->OtherPanelactive);
    EXPECT_TRUE(Ads().IsBannerShown(engine::AdKind::BannerMedium));
    // Either kind of rewarded advertisement may serve the offer, so both counts are added, and
    // only the increase after the tap matters.
    const int shownBefore = Ads().ShownCount(engine::AdKind::Rewarded) + Ads().ShownCount(engine::AdKind::RewardedInterstitial);
    switch (c.pay) {
        case Pay::Cash:
        case Pay::CashTooPoor: Tap("FuelEndPanel/RefillFuelByCash"); break;
        case Pay::Ad: Tap("FuelEndPanel/RefillFuelByAd"); break;
        case Pay::Back: Tap("FuelEndPanel/OnCLickBackFromRefillPanel"); break;
    }
    engine->Advance(2.0);
    const int rewardedShown =
        Ads().ShownCount(engine::AdKind::Rewarded) + Ads().ShownCount(engine::AdKind::RewardedInterstitial) - shownBefore;
    EXPECT_EQ(Coins(), c.coinsAfter);
    // A running engine burns a little of its fuel in the 2 s.
    EXPECT_NEAR(*fuel, c.fuelAfter, 0.5f);
    EXPECT_EQ(Shown("FuelEndPanel"), c.panelOpen);
    EXPECT_EQ(Shown("FuelRefilledPanel"), c.refilledPanel);
    // Play resumes only when neither panel covers it. The time scale, the manager's flag and the
    // medium banner must all agree with that, because one left behind would freeze or block the
    // game.
    const bool playGoesOn = !c.panelOpen && !c.refilledPanel;
    EXPECT_EQ(engine->timeScale(), playGoesOn ? 1.f : 0.f);
    EXPECT_EQ(gm->OtherPanelactive, !playGoesOn);
    EXPECT_EQ(Ads().IsBannerShown(engine::AdKind::BannerMedium), !playGoesOn);
    if (playGoesOn) {
        EXPECT_TRUE(Ads().IsBannerShown(engine::AdKind::BannerLeft));
    }
    EXPECT_EQ(rewardedShown, c.pay == Pay::Ad && c.ride == Tank::CarEmpty ? 1 : 0)
        << "an advertisement is asked for only when a car tank can take its fuel";
}

// A cash refill costs 5000 - 3000 = 2000 coins, and a full tank is never charged. After an
// advertisement the "refilled" panel still covers play, whereas cash returns straight to it. Cash
// and advertisements do nothing for a motorbike, but going back fills either vehicle to 100
// without a charge.
INSTANTIATE_TEST_SUITE_P(
    Table, Refills,
    ::testing::Values(RefillCase{"CarCash", Tank::CarEmpty, Pay::Cash, 3000, 100.f, false, false},
                      RefillCase{"CarCashTooPoor", Tank::CarEmpty, Pay::CashTooPoor, 1000, 0.f, true, false},
                      RefillCase{"FullCarCash", Tank::CarFull, Pay::Cash, 5000, 100.f, true, false},
                      RefillCase{"CarAd", Tank::CarEmpty, Pay::Ad, 5000, 100.f, false, true},
                      RefillCase{"FullCarAd", Tank::CarFull, Pay::Ad, 5000, 100.f, true, false},
                      RefillCase{"CarBack", Tank::CarEmpty, Pay::Back, 5000, 100.f, false, false},
                      RefillCase{"BikeCash", Tank::BikeEmpty, Pay::Cash, 5000, 0.f, true, false},
                      RefillCase{"BikeAd", Tank::BikeEmpty, Pay::Ad, 5000, 0.f, true, false},
                      RefillCase{"BikeBack", Tank::BikeEmpty, Pay::Back, 5000, 100.f, false, false}),
    [](const ::testing::TestParamInfo<RefillCase>& p) { return std::string(p.param.name); });

TEST_F(Pickups, TheRefilledPanelsBackButtonClosesItAndPlayGoesOn) {
    RewardsReady();
    engine::CarController& car = Drive("PlayerCar");
    car.fuelTank = 0.f;
    gm->ONFuelEnd();
    Tap("FuelEndPanel/RefillFuelByAd");
    engine->Advance(0.5);
    // The panel must be open here, or the tap below would test nothing.
    ASSERT_TRUE(Shown("FuelRefilledPanel"));
    Tap("FuelRefilledPanel/OnCLickBackFromRefillPanel");
    engine->Advance(2.0);
    EXPECT_FALSE(Shown("FuelRefilledPanel"));
    EXPECT_EQ(engine->timeScale(), 1.f);
    EXPECT_FALSE(gm->OtherPanelactive);
}

TEST_F(Pickups, TheThrottleOnAnEmptyTankOpensTheFuelEndPanel) {
    engine::CarController& car = Drive("PlayerCar");
    car.fuelTank = 0.f;
    auto& throttle = On<engine::TouchControl>("Vehicles_Canves/RaceBtn");
    // The button is never released, so the throttle is still held in the frames that follow.
    throttle.PointerDown();
    engine->Frames(2);
    EXPECT_TRUE(Shown("FuelEndPanel"));
    // Besides opening the panel, the empty tank slows the car through a higher drag.
    EXPECT_NEAR(On<engine::Rigidbody>("PlayerCar").drag, 3.f, 1e-6f);
}

// ---- NOS ----

TEST_F(Pickups, ANosPressSpendsABottleAndBoostsUntilTheReserveIsDown) {
    engine::CarController& car = Drive("PlayerCar");
    engine->store().SetInt(game::keys::kNOS, 1);
    // The manager's own count is set to match the store, since the test writes the store behind
    // its back.
    gm->NosCount = 1;
    Tap("Vehicles_Canves/NOSBtn");
    EXPECT_EQ(engine->store().GetInt(game::keys::kNOS), 0);
    EXPECT_EQ(TextOf("Vehicles_Canves/NOSBtn/NosCountTxt"), "0");
    EXPECT_TRUE(On<engine::TouchControl>("Vehicles_Canves/NOSBtn").pressed);
    // One NOS press also holds the throttle down, so the boost drives the car without a second
    // finger.
    EXPECT_TRUE(On<engine::TouchControl>("Vehicles_Canves/RaceBtn").pressed);
    EXPECT_FALSE(On<engine::Button>("Vehicles_Canves/NOSBtn").interactable);
    // A second press while the boost runs spends nothing.
    engine->store().SetInt(game::keys::kNOS, 3);
    // The first press disabled the button. Enabling it by hand makes sure that the running boost
    // is what refuses the second press, not a dead button.
    On<engine::Button>("Vehicles_Canves/NOSBtn").interactable = true;
    Tap("Vehicles_Canves/NOSBtn");
    EXPECT_EQ(engine->store().GetInt(game::keys::kNOS), 3);
    // With no bottles left, the end of the boost has to bring up the purchase button.
    engine->store().SetInt(game::keys::kNOS, 0);
    // Lowering the reserve directly ends the boost without waiting for it to burn; 5 is low enough
    // to count as used up.
    car.nitrous = 5.f;
    engine->Frames(2);
    EXPECT_FALSE(On<engine::TouchControl>("Vehicles_Canves/NOSBtn").pressed);
    EXPECT_FALSE(On<engine::TouchControl>("Vehicles_Canves/RaceBtn").pressed);
    EXPECT_TRUE(Shown("NosPurchaseBtn"));
}

TEST_F(Pickups, TheVisualBoostShowsForEveryBoostAndTheStockNeverGoesBelowZero) {
    engine::CarController& car = Drive("PlayerCar");
    engine->Frames(5);
    // This counter has its own key, apart from the bottles under kNOS. Five frames without a boost
    // would take it below zero if it had no floor.
    EXPECT_EQ(engine->store().GetInt(game::keys::kNitro), 0) << "the stock falls in every frame without the boost";
    // The second round shows that the effect comes back after an earlier boost has ended.
    for (int press = 0; press < 2; ++press) {
        engine->store().SetInt(game::keys::kNOS, 1);
        // The first round leaves the reserve at 5, which would cut the second boost short.
        car.nitrous = 100.f;
        On<engine::Button>("Vehicles_Canves/NOSBtn").interactable = true;
        Tap("Vehicles_Canves/NOSBtn");
        engine->Frames(2);
        EXPECT_TRUE(Shown("Vehicles_Canves/windeffect")) << press;
        car.nitrous = 5.f;
        engine->Frames(2);
        EXPECT_FALSE(Shown("Vehicles_Canves/windeffect")) << press;
        EXPECT_EQ(engine->store().GetInt(game::keys::kNitro), 0);
    }
}

TEST_F(Pickups, NoNosPressWithoutABottleOrFuel) {
    engine::CarController& car = Drive("PlayerCar");
    // Each pair fails exactly one condition: fuel without a bottle, then bottles without fuel. The
    // unchanged stock shows that a refused press costs nothing.
    for (auto [bottles, tank] : {std::pair{0, 50.f}, std::pair{3, 0.f}}) {
        engine->store().SetInt(game::keys::kNOS, bottles);
        car.fuelTank = tank;
        Tap("Vehicles_Canves/NOSBtn");
        EXPECT_EQ(engine->store().GetInt(game::keys::kNOS), bottles);
        EXPECT_FALSE(On<engine::TouchControl>("Vehicles_Canves/NOSBtn").pressed);
    }
}

// ---- radio and offers ----

TEST_F(Pickups, RadioStationsWrapBothWays) {
    // Each press names the operation directly: the same steps written as a table of member pointers
    // called through `(gm->*op)()` crashed in the sanitizer build with a wild `this` in the test body,
    // while the radio code itself ran clean.
    const auto expectStation = [this](int station) {
        EXPECT_EQ(gm->FmCount, station);
        // Checks all five entries, so a previous station that was left on fails as well as a
        // missing new one.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(Shown("HUDCanvas/Radio/Tracks[" + std::to_string(i) + "]"), i == station) << i;
            EXPECT_EQ(Shown("HUDCanvas/Radio/TracksTxt[" + std::to_string(i) + "]"), i == station) << i;
        }
    };
    // Index 0 stands for both the first station and no station; only the visible track tells them
    // apart.
    EXPECT_EQ(gm->FmCount, 0);
    EXPECT_FALSE(Shown("HUDCanvas/Radio/Tracks[0]")) << "no station plays at the start";
    // Stepping back from 0 wraps to 4, the last of the five, and the next step forward wraps from
    // 4 to 0.
    gm->PlayPreviousRadio();
    expectStation(4);
    gm->PlayNextRadio();
    expectStation(0);
    gm->PlayNextRadio();
    expectStation(1);
    gm->OffFM();
    EXPECT_FALSE(Shown("HUDCanvas/Radio/Tracks[1]"));
    EXPECT_EQ(gm->FmCount, 0);
}

TEST_F(Pickups, TheCashAndNosOffersGrantDirectly) {
    RewardsReady();
    const int coins = Coins();
    const int nos = Nos();
    // Only this offer's panel is opened first; offer 6 below is clicked with its panel never
    // switched on by the test.
    gm->OfferPanels[5]->SetActive(true);
    gm->OfferClick(5);
    engine->Frames(3);
    EXPECT_EQ(Coins() - coins, 500);
    EXPECT_TRUE(Shown("REWARDPANEL"));
    // The reward panel closes by itself, without a tap, within 2.1 s.
    engine->Advance(2.1);
    EXPECT_FALSE(Shown("REWARDPANEL"));
    gm->OfferClick(6);
    engine->Frames(3);
    EXPECT_EQ(Nos() - nos, 5);
}

}  // namespace
}  // namespace gangcity::testing
