/*
 * Plays both advertising networks inside the process, so that loads, shows, rewards and consent
 * run without a real one. The network, advertisement, banner and form objects are thin fronts that
 * share the simulation's switches, counters and screen state. Their callbacks go through Later
 * into one pending list, which Pump works off at the start of a later frame and DeliverLoads
 * empties early for loads. A show claims the screen, pauses the engine, then ends through a
 * ShowEnd that runs when the watch time is up or when LeaveShowing cuts it short.
 */
#include "platform/kit/online/ad_simulation.hpp"

#include <algorithm>

#include "platform/engine.hpp"
#include "platform/log.hpp"

namespace engine {

std::string_view AdKindName(AdKind kind) {
    switch (kind) {
        case AdKind::Rewarded:
            return "rewarded";
        case AdKind::RewardedInterstitial:
            return "rewarded interstitial";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::MainMenuInterstitial:
            return "main-menu interstitial";
        case AdKind::BackupInterstitial:
            return "backup interstitial";
        case AdKind::AppOpen:
            return "app open";
        case AdKind::BannerLeft:
            return "banner left";
        case AdKind::BannerRight:
            return "banner right";
        case AdKind::BannerMedium:
            return "banner medium";
        case AdKind::BackupRewarded:
            return "backup rewarded";
    }
    return "unknown";
}

bool IsBanner(AdKind kind) {
    return kind == AdKind::BannerLeft || kind == AdKind::BannerRight || kind == AdKind::BannerMedium;
}

bool IsRewarding(AdKind kind) {
    return kind == AdKind::Rewarded || kind == AdKind::RewardedInterstitial || kind == AdKind::BackupRewarded;
}

FirstAdNetwork& AdNetworks::First() {
    return first_ ? *first_ : Engine::Current().Service<AdSimulation>().First();
}

SecondAdNetwork& AdNetworks::Second() {
    return second_ ? *second_ : Engine::Current().Service<AdSimulation>().Second();
}

// Replaces both slots together: a first network passed with null for the second is used beside the
// simulated second one.
void AdNetworks::Install(FirstAdNetwork* first, SecondAdNetwork* second) {
    first_ = first;
    second_ = second;
}

namespace {

// Lowers text alone, so needle has to be given in lower case: "Rewarded_Main" contains "rewarded",
// but the needle "Rewarded" would match nothing.
bool Contains(const std::string& text, std::string_view needle) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(needle) != std::string::npos;
}

}  // namespace

// ---- a full-screen advertisement of the first network ----

class AdSimulation::FullScreen : public FullScreenAd, public std::enable_shared_from_this<FullScreen> {
public:
    // Notes how often this kind had been withdrawn when the advertisement was delivered. SetFill
    // raises that count, so an advertisement delivered at count 0 can no longer be shown once the
    // count is 1, and turning the fill on again does not bring it back.
    FullScreen(AdSimulation& sim, AdKind kind, std::string unit)
        : sim_(sim), alive_(sim.alive_), kind_(kind), unit_(std::move(unit)), generation_(sim.withdrawn_[Index(kind)]) {}

    bool CanShowAd() const override {
        return !alive_.expired() && state_ == State::Ready && sim_.withdrawn_[Index(kind_)] == generation_;
    }

    // Claims the screen at once but raises its events later. The plan for watch time and reward is
    // fixed here, before the viewer starts, and the end of the show is packed into a ShowEnd that
    // both the timer and LeaveShowing can reach.
    void Show(std::function<void(double, const std::string&)> onEarned) override {
        if (alive_.expired())
            return;
        std::weak_ptr<FullScreen> self = weak_from_this();
        auto fail = [self](AdError error) {
            if (auto ad = self.lock(); ad && !ad->destroyed() && ad->OnAdFullScreenContentFailed)
                ad->OnAdFullScreenContentFailed(error);
        };
        // Refused while an advertisement of either network is on screen. The state stays Ready in
        // that case, so the same advertisement can be shown later.
        if (!CanShowAd() || sim_.onScreen_) {
            sim_.Later(0, [fail] { fail({1, "The advertisement is not ready to be shown."}); });
            return;
        }
        // Set before the fail-to-open check, so an attempt that fails to open uses the
        // advertisement up too.
        state_ = State::Shown;
        if (sim_.failOpen_[Index(kind_)]) {
            sim_.Later(0, [fail] { fail({2, "The advertisement failed to open."}); });
            return;
        }
        AdSimulation& sim = sim_;
        sim.Open(kind_, unit_);
        sim.Later(0, [self] {
            auto ad = self.lock();
            if (!ad || ad->destroyed())
                return;
            if (ad->OnAdFullScreenContentOpened)
                ad->OnAdFullScreenContentOpened();
            if (ad->OnAdImpressionRecorded)
                ad->OnAdImpressionRecorded();
            if (ad->OnAdPaid)
                ad->OnAdPaid(1000, "USD");
        });
        const ShowPlan plan = sim.PlanShow();
        const bool earns = IsRewarding(kind_) && plan.earns;
        const AdKind kind = kind_;
        std::weak_ptr<bool> alive = alive_;
        // The reward belongs to the show: it still comes after the close even if the ad is released by then,
        // but not when the ad was destroyed while on screen.
        std::shared_ptr<FullScreen> keep = shared_from_this();
        // Reads the reward amount and type when it runs, not when the show starts, so a SetReward
        // made during the show still counts. The counters rise even when no onEarned handler was
        // given.
        auto earn = [&sim, alive, kind, onEarned, keep] {
            if (alive.expired() || (keep->destroyed() && !keep->closed_))
                return;
            ++sim.rewardsEarned_;
            ++sim.earned_[Index(kind)];
            if (onEarned)
                onEarned(sim.rewardAmount_, sim.rewardType_);
        };
        // Leave comes first: the screen is free and the pause lifted before the closed handler
        // runs, so the handler may show the next advertisement straight away. A destroyed
        // advertisement gives the screen back too, but its handler stays silent.
        auto close = [&sim, alive, self] {
            if (alive.expired())
                return;
            sim.Leave();
            if (auto ad = self.lock())
                ad->closed_ = true;
            if (auto ad = self.lock(); ad && !ad->destroyed() && ad->OnAdFullScreenContentClosed)
                ad->OnAdFullScreenContentClosed();
        };
        const RewardOrder order = plan.order;
        const double closeEarnDelay = plan.closeEarnDelay;
        auto end = std::make_shared<ShowEnd>();
        // Orders the reward around the close. It pays only when the format is rewarding, the plan
        // earns and the show was not cut short. EarnTwice calls earn twice before close; CloseEarn
        // calls close first and then earn, at once for a delay of 0 or through Later for, say, 1.5
        // seconds; the remaining orders earn once before close.
        end->run = [&sim, alive, earns, order, closeEarnDelay, earn, close](bool watched) {
            if (alive.expired())
                return;
            const bool pays = earns && watched;
            if (pays && order != RewardOrder::CloseEarn)
                earn();
            if (pays && order == RewardOrder::EarnTwice)
                earn();
            close();
            if (pays && order == RewardOrder::CloseEarn) {
                if (closeEarnDelay > 0)
                    sim.Later(closeEarnDelay, earn);
                else
                    earn();
            }
        };
        sim.showEnd_ = end;
        sim.Later(plan.watch, [end] { end->Finish(true); });
    }

    void Destroy() override { state_ = State::Destroyed; }
    std::string ResponseInfo() const override { return "simulated response for " + unit_; }

private:
    enum class State { Ready, Shown, Destroyed };
    [[nodiscard]] bool destroyed() const { return state_ == State::Destroyed; }

    AdSimulation& sim_;
    // Expires with the simulation. The game can hold the advertisement longer than that, so sim_
    // may be touched only while this has not expired.
    std::weak_ptr<bool> alive_;
    AdKind kind_;
    std::string unit_;
    std::uint64_t generation_;
    State state_ = State::Ready;
    bool closed_ = false;
};

// ---- a banner view ----

class AdSimulation::Banner : public BannerView, public std::enable_shared_from_this<Banner> {
public:
    Banner(AdSimulation& sim, AdKind kind, std::string unit)
        : sim_(sim), alive_(sim.alive_), kind_(kind), unit_(std::move(unit)) {}

    // The view counts as not loaded from the request until its answer, so reloading a visible
    // banner makes IsBannerShown false for the length of the latency.
    void LoadAd() override {
        if (alive_.expired() || destroyed_)
            return;
        ++sim_.requests_[Index(kind_)];
        sim_.loadedUnits_.push_back(unit_);
        loaded_ = false;
        // Tags this request: if LoadAd runs twice on a new view, the first answer holds 1, finds 2
        // in the view and is dropped, so just the latest request reports.
        const std::uint64_t generation = ++generation_;
        std::weak_ptr<Banner> self = weak_from_this();
        AdSimulation& sim = sim_;
        sim_.Later(
            sim_.loadLatency_,
            [self, generation, &sim] {
                auto banner = self.lock();
                // A view destroyed or loaded again since the request reports nothing, as a real view would.
                if (!banner || banner->destroyed_ || banner->generation_ != generation)
                    return;
                banner->loaded_ = sim.FillsNow(banner->kind_);
                if (banner->loaded_) {
                    if (banner->OnBannerAdLoaded)
                        banner->OnBannerAdLoaded();
                } else if (banner->OnBannerAdLoadFailed) {
                    banner->OnBannerAdLoadFailed({3, "No fill."});
                }
            },
            true);
    }
    void Show() override { visible_ = !destroyed_; }
    void Hide() override { visible_ = false; }
    void SetPosition(AdPosition position) override { position_ = position; }
    void Destroy() override {
        destroyed_ = true;
        visible_ = false;
        loaded_ = false;
    }
    std::string ResponseInfo() const override { return "simulated response for " + unit_; }

    [[nodiscard]] bool shown() const { return !destroyed_ && visible_ && loaded_; }
    [[nodiscard]] bool destroyed() const { return destroyed_; }

private:
    AdSimulation& sim_;
    std::weak_ptr<bool> alive_;
    AdKind kind_;
    std::string unit_;
    AdPosition position_ = AdPosition::Top;
    bool loaded_ = false;
    bool visible_ = false;
    bool destroyed_ = false;
    std::uint64_t generation_ = 0;
};

// ---- the consent form ----

class AdSimulation::Form : public ConsentForm {
public:
    explicit Form(AdSimulation& sim) : sim_(sim), alive_(sim.alive_) {}

    // In FormShowError mode this answers with an error and leaves the consent status alone;
    // otherwise the form is counted and the user's answer comes after the consent delay.
    void Show(std::function<void(std::optional<AdError>)> dismissed) override {
        if (alive_.expired())
            return;
        AdSimulation& sim = sim_;
        std::weak_ptr<bool> alive = alive_;
        if (sim.consent_ == ConsentMode::FormShowError) {
            sim.Later(0, [alive, dismissed] {
                if (!alive.expired() && dismissed)
                    dismissed(AdError{5, "The consent form could not be shown."});
            });
            return;
        }
        ++sim.formsShown_;
        sim.Later(sim.consentDelay_, [&sim, alive, dismissed] {
            if (alive.expired())
                return;
            // Changed before the callback, so a handler that asks GetConsentStatus already sees
            // Obtained.
            sim.consentStatus_ = ConsentStatus::Obtained;
            if (dismissed)
                dismissed(std::nullopt);
        });
    }

private:
    AdSimulation& sim_;
    std::weak_ptr<bool> alive_;
};

// ---- the first network ----

class AdSimulation::First_ : public FirstAdNetwork {
public:
    explicit First_(AdSimulation& sim) : sim_(sim) {}

    void SetRaiseEventsOnMainThread(bool onMainThread) override {
        // The simulation answers on the main thread whatever the switch says.
        (void)onMainThread;
    }
    void Initialize(std::function<void()> done) override {
        sim_.Later(
            sim_.loadLatency_,
            [done] {
                if (done)
                    done();
            },
            true);
    }
    std::shared_ptr<BannerView> CreateBannerView(const std::string& unit, BannerSize size,
                                                 AdPosition position) override {
        // The size decides before the position: a medium rectangle at TopRight is BannerMedium, a
        // plain banner there is BannerRight, and Top, Bottom, Center and the left positions all
        // fall to BannerLeft.
        const AdKind kind = size == BannerSize::MediumRectangle ? AdKind::BannerMedium
                            : position == AdPosition::TopRight || position == AdPosition::BottomRight
                                ? AdKind::BannerRight
                                : AdKind::BannerLeft;
        auto banner = std::make_shared<Banner>(sim_, kind, unit);
        banner->SetPosition(position);
        // Held weakly, one view per kind: the caller owns the view, and a second view of the same
        // kind takes the place of the first in HasBannerView and IsBannerShown.
        sim_.banners_[Index(kind)] = banner;
        return banner;
    }
    // Counts the request at once but decides the answer after the latency: an advertisement when
    // the kind fills, neither advertisement nor error when the kind is set silent, otherwise the
    // no-fill error.
    void Load(AdFormat format, const std::string& unit, AdLoadCallback done) override {
        const AdKind kind = KindOf(format, unit);
        ++sim_.requests_[Index(kind)];
        sim_.loadedUnits_.push_back(unit);
        AdSimulation& sim = sim_;
        sim_.Later(
            sim_.loadLatency_,
            [&sim, kind, unit, done] {
                if (!done)
                    return;
                if (sim.FillsNow(kind))
                    done(std::make_shared<FullScreen>(sim, kind, unit), std::nullopt);
                else if (sim.silent_[Index(kind)])
                    done(nullptr, std::nullopt);
                else
                    done(nullptr, AdError{3, "No fill."});
            },
            true);
    }
    // Records the parameters, which do not influence the answer, and settles the status on a later
    // frame. An information error leaves the status as it was, and Obtained is kept, so the answer
    // given to a form survives further updates.
    void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                  std::function<void(std::optional<AdError>)> done) override {
        ++sim_.consentRequests_;
        sim_.lastConsentRequest_ = parameters;
        AdSimulation& sim = sim_;
        sim_.Later(0, [&sim, done] {
            if (sim.consent_ == ConsentMode::InfoError) {
                if (done)
                    done(AdError{4, "The consent information could not be fetched."});
                return;
            }
            if (sim.consentStatus_ != ConsentStatus::Obtained)
                sim.consentStatus_ =
                    sim.consent_ == ConsentMode::NotRequired ? ConsentStatus::NotRequired : ConsentStatus::Required;
            if (done)
                done(std::nullopt);
        });
    }
    bool IsConsentFormAvailable() const override {
        return sim_.consentStatus_ != ConsentStatus::Unknown && sim_.consent_ != ConsentMode::NotRequired;
    }
    ConsentStatus GetConsentStatus() const override { return sim_.consentStatus_; }
    void LoadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<AdError>)> done) override {
        AdSimulation& sim = sim_;
        sim_.Later(0, [&sim, done] {
            if (!done)
                return;
            if (sim.consent_ == ConsentMode::FormLoadError)
                done(nullptr, AdError{6, "The consent form could not be loaded."});
            else
                done(std::make_shared<Form>(sim), std::nullopt);
        });
    }

private:
    AdSimulation& sim_;
};

// ---- the second network ----

class AdSimulation::Second_ : public SecondAdNetwork {
public:
    explicit Second_(AdSimulation& sim) : sim_(sim) {}

    void Initialize(const std::string& gameId, bool testMode, std::weak_ptr<SecondAdNetworkListener> listener) override {
        sim_.secondInits_.emplace_back(gameId, testMode);
        sim_.Later(
            sim_.loadLatency_,
            [listener] {
                if (auto l = listener.lock())
                    l->OnInitializationComplete();
            },
            true);
    }
    void Load(const std::string& placement, std::weak_ptr<SecondAdNetworkListener> listener) override {
        const AdKind kind = PlacementKind(placement);
        ++sim_.requests_[Index(kind)];
        sim_.loadedUnits_.push_back(placement);
        AdSimulation& sim = sim_;
        sim_.Later(
            sim_.loadLatency_,
            [&sim, kind, placement, listener] {
                const bool fill = sim.FillsNow(kind);
                auto& loaded = sim.secondLoaded_;
                // Entered once however often it is loaded, so two loads of one placement still
                // give a single show. The entry is made even when the listener is gone.
                if (fill && std::find(loaded.begin(), loaded.end(), placement) == loaded.end())
                    loaded.push_back(placement);
                auto l = listener.lock();
                if (!l)
                    return;
                if (fill)
                    l->OnAdLoaded(placement);
                else
                    l->OnAdFailedToLoad(placement, "NO_FILL", "No fill for this placement.");
            },
            true);
    }
    void Show(const std::string& placement, std::weak_ptr<SecondAdNetworkListener> listener) override {
        const AdKind kind = PlacementKind(placement);
        AdSimulation& sim = sim_;
        auto& loaded = sim.secondLoaded_;
        const auto it = std::find(loaded.begin(), loaded.end(), placement);
        auto fail = [listener, placement](const char* error, const char* message) {
            if (auto l = listener.lock())
                l->OnShowFailure(placement, error, message);
        };
        if (it == loaded.end() || sim.onScreen_) {
            sim.Later(0, [fail] { fail("NOT_READY", "The placement is not ready to be shown."); });
            return;
        }
        // Takes the placement out before the fail-to-open check, so an attempt that gets this far
        // needs a new load afterwards; a refusal above leaves it loaded.
        loaded.erase(it);
        if (sim.failOpen_[Index(kind)]) {
            sim.Later(0, [fail] { fail("VIDEO_PLAYER_ERROR", "The advertisement failed to open."); });
            return;
        }
        sim.Open(kind, placement);
        sim.Later(0, [listener, placement] {
            if (auto l = listener.lock())
                l->OnShowStart(placement);
        });
        const ShowPlan plan = sim.PlanShow();
        // Just EarnTwice matters to this network: one completion event stands for close and reward
        // together, so there is no order between them to vary.
        const bool twice = plan.order == RewardOrder::EarnTwice;
        std::weak_ptr<bool> alive = sim.alive_;
        auto end = std::make_shared<ShowEnd>();
        end->run = [&sim, alive, kind, listener, placement, twice, earns = plan.earns](bool watched) {
            if (alive.expired())
                return;
            sim.Leave();
            const ShowCompletionState state =
                earns && watched ? ShowCompletionState::Completed : ShowCompletionState::Skipped;
            // With EarnTwice the listener gets the same result twice. A completed interstitial
            // raises earned_ for its kind but not rewardsEarned_, which counts rewarding kinds
            // alone.
            for (int i = 0; i < (twice ? 2 : 1); ++i) {
                if (state == ShowCompletionState::Completed) {
                    ++sim.earned_[Index(kind)];
                    if (IsRewarding(kind))
                        ++sim.rewardsEarned_;
                }
                if (auto l = listener.lock())
                    l->OnShowComplete(placement, state);
            }
        };
        sim.showEnd_ = end;
        sim.Later(plan.watch, [end] { end->Finish(true); });
    }

    /// A placement whose name says "rewarded" is the rewarded one; every other is the interstitial.
    static AdKind PlacementKind(const std::string& placement) {
        return Contains(placement, "rewarded") ? AdKind::BackupRewarded : AdKind::BackupInterstitial;
    }

private:
    AdSimulation& sim_;
};

// ---- the simulation ----

AdSimulation::AdSimulation()
    : engine_(Engine::Current()), first_(std::make_unique<First_>(*this)), second_(std::make_unique<Second_>(*this)) {}

AdSimulation::~AdSimulation() {
    *alive_ = false;
}

FirstAdNetwork& AdSimulation::First() {
    return *first_;
}

SecondAdNetwork& AdSimulation::Second() {
    return *second_;
}

AdKind AdSimulation::KindOf(AdFormat format, const std::string& unit) {
    switch (format) {
        case AdFormat::Rewarded:
            return AdKind::Rewarded;
        case AdFormat::RewardedInterstitial:
            return AdKind::RewardedInterstitial;
        case AdFormat::AppOpen:
            return AdKind::AppOpen;
        case AdFormat::Interstitial:
            break;
    }
    // The networks do not know what a unit is for; the simulation reads it from the unit's name.
    return Contains(unit, "mainmenu") ? AdKind::MainMenuInterstitial : AdKind::Interstitial;
}

// Turning a fill off withdraws what was already delivered, but just on the change from on to off;
// a second SetFill to false does not raise the count. Full-screen advertisements notice through
// the count, while placements of the second network are names in a list and have to be erased.
void AdSimulation::SetFill(AdKind kind, bool fill) {
    if (fill_[Index(kind)] && !fill) {
        ++withdrawn_[Index(kind)];
        if (kind == AdKind::BackupInterstitial || kind == AdKind::BackupRewarded)
            std::erase_if(secondLoaded_, [kind](const std::string& p) { return Second_::PlacementKind(p) == kind; });
    }
    fill_[Index(kind)] = fill;
}

bool AdSimulation::Fill(AdKind kind) const {
    return fill_[Index(kind)];
}

// Words are matched exactly, and one word may stand for several kinds. "backup" covers the
// interstitial alone: BackupRewarded belongs to no word and needs the AdKind overload of SetFill.
std::vector<AdKind> AdSimulation::KindsOfWord(std::string_view word) {
    if (word == "rewarded")
        return {AdKind::Rewarded};
    if (word == "rewardedint")
        return {AdKind::RewardedInterstitial};
    if (word == "interstitial")
        return {AdKind::Interstitial, AdKind::MainMenuInterstitial, AdKind::BackupInterstitial};
    if (word == "banner")
        return {AdKind::BannerLeft, AdKind::BannerRight, AdKind::BannerMedium};
    if (word == "appopen")
        return {AdKind::AppOpen};
    if (word == "backup")
        return {AdKind::BackupInterstitial};
    return {};
}

bool AdSimulation::SetFill(std::string_view word, bool fill) {
    const std::vector<AdKind> kinds = KindsOfWord(word);
    for (AdKind kind : kinds)
        SetFill(kind, fill);
    return !kinds.empty();
}

void AdSimulation::SetNoFillSilent(AdKind kind, bool silent) {
    silent_[Index(kind)] = silent;
}

void AdSimulation::SetFailToOpen(AdKind kind, bool fail) {
    failOpen_[Index(kind)] = fail;
}

void AdSimulation::SetRewardOrder(RewardOrder order, double closeEarnDelay) {
    order_ = order;
    closeEarnDelay_ = closeEarnDelay > 0 ? closeEarnDelay : 0;
}

void AdSimulation::SetReward(double amount, std::string type) {
    rewardAmount_ = amount;
    rewardType_ = std::move(type);
}

// Switches fills and show plans from the set values to random draws. The watch range is put in
// order: 5 to 2 becomes 5 to 5, and -3 to -1 becomes 0 to 0.
void AdSimulation::DrawFromSeed(std::uint64_t seed, double fillChance, double earnChance, double minWatch,
                                double maxWatch) {
    draws_ = true;
    drawRandom_.Seed(seed);
    fillChance_ = fillChance;
    earnChance_ = earnChance;
    minWatch_ = std::max(0.0, minWatch);
    maxWatch_ = std::max(minWatch_, maxWatch);
}

bool AdSimulation::FillsNow(AdKind kind) {
    if (!draws_)
        return Fill(kind);
    return drawRandom_.value() < fillChance_;
}

// A drawn plan takes its numbers from the same generator as the fills, so a seed repeats a run
// only while loads and shows come in the same order. The delay is drawn for CloseEarn alone, so
// the chosen order affects which numbers later draws get.
AdSimulation::ShowPlan AdSimulation::PlanShow() {
    if (!draws_)
        return {watchDuration_, viewerEarns_, order_, closeEarnDelay_};
    ShowPlan plan{};
    plan.watch = drawRandom_.Range(static_cast<float>(minWatch_), static_cast<float>(maxWatch_));
    plan.earns = drawRandom_.value() < earnChance_;
    plan.order = static_cast<RewardOrder>(drawRandom_.Range(0, 3));
    plan.closeEarnDelay = plan.order == RewardOrder::CloseEarn ? drawRandom_.Range(0.f, 3.f) : 0;
    return plan;
}

void AdSimulation::Open(AdKind kind, const std::string& unit) {
    onScreen_ = true;
    shows_.push_back({kind, unit, engine_.frameCount(), engine_.realtimeSinceStartup()});
    std::weak_ptr<bool> alive = alive_;
    // The application leaves the foreground as the advertisement covers it.
    Later(0, [this, alive] {
        // An engine that is already paused is left alone and pausedApp_ stays false, so Leave will
        // not lift a pause that was set elsewhere.
        if (alive.expired() || !onScreen_ || engine_.paused())
            return;
        pausedApp_ = true;
        engine_.SetPaused(true);
    });
}

// Ends the show on screen early as unwatched, so it pays no reward. Setting done here makes a
// second call return false while the end waits for a later frame.
bool AdSimulation::LeaveShowing() {
    std::shared_ptr<ShowEnd> end = showEnd_;
    if (!onScreen_ || !end || end->done)
        return false;
    end->done = true;
    Later(0, [end] { end->run(false); });
    return true;
}

void AdSimulation::Leave() {
    onScreen_ = false;
    if (pausedApp_) {
        pausedApp_ = false;
        engine_.SetPaused(false);
    }
}

// Stamps a task with its earliest time and the present frame. Asked in frame 10 at 2.0 seconds
// with a delay of 0.5, it runs in frame 11 or later and not before 2.5 seconds, less kTimeEpsilon;
// with a delay of 0 it still waits for a later frame. DeliverLoads may take a load sooner.
void AdSimulation::Later(double delay, std::function<void()> task, bool load) {
    pending_.push_back({engine_.realtimeSinceStartup() + delay, engine_.frameCount(), seq_++, load, std::move(task)});
    SchedulePump();
}

void AdSimulation::SchedulePump() {
    if (pumpPosted_)
        return;
    pumpPosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    engine_.Post([this, alive] {
        if (alive.expired())
            return;
        // Cleared before Pump runs, so that Pump and its tasks can post the next one; otherwise
        // tasks still waiting would be stranded.
        pumpPosted_ = false;
        Pump();
    });
}

// Runs at the start of a frame: every answer whose frame and real time have come, in the order asked.
void AdSimulation::Pump() {
    const std::uint64_t frame = engine_.frameCount();
    const double now = engine_.realtimeSinceStartup() + kTimeEpsilon;
    std::vector<Pending> due;
    std::vector<Pending> waiting;
    // Sorted out before anything runs, because a task may call Later and grow pending_, which
    // would break a loop over it.
    for (Pending& p : pending_)
        (p.afterFrame < frame && p.due <= now ? due : waiting).push_back(std::move(p));
    pending_ = std::move(waiting);
    for (Pending& p : due)
        p.task();
    if (!pending_.empty())
        SchedulePump();
}

// Answers loads and initialisations within the call, ignoring their latency and frame; the events
// of shows stay queued. Loads asked for by a handler go into the next pass, and those still queued
// after eight passes wait for the pump.
void AdSimulation::DeliverLoads() {
    // An initialisation answered here asks for its first loads at once; those are answered too.
    for (int pass = 0; pass < 8; ++pass) {
        std::vector<Pending> due;
        std::vector<Pending> waiting;
        for (Pending& p : pending_)
            (p.load ? due : waiting).push_back(std::move(p));
        // Has to precede the return below: the loop has moved the tasks out of pending_, so
        // leaving earlier would lose the ones in waiting.
        pending_ = std::move(waiting);
        if (due.empty())
            return;
        for (Pending& p : due)
            p.task();
    }
}

// Also false once the owner has let go of the view without calling Destroy, since the weak pointer
// is then empty.
bool AdSimulation::HasBannerView(AdKind kind) const {
    auto banner = banners_[Index(kind)].lock();
    return banner && !banner->destroyed();
}

bool AdSimulation::IsBannerShown(AdKind kind) const {
    auto banner = banners_[Index(kind)].lock();
    return banner && banner->shown();
}

std::vector<AdKind> AdSimulation::ShownBanners() const {
    std::vector<AdKind> out;
    for (AdKind kind : {AdKind::BannerLeft, AdKind::BannerRight, AdKind::BannerMedium})
        if (IsBannerShown(kind))
            out.push_back(kind);
    return out;
}

// Counts shows that opened, including ones cut short; attempts that were refused or failed to open
// leave no record.
int AdSimulation::ShownCount(AdKind kind) const {
    return static_cast<int>(std::count_if(shows_.begin(), shows_.end(),
                                          [kind](const AdShowRecord& r) { return r.kind == kind; }));
}

}  // namespace engine
