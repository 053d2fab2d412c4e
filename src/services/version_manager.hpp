#pragma once

#include <string>

#include "platform/game_object.hpp"
#include "platform/reflect.hpp"
#include "platform/routine.hpp"

namespace game {

/// The version check: once the device is online it reads two remote configuration values and, when the
/// check is enabled and a newer version is live, shows the update dialogue, whose button opens the store
/// page. Its object persists across scene loads.
class VersionManager : public engine::Behaviour {
    GANGCITY_TYPE(VersionManager)
    /// Seconds of scaled game time between two looks at the network while offline.
    static constexpr float kOfflineRetry = 5.f;

    /// Remote configuration key of the boolean that enables the check.
    std::string versionCheckConfigKey;
    /// Remote configuration key of the live version number.
    std::string liveVersionKey;
    /// The game's store page.
    std::string gameLink;
    engine::Ref<engine::GameObject> updateDialogueBox;
    /// Last fetched value of the check switch.
    bool isVersionCheckEnable = false;
    /// Last fetched live version.
    double liveVersionNumber = 0;
    /// The application's own version string (a plain decimal number such as "1.5").
    std::string currentVersionNumber;

    void Awake() override;
    void Start() override;

    /// Fetches the remote values (always fresh) and, on success, activates them and shows what they say.
    void FetchDataAsync();
    /// Reads the activated values and shows the update dialogue when a newer version is live.
    void showFetchData();
    /// The update dialogue's button: opens gameLink.
    void applicationLink();
    /// The update dialogue's other button: hides it.
    void Later();

    /// The remote configuration's defaults are set.
    [[nodiscard]] bool IsRemoteConfigInitialized() const { return remoteConfigInitialized; }

private:
    engine::Routine WaitForConnection();
    void InitRemoteConfig();

    bool remoteConfigInitialized = false;
};

/// The settings of the version check's object.
struct VersionManagerSettings {
    std::string versionCheckConfigKey = "version_check_enabled";
    std::string liveVersionKey = "live_version_number";
    std::string gameLink = "market://details?id=com.gangcity.game";
    /// The application's version string.
    std::string currentVersionNumber = GANGCITY_VERSION;
    /// When not empty, becomes the remote configuration's source.
    std::string remoteConfigSource;
};

/// Creates the persistent object "VersionManager" with its inactive panel "updateDialogueBox" and the
/// panel's button "applicationLink". When a persistent version check exists already, returns its object
/// and creates nothing (the settings are not applied again).
engine::GameObject& BuildVersionManagerObject(const VersionManagerSettings& settings = {});

}  // namespace game
