/*
 * Tests the star rating prompts, from the button tap through the stored answer to the store
 * review. The fixture builds the online objects once per test, and the tests then tap buttons by
 * object path and read back time scale, volume, stored status and the counters of the simulated
 * services. Objects keep their state inside a test, so a test that rates more than once resets
 * panel, stars and stored answer in between.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/audio.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/kit/online/review_service.hpp"
#include "platform/log.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"
#include "scenes/online_parts.hpp"
#include "services/ads_manager.hpp"
#include "services/app_open_ad_controller.hpp"
#include "services/rate_manager.hpp"
#include "services_fixture.hpp"

namespace game::testing {
namespace {

class Rating : public ServicesTest {
protected:
    engine::ReviewService& reviews = engine.Service<engine::ReviewService>();
    engine::AdSimulation& sim = engine.Service<engine::AdSimulation>();

    // The options are changed before the objects are built from them. The member references above
    // are bound before this body runs.
    Rating() {
        scenes::SceneOptions options;
        options.remoteConfigSource.clear();
        scenes::EnsureOnlineObjects(options);
    }
    // Throws instead of using ASSERT, because it returns a reference and ASSERT works only in
    // functions returning void.
    engine::GameObject& Find(const std::string& path) {
        engine::GameObject* o = engine.FindObject(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // A failed ASSERT leaves only this helper. The calling test goes on, but is marked as failed.
    void Tap(const std::string& path) { ASSERT_TRUE(Find(path).GetComponent<engine::Button>()->Click()) << path; }
    // Adds up the stars' own active flags, so the count does not depend on whether the panel above
    // them is shown.
    int StarsLit() {
        int n = 0;
        for (int k = 0; k < 5; ++k) n += Find(fmt::format("rateManager/rateObject/ReviewPannel/AllStars[{}]", k)).activeSelf();
        return n;
    }
};

TEST_F(Rating, EachStarButtonLightsItsStarsStoresTheAnswerAndFromThreeStarsOpensTheReview) {
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(rateManager::instance);
        // From here to the stored status, the state of the previous pass is undone: the panel
        // closed itself, stars were lit, the review object may be active and the answer was saved.
        Find("rateManager/rateObject/ReviewPannel").SetActive(true);
        for (int s = 0; s < 5; ++s) Find(fmt::format("rateManager/rateObject/ReviewPannel/AllStars[{}]", s)).SetActive(false);
        engine::GameObject& reviewObject = Find("rateManager/rateObject/ReviewPannel/ReviewObject");
        reviewObject.SetActive(false);
        engine.store().SetInt("RateUsStatus", 0);
        rateManager::instance->activeRateUs();
        EXPECT_TRUE(Find("rateManager/rateObject").activeSelf());
        EXPECT_EQ(engine.timeScale(), 0.f);
        EXPECT_EQ(engine::AudioListener::volume(), 0.f);
        // The counter runs on through all five passes, so only the difference made by this tap is
        // checked.
        const int requests = reviews.Requests();
        Tap(fmt::format("rateManager/rateObject/ReviewPannel/RateStar{}", k));
        EXPECT_EQ(StarsLit(), k) << "f = k/5 lights k stars (0.6 lights three)";
        // The stored value is 5 for each star button, so it marks the prompt as answered and does
        // not tell which star was chosen.
        EXPECT_EQ(engine.store().GetInt("RateUsStatus"), 5);
        EXPECT_EQ(reviewObject.activeSelf(), k >= 3);
        EXPECT_EQ(engine.timeScale(), 1.f) << "time and sound resume at once";
        EXPECT_EQ(engine::AudioListener::volume(), 1.f);
        EXPECT_FALSE(Find("rateManager/rateObject/ReviewPannel/Hand").activeSelf());
        EXPECT_EQ(engine.Service<engine::Analytics>().Count(fmt::format("RateStar{}", k)), 1);
        // 0.45 s is just before the closing time and the next 0.1 s, reaching 0.55 s, is just
        // after it.
        engine.Advance(0.45);
        EXPECT_TRUE(Find("rateManager/rateObject/ReviewPannel").activeSelf());
        engine.Advance(0.1);
        EXPECT_FALSE(Find("rateManager/rateObject/ReviewPannel").activeSelf()) << "closed 0.5 s after the choice";
        // The review starts before the review object's first frame, that is when it is first shown.
        EXPECT_EQ(reviews.Requests() - requests, k == 3 ? 1 : 0);
        // The choice hid the hand, so it is put back for the same check in the next pass.
        Find("rateManager/rateObject/ReviewPannel/Hand").SetActive(true);
    }
    EXPECT_EQ(reviews.Launches(), 1);
}

// The fraction is multiplied by 5 and rounded up, with a tolerance. 0.6f lies slightly above 0.6,
// so its exact product lies slightly above 3 and a plain ceiling could give 4. 0.61 gives 3.05 and
// does count as 4 stars, while 2.0 gives 10 and is held at 5.
TEST_F(Rating, StarCountsAreRoundedSoThatFloatProductsDoNotLightAnExtraStar) {
    struct Case {
        float f;
        int stars;
    };
    for (const Case& c : {Case{0.2f, 1}, Case{0.4f, 2}, Case{0.6f, 3}, Case{0.8f, 4}, Case{1.0f, 5}, Case{0.f, 0},
                          Case{0.61f, 4}, Case{2.f, 5}}) {
        SCOPED_TRACE(c.f);
        EXPECT_EQ(ReviewHandling::StarsFor(c.f), c.stars);
    }
}

TEST_F(Rating, AReviewLaunchLeavesAndReentersTheAppWithoutAnAppOpenAdAndAnErrorIsSilent) {
    // Fill has to be on before the ads object is built, so that its load at start finds an ad.
    sim.SetFill("appopen", true);
    BuildAdsManagerObject();
    engine.Frames(3);
    // Without an ad ready to show, the later count of zero shown ads would prove nothing.
    ASSERT_TRUE(AppOpenAdController::Instance && AppOpenAdController::Instance->IsAdAvailable());
    rateManager::instance->activeRateUs();
    Tap("rateManager/rateObject/ReviewPannel/RateStar4");
    engine.Frames(4);
    EXPECT_EQ(reviews.Launches(), 1);
    EXPECT_EQ(sim.ShownCount(engine::AdKind::AppOpen), 0) << "returning from the store shows no app-open ad";

    engine::LogCapture log;
    reviews.SetFails(true);
    engine::GameObject& reviewObject = Find("rateManager/rateObject/ReviewPannel/ReviewObject");
    engine.store().SetInt("RateUsStatus", 0);
    Find("rateManager/rateObject/ReviewPannel").SetActive(true);
    reviewObject.SetActive(false);
    // The review component already present has had its start, so a fresh one is added while the
    // object is inactive. It begins when the object is switched on and then meets the failing
    // service.
    Find("rateManager/rateObject/ReviewPannel/ReviewObject").AddComponent<ReviewManger>();
    reviewObject.SetActive(true);
    engine.Frames(3);
    // Still the one launch from the first half: the failed attempt adds none.
    EXPECT_EQ(reviews.Launches(), 1);
    EXPECT_EQ(log.ErrorCount(), 0) << "a failed review ends without a message";
}

TEST_F(Rating, TheMainMenuPromptOpensOnlyWhileUnansweredAndSlowsTime) {
    engine::GameObject& menuPanel = engine::GameObject::Create("MenuPanel");
    {
        // The batch ends with its block, before the first frame runs on the finished objects.
        engine::Engine::ConstructionBatch batch;
        scenes::BuildMainMenuRating(menuPanel);
    }
    engine.Frames(1);
    ASSERT_TRUE(rateUsManager::instance);
    Tap("MenuPanel/activeRateUs");
    EXPECT_TRUE(Find("rateUsManager/rateUsObject").activeSelf());
    // This prompt slows time to 0.3, while the one during play stops it at 0.
    EXPECT_FLOAT_EQ(engine.timeScale(), 0.3f);
    EXPECT_EQ(engine::AudioListener::volume(), 0.f);
    Tap("rateUsManager/rateUsObject/ReviewPannel/RateStar1");
    EXPECT_EQ(engine.timeScale(), 1.f);
    // The object is hidden by hand, so that a second tap would visibly bring it back if the stored
    // answer were ignored.
    Find("rateUsManager/rateUsObject").SetActive(false);
    Tap("MenuPanel/activeRateUs");
    EXPECT_FALSE(Find("rateUsManager/rateUsObject").activeSelf()) << "answered: nothing asks again";
}

}  // namespace
}  // namespace game::testing
