#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/auto_player_report.hpp"
#include "app/run_networks.hpp"
#include "platform/random.hpp"

namespace engine {
class Engine;
class StaticFileHost;
}  // namespace engine

namespace game::scenes {
struct SceneOptions;
}

namespace game::app {

/// The automatic session's online side: advertising networks drawn from the seed, consent asked at the
/// first start, trips out of the application every 150–300 s of game time, the promotion files served
/// from a loopback host, and the player's answers to the rating prompt, the update dialogue and the
/// promotion tiles. It acts only by taps and by leaving and re-entering the application, and reads what
/// it reports from the game's state and the networks' records.
class OnlinePlay {
public:
    using Note = std::function<void(const std::string& what)>;
    /// Taps the button at `path` if it is clickable; true when it did.
    using Tap = std::function<bool(const std::string& path, const std::string& why)>;

    OnlinePlay(std::uint64_t seed, Note note, Tap tap);
    ~OnlinePlay();
    OnlinePlay(const OnlinePlay&) = delete;
    OnlinePlay& operator=(const OnlinePlay&) = delete;

    /// Before the first scene: the networks, consent, the promotion host and the configuration source
    /// (`remoteConfig` empty: the game's own file); the networks answer as `ads` says.
    void Prepare(engine::Engine& engine, scenes::SceneOptions& options, const std::string& remoteConfig,
                 RunAds ads = RunAds::Ready);
    /// After each frame: notes what the networks, the rewards and the downloads did; leaves and re-enters
    /// the application when it is time.
    void Watch(engine::Engine& engine);
    /// Answers the rating prompt and the update dialogue (they cover everything else); true when it tapped.
    bool AnswerPrompts(engine::Engine& engine);
    /// The player's other online choices: promotion tiles, a rewarded offer; true when it tapped something.
    bool Act(engine::Engine& engine);
    /// What the summary reports of the advertisements, rewards, trips out and promotions (after Finish).
    [[nodiscard]] const Figures& figures() const { return figures_; }
    /// Reward requests paid twice, or paid without an earned reward or a finished substitute.
    [[nodiscard]] const std::vector<std::string>& faults() const { return faults_; }

private:
    struct Request {
        std::string kind;
        int earned = 0;
        int interstitials = 0;
        int backups = 0;
    };
    void Attach(engine::Engine& engine);
    void OnRequested(engine::Engine& engine, const std::string& kind, std::uint64_t id);
    void OnPaid(engine::Engine& engine, const std::string& paidBy, std::uint64_t id);

    engine::Random random_;
    Note note_;
    Tap tap_;
    std::unique_ptr<engine::StaticFileHost> host_;
    bool attached_ = false;
    std::size_t showsNoted_ = 0;
    bool paused_ = false;
    double nextLeave_ = -1;
    bool returnNextFrame_ = false;
    int leaves_ = 0;
    int appReturns_ = 0;
    int completeEntries_ = 0;
    int formsNoted_ = 0;
    bool linkTapped_ = false;
    int tilesTapped_ = 0;
    bool menuVisitDone_ = false;
    bool pauseTileDone_ = false;
    std::map<std::uint64_t, Request> requests_;
    std::set<std::uint64_t> paid_;
    std::map<std::string, int> paidBy_;
    std::map<std::string, int> requestedKinds_;
    std::vector<std::string> faults_;
    /// The counts the summary reports, taken while the engine is still up.
    Figures figures_;

public:
    /// Takes the counts the summary reports from the engine (call before the engine goes).
    void Finish(engine::Engine& engine);
};

}  // namespace game::app
