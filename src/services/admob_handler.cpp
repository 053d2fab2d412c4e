/*
 * Routes requests for full-screen ads. Rewarded requests alternate between two formats, with a
 * notice panel when the chosen one is not ready. Interstitial requests go through the loading
 * panel, which receives the continuation; if that panel cannot open, the continuation runs at once
 * so that the game flow goes on.
 */
#include "services/admob_handler.hpp"

#include "platform/log.hpp"
#include "services/loading_ads.hpp"

namespace game {

// Banner states are kept per engine, not per handler, and start as NotLoaded.
engine::PerEngine<AdsStatus> AdmobHandler::smallBannerleftStatus{AdsStatus::NotLoaded};
engine::PerEngine<AdsStatus> AdmobHandler::smallBanneRightstatus{AdsStatus::NotLoaded};
engine::PerEngine<AdsStatus> AdmobHandler::Mediumstatus{AdsStatus::NotLoaded};

GANGCITY_DESCRIBE(AdmobHandler, engine::Behaviour) {
    using H = AdmobHandler;
    // Pairs each name with its member; a renamed method needs its string here checked as well.
    t.Field("Loading", &H::Loading)
        .Field("NoAd", &H::NoAd)
        .Op("LeftBannerReady", &H::LeftBannerReady)
        .Op("LoadLeftBannerAd", &H::LoadLeftBannerAd)
        .Op("ShowLeftBannerAd", &H::ShowLeftBannerAd)
        .Op("HideLeftBanner", &H::HideLeftBanner)
        .Op("RightBannerReady", &H::RightBannerReady)
        .Op("LoadRightBannerAd", &H::LoadRightBannerAd)
        .Op("ShowRightBannerAd", &H::ShowRightBannerAd)
        .Op("HideRightBanner", &H::HideRightBanner)
        .Op("MediumBannerReady", &H::MediumBannerReady)
        .Op("LoadMediumBannerAd", &H::LoadMediumBannerAd)
        .Op("ShowMediumBannerAd", &H::ShowMediumBannerAd)
        .Op("HideMediunBanner", &H::HideMediunBanner)
        .Op("IadShowAd", &H::IadShowAd)
        .Op("Load_IAD_Ad", &H::Load_IAD_Ad)
        .Op("IadShowAd_MainMenu", &H::IadShowAd_MainMenu)
        .Op("Load_IAD_Ad_MainMenu", &H::Load_IAD_Ad_MainMenu)
        .Op("RAD_CanShowAd", &H::RAD_CanShowAd)
        .Op("ShowRewardedInterstitiaiAd", &H::ShowRewardedInterstitiaiAd)
        .Op("IRAD_CanShowAd", &H::IRAD_CanShowAd)
        .Op("RAD_ShowAd", &H::RAD_ShowAd)
        .Op("ShowRewardedVideo", &H::ShowRewardedVideo)
        .Op("ShowInt", &H::ShowInt)
        .Op("ShowInt_MainMenu", &H::ShowInt_MainMenu);
}

// The turn passes to the other format whether or not an ad was ready. With a at 0 and no rewarded
// video ready, the NoAd panel shows, a becomes 1, and the next call tries the rewarded
// interstitial. In the not-ready case the reward callback is not called here.
void AdmobHandler::ShowRewardedVideo(RewardAfterAd rewardAfterAd) {
    if (a == 0) {
        if (RAD_CanShowAd())
            RAD_ShowAd(std::move(rewardAfterAd));
        else
            ShowNoAd();
        a = 1;
    } else if (a == 1) {
        if (IRAD_CanShowAd())
            ShowRewardedInterstitiaiAd(std::move(rewardAfterAd));
        else
            ShowNoAd();
        a = 0;
    }
}

void AdmobHandler::ShowInt(AfterLoading afterLoading, bool IsTimeScaled) {
    StartSequence(std::move(afterLoading), IsTimeScaled, false);
}

void AdmobHandler::ShowInt_MainMenu(AfterLoading afterLoading, bool IsTimeScaled) {
    StartSequence(std::move(afterLoading), IsTimeScaled, true);
}

// Both interstitial entries end here and differ only in the mainMenu flag.
void AdmobHandler::StartSequence(AfterLoading afterLoading, bool isTimeScaled, bool mainMenu) {
    LoadingAds* panel = Loading ? Loading->GetComponent<LoadingAds>() : nullptr;
    // The callback is passed without std::move, because it is still needed below when Open returns
    // false.
    if (panel && panel->Open(afterLoading, isTimeScaled, mainMenu))
        return;
    // Without its panel the sequence cannot run; carrying on at once keeps the interrupted flow alive.
    engine::Log::Error(
        "AdmobHandler: the Loading panel is missing or cannot be shown; the interstitial is skipped");
    // Runs before this method returns, and only if the caller supplied a callback.
    if (afterLoading)
        afterLoading();
}

void AdmobHandler::ShowNoAd() {
    // The panel is optional: without it the player sees nothing and the log records why.
    if (NoAd)
        NoAd->SetActive(true);
    else
        engine::Log::Error("AdmobHandler: no NoAd panel to tell the player that no advertisement is ready");
}

}  // namespace game
