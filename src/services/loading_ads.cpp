#include "services/loading_ads.hpp"

#include <utility>

#include "platform/log.hpp"

namespace game {

engine::PerEngine<AfterLoading> LoadingAds::Notify;

GANGCITY_DESCRIBE(LoadingAds, engine::Behaviour) {
    t.Field("handler", &LoadingAds::handler)
        .Field("MediumBanner", &LoadingAds::MediumBanner)
        .Field("SmallBanner", &LoadingAds::SmallBanner)
        .Field("IsTimeScaled", &LoadingAds::IsTimeScaled)
        .Field("MainMenuAD", &LoadingAds::MainMenuAD)
        .Op("ShowInt", &LoadingAds::ShowInt)
        .Op("ShowNextScreen", &LoadingAds::ShowNextScreen)
        .Op("DisableLoading", &LoadingAds::DisableLoading)
        .Op("SequenceRunning", &LoadingAds::SequenceRunning);
}

void LoadingAds::OnEnable() {
    // A panel hidden and shown again mid-sequence keeps the sequence it has, and a close left over from
    // the previous sequence must not hide the new one.
    CancelInvoke(&LoadingAds::DisableLoading);
    if (!SequenceRunning())
        Invoke(&LoadingAds::ShowInt, kShowDelay);
}

bool LoadingAds::Open(AfterLoading afterLoading, bool isTimeScaled, bool mainMenu) {
    IsTimeScaled = isTimeScaled;
    MainMenuAD = mainMenu;
    Notify = std::move(afterLoading);
    engine::GameObject& panel = gameObject();
    if (!panel.activeSelf()) {
        panel.SetActive(true);
        if (panel.activeInHierarchy())
            return true;
        panel.SetActive(false);
        Notify.get() = {};
        return false;
    }
    if (!panel.activeInHierarchy()) {
        Notify.get() = {};
        return false;
    }
    if (SequenceRunning())
        return true;
    // The panel is still up only for the close of a sequence that has ended: without a sequence of its own
    // the new continuation would never run.
    CancelInvoke(&LoadingAds::DisableLoading);
    Invoke(&LoadingAds::ShowInt, kShowDelay);
    return true;
}

void LoadingAds::ShowInt() {
    if (AdmobHandler* h = handler.get()) {
        if (MainMenuAD)
            h->IadShowAd_MainMenu();
        else
            h->IadShowAd();
    } else {
        engine::Log::Error("LoadingAds: the loading panel has no ad façade to show the interstitial");
    }
    Invoke(&LoadingAds::ShowNextScreen, kNextScreenDelay);
}

void LoadingAds::ShowNextScreen() {
    if (IsTimeScaled)
        gameObject().SetActive(false);
    else
        Invoke(&LoadingAds::DisableLoading, kDisableDelay);
    // Taken out before it runs, so a continuation runs once even if the panel is shown again by hand.
    AfterLoading next = std::exchange(Notify.get(), AfterLoading{});
    if (next)
        next();
}

void LoadingAds::DisableLoading() {
    gameObject().SetActive(false);
}

bool LoadingAds::SequenceRunning() const {
    return IsInvoking(&LoadingAds::ShowInt) || IsInvoking(&LoadingAds::ShowNextScreen);
}

}  // namespace game
