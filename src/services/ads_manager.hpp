#pragma once

#include <string>

#include "platform/game_object.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/reflect.hpp"
#include "services/admob_handler.hpp"

namespace game {

/// The concrete ad façade over the two advertising networks (the engine's simulated networks): banners,
/// the gameplay and main-menu interstitials, the rewarded advertisement and the rewarded interstitial on
/// the first network, a backup interstitial on the second. Its object persists across scene loads.
class AdsManager : public AdmobHandler {
    GANGCITY_TYPE(AdsManager)
    /// Use the test identifier set.
    bool TestModeAds = false;
    ADUnit ADMOB_ID;
    ADUnit ADMOB_ID_TestAD;
    /// The active set, chosen when the object is created.
    ADUnit ADMOB_IDS;

    /// The banners hold a loaded advertisement (the answers of the readiness queries), shared by the
    /// running engine.
    static engine::PerEngine<bool> LeftSmallBannerLoaded;
    static engine::PerEngine<bool> RightSmallBannerLoaded;
    static engine::PerEngine<bool> isMediumBannerLoaded;

    void Awake() override;
    void Start() override;

    [[nodiscard]] bool LeftBannerReady() const override { return LeftSmallBannerLoaded; }
    void LoadLeftBannerAd() override;
    void ShowLeftBannerAd() override;
    void HideLeftBanner() override;
    [[nodiscard]] bool RightBannerReady() const override { return RightSmallBannerLoaded; }
    void LoadRightBannerAd() override;
    void ShowRightBannerAd() override;
    void HideRightBanner() override;
    [[nodiscard]] bool MediumBannerReady() const override { return isMediumBannerLoaded; }
    void LoadMediumBannerAd() override;
    void ShowMediumBannerAd() override;
    void HideMediunBanner() override;
    void IadShowAd() override;
    void Load_IAD_Ad() override;
    void IadShowAd_MainMenu() override;
    void Load_IAD_Ad_MainMenu() override;
    [[nodiscard]] bool RAD_CanShowAd() const override;
    void ShowRewardedInterstitiaiAd(RewardAfterAd _rewardAfterAd) override;
    [[nodiscard]] bool IRAD_CanShowAd() const override;
    void RAD_ShowAd(RewardAfterAd rewardAfterAd) override;

    /// Initialises the second network and requests its placements once it is ready.
    void InitializeAds();
    void RAD_Load_Ad();
    void LoadRewardedInterstitial();

    /// The NoAd panel's close button.
    void CloseNoAd();

    /// The first network has finished initialising.
    [[nodiscard]] bool IsAdmobInitialized() const { return isAdmobInitialized; }

private:
    struct BannerSlot;
    static const BannerSlot kLeft;
    static const BannerSlot kRight;
    static const BannerSlot kMedium;
    void LoadBanner(const BannerSlot& slot);
    void ShowBanner(const BannerSlot& slot);
    void HideBanner(const BannerSlot& slot);
    /// Shows a rewarding kind, or the gameplay interstitial in its place.
    void ShowRewarding(engine::AdKind kind, const std::string& unit, RewardAfterAd callback);
    void OnInterstitialClosed();
    void OnBackupInterstitialCompleted();
    void PayPendingReward();
    void DropPendingReward();

    /// The reward callback of the latest rewarded request, shared by the running engine.
    static engine::PerEngine<RewardAfterAd> NotifyReward;
    bool isAdmobInitialized = false;
    bool kestoInitialized = false;
    /// A rewarded request fell back to an interstitial, which pays NotifyReward when it has closed.
    bool RewardBaseIAD = false;
};

/// Creates the persistent object "AdsManager" carrying the façade, with its inactive panels "Loading"
/// (carrying LoadingAds) and "NoAd" (whose button "CloseNoAd" hides it). When a persistent façade exists
/// already, returns its object and creates nothing.
engine::GameObject& BuildAdsManagerObject();

}  // namespace game
