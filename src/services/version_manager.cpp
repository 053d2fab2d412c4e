/*
 * Asks the remote configuration for the live version and offers an update when it is above the
 * running one. Start waits for a network; then setting defaults, fetching and activating follow in
 * that order, each begun from the callback of the step before, and showFetchData reads the values
 * last. A failed fetch ends the chain until FetchDataAsync is called again.
 * BuildVersionManagerObject assembles the object and its dialogue.
 */
#include "services/version_manager.hpp"

#include "platform/engine.hpp"
#include "platform/kit/online/remote_config.hpp"
#include "platform/kit/online/system.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"

namespace game {

GANGCITY_DESCRIBE(VersionManager, engine::Behaviour) {
    using V = VersionManager;
    t.Field("versionCheckConfigKey", &V::versionCheckConfigKey)
        .Field("liveVersionKey", &V::liveVersionKey)
        .Field("gameLink", &V::gameLink)
        .Field("updateDialogueBox", &V::updateDialogueBox)
        .Field("isVersionCheckEnable", &V::isVersionCheckEnable)
        .Field("liveVersionNumber", &V::liveVersionNumber)
        .Field("currentVersionNumber", &V::currentVersionNumber)
        .Op("FetchDataAsync", &V::FetchDataAsync)
        .Op("showFetchData", &V::showFetchData)
        .Op("applicationLink", &V::applicationLink)
        .Op("Later", &V::Later)
        .Op("IsRemoteConfigInitialized", &V::IsRemoteConfigInitialized);
}

namespace {

engine::RemoteConfig& Config() {
    return engine::Engine::Current().Service<engine::RemoteConfig>();
}

// Only tells that some network is reachable; a configuration service that cannot be reached shows
// up later as a failed fetch.
bool Online() {
    return engine::Engine::Current().device().reachability != engine::NetworkReachability::NotReachable;
}

}  // namespace

void VersionManager::Awake() {
    engine::DontDestroyOnLoad(gameObject());
}

void VersionManager::Start() {
    StartCoroutine(WaitForConnection());
}

engine::Routine VersionManager::WaitForConnection() {
    // The retry wait counts scaled time, so no new look at the network happens while the time
    // scale is 0.
    while (!Online()) {
        engine::Log::Info("No internet connection, waiting...");
        co_await engine::WaitForSeconds{kOfflineRetry};
    }
    engine::Log::Info("Internet connection available.");
    InitRemoteConfig();
}

void VersionManager::InitRemoteConfig() {
    // The callback may run after this object is gone, so it holds a Ref and tests it instead of
    // using a bare this.
    engine::Ref<VersionManager> self(this);
    Config().SetDefaultsAsync({}, [self] {
        if (!self)
            return;
        self->remoteConfigInitialized = true;
        self->FetchDataAsync();
    });
}

void VersionManager::FetchDataAsync() {
    engine::Ref<VersionManager> self(this);
    Config().FetchAsync(0, [self](bool success) {
        // Nothing is activated unless both the flag and the recorded status report success, so a
        // failed fetch leaves the fields as they were.
        if (!self || !success || Config().LastFetchStatus() != engine::RemoteConfig::FetchStatus::Success)
            return;
        Config().ActivateAsync([self](bool) {
            if (self)
                self->showFetchData();
        });
    });
}

void VersionManager::showFetchData() {
    const engine::RemoteConfig& config = Config();
    // Both fields are refreshed before the switch is tested, so they show the last values read
    // even when the check is off.
    isVersionCheckEnable = config.GetBool(versionCheckConfigKey);
    liveVersionNumber = config.GetDouble(liveVersionKey);
    if (!isVersionCheckEnable)
        return;
    // A string with two dots such as "1.5.2" is not one decimal number, so it ends here without a
    // dialogue.
    const std::optional<double> current = engine::ParseInvariantDouble(currentVersionNumber);
    if (!current) {
        engine::Log::Error(
            "VersionManager: the application version \"{}\" is not a decimal number; no update is offered",
            currentVersionNumber);
        return;
    }
    // Versions compare as decimals: a live 1.10 equals 1.1 and ranks below a current 1.9. An equal
    // version offers nothing.
    if (liveVersionNumber <= *current)
        return;
    if (updateDialogueBox)
        updateDialogueBox->SetActive(true);
    else
        engine::Log::Error("VersionManager: version {} is live but there is no update dialogue to show",
                           liveVersionNumber);
}

void VersionManager::applicationLink() {
    if (gameLink.empty()) {
        engine::Log::Error("VersionManager: no store page is set to open");
        return;
    }
    engine::Engine::Current().Service<engine::System>().OpenURL(gameLink);
}

void VersionManager::Later() {
    if (updateDialogueBox)
        updateDialogueBox->SetActive(false);
}

engine::GameObject& BuildVersionManagerObject(const VersionManagerSettings& settings) {
    engine::Engine& e = engine::Engine::Current();
    // DontDestroyOnLoad puts the object in the persistent scene, so an earlier one is looked for
    // there. Returning here also leaves the configuration source unchanged.
    for (engine::GameObject* o : e.persistentScene().Objects())
        if (o->GetComponent<VersionManager>())
            return o->transform().root().gameObject();

    // The source is set before the component exists, so the fetch that Start leads to already uses
    // it.
    if (!settings.remoteConfigSource.empty())
        e.Service<engine::RemoteConfig>().SetSource(settings.remoteConfigSource);

    engine::Engine::ConstructionBatch batch;
    engine::GameObject& root = engine::GameObject::Create("VersionManager");
    auto& manager = root.AddComponent<VersionManager>();
    manager.versionCheckConfigKey = settings.versionCheckConfigKey;
    manager.liveVersionKey = settings.liveVersionKey;
    manager.gameLink = settings.gameLink;
    manager.currentVersionNumber = settings.currentVersionNumber;

    engine::GameObject& dialogue = engine::GameObject::Create("updateDialogueBox", &root.transform());
    dialogue.SetActive(false);
    dialogue.AddComponent<engine::CanvasGroup>();
    engine::GameObject::Create("updateDialogueText", &dialogue.transform())
        .AddComponent<engine::Text>()
        .text = "A new version of the game is available.";
    // The buttons call the manager on the root, outside the panel, so hiding the panel does not
    // deactivate the manager.
    engine::GameObject::Create("applicationLink", &dialogue.transform())
        .AddComponent<engine::Button>()
        .onClick.AddSceneBinding(engine::Bind(&manager, &VersionManager::applicationLink));
    engine::GameObject::Create("Later", &dialogue.transform())
        .AddComponent<engine::Button>()
        .onClick.AddSceneBinding(engine::Bind(&manager, &VersionManager::Later));

    manager.updateDialogueBox = &dialogue;
    engine::DontDestroyOnLoad(root);
    return root;
}

}  // namespace game
