/*
 * Opens the main menu on a prepared store and checks which daily reward button is up, what a claim
 * pays and how the countdown is written. The clock, the device culture and the claim keys are set
 * before the scene loads, since the bonus works out its state from them as the menu starts. The
 * countdown text is checked apart, without an engine.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "economy/dailybonus.hpp"
#include "economy/datasaver.hpp"
#include "game_fixture.hpp"
#include "test_support.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/store/date_time_text.hpp"
#include "platform/store/prefs_store.hpp"

namespace game {
namespace {

using gangcity::testing::GameFixture;

class Bonus : public GameFixture {
protected:
    /// A cycle under way: days 0 to 2 claimed, the last claim `ago` seconds before now, written in
    /// `writtenIn`, read by a device of `culture`.
    void Open(double ago, const std::string& writtenIn, const std::string& culture) {
        engine->clock().SetLocal(2026, 12, 24, 10, 0, 0);
        engine->device().culture = culture;
        // The flags of days 0 to 2 and the last claimed day have to agree; day 3 is then the next
        // one to unlock.
        for (int d = 0; d < 3; ++d) engine->store().SetInt("Day" + std::to_string(d), 1);
        engine->store().SetInt("lastClaimedDay", 2);
        engine->store().SetInt("onceAdded", 1);
        engine->store().SetString("LastClaimed",
                                  engine::DateTimeText::Format(engine->clock().Now().AddSeconds(-ago), writtenIn));
        LoadScene("MainMenu");
        engine->Frames(2);
    }
    bool Up(int day) { return Find("BtnsToClaimReward[" + std::to_string(day) + "]")->activeSelf(); }
};

TEST_F(Bonus, AClaimWrittenUnderTheInvariantCultureReadsUnderTheDevicesOwn) {
    struct Case {
        double ago;
        bool unlocks;
    };
    // One hour after the claim is too early, 25 hours is enough: day 3 opens and becomes the
    // stored day.
    for (const Case c : {Case{3600.0, false}, Case{25 * 3600.0, true}}) {
        // The old engine goes before a new one opens the same data directory. Each pass empties
        // that directory at its end, so the second case does not inherit the first one's keys.
        engine.reset();
        engine = gangcity::testing::MakeGameEngine(data.str());
        // Invariant text puts the month first, and 12/23 or 12/24 has no reading with the day
        // first, so the German format alone cannot parse it.
        Open(c.ago, "", "de-DE");
        EXPECT_EQ(Up(3), c.unlocks) << c.ago;
        EXPECT_EQ(engine->store().GetInt("lastClaimedDay"), c.unlocks ? 3 : 2) << c.ago;
        engine.reset();
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
    }
    engine.reset();
    engine = gangcity::testing::MakeGameEngine(data.str());
}

TEST_F(Bonus, UnreadableClaimTextCountsAsNoClaimAndTheWaitingDayShows) {
    engine::LogCapture log;
    engine->clock().SetLocal(2026, 12, 24, 10, 0, 0);
    engine->store().SetInt("onceAdded", 1);
    engine->store().SetInt("lastClaimedDay", 4);
    // Month 13 and hour 99 fit no culture, so no fallback can read this text.
    engine->store().SetString("LastClaimed", "24.13.2026 99:00");
    LoadScene("MainMenu");
    engine->Frames(2);
    EXPECT_TRUE(log.Contains("LastClaimed"));
    EXPECT_TRUE(Up(4));
    EXPECT_TRUE(Find("DailyBonusPanel")->activeSelf());
}

TEST_F(Bonus, TheClockSetBeforeTheClaimUnlocksNothing) {
    // A negative age puts the claim three hours ahead of the clock, at 13:00.
    Open(-3 * 3600.0, "en-US", "en-US");
    EXPECT_FALSE(Up(3));
    EXPECT_EQ(engine->store().GetInt("clicked"), 0);
}

TEST_F(Bonus, AClaimIsDoubledAtMostOnce) {
    engine->clock().SetLocal(2026, 12, 24, 10, 0, 0);
    engine->store().SetInt("onceAdded", 1);
    LoadScene("MainMenu");
    engine->Frames(2);
    Tap("DailyBonusPanel/BtnsToClaimReward[0]");
    auto* bonus = Find("Dailybonus")->GetComponent<Dailybonus>();
    bonus->DoubleRewardAfterAd();
    // The second call must change nothing: the claim and one doubling make 200 together.
    bonus->DoubleRewardAfterAd();
    EXPECT_EQ(DATASAVER::instance().Coins(), 200);
    EXPECT_EQ(Find("BonusPanel/BonusTxt")->GetComponent<engine::Text>()->text, "200");
}

TEST(BonusCountdown, HoursCountModulo48AndNegativeTimeShowsZero) {
    // The fraction is cut off, not rounded, or this would read as a full 24 hours. 50 hours below
    // leave 50 − 48 = 2.
    EXPECT_EQ(Dailybonus::CountdownText(86399.98f), "23:59:59");
    EXPECT_EQ(Dailybonus::CountdownText(3 * 3600 + 62), "03:01:02");
    EXPECT_EQ(Dailybonus::CountdownText(50 * 3600), "02:00:00");
    EXPECT_EQ(Dailybonus::CountdownText(-5.f), "00:00:00");
}

}  // namespace
}  // namespace game
