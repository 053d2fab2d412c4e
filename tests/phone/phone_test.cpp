/*
 * Plays the phone as a user would: the tests tap named buttons, advance the engine's clock, then
 * look for cloned products, logged events and visible screens. A vehicle can come from a dialled
 * code after a wait, from a picker after a reward, or from the random car button. The car and
 * helicopter points are what these paths share. They hang on the player while idle and are let go
 * during a summon, so the vehicle arrives where it was asked for even if the player walks on.
 * Opening the phone stops game time, and starting a call sets it running again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels_fixture.hpp"
#include "phone/mobile_controller.hpp"
#include "platform/clock.hpp"

namespace gangcity::testing {
namespace {

using game::MobileController;

class Phone : public PanelsScene {
protected:
    using PanelsScene::PanelsScene;
    MobileController& Mobile() { return On<MobileController>("MobilePhone"); }
    // The assertions inside this helper and Dial return from the helper alone, so the calling test
    // still runs on after a failure here.
    void OpenPhone() {
        Tap("MobileBtn");
        ASSERT_TRUE(Shown("MobilePhone"));
        ASSERT_EQ(engine->timeScale(), 0.f);
    }
    // Clears the number first so digits left from an earlier call cannot be prefixed to this one.
    // "100#" becomes taps on Key1, Key0, Key0 and KeyHash, after which the display must read the
    // same text.
    void Dial(const std::string& number) {
        Tap("DialerApp");
        Mobile().ClearAllNumber();
        for (char c : number) {
            const std::string key = c == '*' ? "KeyStar" : c == '#' ? "KeyHash" : std::string("Key") + c;
            Tap("MobilePhone/callsWindows/" + key);
        }
        ASSERT_EQ(On<engine::Text>("numText").text, number);
    }
    // Both points must hang on the player; one released point is enough to make this false, which
    // is how the tests notice that a summon has begun.
    [[nodiscard]] bool PointsOnPlayer() const {
        return CarPoint().parent() == &gm->Character->transform() && HeliPoint().parent() == &gm->Character->transform();
    }
    void Walk(glm::vec3 by) { gm->Character->transform().SetPosition(gm->Character->transform().position() + by); }
};

TEST_F(Phone, ADialledCodeBringsItsCarSixSecondsLaterWhereTheCallWasPlaced) {
    OpenPhone();
    Dial("100#");
    // Copied before the call, because the point follows the player again once the call is over.
    const glm::vec3 placed = CarPoint().position();
    Tap("makeCallBtn");
    EXPECT_EQ(engine->timeScale(), 1.f) << "the call's waits run in game time";
    EXPECT_TRUE(Mobile().CallUnderWay());
    Advance(1.9);
    EXPECT_FALSE(Shown("processingScreen"));
    Advance(0.2);
    EXPECT_TRUE(Shown("processingScreen"));
    EXPECT_FALSE(Interactable("makeCallBtn"));
    // A second tap while the call is under way does nothing.
    Mobile().MakeCall();
    // If the point still hung on the player, the car would land about 12 units away and miss the
    // 0.25 tolerance below.
    Walk({12.f, 0.f, 0.f});
    Advance(3.8);
    EXPECT_EQ(Clone("products[0]"), nullptr);
    // The steps add up to 1.9 + 0.2 + 3.8 + 0.2 = 6.1 seconds since the call. The car was still
    // absent at 5.9, which pins the wait to about six seconds.
    Advance(0.2);
    engine::GameObject* car = Clone("products[0]");
    ASSERT_NE(car, nullptr);
    EXPECT_LT(glm::length(car->transform().position() - placed), 0.25f);
    EXPECT_EQ(Logged("car1"), 1);
    EXPECT_FALSE(Shown("MobilePhone")) << "an accepted code puts the phone away";
    EXPECT_FALSE(gm->MobileOpened);
    EXPECT_TRUE(Shown("HUDCanvas"));
    EXPECT_TRUE(PointsOnPlayer());
    // Long enough for a call started by the second tap to have finished too, so a queued duplicate
    // would show as a second car1 event.
    Advance(7);
    EXPECT_EQ(Logged("car1"), 1) << "one vehicle a call";
    EXPECT_EQ(On<engine::Text>("numText").text, "");
    EXPECT_FALSE(Mobile().CallUnderWay());
}

TEST_F(Phone, EveryCodeSummonsItsProductAtItsPointWithItsEvent) {
    struct Expected {
        std::string code;
        int product;
        bool heli;
        std::string event;
    };
    std::vector<Expected> table;
    // Products 0 to 8 have one digit after the 10: product 0 is "100#" with event car1, and
    // product 8 is "108#" with car9.
    for (int i = 0; i <= 8; ++i) table.push_back({"10" + std::to_string(i) + "#", i, false, "car" + std::to_string(i + 1)});
    // From product 9 on, the number after the 10 has two digits, so 9 gives "1009#" with car10 and
    // 23 gives "1023#" with car24. The padding keeps "1009#" apart from the shorter codes above.
    for (int i = 9; i <= 23; ++i)
        table.push_back({"10" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "#", i, false,
                         "car" + std::to_string(i + 1)});
    table.push_back({"*1024#", 24, false, "car25"});
    // Helicopter events count from zero: "*2025#" logs Heli_0 and "*2028#" logs Heli_3.
    for (int i = 25; i <= 28; ++i)
        table.push_back({"*20" + std::to_string(i) + "#", i, true, "Heli_" + std::to_string(i - 25)});
    ASSERT_EQ(table.size(), 29u);
    // Compares the phone's own list with the table's 9 + 15 + 1 + 4 rows, so a code added to the
    // game without a row here fails.
    EXPECT_EQ(Mobile().cheatCodes.size(), 29u);
    for (const Expected& e : table) {
        SCOPED_TRACE(e.code);
        const glm::vec3 at = (e.heli ? HeliPoint() : CarPoint()).position();
        // Sets the field and checks it directly, which skips the keypad and the six-second wait.
        // Products and events differ from row to row, so a vehicle left by an earlier row cannot
        // satisfy a later one.
        Mobile().inputField->text = e.code;
        Mobile().CheckCode();
        engine::GameObject* vehicle = Clone("products[" + std::to_string(e.product) + "]");
        ASSERT_NE(vehicle, nullptr);
        EXPECT_LT(glm::length(vehicle->transform().position() - at), 0.25f);
        EXPECT_EQ(Logged(e.event), 1);
    }
}

TEST_F(Phone, BlankUnknownAndPaddedNumbers) {
    // The wall would bring up the no-room notice for a real number, so the notice staying hidden
    // shows that a blank one is turned away before the room check.
    WallBefore(CarPoint(), 4.f);
    OpenPhone();
    Tap("DialerApp");
    Mobile().inputField->text = "   ";
    Mobile().numText->text = "   ";
    Tap("makeCallBtn");
    EXPECT_FALSE(Shown("ChangePostion")) << "a blank number is not even checked for room";
    EXPECT_EQ(engine->timeScale(), 0.f);
    EXPECT_FALSE(Mobile().CallUnderWay());
    // The wall has to be gone before the next call, or 555# would stop at the room check and not
    // reach the error screen.
    engine::Destroy(*engine->FindObject("TestWall"));
    Advance(0.1);

    Dial("555#");
    Tap("makeCallBtn");
    Advance(6.1);
    EXPECT_TRUE(Shown("errorScreen"));
    EXPECT_TRUE(Shown("MobilePhone")) << "a refused code leaves the phone open";
    Advance(1);
    EXPECT_FALSE(Shown("errorScreen"));
    EXPECT_EQ(Mobile().inputField->text, "");

    Tap("DialerApp");
    Mobile().inputField->text = " 101# ";
    Mobile().numText->text = " 101# ";
    Tap("makeCallBtn");
    Advance(6.1);
    EXPECT_NE(Clone("products[1]"), nullptr) << "the dialled text is compared trimmed";
    EXPECT_EQ(Logged("car2"), 1);
}

// One picker entry and what it must summon. The mapping differs from the dialled codes: product 24
// comes to the helicopter point here but to the car point when dialled, and product 25 logs Car26
// here but Heli_0 when dialled.
struct PickCase {
    const char* name;
    const char* window;
    const char* button;
    int product;
    bool heli;
    const char* event;
};

class PhonePickers : public Phone, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PhonePickers, APickedVehicleComesThreeTenthsOfASecondAfterTheReward) {
    const PickCase c = GetParam();
    RewardsReady();
    OpenPhone();
    Tap(c.window);
    const glm::vec3 at = (c.heli ? HeliPoint() : CarPoint()).position();
    // Comparing through std::string matters, since == on two char pointers would compare
    // addresses. A window other than BikesApp or HeliApp falls through to the car list.
    Tap(std::string(c.window == std::string("BikesApp") ? "MobilePhone/bikeWindows/" : c.window == std::string("HeliApp") ? "MobilePhone/heliWindows/" : "MobilePhone/carWindows/") + c.button);
    EXPECT_EQ(engine->timeScale(), 1.f);
    // The reward arrives a few frames later; the points let go of the player at that moment.
    for (int frame = 0; frame < 120 && PointsOnPlayer(); ++frame) engine->Frames(1);
    // The wait is capped at 120 frames, so a missing reward fails here instead of hanging. The
    // release of the points is time zero for the checks below: no vehicle at 0.25 seconds, one at
    // 0.35.
    ASSERT_FALSE(PointsOnPlayer()) << "no reward";
    EXPECT_FALSE(Interactable("callBtn"));
    Walk({0.f, 0.f, 15.f});
    Advance(0.25);
    EXPECT_EQ(Clone("products[" + std::to_string(c.product) + "]"), nullptr);
    Advance(0.1);
    engine::GameObject* vehicle = Clone("products[" + std::to_string(c.product) + "]");
    ASSERT_NE(vehicle, nullptr);
    EXPECT_LT(glm::length(vehicle->transform().position() - at), 0.25f);
    EXPECT_EQ(Logged(c.event), 1);
    Advance(0.1);
    EXPECT_FALSE(Shown("mainScreen"));
    EXPECT_TRUE(PointsOnPlayer());
    EXPECT_TRUE(Shown("MobilePhone")) << "the pickers leave the phone open";
}

// Bike buttons start at product 36, so BikeClicked[3] gives 39. The names become part of the test
// names, so they must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Entries, PhonePickers,
    ::testing::Values(PickCase{"car3", "CarsApp", "CarClicked[3]", 3, false, "Car4"},
                      PickCase{"car24", "CarsApp", "CarClicked[24]", 24, true, "Car25"},
                      PickCase{"heli_window", "HeliApp", "CarClicked[25]", 25, true, "Car26"},
                      PickCase{"bike0", "BikesApp", "BikeClicked[0]", 36, true, "Heli1"},
                      PickCase{"bike3", "BikesApp", "BikeClicked[3]", 39, true, "Heli4"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Phone, WithoutRoomEverySummonShowsTheNoticeAndAsksForNoAdvertisement) {
    RewardsReady();
    WallBefore(CarPoint(), 5.f);
    OpenPhone();
    Tap("CarsApp");
    Tap("MobilePhone/carWindows/CarClicked[2]");
    EXPECT_TRUE(Shown("ChangePostion"));
    EXPECT_TRUE(Interactable("callBtn"));
    // The notice is closed between attempts; left open, it would let the next check pass without a
    // new refusal.
    Tap("ChangePostion/CloseChangePostion");
    Dial("100#");
    Tap("makeCallBtn");
    EXPECT_TRUE(Shown("ChangePostion"));
    EXPECT_FALSE(Mobile().CallUnderWay());
    Tap("ChangePostion/CloseChangePostion");
    Mobile().SpwanRandomCarOnVideo();
    EXPECT_TRUE(Shown("ChangePostion"));
    Advance(7);
    EXPECT_EQ(Ads().TotalShown(), 0);
    EXPECT_TRUE(PointsOnPlayer());
}

TEST_F(Phone, TheRandomCarButtonGivesOneOfTheFirstTwentyCarsForAnAdvertisement) {
    RewardsReady();
    Tap("CarSpawnBtn");
    Advance(1);
    int created = 0;
    // Counts how many of the twenty products exist. A pick outside 0 to 19 would leave the sum at
    // 0, and a double summon of different cars would make it 2.
    for (int i = 0; i < 20; ++i) created += Clone("products[" + std::to_string(i) + "]") ? 1 : 0;
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(PointsOnPlayer());
}

class PhoneWithoutAds : public Phone {
protected:
    PhoneWithoutAds() : Phone(1, WithoutAds()) {}
};

TEST_F(PhoneWithoutAds, WithoutAFacadeNothingIsSummonedAndThePointsStayWithThePlayer) {
    Tap("CarSpawnBtn");
    EXPECT_TRUE(PointsOnPlayer()) << "nothing will come, so nothing is let go";
    OpenPhone();
    Dial("100#");
    Tap("makeCallBtn");
    // Outlasts the six-second wait, so the missing car means the dialled code was dropped, not
    // that it is still on its way.
    Advance(7);
    EXPECT_EQ(Clone("products[0]"), nullptr);
    EXPECT_TRUE(PointsOnPlayer());
}

TEST_F(Phone, TheClockShowsTwentyFourHourTime) {
    // The two hours are twelve apart, so a twelve-hour display would show 09:05 for both and fail
    // on the second.
    for (auto [hour, text] : {std::pair{9, "09:05"}, std::pair{21, "21:05"}}) {
        engine->clock().SetLocal(2026, 12, 24, hour, 5, 30);
        OpenPhone();
        engine->Frames(1);
        EXPECT_EQ(On<engine::Text>("timerText").text, text);
        Tap("MobilePhone/OnClickMobileOff");
    }
}

TEST_F(Phone, TheProcessingTextCyclesItsDotsEveryQuarterSecondOfGameTime) {
    OpenPhone();
    EXPECT_EQ(On<engine::Text>("processingText").text, "Processing");
    Advance(1);
    EXPECT_EQ(On<engine::Text>("processingText").text, "Processing") << "frozen with the phone";
    // No call is made here, so game time is started by hand. Five quarter-second steps go through
    // all four texts and back to one dot, which covers the wrap after three.
    engine->SetTimeScale(1);
    for (const char* text : {"Processing.", "Processing..", "Processing...", "Processing", "Processing."}) {
        Advance(0.25);
        EXPECT_EQ(On<engine::Text>("processingText").text, text);
    }
}

TEST_F(Phone, ThePhonePickupByTheHouseDisappearsWhenThePlayerWalksIn) {
    engine::GameObject* pickup = Find("Mobile");
    ASSERT_NE(pickup, nullptr);
    ASSERT_NE(pickup->GetComponent<game::pickMobile>(), nullptr);
    EXPECT_LT(glm::length(pickup->transform().position() - gm->Character->transform().position()), 10.f);
    // Hands the player's collider to the trigger directly, so the test does not depend on physics
    // finding an overlap.
    pickup->GetComponent<game::pickMobile>()->OnTriggerEnter(*gm->Character->GetComponent<engine::Collider>());
    EXPECT_FALSE(pickup->activeSelf());
}

}  // namespace
}  // namespace gangcity::testing
