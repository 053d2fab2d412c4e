/*
 * Plays the game scene and reads the cash and bounty numbers off the HUD while the stored balances
 * change. A write to a balance starts a timed count on its display, so the tests move engine time
 * in chosen steps and read the text before, during and after that count. The recurring 1.6 s step
 * just outlasts a count of 1.5 s; a shorter wait would read a number that is still moving. The
 * last tests turn to the coin counter and to the cash pickups, which keep timers of their own.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "../core/money_scene.hpp"
#include "economy/cash_update.hpp"

namespace gangcity::testing {
namespace {

class CashDisplay : public MoneyScene {
protected:
    std::string CashShown() { return TextOf("HUDCanvas/CoinCash/cash/CashText"); }
    std::string BountyShown() { return TextOf("HUDCanvas/bountyCash/bounty/BountyText"); }
};

TEST_F(CashDisplay, ARewardCountsUpOverOneAndAHalfSecondsAndStandsStillWhileTimeStops) {
    SetCoins(1000);
    engine->Advance(1.6);
    ASSERT_EQ(CashShown(), "1000");
    // The count starts at the new balance less this amount, whatever the screen shows: 1300 − 300
    // = 1000. It is set before the write that starts the count.
    gm->cash->CoinAMountToAdd = 300;
    SetCoins(1300);
    EXPECT_EQ(CashShown(), "1000");
    engine->Advance(0.75);
    // 0.75 s is half of the count, so about 1000 + 150 = 1150 is showing. The bounds leave room
    // for frame steps.
    const int halfway = std::stoi(CashShown());
    EXPECT_GT(halfway, 1100);
    EXPECT_LT(halfway, 1200);
    engine->SetTimeScale(0);
    engine->Advance(2.0);
    EXPECT_EQ(std::stoi(CashShown()), halfway) << "the count stands still at time scale 0";
    engine->SetTimeScale(1);
    // Only running time counts: 0.75 + 0.8 = 1.55 s is past the end, and the 2 s at time scale 0
    // add nothing.
    engine->Advance(0.8);
    EXPECT_EQ(CashShown(), "1300");
    // The amount to add stays set: a purchase of 5000 on 6300 counts from 1000 to 1300.
    SetCoins(6300);
    engine->Advance(1.6);
    SetCoins(1300);
    EXPECT_EQ(CashShown(), "1000");
    engine->Advance(1.6);
    EXPECT_EQ(CashShown(), "1300");
}

TEST_F(CashDisplay, TwoQuickChangesEndOnTheLastBalance) {
    gm->cash->CoinAMountToAdd = 0;
    SetCoins(5000);
    engine->Advance(0.3);
    SetCoins(2000);
    engine->Frames(1);
    EXPECT_EQ(CashShown(), "2000") << "with nothing to add, each change shows its balance at once";
    // The first count ends 1.5 s after its write and the second at 1.8 s. This step reaches 1.6 s,
    // between the two, where a leftover 5000 would show.
    engine->Advance(1.3);
    EXPECT_EQ(CashShown(), "2000") << "the earlier count ends on its own balance and the later one writes after it";
    engine->Advance(0.5);
    EXPECT_EQ(CashShown(), "2000");
}

TEST_F(CashDisplay, ADisplayHiddenDuringAChangeShowsTheStoredBalanceOnceShown) {
    SetCoins(4000);
    engine->Advance(1.6);
    gm->HUDCanvas->SetActive(false);
    SetCoins(3000);
    game::DATASAVER::instance().SetBounty(700);
    engine->Advance(2.0);
    gm->HUDCanvas->SetActive(true);
    // Read with no time passed since the HUD came back, so the balance must be there at once and
    // not at the end of a count.
    EXPECT_EQ(CashShown(), "3000");
    EXPECT_EQ(BountyShown(), "700");
}

TEST_F(CashDisplay, ACashReviveBehindTheFailPanelShowsTheNewBalance) {
    SetCoins(2500);
    engine->Advance(1.6);
    gm->ONFallInWater();
    engine->Advance(3.2);
    // An interstitial may be due first.
    if (!Shown("RevivePanel")) engine->Advance(1.7);
    ASSERT_TRUE(Shown("RevivePanel"));
    Tap("RevivePanel/ReviveForCash");
    engine->Advance(6.0);
    // The revive costs 1000 of the 2500. This must hold first, or the text below would be compared
    // with a balance that was never charged.
    ASSERT_EQ(Coins(), 1500);
    ASSERT_TRUE(gm->HUDCanvas->activeInHierarchy());
    EXPECT_EQ(CashShown(), "1500");
}

TEST_F(CashDisplay, ABountyPointCountsFromTheOldBounty) {
    game::DATASAVER::instance().SetBounty(400);
    engine->Advance(1.6);
    gm->OnGetBountyPoint();
    EXPECT_EQ(BountyShown(), "400");
    EXPECT_EQ(TextOf("BountyANimatnTxt"), "100");
    engine->Advance(1.6);
    EXPECT_EQ(BountyShown(), "500");
    EXPECT_FALSE(Shown("BountyANimatnTxt")) << "the floating amount goes after 1.5 s";
}

TEST_F(CashDisplay, TheLargestBalanceShowsWithoutWrapping) {
    constexpr int kMax = std::numeric_limits<int>::max();
    // The count runs over the top 2000 values of an int, where a step past the end would wrap to a
    // negative number. A float is no help either: it cannot hold 2147483647 and rounds it to
    // 2147483648.
    gm->cash->CoinAMountToAdd = 2000;
    SetCoins(kMax);
    for (int i = 0; i < 100; ++i) {
        engine->Frames(1);
        const long long shown = std::stoll(CashShown());
        EXPECT_GE(shown, kMax - 2000LL);
        EXPECT_LE(shown, kMax);
    }
    EXPECT_EQ(CashShown(), std::to_string(kMax));
}

TEST_F(CashDisplay, TheCoinCounterTicksOneCoinPerHalfSecond) {
    auto& counter = On<game::CoinManager>("CoinManager");
    const int start = counter.cash;
    counter.AddCoins(10);
    // The first coin is added within the call itself; the others follow at half-second steps.
    EXPECT_EQ(counter.cash, start + 1);
    EXPECT_EQ(TextOf("CoinManager/coinText"), std::to_string(start + 1));
    // Ticks at 0.5, 1.0, 1.5 and 2.0 s bring the number to start + 5. The second call then aims at
    // start + 10, not at start + 15.
    engine->Advance(2.3);
    counter.AddCoins(5);
    EXPECT_EQ(counter.targetCash, start + 1 + 4 + 5) << "a second call extends the target from the shown number";
    engine->Advance(10.0);
    EXPECT_EQ(counter.cash, counter.targetCash);
    EXPECT_FALSE(counter.isUpdatingCash);
}

TEST_F(CashDisplay, ADroppedCashPickupGoesThirtySecondsAfterItsFirstShowing) {
    engine::GameObject* drop = engine::Instantiate(gm->CashPartcle, {3000.f, 0.f, 3000.f}, glm::quat(1.f, 0.f, 0.f, 0.f));
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->name, "CashPartcle(Clone)");
    EXPECT_EQ(drop->tag, "Cash");
    engine->Advance(10.0);
    drop->SetActive(false);
    engine->Advance(10.0);
    drop->SetActive(true);
    // Hidden time counts as well: 10 + 10 + 9.9 = 29.9 s since the first showing, and the next 0.2
    // s cross the 30 s mark.
    engine->Advance(9.9);
    EXPECT_TRUE(drop->activeSelf());
    engine->Advance(0.2);
    EXPECT_FALSE(drop->activeSelf()) << "the call of the first showing is not cancelled";
}

TEST_F(CashDisplay, ActivatingThePickupsBringsEveryCashPickupBack) {
    Enter("Character", "Pickups/Cash3");
    Enter("Character", "Pickups/BigCash2");
    ASSERT_FALSE(Shown("Pickups/Cash3"));
    // Switching the parent off and on is what brings the collected pickups back, so both steps are
    // needed.
    Find("Pickups")->SetActive(false);
    Find("Pickups")->SetActive(true);
    EXPECT_TRUE(Shown("Pickups/Cash3"));
    EXPECT_TRUE(Shown("Pickups/BigCash2"));
    EXPECT_EQ(On<game::ActiveAllCash>("Pickups").CashParticles.size(), 29u);
}

}  // namespace
}  // namespace gangcity::testing
