#pragma once

#include <cstdint>
#include <string>

#include "platform/event.hpp"
#include "platform/game_object.hpp"
#include "platform/per_engine.hpp"
#include "platform/reflect.hpp"
#include "services/ads_timer_manger.hpp"

namespace game {

/// Load status of a banner.
enum class AdsStatus : std::int32_t { NotLoaded = 0, Loading = 1, Loaded = 2, NoInventory = 3 };

/// Runs when the viewer has earned the reward of a rewarded advertisement: one operation of one target
/// behaviour, possibly empty. A caller binds a new one to its grant operation for each request.
using RewardAfterAd = engine::Delegate;
/// Runs at the end of an interstitial sequence, whether or not an advertisement was shown; possibly empty.
using AfterLoading = engine::Delegate;

/// One complete set of advertising identifiers (settings, not secrets).
struct ADUnit {
    std::string KestoID;
    std::string Kesto_IAD_ID;
    std::string Kesto_RAD_ID;
    std::string ADMOB_APP_ID;
    std::string ADMOD_SB_Left__ID;
    std::string ADMOB_SB_RIGHT_ID;
    std::string ADMOB_MB_ID;
    std::string ADMOD_IAD_ID;
    std::string ADMOD_IAD_ID_MainMenu;
    std::string ADMOB_IRAD_ID;
    std::string ADMOD_RAD_ID;
};

/// The ad façade: every reward offer, interstitial and banner of the game goes through the one persistent
/// object carrying it. The twenty primitives are the concrete façade's; the three composites build the
/// game's flows on them. Users look the façade up once when they are created and test the reference
/// before each use.
class AdmobHandler : public engine::Behaviour {
    GANGCITY_TYPE(AdmobHandler)
    /// Load statuses of the three banners, shared by every façade of the running engine.
    static engine::PerEngine<AdsStatus> smallBannerleftStatus;
    static engine::PerEngine<AdsStatus> smallBanneRightstatus;
    static engine::PerEngine<AdsStatus> Mediumstatus;

    /// The interstitial loading panel (carries a LoadingAds).
    engine::Ref<engine::GameObject> Loading;
    /// The panel that tells the player no advertisement is available.
    engine::Ref<engine::GameObject> NoAd;

    [[nodiscard]] virtual bool LeftBannerReady() const = 0;
    virtual void LoadLeftBannerAd() = 0;
    virtual void ShowLeftBannerAd() = 0;
    virtual void HideLeftBanner() = 0;
    [[nodiscard]] virtual bool RightBannerReady() const = 0;
    virtual void LoadRightBannerAd() = 0;
    virtual void ShowRightBannerAd() = 0;
    virtual void HideRightBanner() = 0;
    [[nodiscard]] virtual bool MediumBannerReady() const = 0;
    virtual void LoadMediumBannerAd() = 0;
    virtual void ShowMediumBannerAd() = 0;
    virtual void HideMediunBanner() = 0;
    /// Shows the gameplay interstitial now if any interstitial can be shown; no callback.
    virtual void IadShowAd() = 0;
    /// Requests a fresh gameplay interstitial.
    virtual void Load_IAD_Ad() = 0;
    /// Shows the main-menu interstitial if one is ready.
    virtual void IadShowAd_MainMenu() = 0;
    virtual void Load_IAD_Ad_MainMenu() = 0;
    [[nodiscard]] virtual bool RAD_CanShowAd() const = 0;
    /// Shows the rewarded interstitial, or a gameplay interstitial in its place; `_rewardAfterAd` runs
    /// when the reward is earned (or the substitute has closed).
    virtual void ShowRewardedInterstitiaiAd(RewardAfterAd _rewardAfterAd) = 0;
    [[nodiscard]] virtual bool IRAD_CanShowAd() const = 0;
    /// As ShowRewardedInterstitiaiAd, for the rewarded advertisement.
    virtual void RAD_ShowAd(RewardAfterAd rewardAfterAd) = 0;

    /// The operation behind every reward button: tries the rewarded advertisement and the rewarded
    /// interstitial in turn, one kind per call; `rewardAfterAd` runs only when the reward is earned, and
    /// the NoAd panel shows when the tried kind is not ready.
    void ShowRewardedVideo(RewardAfterAd rewardAfterAd);
    /// The gameplay interstitial sequence: the Loading panel shows, the interstitial is asked for 1.5 s of
    /// game time later, and `afterLoading` runs 0.1 s after that. `IsTimeScaled` closes the panel at that
    /// moment; otherwise it closes 0.1 s later.
    void ShowInt(AfterLoading afterLoading, bool IsTimeScaled);
    /// The same sequence with the main-menu interstitial.
    void ShowInt_MainMenu(AfterLoading afterLoading, bool IsTimeScaled);

protected:
    void ShowNoAd();

private:
    void StartSequence(AfterLoading afterLoading, bool isTimeScaled, bool mainMenu);

    /// The rewarded kind the next ShowRewardedVideo tries: 0 rewarded, 1 rewarded interstitial.
    int a = 0;
};

}  // namespace game
