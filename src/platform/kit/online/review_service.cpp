/*
 * Simulates a store review by posting answers to the engine, so no callback runs inside the call
 * that asked. A launch chains two posts: the first pauses the engine, the second resumes it and
 * answers. Posted steps hold a weak reference to alive_ and do nothing once the service is gone.
 */
#include "platform/kit/online/review_service.hpp"

#include "platform/engine.hpp"

namespace engine {

ReviewService::ReviewService() : engine_(Engine::Current()) {}

ReviewService::~ReviewService() {
    *alive_ = false;
}

void ReviewService::RequestReviewFlow(
    std::function<void(std::optional<ReviewInfo>, std::optional<std::string>)> done) {
    ++requests_;
    std::weak_ptr<bool> alive = alive_;
    // Copied now, so a later SetFails does not change the answer to this request.
    const bool fails = fails_;
    const int id = requests_;
    engine_.Post([alive, done, fails, id] {
        if (alive.expired() || !done)
            return;
        if (fails)
            done(std::nullopt, std::string("the review service is not available"));
        else
            done(ReviewInfo{id}, std::nullopt);
    });
}

void ReviewService::LaunchReviewFlow(const ReviewInfo&, std::function<void(std::optional<std::string>)> done) {
    std::weak_ptr<bool> alive = alive_;
    if (fails_) {
        engine_.Post([alive, done] {
            if (!alive.expired() && done)
                done(std::string("the review flow could not start"));
        });
        return;
    }
    ++launches_;
    Engine* engine = &engine_;
    engine_.Post([alive, engine, done] {
        if (alive.expired())
            return;
        // Remembered so that a game already paused before the launch stays paused after it.
        const bool wasPaused = engine->paused();
        engine->SetPaused(true);
        engine->Post([alive, engine, done, wasPaused] {
            if (alive.expired())
                return;
            if (!wasPaused)
                engine->SetPaused(false);
            if (done)
                done(std::nullopt);
        });
    });
}

}  // namespace engine
