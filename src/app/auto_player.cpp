#include "app/auto_player.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <vector>

#include "app/game_hooks.hpp"
#include "economy/datasaver.hpp"
#include "platform/engine.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/random.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"
#include "scenes/scenes.hpp"

namespace game::app {
namespace {

/// A panel the automatic player knows how to answer, and the button it presses.
struct Answer {
    const char* panel;
    const char* button;
};

// Checked in order; the first open panel with a clickable button is answered.
constexpr Answer kAnswers[] = {
    {"privacyPanel", "privacyPanel/OnClickAccept"},
    {"NoAd", "AdsManager/NoAd/CloseNoAd"},
    {"PlayerProfile", "PlayerProfile/OnClickPPBack"},
    {"PausePanel", "PausePanel/OnClickResume"},
    {"RewardPanel", "RewardPanel/CloseRewardPanel"},
    {"ModesPanel", "ModesPanel/PlayMode"},
};

/// "Root/Child/Object": the path a script would name the object by.
std::string PathOf(const engine::GameObject& o) {
    std::string path = o.name;
    for (const engine::Transform* t = o.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}

class Session {
public:
    Session(const SessionOptions& options, std::ostream& out) : options_(options), out_(out), random_(options.seed ^ 0x5eedULL) {}

    int Run();

private:
    void Note(const std::string& what) {
        out_ << fmt::format("[{:8.2f}s game {:7.2f}s real] {}\n", engine_->time(), engine_->realtimeSinceStartup(), what);
    }
    void WatchPanels();
    void WatchCurrencies();
    void Play();
    bool Tap(const std::string& path, const std::string& why);

    const SessionOptions& options_;
    std::ostream& out_;
    engine::Random random_;
    std::unique_ptr<engine::Engine> engine_;
    std::map<std::string, bool> panelState_;
    std::map<std::string, int> panelOpens_;
    std::map<std::string, int> eventCounts_;
    std::vector<std::string> scenesLoaded_;
    int coins_ = 0;
    int bounty_ = 0;
    int startCoins_ = 0;
    double gameplayStart_ = -1;
    double nextDecision_ = 0;
    int taps_ = 0;
};

bool Session::Tap(const std::string& path, const std::string& why) {
    engine::GameObject* o = engine_->FindObject(path);
    if (!o || !o->activeInHierarchy()) return false;
    auto* button = o->GetComponent<engine::Button>();
    if (!button || !button->IsClickable()) return false;
    Note(fmt::format("player taps {} ({})", path, why));
    ++taps_;
    button->Click();
    return true;
}

void Session::WatchPanels() {
    for (engine::Scene* scene : {&engine_->activeScene(), &engine_->persistentScene()})
        for (engine::GameObject* o : scene->Objects()) {
            if (!o->GetComponent<engine::CanvasGroup>()) continue;
            const bool open = o->activeInHierarchy();
            const std::string path = PathOf(*o);
            auto [it, fresh] = panelState_.try_emplace(scene->name() + "/" + path, open);
            if (fresh) continue;
            if (it->second == open) continue;
            it->second = open;
            if (open) ++panelOpens_[path];
            Note(fmt::format("panel {} {}", path, open ? "opened" : "closed"));
        }
}

void Session::WatchCurrencies() {
    DATASAVER& saver = DATASAVER::instance();
    if (const int c = saver.Coins(); c != coins_) {
        Note(fmt::format("coins {} -> {} ({:+d})", coins_, c, c - coins_));
        coins_ = c;
    }
    if (const int b = saver.Bounty(); b != bounty_) {
        Note(fmt::format("bounty {} -> {} ({:+d})", bounty_, b, b - bounty_));
        bounty_ = b;
    }
}

void Session::Play() {
    if (engine_->realtimeSinceStartup() < nextDecision_) return;
    // A player takes a moment to react, and not always the same moment.
    nextDecision_ = engine_->realtimeSinceStartup() + random_.Range(0.4f, 1.2f);

    // Nothing to answer while a loading panel covers the screen.
    for (const char* loading : {"Loading", "AdsManager/Loading"})
        if (engine::GameObject* panel = engine_->FindObject(loading); panel && panel->activeInHierarchy()) return;

    for (const Answer& a : kAnswers) {
        engine::GameObject* panel = engine_->FindObject(a.panel);
        if (panel && panel->activeInHierarchy() && Tap(a.button, std::string(a.panel) + " is open")) return;
    }
    if (engine_->activeScene().name() == scenes::kMainMenu) {
        engine::GameObject* menu = engine_->FindObject("MenuPanel");
        engine::GameObject* cover = engine_->FindObject("FakeLoading");
        if (menu && menu->activeInHierarchy() && !(cover && cover->activeInHierarchy()))
            Tap("MenuPanel/OnCLickMenuPlay", "ready to play");
        return;
    }
    if (engine_->activeScene().name() != scenes::kGameplay) return;
    for (int i = 0; i < 8; ++i) {
        const std::string offer = "OfferPanels[" + std::to_string(i) + "]";
        engine::GameObject* panel = engine_->FindObject(offer);
        if (panel && panel->activeInHierarchy()) {
            Tap(offer + "/CloseOfferPanel", "declines the offer");
            return;
        }
    }
    // Now and then the player pauses, to look at the settings.
    if (random_.Range(0, 100) < 2) Tap("PauseCanvas/OnClickPause", "takes a break");
}

int Session::Run() {
    std::filesystem::path temp;
    engine::EngineSettings settings;
    settings.seed = options_.seed;
    settings.device = options_.device;
    if (options_.dataFolder.empty()) {
        std::random_device rd;
        temp = std::filesystem::temp_directory_path() / ("gangcity-run-" + std::to_string(rd()));
        std::filesystem::create_directories(temp);
        settings.dataFolder = temp.string();
    } else {
        settings.dataFolder = options_.dataFolder;
    }
    engine_ = std::make_unique<engine::Engine>(settings);
    InstallGameServices(*engine_);
    engine_->Service<engine::Analytics>().AddListener([this](const engine::AnalyticsEvent& e) {
        ++eventCounts_[e.name];
        Note("event " + e.name);
    });
    engine_->AddSceneLoadedListener([this](const std::string& name) {
        scenesLoaded_.push_back(name);
        panelState_.clear();
        Note("scene " + name + " loaded");
        if (name == scenes::kGameplay && gameplayStart_ < 0) gameplayStart_ = engine_->time();
    });

    out_ << fmt::format("gangcity session: {} s of play, seed {}, {} MB, {}, culture {}\n", options_.seconds,
                        options_.seed, options_.device.systemMemorySize,
                        options_.device.reachability == engine::NetworkReachability::NotReachable ? "offline" : "online",
                        options_.device.culture);
    scenes::RegisterScenes(*engine_, {});
    coins_ = startCoins_ = DATASAVER::instance().Coins();
    bounty_ = DATASAVER::instance().Bounty();
    engine_->LoadSceneImmediate(scenes::kTitle);

    // Time stands still under an open panel, so the run is bounded in real time as well.
    const double realLimit = options_.seconds * 4 + 120;
    const bool tty = options_.progress;
    double lastProgress = -1;
    while (engine_->realtimeSinceStartup() < realLimit) {
        if (gameplayStart_ >= 0 && engine_->time() - gameplayStart_ >= options_.seconds) break;
        engine_->Step(engine::Engine::kFrameTime);
        WatchPanels();
        WatchCurrencies();
        Play();
        if (tty && engine_->realtimeSinceStartup() - lastProgress >= 1.0) {
            lastProgress = engine_->realtimeSinceStartup();
            const double played = gameplayStart_ < 0 ? 0 : engine_->time() - gameplayStart_;
            std::fprintf(stderr, "\r%6.0f / %.0f s played, scene %s      ", played, options_.seconds,
                         engine_->activeScene().name().c_str());
        }
    }
    if (tty) std::fprintf(stderr, "\n");
    const double played = gameplayStart_ < 0 ? 0 : engine_->time() - gameplayStart_;
    engine_->Quit();

    out_ << "\nsummary\n";
    out_ << fmt::format("  played {:.1f} s of game time in {:.1f} s of real time ({} frames)\n", played,
                        engine_->realtimeSinceStartup(), engine_->frameCount());
    out_ << "  scenes loaded:";
    for (const auto& s : scenesLoaded_) out_ << " " << s;
    out_ << "\n  panels opened:";
    for (const auto& [name, count] : panelOpens_) out_ << fmt::format(" {}×{}", name, count);
    out_ << "\n  events:";
    for (const auto& [name, count] : eventCounts_) out_ << fmt::format(" {}×{}", name, count);
    out_ << fmt::format("\n  coins {} -> {}, bounty {}, taps {}\n", startCoins_, coins_, bounty_, taps_);
    const bool reached = played + 1e-6 >= options_.seconds;
    if (!reached) out_ << "  the session did not reach the asked play time\n";
    engine_.reset();
    if (!temp.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(temp, ec);
    }
    return reached ? 0 : 1;
}

}  // namespace

int RunSession(const SessionOptions& options, std::ostream& out) {
    Session session(options, out);
    return session.Run();
}

}  // namespace game::app
