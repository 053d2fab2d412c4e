/*
 * Polls the device's network state in an endless routine and switches a panel on or off to match.
 * Start begins the routine and OnEnable begins it again after a deactivation, both through
 * StartWatch, which keeps a single loop running. BuildInternetCheckerObject assembles the watcher,
 * its panel and the button in code, or hands back the set that already exists.
 */
#include "services/internet_checker.hpp"

#include "platform/engine.hpp"
#include "platform/kit/online/system.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"

namespace game {

GANGCITY_DESCRIBE(InternetChecker, engine::Behaviour) {
    t.Field("noInternetPanel", &InternetChecker::noInternetPanel)
        .Field("checkInterval", &InternetChecker::checkInterval)
        .Op("OpenWifiSettings", &InternetChecker::OpenWifiSettings);
}

void InternetChecker::Awake() {
    engine::DontDestroyOnLoad(gameObject());
}

void InternetChecker::Start() {
    // The first OnEnable comes before Start and finds this false, so the watch begins here and not
    // twice.
    started = true;
    StartWatch();
}

void InternetChecker::OnEnable() {
    // Deactivation stops routines; a watch that has begun picks up again when its object returns.
    if (started)
        StartWatch();
}

void InternetChecker::StartWatch() {
    // Ends an earlier loop first; otherwise each restart would add another one switching the same
    // panel.
    StopAllCoroutines();
    StartCoroutine(Watch());
}

engine::Routine InternetChecker::Watch() {
    for (;;) {
        // The interval is read anew each round, so a change applies from the next wait. Zero or a
        // negative value falls back to 2 seconds, which keeps the loop from spinning without a
        // pause.
        co_await engine::WaitForSecondsRealtime{checkInterval > 0.f ? checkInterval : 2.f};
        const bool offline =
            engine::Engine::Current().device().reachability == engine::NetworkReachability::NotReachable;
        if (noInternetPanel)
            noInternetPanel->SetActive(offline);
    }
}

void InternetChecker::OpenWifiSettings() {
    engine::System& system = engine::Engine::Current().Service<engine::System>();
    system.GetSystemService("wifi");
    system.StartActivity("android.settings.WIFI_SETTINGS");
}

engine::GameObject& BuildInternetCheckerObject() {
    engine::Engine& e = engine::Engine::Current();
    for (engine::GameObject* o : e.persistentScene().Objects())
        if (o->GetComponent<InternetChecker>())
            return o->transform().root().gameObject();

    engine::Engine::ConstructionBatch batch;
    engine::GameObject& root = engine::GameObject::Create("InternetChecker");
    auto& checker = root.AddComponent<InternetChecker>();

    engine::GameObject& panel = engine::GameObject::Create("noInternetPanel", &root.transform());
    // The panel starts hidden and stays so until the first check, one interval after the watch
    // begins.
    panel.SetActive(false);
    panel.AddComponent<engine::CanvasGroup>();
    engine::GameObject::Create("noInternetText", &panel.transform()).AddComponent<engine::Text>().text =
        "No internet connection.";
    engine::GameObject::Create("OpenWifiSettings", &panel.transform())
        .AddComponent<engine::Button>()
        .onClick.AddSceneBinding(engine::Bind(&checker, &InternetChecker::OpenWifiSettings));

    checker.noInternetPanel = &panel;
    engine::DontDestroyOnLoad(root);
    return root;
}

}  // namespace game
