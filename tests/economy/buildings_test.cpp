/*
 * Covers buildings the player can buy and collect income from: the sale, the three-hour wait, its
 * survival across restarts, and the trigger that opens the panel. Tests set the clock and the
 * stored values first and then load the scene, which reads them; loading again over the same store
 * and clock plays the part of a restart. Ownership is stored per building, while the time of the
 * last collection is shared. Time moves in two ways: the fixture's Advance runs the game, and the
 * engine clock can be pushed ahead on its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "../phone/panels_fixture.hpp"
#include "economy/purchaseable_building.hpp"
#include "platform/clock.hpp"
#include "platform/log.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/store/date_time_text.hpp"

namespace gangcity::testing {
namespace {

using game::CheckBuildingForPurchase;
using game::PurchaseableBuilding;

constexpr std::int64_t kSecond = engine::DateTime::kTicksPerSecond;

/// The gameplay scene, loaded by each test after it has set the store and the clock.
class Buildings : public PanelsScene {
protected:
    void SetUp() override {}  // each test loads the scene itself

    // Must run before the game manager or a building is used. Each call loads the scene anew, so
    // the manager pointer is fetched again and references taken before the call are not to be
    // kept.
    void Play() {
        LoadScene("GangsterGamePlay");
        gm = game::GameManager::Instance.get();
        ASSERT_NE(gm, nullptr);
    }
    void SetClock(std::int64_t ticks) { engine->clock().SetTicks(ticks); }
    [[nodiscard]] std::int64_t Now() const { return engine->clock().NowTicks(); }
    [[nodiscard]] std::string DateText(std::int64_t ticks) const {
        return engine::DateTimeText::Format(*engine::DateTime::FromTicks(ticks, engine::DateTimeKind::Local), "en-US");
    }
    /// The Motel owned, last collected `secondsAgo` before now, the countdown having counted `passed` seconds.
    void OwnMotel(std::int64_t secondsAgo, float passed) {
        // Ownership is a flag under the building's own name, but the other two keys carry no
        // building name. Call this after SetClock, because the date is worked out from Now(), and
        // before Play, so that the scene starts with these values.
        engine->store().SetInt("Building_Motel", 1);
        engine->store().SetString("ClaimedLast", DateText(Now() - secondsAgo * kSecond));
        engine->store().SetFloat("PassedTime", passed);
    }
    PurchaseableBuilding& Motel() { return On<PurchaseableBuilding>("Building_Motel"); }
    PurchaseableBuilding& Diner() { return On<PurchaseableBuilding>("Building_Diner"); }
    /// The player walks into `building`'s trigger.
    void WalkInto(const std::string& building) {
        // Calls the trigger handler directly with the character's collider; the player's position
        // plays no part.
        On<CheckBuildingForPurchase>(building).OnTriggerEnter(*gm->Character->GetComponent<engine::Collider>());
    }

    static constexpr std::int64_t kNoon = 639337104000000000LL;  // 2026-12-24 12:00:00
};

TEST_F(Buildings, TheMotelSellsForItsPriceOnceAndStartsItsCountdownNow) {
    SetClock(kNoon);
    Play();
    WalkInto("Building_Motel");
    ASSERT_TRUE(Shown("buildingPanel/Motel"));
    EXPECT_TRUE(Shown("buildingPanel/Motel/PurchaseBuildingbtn"));
    EXPECT_FALSE(Shown("buildingPanel/Motel/CollectRevenueBtn"));
    // One coin short of the price of 1000, so the tap must change neither the coins nor the
    // ownership flag.
    SetCoins(999);
    Tap("buildingPanel/Motel/PurchaseBuildingbtn");
    EXPECT_EQ(Coins(), 999);
    EXPECT_EQ(StoredInt("Building_Motel"), 0);
    EXPECT_TRUE(Shown("buildingPanel/Motel/PurchaseBuildingbtn"));
    SetCoins(1000);
    Tap("buildingPanel/Motel/PurchaseBuildingbtn");
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(StoredInt("Building_Motel"), 1);
    EXPECT_TRUE(Shown("buildingPanel/Motel/CollectRevenueBtn"));
    EXPECT_FALSE(Interactable("buildingPanel/Motel/CollectRevenueBtn"));
    EXPECT_FALSE(Shown("buildingPanel/Motel/PurchaseBuildingbtn"));
    EXPECT_EQ(engine->store().GetString("ClaimedLast"), DateText(Now()));
    SetCoins(5000);
    // Bypasses the hidden purchase button, so the refusal must come from the method itself and not
    // only from the panel.
    Motel().PurchaseTheBuilding();
    EXPECT_EQ(Coins(), 5000) << "an owned building is not sold twice";
    Motel().GetBonus();
    EXPECT_EQ(Coins(), 5000) << "no income before the countdown has run";
    // A building the player does not own pays nothing, whatever its button says.
    On<engine::Button>("buildingPanel/Diner/CollectRevenueBtn").interactable = true;
    Diner().GetBonus();
    EXPECT_EQ(Coins(), 5000);
}

struct ReadyCase {
    const char* name;
    std::int64_t secondsAgo;
    bool readyAtStart;
};

class BuildingReadiness : public Buildings, public ::testing::WithParamInterface<ReadyCase> {};

TEST_P(BuildingReadiness, IncomeIsReadyOnceThreeHoursHavePassedSinceTheLastCollection) {
    const ReadyCase c = GetParam();
    SetClock(kNoon);
    // The stored countdown agrees with the stored date, so at 10799 s both leave exactly one
    // second to wait.
    OwnMotel(c.secondsAgo, static_cast<float>(c.secondsAgo));
    Play();
    EXPECT_EQ(Motel().IncomeReady(), c.readyAtStart)
        << Motel().SecondsSinceReference() << " s, countdown " << Motel().RemainingTime;
    EXPECT_EQ(Find("buildingPanel/Motel/TimeTxt/timeText")->activeSelf(), !c.readyAtStart);
    if (!c.readyAtStart) {
        // Slightly more than the one second left of 10800 - 10799, so the countdown reaches its
        // end while the game runs.
        Advance(1.1);
        EXPECT_TRUE(Motel().IncomeReady()) << "the last second of the countdown has run";
    }
    SetCoins(0);
    Motel().GetBonus();
    EXPECT_EQ(Coins(), 500);
    Motel().GetBonus();
    EXPECT_EQ(Coins(), 500) << "one collection per ready countdown";
    // The first collection restarts the full 10800 s, which is why the second call paid nothing.
    // After another 0.1 s, 10799.9 s remain and the text drops the fraction to 02:59:59.
    EXPECT_FALSE(Motel().IncomeReady());
    EXPECT_FLOAT_EQ(Motel().RemainingTime, 10800.f);
    Advance(0.1);
    EXPECT_EQ(On<engine::Text>("buildingPanel/Motel/TimeTxt/timeText").text, "02:59:59");
}

// The first two cases sit on either side of the limit of 3 x 3600 = 10800 s. The longer ones guard
// against losing whole days: 25 h and 49 h would each look like 1 h, and a year of 365 days like
// no time at all.
INSTANTIATE_TEST_SUITE_P(SinceLastCollection, BuildingReadiness,
                         ::testing::Values(ReadyCase{"s10799", 10799, false}, ReadyCase{"s10800", 10800, true},
                                           ReadyCase{"h25", 25 * 3600, true}, ReadyCase{"h49", 49 * 3600, true},
                                           ReadyCase{"a_year", 365LL * 24 * 3600, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Buildings, AnAbsentLastCollectionIsReadyAndAnUnreadableOneWaitsThreeHoursFromNow) {
    SetClock(kNoon);
    // Only ownership is stored here; the last collection is left absent, which counts as ready.
    engine->store().SetInt("Building_Motel", 1);
    Play();
    EXPECT_TRUE(Motel().IncomeReady()) << "never collected";

    engine->store().SetString("ClaimedLast", "the day before yesterday");
    {
        // The capture lives only for this load, so the single error line is the one about the
        // unreadable text. The load also replaces that text with the current time, from which the
        // wait then runs.
        engine::LogCapture log;
        Play();
        EXPECT_EQ(log.ErrorCount(), 1);
        EXPECT_TRUE(log.Contains("the day before yesterday"));
    }
    EXPECT_FALSE(Motel().IncomeReady());
    EXPECT_EQ(engine->store().GetString("ClaimedLast"), DateText(Now()));
}

TEST_F(Buildings, ARestartTakesTheClosedTimeOffTheCountdownOnlyThroughPassedTime) {
    SetClock(kNoon);
    Play();
    SetCoins(1000);
    Motel().PurchaseTheBuilding();
    engine->clock().Advance(3600);
    // The clock jump alone stores nothing; running the game briefly lets the building write about
    // 3600 s into PassedTime.
    Advance(0.1);
    EXPECT_NEAR(engine->store().GetFloat("PassedTime"), 3600.f, 1.f);
    Play();
    EXPECT_NEAR(Motel().RemainingTime, 7200.f, 2.f);
    // 10800 - 3600 leaves 7200 s, and the short run has already taken a little more off, so the
    // text reads just under two hours and begins with 01.
    EXPECT_EQ(On<engine::Text>("buildingPanel/Motel/TimeTxt/timeText").text.substr(0, 3), "01:");
    EXPECT_FALSE(Motel().IncomeReady());
    // One hour before and two now make the full 10800 s since the purchase. The game does not run
    // between this jump and the reload, so the stored countdown cannot account for the last two
    // hours.
    engine->clock().Advance(2 * 3600);
    Play();
    EXPECT_TRUE(Motel().IncomeReady()) << "the start check reads the clock";
}

TEST_F(Buildings, AClockSetBackCountsAsNoTimePassedAndTheWaitRestartsFromNow) {
    SetClock(kNoon);
    // The last collection reads a day ahead of the clock.
    engine->store().SetInt("Building_Motel", 1);
    engine->store().SetString("ClaimedLast", DateText(kNoon + 24 * 3600 * kSecond));
    engine->store().SetFloat("PassedTime", 600.f);
    Play();
    Advance(0.1);
    EXPECT_FALSE(Motel().IncomeReady());
    // Taking the day ahead as negative elapsed time would give -86400 s and a wait of 10800 +
    // 86400 = 97200 s. The two bounds rule that out.
    EXPECT_GE(engine->store().GetFloat("PassedTime"), 0.f);
    EXPECT_LE(Motel().RemainingTime, 10800.f);
    EXPECT_EQ(engine->store().GetString("ClaimedLast"), DateText(kNoon)) << "the reference moved to now";
    // Enough only because the reference moved to noon; measured from the old one, a day ahead, the
    // wait would last 27 hours.
    engine->clock().Advance(3 * 3600);
    Play();
    EXPECT_TRUE(Motel().IncomeReady()) << "at most three hours from the moment the clock went back";
}

TEST_F(Buildings, TwoBuildingsShareTheirLastCollection) {
    SetClock(kNoon);
    engine->store().SetInt("Building_Diner", 1);
    // Four hours is past the limit of three, so both buildings start ready although the stored
    // countdown is 0: readiness at load follows the date.
    OwnMotel(4 * 3600, 0.f);
    Play();
    ASSERT_TRUE(Motel().IncomeReady());
    ASSERT_TRUE(Diner().IncomeReady());
    Motel().GetBonus();
    // The reload makes the Diner read the shared collection time that the Motel has just renewed.
    Play();
    EXPECT_FALSE(Diner().IncomeReady()) << "the Diner's reference is the Motel's collection";
}

struct BadName {
    const char* name;
    const char* key;
};

class BuildingNames : public Buildings, public ::testing::WithParamInterface<BadName> {};

TEST_P(BuildingNames, ABuildingWithoutAUsableKeyIsDisabledWithOneErrorLine) {
    Play();
    engine::LogCapture log;
    engine::GameObject& o = engine::GameObject::Create("TestBuilding");
    // Kept inactive while the component is added and filled in, so that it does not wake before
    // its name is set; the name is judged once the object is switched on.
    o.SetActive(false);
    auto& building = o.AddComponent<PurchaseableBuilding>();
    building.Name = GetParam().key;
    building.Cost = 10;
    o.SetActive(true);
    Advance(0.1);
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_FALSE(building.HasUsableName());
    // 100 coins would cover the cost of 10, so an unchanged balance shows that the unusable name
    // blocks the sale.
    SetCoins(100);
    building.PurchaseTheBuilding();
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(StoredInt("Building_Motel"), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, BuildingNames,
                         ::testing::Values(BadName{"empty", ""}, BadName{"repeated", "Building_Motel"},
                                           BadName{"catalogue", "coins"}, BadName{"indexed", "Vehicle3"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Buildings, TheTriggerOpensThePanelOncePerThreeSeconds) {
    Play();
    WalkInto("Building_Motel");
    ASSERT_TRUE(Shown("buildingPanel/Motel"));
    Tap("buildingPanel/OnCloseBuildingPurchasePanel");
    EXPECT_FALSE(Shown("buildingPanel"));
    // 2.8 s is still inside the three-second pause and the panel stays shut; the further 0.3 s
    // brings it to 3.1 s and the next entry opens it.
    Advance(2.8);
    WalkInto("Building_Motel");
    EXPECT_FALSE(Shown("buildingPanel"));
    Advance(0.3);
    WalkInto("Building_Motel");
    EXPECT_TRUE(Shown("buildingPanel/Motel"));
}

TEST_F(Buildings, ACarDrivenInIsBrakedAndClosingThePanelReleasesIt) {
    Play();
    engine::GameObject& car = engine::GameObject::Create("TestCar");
    car.tag = "Player";
    auto& body = car.AddComponent<engine::Rigidbody>();
    auto& box = car.AddComponent<engine::BoxCollider>();
    // The handler is given a bare collider, so the game manager must already name this car as the
    // one being driven, and its body is the one to brake.
    gm->InCar = true;
    gm->CurrentVehicle = &car;
    On<CheckBuildingForPurchase>("Building_Diner").OnTriggerEnter(box);
    EXPECT_FLOAT_EQ(body.drag, 10.f);
    EXPECT_TRUE(Shown("buildingPanel/Diner"));
    Tap("buildingPanel/OnCloseBuildingPurchasePanel");
    // Closing the panel must put the low drag back, or the car would stay braked at 10.
    EXPECT_FLOAT_EQ(body.drag, 0.01f);
    EXPECT_FALSE(Shown("buildingPanel/Diner"));
}

// Needs no engine, since the formatter is static. 49 hours and 61 s give 49 mod 48 = 1 hour, 1
// minute and 1 second. The fraction in 3599.5 is dropped, and a negative time reads as zero.
TEST(BuildingCountdown, TheCountdownShowsHoursModuloFortyEight) {
    struct Case {
        float seconds;
        const char* text;
    };
    for (const Case& c : {Case{10800.f, "03:00:00"}, Case{3599.5f, "00:59:59"}, Case{0.f, "00:00:00"},
                          Case{49 * 3600.f + 61.f, "01:01:01"}, Case{-5.f, "00:00:00"}})
        EXPECT_EQ(PurchaseableBuilding::FormatCountdown(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace gangcity::testing
