#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// An error answered by an advertising network: a code and a readable message.
struct AdError {
    int code = 0;
    std::string message;
};

/// The error code of a load that found no advertisement to deliver (no fill): an everyday answer.
inline constexpr int kAdErrorNoFill = 3;

/// The full-screen formats of the first network.
enum class AdFormat { Interstitial, Rewarded, RewardedInterstitial, AppOpen };

/// A loaded full-screen advertisement of the first network. The network raises its events on the main
/// thread at the start of a later frame, never inside the call that caused them. The handlers may be
/// replaced at any time; an empty handler is skipped.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;

    /// True while the advertisement can be shown: loaded, not shown yet, not destroyed, not withdrawn.
    [[nodiscard]] virtual bool CanShowAd() const = 0;
    /// Shows it. `onEarned(amount, type)` runs when the viewer earns the reward of a rewarding format
    /// (the type text lives only during the call); other formats never call it.
    virtual void Show(std::function<void(double amount, const std::string& type)> onEarned = {}) = 0;
    /// Releases the advertisement: it can no longer be shown and raises no further events.
    virtual void Destroy() = 0;
    /// A readable description of the answer that delivered it.
    [[nodiscard]] virtual std::string ResponseInfo() const = 0;

    /// Revenue paid for an impression, in micro-units of `currency`.
    std::function<void(std::int64_t valueMicros, const std::string& currency)> OnAdPaid;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;
    std::function<void()> OnAdFullScreenContentOpened;
    /// The advertisement has left the screen (the application is back in the foreground by then).
    std::function<void()> OnAdFullScreenContentClosed;
    /// The advertisement could not be shown.
    std::function<void(const AdError& error)> OnAdFullScreenContentFailed;
};

/// What a full-screen load answers: an advertisement, an error, or (rarely) neither.
using AdLoadCallback = std::function<void(std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error)>;

enum class BannerSize { Banner, MediumRectangle };
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

/// A banner view of the first network. Events come as for full-screen advertisements.
class BannerView {
public:
    virtual ~BannerView() = default;
    /// Loads an advertisement into the view (an empty request).
    virtual void LoadAd() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetPosition(AdPosition position) = 0;
    /// Removes the view; an answer still on its way is dropped.
    virtual void Destroy() = 0;
    [[nodiscard]] virtual std::string ResponseInfo() const = 0;

    std::function<void()> OnBannerAdLoaded;
    std::function<void(const AdError& error)> OnBannerAdLoadFailed;
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
enum class DebugGeography { Disabled, EEA, NotEEA };

/// The parameters of a consent information request.
struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    /// Debug settings: a pretended geography and the test devices they apply to.
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

/// A loaded consent form.
class ConsentForm {
public:
    virtual ~ConsentForm() = default;
    /// Shows the form; `dismissed(error)` runs on a later frame once the user has answered it (no error)
    /// or when it could not be shown.
    virtual void Show(std::function<void(std::optional<AdError> error)> dismissed) = 0;
};

/// The first advertising network: banners, interstitials, rewarded and rewarded-interstitial
/// advertisements, app-open advertisements and the consent flow. Every callback runs on the main thread at
/// the start of a later frame, never inside the call that asked.
class FirstAdNetwork {
public:
    virtual ~FirstAdNetwork() = default;

    /// Asks the network to raise its events on the engine's main thread (a global switch).
    virtual void SetRaiseEventsOnMainThread(bool onMainThread) = 0;
    /// Initialises the network; `done` runs once it is ready.
    virtual void Initialize(std::function<void()> done) = 0;
    [[nodiscard]] virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& unit, BannerSize size,
                                                                       AdPosition position) = 0;
    /// Loads a full-screen advertisement of `format` for `unit` (an empty request).
    virtual void Load(AdFormat format, const std::string& unit, AdLoadCallback done) = 0;

    /// Requests consent information; `done(error)` answers.
    virtual void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                          std::function<void(std::optional<AdError> error)> done) = 0;
    [[nodiscard]] virtual bool IsConsentFormAvailable() const = 0;
    [[nodiscard]] virtual ConsentStatus GetConsentStatus() const = 0;
    virtual void LoadConsentForm(
        std::function<void(std::shared_ptr<ConsentForm> form, std::optional<AdError> error)> done) = 0;
};

/// How a show of the second network ended.
enum class ShowCompletionState { Completed, Skipped, Unknown };

/// What the second network reports. It holds its listener weakly: a listener that is gone hears nothing.
class SecondAdNetworkListener {
public:
    virtual ~SecondAdNetworkListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(const std::string& error, const std::string& message) = 0;
    virtual void OnAdLoaded(const std::string& placement) = 0;
    virtual void OnAdFailedToLoad(const std::string& placement, const std::string& error,
                                        const std::string& message) = 0;
    virtual void OnShowStart(const std::string& placement) = 0;
    virtual void OnShowClick(const std::string& placement) = 0;
    virtual void OnShowComplete(const std::string& placement, ShowCompletionState state) = 0;
    virtual void OnShowFailure(const std::string& placement, const std::string& error,
                                       const std::string& message) = 0;
};

/// The second advertising network: one call each to initialise, load a placement and show it; every
/// answer goes to a listener on the main thread at the start of a later frame.
class SecondAdNetwork {
public:
    virtual ~SecondAdNetwork() = default;
    virtual void Initialize(const std::string& gameId, bool testMode,
                            std::weak_ptr<SecondAdNetworkListener> listener) = 0;
    virtual void Load(const std::string& placement, std::weak_ptr<SecondAdNetworkListener> listener) = 0;
    virtual void Show(const std::string& placement, std::weak_ptr<SecondAdNetworkListener> listener) = 0;
};

/// Which networks the game talks to: by default the engine's simulated ones (`AdSimulation`); a front
/// end installs real ones. Reach it as `Engine::Current().Service<AdNetworks>()`.
class AdNetworks {
public:
    AdNetworks() = default;
    AdNetworks(const AdNetworks&) = delete;
    AdNetworks& operator=(const AdNetworks&) = delete;

    /// The first network (the simulated one unless another was installed).
    [[nodiscard]] FirstAdNetwork& First();
    [[nodiscard]] SecondAdNetwork& Second();
    /// Installs other networks; they must outlive every use. Null restores the simulated one.
    void Install(FirstAdNetwork* first, SecondAdNetwork* second);

private:
    FirstAdNetwork* first_ = nullptr;
    SecondAdNetwork* second_ = nullptr;
};

}  // namespace engine
