#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class Engine;

/// The store's in-app review service: request review information, then launch the review flow with it.
/// The headless build records what it was asked and can be set to fail. Every answer comes on the main
/// thread at the start of a later frame; a launch takes the player out of the application for a frame.
/// Reach it as `Engine::Current().Service<ReviewService>()`.
class ReviewService {
public:
    struct ReviewInfo {
        int id = 0;
    };

    ReviewService();
    ~ReviewService();
    ReviewService(const ReviewService&) = delete;
    ReviewService& operator=(const ReviewService&) = delete;

    /// `done(info, error)`: review information, or an error text.
    void RequestReviewFlow(std::function<void(std::optional<ReviewInfo> info, std::optional<std::string> error)> done);
    /// Leaves the application on the next frame and re-enters it a frame later, then `done(error)`.
    void LaunchReviewFlow(const ReviewInfo& info, std::function<void(std::optional<std::string> error)> done);

    /// Every request answers an error.
    void SetFails(bool fails) { fails_ = fails; }
    [[nodiscard]] int Requests() const { return requests_; }
    [[nodiscard]] int Launches() const { return launches_; }

private:
    Engine& engine_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool fails_ = false;
    int requests_ = 0;
    int launches_ = 0;
};

}  // namespace engine
