#pragma once

#include "platform/reflect.hpp"
#include "services/admob_handler.hpp"

namespace game {

/// The interstitial loading panel. Each activation runs one sequence on delayed calls of scaled game time:
/// the ShowInt step after 1.5 s asks `handler` for the interstitial, ShowNextScreen 0.1 s later closes the
/// panel (or schedules DisableLoading 0.1 s on when not IsTimeScaled) and runs the pending `Notify`.
class LoadingAds : public engine::Behaviour {
    GANGCITY_TYPE(LoadingAds)
    /// Game time from the activation to the interstitial, and from the interstitial to the continuation.
    static constexpr float kShowDelay = 1.5f;
    static constexpr float kNextScreenDelay = 0.1f;
    static constexpr float kDisableDelay = 0.1f;

    /// The continuation of the current sequence, shared by every panel; replaced by each request.
    static engine::PerEngine<AfterLoading> Notify;

    engine::Ref<AdmobHandler> handler;
    bool MediumBanner = false;
    bool SmallBanner = false;
    /// Set by each request: close the panel when the continuation runs (true) or 0.1 s later (false).
    bool IsTimeScaled = false;
    /// Set by each request: show the main-menu interstitial rather than the gameplay one.
    bool MainMenuAD = false;

    void OnEnable() override;

    /// Starts a sequence, or joins the one that is running: the settings and `afterLoading` replace the
    /// earlier request's, and the running sequence ends by calling the newer continuation. Called by the
    /// façade; false when the panel cannot become active (nothing is scheduled then).
    bool Open(AfterLoading afterLoading, bool isTimeScaled, bool mainMenu);

    /// The sequence's steps (delayed calls).
    void ShowInt();
    void ShowNextScreen();
    void DisableLoading();

    /// True from the activation until the continuation has run.
    [[nodiscard]] bool SequenceRunning() const;
};

}  // namespace game
