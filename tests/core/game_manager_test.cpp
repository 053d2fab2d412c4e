/*
 * Drives the gameplay scene's GameManager by writing its countdown, mode and panel fields directly
 * and then advancing simulated time. The checks read back which offer panel opened, the time
 * scale, the camera and light settings, the stored control choice and the rating prompt.
 * GameManager::Instance is taken only after LoadScene, and what the scene reads while loading,
 * such as the device memory, has to be set before it.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/game_manager.hpp"
#include "game_fixture.hpp"
#include "platform/engine.hpp"
#include "platform/store/prefs_store.hpp"
#include "services/rate_manager.hpp"

namespace gangcity::testing {
namespace {

class OfferChoice : public GameFixture, public ::testing::WithParamInterface<std::uint64_t> {
protected:
    // The parameter goes to the fixture's constructor, so it is in force before a scene loads. The
    // range at the suite's instantiation excludes its end, giving the values 1 to 12.
    OfferChoice() : GameFixture(GetParam()) {}

    /// Lets the countdown run out and returns the offer panel that opened (-1 for none).
    int OpenedOffer() {
        game::GameManager& gm = *game::GameManager::Instance;
        gm.CountDownStart = true;
        // With 0.01 s left, the 0.2 s advanced below is sure to carry the countdown past zero.
        gm.timeRemaining = 0.01f;
        Advance(0.2);
        int opened = -1;
        for (std::size_t i = 0; i < gm.OfferPanels.size(); ++i)
            if (gm.OfferPanels[i]->activeSelf()) opened = static_cast<int>(i);
        return opened;
    }
};

TEST_P(OfferChoice, InACarOnlyTheCashNosAndLastOffersOpen) {
    LoadScene("GangsterGamePlay");
    game::GameManager::Instance->InCar = true;
    const int opened = OpenedOffer();
    // The lower bound also rejects -1, so this fails when no panel opens at all.
    EXPECT_GE(opened, 5);
    EXPECT_LE(opened, 7);
    EXPECT_EQ(engine->timeScale(), 0.f);
}

TEST_P(OfferChoice, OnFootOrInABoatAnyOfferCanOpen) {
    LoadScene("GangsterGamePlay");
    // Even parameters test the boat and odd ones walking, six runs of each.
    game::GameManager::Instance->InBoat = GetParam() % 2 == 0;
    const int opened = OpenedOffer();
    EXPECT_GE(opened, 0);
    EXPECT_LE(opened, 7);
}

INSTANTIATE_TEST_SUITE_P(Seeds, OfferChoice, ::testing::Range<std::uint64_t>(1, 13));

class GameManagerFlows : public GameFixture {};

TEST_F(GameManagerFlows, OnFootTheChoiceCoversEveryPanelOverManyCountdowns) {
    LoadScene("GangsterGamePlay");
    game::GameManager& gm = *game::GameManager::Instance;
    std::set<int> seen;
    // The panel is drawn at random, so many rounds are needed. If all eight were equally likely,
    // the chance of missing one in 80 rounds would be at most 8 × (7/8)^80, about 0.0002.
    for (int round = 0; round < 80; ++round) {
        gm.CountDownStart = true;
        gm.timeRemaining = 0.01f;
        Advance(0.2);
        for (std::size_t i = 0; i < gm.OfferPanels.size(); ++i)
            if (gm.OfferPanels[i]->activeSelf()) seen.insert(static_cast<int>(i));
        gm.AfterAdOff();
        // An open offer can leave the time scale at 0, which would hold up the next round's
        // countdown.
        engine->SetTimeScale(1);
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST_F(GameManagerFlows, DuringAMissionTheCountdownEndsInAResetWithoutAPanel) {
    LoadScene("GangsterGamePlay");
    game::GameManager& gm = *game::GameManager::Instance;
    gm.OtherPanelactive = true;  // a panel covering play counts like a mission here
    gm.CountDownStart = true;
    gm.timeRemaining = 0.01f;
    Advance(0.2);
    for (const auto& panel : gm.OfferPanels) EXPECT_FALSE(panel->activeSelf());
    // The test left 0.01 here, so 5 can only come from the reset.
    EXPECT_FLOAT_EQ(gm.timeRemaining, 5.f);
    EXPECT_EQ(engine->timeScale(), 1.f);
}

TEST_F(GameManagerFlows, StartingTheOfferTimerTwiceKeepsOneRepeater) {
    LoadScene("GangsterGamePlay");
    game::GameManager& gm = *game::GameManager::Instance;
    gm.startAutoF();
    gm.startAutoF();
    Advance(140.2);
    EXPECT_TRUE(gm.CountDownStart);
    gm.CountDownStart = false;
    // Ten seconds outlast the 1 s advanced next, so a countdown restarted by a second repeater
    // could not run out unnoticed before the check.
    gm.timeRemaining = 10.f;
    Advance(1);
    EXPECT_FALSE(gm.CountDownStart) << "a second repeater fired a moment after the first";
}

// One row gives a memory size and the settings expected for it; quality is the number stored under
// "QualityLevel".
struct MemoryTier {
    int megabytes;
    float farClip;
    bool shadows;
    int quality;
    bool eightGB, sixGB;
};

class ViewSettings : public GameFixture, public ::testing::WithParamInterface<MemoryTier> {};

TEST_P(ViewSettings, TheDeviceMemoryPicksTheTier) {
    const MemoryTier tier = GetParam();
    // Must come before LoadScene, because the tier is already picked when loading returns.
    engine->device().systemMemorySize = tier.megabytes;
    LoadScene("GangsterGamePlay");
    game::GameManager& gm = *game::GameManager::Instance;
    EXPECT_FLOAT_EQ(gm.QorCam->farClipPlane, tier.farClip);
    EXPECT_FLOAT_EQ(gm.CharacterCam->farClipPlane, tier.farClip);
    EXPECT_EQ(gm.ShadowLight->activeSelf(), tier.shadows);
    EXPECT_EQ(gm.SimpleLight->activeSelf(), !tier.shadows);
    EXPECT_EQ(engine->store().GetInt("QualityLevel"), tier.quality);
    EXPECT_EQ(static_cast<bool>(gm.EightGB), tier.eightGB);
    EXPECT_EQ(static_cast<bool>(gm.SixGB), tier.sixGB);
    EXPECT_TRUE(gm.ThreeGB);
}

// The sizes sit in pairs around each limit: 8000 and 6000 belong to the tier above, while 4000
// belongs to the tier below and 4001 to the middle one.
INSTANTIATE_TEST_SUITE_P(Tiers, ViewSettings,
                         ::testing::Values(MemoryTier{8000, 1000, true, 3, true, true},
                                           MemoryTier{7999, 1000, true, 3, false, true},
                                           MemoryTier{6000, 1000, true, 3, false, true},
                                           MemoryTier{5999, 600, false, 1, false, false},
                                           MemoryTier{4001, 600, false, 1, false, false},
                                           MemoryTier{4000, 350, false, 1, false, false}));

TEST_F(GameManagerFlows, ControlChoiceIsStoredAndAnUnknownChoiceChangesNothing) {
    LoadScene("GangsterGamePlay");
    game::GameManager& gm = *game::GameManager::Instance;
    gm.SetController(0);
    EXPECT_EQ(engine->store().GetInt("Arrow"), 1);
    EXPECT_EQ(engine->store().GetInt("Steering"), 0);
    EXPECT_TRUE(gm.ArrowSelected->activeSelf());
    // 2 is the unknown choice, so the arrows chosen just before stay stored.
    gm.SetController(2);
    EXPECT_EQ(engine->store().GetInt("Arrow"), 1);
    gm.SetController(1);
    EXPECT_EQ(engine->store().GetInt("Arrow"), 0);
    EXPECT_EQ(engine->store().GetInt("Steering"), 1);
    EXPECT_TRUE(gm.SteeringSelected->activeSelf());
}

TEST_F(GameManagerFlows, TheRatingPromptIsRetriedWhilePlayIsCovered) {
    LoadScene("GangsterGamePlay");
    game::GameManager& gm = *game::GameManager::Instance;
    auto& rate = engine::GameObject::Create("RateUs").AddComponent<game::rateManager>();
    rate.rateObject = &engine::GameObject::Create("RatePanel");
    rate.rateObject->SetActive(false);
    // The first try falls between 89 s and 91 s, and the panel has to be up before it.
    Advance(89);
    gm.OtherPanelactive = true;
    Advance(2);
    EXPECT_TRUE(gm.IsInvoking(&game::GameManager::GoForRateUs));
    EXPECT_FALSE(rate.rateObject->activeSelf()) << "not over a covering panel";
    // Uncovered, the retry 40 s after the first try shows the prompt and stops play.
    gm.OtherPanelactive = false;
    // This brings the clock to 129.9 s, just short of a retry at 90 + 40 = 130 s; the next 0.2 s
    // passes it.
    Advance(38.9);
    EXPECT_FALSE(rate.rateObject->activeSelf());
    Advance(0.2);
    EXPECT_TRUE(rate.rateObject->activeSelf());
    // The test cleared this flag above, so the prompt itself has set it again.
    EXPECT_TRUE(gm.OtherPanelactive);
    EXPECT_EQ(engine->timeScale(), 0.f);
}

}  // namespace
}  // namespace gangcity::testing
