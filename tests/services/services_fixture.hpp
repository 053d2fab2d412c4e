/*
 * Gives the services tests an engine on an empty scene and doubles for the ad façade and its
 * callbacks. The spy façade records the name of each call in order and keeps the reward callback
 * without running it, so a test decides when, or whether, the reward is granted. The callback
 * target counts what reaches it and when. The engine belongs to the fixture, and the helpers
 * return references to objects living in that engine.
 */
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "services/admob_handler.hpp"
#include "services/loading_ads.hpp"

namespace game::testing {

/// The target of reward and continuation callbacks: counts its calls and notes whether the watched panel
/// was up at the moment the continuation ran.
class CallbackTarget : public engine::Behaviour {
public:
    void Grant() { ++grants; }
    void Continue() {
        ++continued;
        // Keeps the engine's time, not wall time, and a later call overwrites an earlier one.
        continuedAt = engine::Time::timeAsDouble();
        // Without a watched object the optional stays empty, so "not watched" and "panel was down"
        // remain different answers.
        if (watched)
            panelUpWhenContinued = watched->activeSelf();
    }

    int grants = 0;
    int continued = 0;
    // Negative until the first continuation, a value that engine time counting up from zero does
    // not take.
    double continuedAt = -1;
    engine::Ref<engine::GameObject> watched;
    std::optional<bool> panelUpWhenContinued;
};

/// A façade whose primitives only record that they were called; the readiness answers are settable.
class SpyHandler : public AdmobHandler {
public:
    // The three banner queries answer false each time, so code that asks first always meets a
    // banner that is not ready. Only the two rewarded queries can be switched.
    bool LeftBannerReady() const override { return Note("LeftBannerReady", false); }
    void LoadLeftBannerAd() override { Note("LoadLeftBannerAd"); }
    void ShowLeftBannerAd() override { Note("ShowLeftBannerAd"); }
    void HideLeftBanner() override { Note("HideLeftBanner"); }
    bool RightBannerReady() const override { return Note("RightBannerReady", false); }
    void LoadRightBannerAd() override { Note("LoadRightBannerAd"); }
    void ShowRightBannerAd() override { Note("ShowRightBannerAd"); }
    void HideRightBanner() override { Note("HideRightBanner"); }
    bool MediumBannerReady() const override { return Note("MediumBannerReady", false); }
    void LoadMediumBannerAd() override { Note("LoadMediumBannerAd"); }
    void ShowMediumBannerAd() override { Note("ShowMediumBannerAd"); }
    void HideMediunBanner() override { Note("HideMediunBanner"); }
    void IadShowAd() override { Note("IadShowAd"); }
    void Load_IAD_Ad() override { Note("Load_IAD_Ad"); }
    void IadShowAd_MainMenu() override { Note("IadShowAd_MainMenu"); }
    void Load_IAD_Ad_MainMenu() override { Note("Load_IAD_Ad_MainMenu"); }
    bool RAD_CanShowAd() const override { return Note("RAD_CanShowAd", radReady); }
    void ShowRewardedInterstitiaiAd(RewardAfterAd cb) override {
        Note("ShowRewardedInterstitiaiAd");
        // Stored and not invoked. Both rewarded calls write to this one field, so it holds the
        // callback of the latest.
        lastReward = cb;
    }
    bool IRAD_CanShowAd() const override { return Note("IRAD_CanShowAd", iradReady); }
    void RAD_ShowAd(RewardAfterAd cb) override {
        Note("RAD_ShowAd");
        lastReward = cb;
    }

    // Matches the whole name: "Load_IAD_Ad" does not count "Load_IAD_Ad_MainMenu".
    int Count(const std::string& op) const {
        int n = 0;
        for (const auto& c : calls) n += c == op;
        return n;
    }

    // Mutable because the readiness queries are const and must be recorded too. The order of
    // entries is the order of calls.
    mutable std::vector<std::string> calls;
    bool radReady = false;
    bool iradReady = false;
    RewardAfterAd lastReward;

private:
    // Each override goes through here, so a query is logged even when its answer is false.
    bool Note(const char* op, bool answer = false) const {
        calls.emplace_back(op);
        return answer;
    }
};

/// An engine on an empty scene, with helpers to build the objects the services tests drive.
class ServicesTest : public ::testing::Test {
protected:
    engine::Engine engine;

    // The scene must be registered under its name before it can be loaded. Its builder does
    // nothing, so tests start without scene objects of their own.
    explicit ServicesTest(engine::EngineSettings settings = {}) : engine(std::move(settings)) {
        engine.RegisterScene("Empty", [](engine::Scene&) {});
        engine.LoadSceneImmediate("Empty");
    }

    CallbackTarget& MakeTarget(const std::string& name = "Target") {
        return engine::GameObject::Create(name).AddComponent<CallbackTarget>();
    }

    /// A spy façade with an inactive "Loading" panel (carrying LoadingAds) and an inactive "NoAd" panel.
    SpyHandler& MakeSpy() {
        engine::GameObject& root = engine::GameObject::Create("Spy");
        auto& spy = root.AddComponent<SpyHandler>();
        engine::GameObject& loading = engine::GameObject::Create("Loading", &root.transform());
        // The panel is switched off before the component is added, so its handler is set while the
        // panel is still hidden.
        loading.SetActive(false);
        loading.AddComponent<LoadingAds>().handler = &spy;
        engine::GameObject& noAd = engine::GameObject::Create("NoAd", &root.transform());
        noAd.SetActive(false);
        spy.Loading = &loading;
        spy.NoAd = &noAd;
        return spy;
    }
};

}  // namespace game::testing
