#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

/// The kinds of advertisement the simulated networks offer. The first network has everything but the
/// backup interstitial, which is the second network's only placement.
enum class AdKind {
    Rewarded,
    RewardedInterstitial,
    Interstitial,
    MainMenuInterstitial,
    BackupInterstitial,
    AppOpen,
    BannerLeft,
    BannerRight,
    BannerMedium,
};
inline constexpr std::size_t kAdKindCount = 9;

/// Readable name of a kind ("rewarded", "banner left", ...), for logs and dumps.
[[nodiscard]] std::string_view AdKindName(AdKind kind);
/// The left, right and medium banners.
[[nodiscard]] bool IsBanner(AdKind kind);
/// Rewarded and rewarded interstitial: the kinds that pay the viewer.
[[nodiscard]] bool IsRewarding(AdKind kind);

/// What a full-screen show reports back. Both run on the main thread at the start of a later frame,
/// never inside `AdSimulation::Show`; either may be empty.
struct AdShowCallbacks {
    /// The viewer watched a rewarding kind to its end; `amount` and `type` describe the reward.
    /// The type text lives only during the call.
    std::function<void(double amount, const std::string& type)> onEarned;
    /// The advertisement closed (after `onEarned` when both run).
    std::function<void()> onClosed;
};

/// One advertisement shown, as recorded for tests and dumps.
struct AdShowRecord {
    AdKind kind;
    std::string unit;
    std::uint64_t frame;
    /// Seconds of real time since start-up when it was shown.
    double realTime;
};

/// The two simulated advertising networks: settable inventory per kind (fill or no fill), a viewer who
/// earns or skips rewards, and a watch duration in seconds of real time. A network with fill always has a
/// fresh advertisement ready once the previous one has closed. Every answer of the networks reaches the
/// game on the main thread at the start of a later frame (through `Engine::Post`), never inside the call
/// that asked. Reach it as `Engine::Current().Service<AdSimulation>()`.
///
/// Defaults: nothing is ready (no fill), the viewer earns, the watch duration is 0 (a shown advertisement
/// closes on the next frame).
class AdSimulation {
public:
    /// Binds to the current engine, whose frames deliver the networks' answers.
    AdSimulation();
    ~AdSimulation();
    AdSimulation(const AdSimulation&) = delete;
    AdSimulation& operator=(const AdSimulation&) = delete;

    // Settings.

    /// Whether the network has inventory for `kind`. Takes effect for the next readiness query, show or
    /// banner load.
    void SetFill(AdKind kind, bool fill);
    /// Whether the network has inventory for `kind`.
    [[nodiscard]] bool Fill(AdKind kind) const;
    /// Sets a group by the word of the scenario scripts: "rewarded", "rewardedint", "interstitial" (the
    /// gameplay, main-menu and backup interstitials), "banner" (all three banners) or "appopen". False
    /// for an unknown word (nothing changes).
    bool SetFill(std::string_view word, bool fill);
    /// Whether the viewer watches a rewarding advertisement to its end (true) or leaves early.
    void SetViewerEarns(bool earns) { viewerEarns_ = earns; }
    [[nodiscard]] bool ViewerEarns() const { return viewerEarns_; }
    /// How long a shown advertisement stays up, in seconds of real time (negative counts as 0).
    void SetWatchDuration(double seconds) { watchDuration_ = seconds > 0 ? seconds : 0; }
    [[nodiscard]] double WatchDuration() const { return watchDuration_; }
    /// The reward a rewarding advertisement reports (default 1 "Reward").
    void SetReward(double amount, std::string type);

    // The networks.

    /// Initialises the networks. The simulated networks are ready at once, so `done` runs before this
    /// returns: a script that sets a kind's fill before its first scene finds that kind ready on the
    /// scene's first frame.
    void Initialize(std::function<void()> done);
    /// True once an initialisation has completed.
    [[nodiscard]] bool IsInitialized() const { return initialized_; }
    /// Records a load request for a full-screen `kind` (readiness follows the fill setting).
    void Request(AdKind kind);
    /// True when a full-screen advertisement of `kind` could be shown now: the kind has fill and no
    /// advertisement is up.
    [[nodiscard]] bool IsReady(AdKind kind) const;
    /// Shows a full-screen advertisement of `kind` for `unit` (recorded as given). Returns false and
    /// reports nothing when it is not ready. Otherwise, once the watch duration of real time has passed
    /// (at the earliest on the next frame), runs `onEarned` when the kind rewards and the viewer earns,
    /// then `onClosed`.
    bool Show(AdKind kind, std::string_view unit, AdShowCallbacks callbacks);
    /// True while a full-screen advertisement is up.
    [[nodiscard]] bool IsShowing() const { return showing_.has_value(); }

    // Banners: a view is created by its first load and kept until destroyed.

    /// Creates (or re-creates) the banner view of `kind` and loads it; `done(loaded)` runs at the start of
    /// the next frame with the fill of that moment. A new view starts hidden.
    void LoadBanner(AdKind kind, std::string_view unit, std::function<void(bool loaded)> done);
    /// True while `kind` has a view (from its first load until it is destroyed).
    [[nodiscard]] bool HasBannerView(AdKind kind) const;
    /// Makes the view visible; no effect without a view.
    void ShowBanner(AdKind kind);
    /// Makes the view invisible; no effect without a view.
    void HideBanner(AdKind kind);
    /// Removes the view; an answer still on its way for it is dropped.
    void DestroyBanner(AdKind kind);
    /// A banner the player sees: its view is visible and holds a loaded advertisement.
    [[nodiscard]] bool IsBannerShown(AdKind kind) const;
    [[nodiscard]] std::vector<AdKind> ShownBanners() const;

    // Records.

    /// Full-screen advertisements of `kind` shown so far.
    [[nodiscard]] int ShownCount(AdKind kind) const;
    [[nodiscard]] int TotalShown() const { return static_cast<int>(shows_.size()); }
    [[nodiscard]] const std::vector<AdShowRecord>& Shows() const { return shows_; }
    /// Rewards earned so far.
    [[nodiscard]] int RewardsEarned() const { return rewardsEarned_; }
    /// Load requests recorded for `kind` (banner loads included).
    [[nodiscard]] int RequestCount(AdKind kind) const;

private:
    struct Showing {
        AdKind kind;
        AdShowCallbacks callbacks;
        double due;
        std::uint64_t frame;
    };
    struct Banner {
        bool view = false;
        bool loaded = false;
        bool visible = false;
        std::uint64_t generation = 0;
    };

    void SchedulePump();
    void Pump();
    [[nodiscard]] static std::size_t Index(AdKind kind) { return static_cast<std::size_t>(kind); }

    Engine& engine_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::array<bool, kAdKindCount> fill_{};
    std::array<int, kAdKindCount> requests_{};
    std::array<Banner, kAdKindCount> banners_{};
    bool viewerEarns_ = true;
    double watchDuration_ = 0;
    double rewardAmount_ = 1;
    std::string rewardType_ = "Reward";
    bool initialized_ = false;
    std::optional<Showing> showing_;
    bool pumpPosted_ = false;
    std::vector<AdShowRecord> shows_;
    int rewardsEarned_ = 0;
};

}  // namespace engine
