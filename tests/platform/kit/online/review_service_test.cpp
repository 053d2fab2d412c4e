/*
 * Follows ReviewService through its two steps, asking for a ReviewInfo and launching with it, and
 * counts the frames until each callback. A launch shows itself to the game as a pause of the
 * engine, so the tests read engine.paused() between single frames. With SetFails both steps answer
 * with an error and the engine is not paused.
 */
#include <gtest/gtest.h>

#include "online_fixture.hpp"
#include "platform/kit/online/review_service.hpp"

namespace engine::testing {
namespace {

class ReviewServiceTest : public ::testing::Test, public OnlineFixture {
protected:
    ReviewService& reviews = engine.Service<ReviewService>();
};

TEST_F(ReviewServiceTest, ALaunchLeavesTheAppOnTheNextFrameAndComesBackAFrameLater) {
    std::optional<ReviewService::ReviewInfo> info;
    reviews.RequestReviewFlow([&](std::optional<ReviewService::ReviewInfo> i, std::optional<std::string> e) {
        EXPECT_FALSE(e);
        info = i;
    });
    EXPECT_FALSE(info) << "never inside the call";
    engine.Frames(1);
    ASSERT_TRUE(info);
    bool done = false;
    reviews.LaunchReviewFlow(*info, [&](std::optional<std::string> e) {
        EXPECT_FALSE(e);
        done = true;
    });
    EXPECT_FALSE(engine.paused());
    // The first frame after the launch pauses the engine without an answer; the second resumes it
    // and calls back.
    engine.Frames(1);
    EXPECT_TRUE(engine.paused());
    EXPECT_FALSE(done);
    engine.Frames(1);
    EXPECT_FALSE(engine.paused());
    EXPECT_TRUE(done);
    EXPECT_EQ(reviews.Requests(), 1);
    EXPECT_EQ(reviews.Launches(), 1);
}

TEST_F(ReviewServiceTest, AFailingServiceAnswersErrorsAndLeavesNothing) {
    reviews.SetFails(true);
    std::optional<std::string> requestError, launchError;
    reviews.RequestReviewFlow([&](std::optional<ReviewService::ReviewInfo> i, std::optional<std::string> e) {
        EXPECT_FALSE(i);
        requestError = e;
    });
    // An empty info will do here, since the failing service answers with an error anyway.
    reviews.LaunchReviewFlow({}, [&](std::optional<std::string> e) { launchError = e; });
    // Two frames are what a successful launch needs to leave and return, so both errors must have
    // come by then.
    engine.Frames(2);
    EXPECT_TRUE(requestError);
    EXPECT_TRUE(launchError);
    EXPECT_FALSE(engine.paused());
    // A failed launch is not counted.
    EXPECT_EQ(reviews.Launches(), 0);
}

}  // namespace
}  // namespace engine::testing
