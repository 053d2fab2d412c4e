#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/online/ad_networks.hpp"
#include "platform/random.hpp"

namespace engine {

class Engine;

/// The kinds of advertisement the simulated networks offer. The first network has everything but the
/// backup interstitial, which is the second network's placement.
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
    BackupRewarded,
};
inline constexpr std::size_t kAdKindCount = 10;

/// Readable name of a kind ("rewarded", "banner left", ...), for logs and dumps.
[[nodiscard]] std::string_view AdKindName(AdKind kind);
/// The left, right and medium banners.
[[nodiscard]] bool IsBanner(AdKind kind);
/// Rewarded, rewarded interstitial and the second network's rewarded placement: the kinds that pay.
[[nodiscard]] bool IsRewarding(AdKind kind);

/// In which order a rewarding show reports its reward and its end.
enum class RewardOrder {
    /// Earned, then closed (or completed).
    EarnClose,
    /// Closed, then earned (at once, or a set number of seconds of real time later).
    CloseEarn,
    /// Earned twice, then closed; on the second network, completion is reported twice.
    EarnTwice,
};

/// What the consent flow of the first network answers.
enum class ConsentMode {
    NotRequired,
    Required,
    /// The consent information request fails.
    InfoError,
    /// The form fails to load.
    FormLoadError,
    /// The form fails to show.
    FormShowError,
};

/// One advertisement shown, as recorded for tests and dumps.
struct AdShowRecord {
    AdKind kind;
    std::string unit;
    std::uint64_t frame;
    /// Seconds of real time since start-up when it was shown.
    double realTime;
};

/// The two simulated advertising networks behind `AdNetworks`: settable inventory per kind, load latency,
/// watch duration, a viewer who earns or skips, failures to open, the consent answer and the order in which
/// a rewarding show reports. Every answer reaches the game on the main thread at the start of a later
/// frame, never inside the call that asked. A full-screen show sends the application to the background
/// (`Engine::SetPaused(true)`) as the advertisement opens and brings it back once the advertisement has
/// left the screen, just before its close or completion is reported.
///
/// Defaults: nothing is filled (a load answers a no-fill error), the viewer earns, loads and
/// initialisation answer on the next frame, a shown advertisement leaves the screen on the next frame,
/// earn-close, consent not required. Reach it as `Engine::Current().Service<AdSimulation>()`.
class AdSimulation {
public:
    /// Binds to the current engine, whose frames deliver the networks' answers.
    AdSimulation();
    ~AdSimulation();
    AdSimulation(const AdSimulation&) = delete;
    AdSimulation& operator=(const AdSimulation&) = delete;

    [[nodiscard]] FirstAdNetwork& First();
    [[nodiscard]] SecondAdNetwork& Second();

    // Settings.

    /// Whether the network has inventory for `kind`: a load answers with an advertisement or with no
    /// fill. Taking inventory away also withdraws the advertisements of `kind` that are held and not on
    /// screen (they can no longer be shown).
    void SetFill(AdKind kind, bool fill);
    [[nodiscard]] bool Fill(AdKind kind) const;
    /// Sets a group by the word of the scenario scripts: "rewarded", "rewardedint", "interstitial" (the
    /// gameplay, main-menu and backup interstitials), "banner" (all three banners), "appopen" or "backup"
    /// (the second network's interstitial). False for an unknown word (nothing changes).
    bool SetFill(std::string_view word, bool fill);
    /// The kinds a script word names (empty for an unknown word).
    [[nodiscard]] static std::vector<AdKind> KindsOfWord(std::string_view word);
    /// A load without fill answers neither an advertisement nor an error (instead of a no-fill error).
    void SetNoFillSilent(AdKind kind, bool silent);
    /// Seconds of real time before a load or an initialisation answers (0: the next frame).
    void SetLoadLatency(double seconds) { loadLatency_ = seconds > 0 ? seconds : 0; }
    [[nodiscard]] double LoadLatency() const { return loadLatency_; }
    /// Whether the viewer watches a rewarding advertisement to its end (true) or leaves early.
    void SetViewerEarns(bool earns) { viewerEarns_ = earns; }
    [[nodiscard]] bool ViewerEarns() const { return viewerEarns_; }
    /// How long a shown advertisement stays up, in seconds of real time (negative counts as 0).
    void SetWatchDuration(double seconds) { watchDuration_ = seconds > 0 ? seconds : 0; }
    [[nodiscard]] double WatchDuration() const { return watchDuration_; }
    /// A show of `kind` fails to open.
    void SetFailToOpen(AdKind kind, bool fail);
    /// The order of a rewarding show's reports; `closeEarnDelay` seconds of real time between the close and
    /// the reward for CloseEarn.
    void SetRewardOrder(RewardOrder order, double closeEarnDelay = 0);
    [[nodiscard]] RewardOrder Order() const { return order_; }
    void SetConsent(ConsentMode mode) { consent_ = mode; }
    [[nodiscard]] ConsentMode Consent() const { return consent_; }
    /// Seconds of real time a shown consent form stays up before the user gives consent (default 1).
    void SetConsentAnswerDelay(double seconds) { consentDelay_ = seconds > 0 ? seconds : 0; }
    /// The reward a rewarding advertisement reports (default 1 "Reward").
    void SetReward(double amount, std::string type);

    /// Networks whose answers are drawn from their own generator seeded with `seed` instead of the settings
    /// above: each load fills with chance `fillChance`, each viewer earns with chance `earnChance`, each
    /// watch lasts from `minWatch` to `maxWatch` seconds of real time, and each rewarding show reports in
    /// any of the three orders (a close-earn up to 3 s apart).
    void DrawFromSeed(std::uint64_t seed, double fillChance, double earnChance, double minWatch, double maxWatch);
    [[nodiscard]] bool Draws() const { return draws_; }

    // Records.

    /// Full-screen advertisements of `kind` shown so far (shows that opened).
    [[nodiscard]] int ShownCount(AdKind kind) const;
    [[nodiscard]] int TotalShown() const { return static_cast<int>(shows_.size()); }
    [[nodiscard]] const std::vector<AdShowRecord>& Shows() const { return shows_; }
    /// Rewards reported earned so far (each report counts), in all and per kind.
    [[nodiscard]] int RewardsEarned() const { return rewardsEarned_; }
    [[nodiscard]] int RewardsEarned(AdKind kind) const { return earned_[Index(kind)]; }
    /// Load requests recorded for `kind` (banner loads included).
    [[nodiscard]] int RequestCount(AdKind kind) const { return requests_[Index(kind)]; }
    /// The unit (or placement) of each load request, in order.
    [[nodiscard]] const std::vector<std::string>& LoadedUnits() const { return loadedUnits_; }
    [[nodiscard]] int ConsentFormsShown() const { return formsShown_; }
    [[nodiscard]] int ConsentInfoRequests() const { return consentRequests_; }
    [[nodiscard]] const std::optional<ConsentRequestParameters>& LastConsentRequest() const {
        return lastConsentRequest_;
    }
    /// The second network's initialisations: game identifier and test flag.
    [[nodiscard]] const std::vector<std::pair<std::string, bool>>& SecondNetworkInits() const {
        return secondInits_;
    }
    /// True while a full-screen advertisement of either network is on screen.
    [[nodiscard]] bool IsShowing() const { return onScreen_; }
    /// The viewer leaves the advertisement on screen before its end (the window's skip button): it
    /// closes at the start of the next frame without its reward, whatever the viewer setting. False
    /// when nothing is on screen or its end is already on the way.
    bool LeaveShowing();

    // Banners.

    /// A banner the player sees: its view is visible and holds a loaded advertisement.
    [[nodiscard]] bool IsBannerShown(AdKind kind) const;
    [[nodiscard]] std::vector<AdKind> ShownBanners() const;
    [[nodiscard]] bool HasBannerView(AdKind kind) const;

    /// Runs now the load and initialisation answers that are waiting for a later frame, and those of the
    /// loads they ask for (between frames only; scripts use it so that a fill takes effect before their
    /// next line).
    void DeliverLoads();

private:
    class First_;
    class Second_;
    class FullScreen;
    class Banner;
    class Form;
    friend class First_;
    friend class Second_;
    friend class FullScreen;
    friend class Banner;
    friend class Form;

    /// How the show on screen ends: once, by its watch time running out (watched) or by the viewer
    /// leaving early.
    struct ShowEnd {
        bool done = false;
        std::function<void(bool watched)> run;
        void Finish(bool watched) {
            if (done)
                return;
            done = true;
            run(watched);
        }
    };

    struct Pending {
        double due;
        std::uint64_t afterFrame;
        std::uint64_t seq;
        bool load;
        std::function<void()> task;
    };

    /// Runs `task` at the start of the first later frame at least `delay` seconds of real time from now.
    void Later(double delay, std::function<void()> task, bool load = false);
    void Pump();
    void SchedulePump();
    /// Puts an advertisement on screen: the application goes to the background as it opens.
    void Open(AdKind kind, const std::string& unit);
    /// Takes it off the screen: the application returns to the foreground.
    void Leave();
    [[nodiscard]] static std::size_t Index(AdKind kind) { return static_cast<std::size_t>(kind); }
    [[nodiscard]] static AdKind KindOf(AdFormat format, const std::string& unit);
    /// Whether a load of `kind` finds inventory now (the setting, or a draw).
    [[nodiscard]] bool FillsNow(AdKind kind);
    /// How the next show goes: watch, viewer, order and close-earn delay (the settings, or draws).
    struct ShowPlan {
        double watch;
        bool earns;
        RewardOrder order;
        double closeEarnDelay;
    };
    [[nodiscard]] ShowPlan PlanShow();

    Engine& engine_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<First_> first_;
    std::unique_ptr<Second_> second_;
    std::array<bool, kAdKindCount> fill_{};
    std::array<bool, kAdKindCount> silent_{};
    std::array<bool, kAdKindCount> failOpen_{};
    std::array<int, kAdKindCount> requests_{};
    std::array<int, kAdKindCount> earned_{};
    std::array<std::uint64_t, kAdKindCount> withdrawn_{};
    std::array<std::weak_ptr<Banner>, kAdKindCount> banners_{};
    bool draws_ = false;
    Random drawRandom_;
    double fillChance_ = 1;
    double earnChance_ = 1;
    double minWatch_ = 0;
    double maxWatch_ = 0;
    bool viewerEarns_ = true;
    double watchDuration_ = 0;
    double loadLatency_ = 0;
    RewardOrder order_ = RewardOrder::EarnClose;
    double closeEarnDelay_ = 0;
    ConsentMode consent_ = ConsentMode::NotRequired;
    ConsentStatus consentStatus_ = ConsentStatus::Unknown;
    double consentDelay_ = 1;
    double rewardAmount_ = 1;
    std::string rewardType_ = "Reward";
    bool onScreen_ = false;
    bool pausedApp_ = false;
    std::shared_ptr<ShowEnd> showEnd_;
    std::vector<Pending> pending_;
    std::uint64_t seq_ = 0;
    bool pumpPosted_ = false;
    std::vector<AdShowRecord> shows_;
    std::vector<std::string> loadedUnits_;
    int rewardsEarned_ = 0;
    int formsShown_ = 0;
    int consentRequests_ = 0;
    std::optional<ConsentRequestParameters> lastConsentRequest_;
    std::vector<std::pair<std::string, bool>> secondInits_;
    std::vector<std::string> secondLoaded_;
};

}  // namespace engine
