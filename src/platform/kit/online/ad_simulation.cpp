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
    }
    return "unknown";
}

bool IsBanner(AdKind kind) {
    return kind == AdKind::BannerLeft || kind == AdKind::BannerRight || kind == AdKind::BannerMedium;
}

bool IsRewarding(AdKind kind) {
    return kind == AdKind::Rewarded || kind == AdKind::RewardedInterstitial;
}

AdSimulation::AdSimulation() : engine_(Engine::Current()) {}

AdSimulation::~AdSimulation() {
    *alive_ = false;
}

void AdSimulation::SetFill(AdKind kind, bool fill) {
    fill_[Index(kind)] = fill;
}

bool AdSimulation::Fill(AdKind kind) const {
    return fill_[Index(kind)];
}

bool AdSimulation::SetFill(std::string_view word, bool fill) {
    if (word == "rewarded") {
        SetFill(AdKind::Rewarded, fill);
    } else if (word == "rewardedint") {
        SetFill(AdKind::RewardedInterstitial, fill);
    } else if (word == "interstitial") {
        SetFill(AdKind::Interstitial, fill);
        SetFill(AdKind::MainMenuInterstitial, fill);
        SetFill(AdKind::BackupInterstitial, fill);
    } else if (word == "banner") {
        SetFill(AdKind::BannerLeft, fill);
        SetFill(AdKind::BannerRight, fill);
        SetFill(AdKind::BannerMedium, fill);
    } else if (word == "appopen") {
        SetFill(AdKind::AppOpen, fill);
    } else {
        return false;
    }
    return true;
}

void AdSimulation::SetReward(double amount, std::string type) {
    rewardAmount_ = amount;
    rewardType_ = std::move(type);
}

void AdSimulation::Initialize(std::function<void()> done) {
    initialized_ = true;
    if (done) done();
}

void AdSimulation::Request(AdKind kind) {
    ++requests_[Index(kind)];
}

bool AdSimulation::IsReady(AdKind kind) const {
    return !IsBanner(kind) && Fill(kind) && !showing_;
}

bool AdSimulation::Show(AdKind kind, std::string_view unit, AdShowCallbacks callbacks) {
    if (!IsReady(kind))
        return false;
    shows_.push_back({kind, std::string(unit), engine_.frameCount(), engine_.realtimeSinceStartup()});
    showing_ = Showing{kind, std::move(callbacks), engine_.realtimeSinceStartup() + watchDuration_,
                       engine_.frameCount()};
    SchedulePump();
    return true;
}

void AdSimulation::SchedulePump() {
    if (pumpPosted_)
        return;
    pumpPosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    engine_.Post([this, alive] {
        if (alive.expired())
            return;
        pumpPosted_ = false;
        Pump();
    });
}

// Runs at the start of a frame while an advertisement is up: closes it once its real time has passed.
void AdSimulation::Pump() {
    if (!showing_)
        return;
    if (engine_.frameCount() <= showing_->frame ||
        engine_.realtimeSinceStartup() + kTimeEpsilon < showing_->due) {
        SchedulePump();
        return;
    }
    Showing done = std::move(*showing_);
    showing_.reset();
    // The callbacks may show the next advertisement at once, so the slot is free before they run.
    if (IsRewarding(done.kind) && viewerEarns_) {
        ++rewardsEarned_;
        if (done.callbacks.onEarned)
            done.callbacks.onEarned(rewardAmount_, rewardType_);
    }
    if (done.callbacks.onClosed)
        done.callbacks.onClosed();
}

void AdSimulation::LoadBanner(AdKind kind, std::string_view unit, std::function<void(bool loaded)> done) {
    if (!IsBanner(kind)) {
        Log::Error("AdSimulation: {} is not a banner kind (unit {})", AdKindName(kind), unit);
        return;
    }
    ++requests_[Index(kind)];
    Banner& banner = banners_[Index(kind)];
    banner = Banner{true, false, false, banner.generation + 1};
    const std::uint64_t generation = banner.generation;
    std::weak_ptr<bool> alive = alive_;
    engine_.Post([this, alive, kind, generation, done = std::move(done)] {
        if (alive.expired())
            return;
        Banner& b = banners_[Index(kind)];
        // A view destroyed or re-created since the request reports nothing, as a real view would.
        if (!b.view || b.generation != generation)
            return;
        b.loaded = Fill(kind);
        if (done)
            done(b.loaded);
    });
}

bool AdSimulation::HasBannerView(AdKind kind) const {
    return IsBanner(kind) && banners_[Index(kind)].view;
}

void AdSimulation::ShowBanner(AdKind kind) {
    if (HasBannerView(kind))
        banners_[Index(kind)].visible = true;
}

void AdSimulation::HideBanner(AdKind kind) {
    if (HasBannerView(kind))
        banners_[Index(kind)].visible = false;
}

void AdSimulation::DestroyBanner(AdKind kind) {
    if (!IsBanner(kind))
        return;
    Banner& banner = banners_[Index(kind)];
    banner = Banner{false, false, false, banner.generation + 1};
}

bool AdSimulation::IsBannerShown(AdKind kind) const {
    if (!HasBannerView(kind))
        return false;
    const Banner& banner = banners_[Index(kind)];
    return banner.visible && banner.loaded;
}

std::vector<AdKind> AdSimulation::ShownBanners() const {
    std::vector<AdKind> out;
    for (AdKind kind : {AdKind::BannerLeft, AdKind::BannerRight, AdKind::BannerMedium})
        if (IsBannerShown(kind))
            out.push_back(kind);
    return out;
}

int AdSimulation::ShownCount(AdKind kind) const {
    return static_cast<int>(std::count_if(shows_.begin(), shows_.end(),
                                          [kind](const AdShowRecord& r) { return r.kind == kind; }));
}

int AdSimulation::RequestCount(AdKind kind) const {
    return requests_[Index(kind)];
}

}  // namespace engine
