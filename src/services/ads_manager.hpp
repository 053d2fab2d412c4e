#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/game_object.hpp"
#include "platform/kit/online/ad_networks.hpp"
#include "platform/reflect.hpp"
#include "services/admob_handler.hpp"

namespace game {

/// The concrete ad façade over the two advertising networks: banners, the gameplay and main-menu
/// interstitials, the rewarded advertisement and the rewarded interstitial on the first network, a backup
/// interstitial on the second, whose listener it is. Its object persists across scene loads and also
/// carries `AppOpenAdController` and `GDPRConsentMessage`.
///
/// Every rewarded request pays at most once and only its own show (or the substitute interstitial shown
/// for it) can pay it. While a full-screen advertisement is on screen no other show starts, no load
/// destroys it, and a show asked for meanwhile changes nothing.
class AdsManager : public AdmobHandler {
    GANGCITY_TYPE(AdsManager)
    /// Use the test identifier set and put the second network into test mode.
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
    void OnApplicationPause(bool paused) override;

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

    /// Initialises the second network; once it is ready its rewarded and interstitial placements load.
    void InitializeAds();
    void IAD_DestroyAd();
    void IAD_DestroyAd_MainMenu();
    void RAD_Load_Ad();
    void RAD_DestroyAd();
    void LoadRewardedInterstitial();
    void DestroyRewardedInterstitiaAd();

    // The second network's listener callbacks.
    void OnInitializationComplete();
    void OnInitializationFailed(const std::string& error, const std::string& message);
    void OnAdLoaded(const std::string& placementId);
    void OnAdFailedToLoad(const std::string& placementId, const std::string& error, const std::string& message);
    void OnShowStart(const std::string& placementId);
    void OnShowClick(const std::string& placementId);
    void OnShowComplete(const std::string& placementId, engine::ShowCompletionState state);
    void OnShowFailure(const std::string& placementId, const std::string& error, const std::string& message);

    /// The NoAd panel's close button.
    void CloseNoAd();

    /// The first network has finished initialising.
    [[nodiscard]] bool IsAdmobInitialized() const { return isAdmobInitialized; }
    /// A full-screen advertisement of this façade is on screen.
    [[nodiscard]] bool IsAdOnScreen() const { return onScreen_; }
    /// A rewarded request is waiting for its reward.
    [[nodiscard]] bool HasPendingReward() const { return rewardRequest_ != 0; }
    /// A rewarded request fell back to an interstitial that is to pay it.
    [[nodiscard]] bool IsRewardBaseIAD() const { return RewardBaseIAD; }

    /// Told when a rewarded request is paid (for the automatic player's summary): the kind that paid
    /// ("rewarded", "rewardedint", "interstitial" or "backup") and the request's number.
    std::function<void(const std::string& paidBy, std::uint64_t request)> onRewardPaid;
    /// Told when a rewarded request is made: its number and the kind asked for.
    std::function<void(const std::string& kind, std::uint64_t request)> onRewardRequested;

private:
    struct BannerSlot;
    class Listener;
    static const BannerSlot kLeft;
    static const BannerSlot kRight;
    static const BannerSlot kMedium;
    void LoadBanner(const BannerSlot& slot);
    void ShowBanner(const BannerSlot& slot);
    void HideBanner(const BannerSlot& slot);
    std::shared_ptr<engine::BannerView>& View(const BannerSlot& slot);
    void LoadFullScreen(engine::AdFormat format, const std::string& unit, std::shared_ptr<engine::FullScreenAd>& slot,
                        const char* label, bool mainMenu);
    void RegisterEvents(engine::FullScreenAd& ad, const char* label);
    void ShowRewarding(bool rewarded, RewardAfterAd callback);
    /// Destroys the held advertisement of `slot` unless it is the one on screen.
    void Release(std::shared_ptr<engine::FullScreenAd>& slot, const char* line);
    void OnInterstitialClosed();
    void OnBackupInterstitialCompleted();
    void Pay(std::uint64_t request, const char* paidBy);
    void DropPendingReward(const char* why);
    engine::FirstAdNetwork& First() const;
    engine::SecondAdNetwork& Second() const;

    /// The reward callback of the latest rewarded request, shared by the running engine.
    static engine::PerEngine<RewardAfterAd> NotifyReward;
    bool isAdmobInitialized = false;
    std::shared_ptr<engine::BannerView> _LeftBannerView;
    std::shared_ptr<engine::BannerView> _RightBannerView;
    std::shared_ptr<engine::BannerView> _MediumBanner;
    int LeftBanner = 0;
    int RighyBanner = 0;
    int MedianBanner = 0;
    std::shared_ptr<engine::FullScreenAd> _interstitialAd;
    std::shared_ptr<engine::FullScreenAd> _interstitialAd_MainMenu;
    std::shared_ptr<engine::FullScreenAd> _rewardedInterstitialAd;
    std::shared_ptr<engine::FullScreenAd> _rewardedAd;
    /// A rewarded request fell back to an interstitial, which pays NotifyReward when it has closed.
    bool RewardBaseIAD = false;

    /// The number of the pending rewarded request (0: none); each request takes a new one.
    std::uint64_t rewardRequest_ = 0;
    std::uint64_t requestSeq_ = 0;
    /// The request the interstitial on screen (first network) or the backup show pays when it ends.
    std::uint64_t interstitialPays_ = 0;
    std::uint64_t backupPays_ = 0;
    /// The advertisement on screen, if one of the first network's.
    std::shared_ptr<engine::FullScreenAd> onScreenAd_;
    bool onScreen_ = false;
    std::shared_ptr<Listener> listener_;
};

/// Creates the persistent object "AdsManager" carrying the façade, `AppOpenAdController` and
/// `GDPRConsentMessage`, with its inactive panels "Loading" (carrying LoadingAds) and "NoAd" (whose button
/// "CloseNoAd" hides it). When a persistent façade exists already, returns its object and creates nothing.
engine::GameObject& BuildAdsManagerObject();

}  // namespace game
