#include "app/auto_player.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <ostream>
#include <random>
#include <vector>

#include "app/auto_player_online.hpp"
#include "app/auto_player_activity.hpp"
#include "app/auto_player_daily.hpp"
#include "app/auto_player_missions.hpp"
#include "app/auto_player_moves.hpp"
#include "app/auto_player_traffic.hpp"
#include "app/exit_codes.hpp"
#include "app/game_hooks.hpp"
#include "app/progress_line.hpp"
#include "app/state_hash.hpp"
#include "app/temp_folder.hpp"
#include "core/game_manager.hpp"
#include "platform/kit/character/third_person_controller.hpp"
#include "economy/datasaver.hpp"
#include "platform/clock.hpp"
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
    {"EquipPanel", "EquipPanel/EquipOwnedWeapon"},
    {"EquipPanel", "EquipPanel/EquipweaponByAd"},
    {"GunEquipedPanel", "GunEquipedPanel/CLosePanel"},
    {"PickBoatDialogue/Next", "PickBoatDialogue/Next"},
};

/// "Root/Child/Object": the path a script would name the object by.
std::string PathOf(const engine::GameObject& o) {
    std::string path = o.name;
    for (const engine::Transform* t = o.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}

class Session : public AutoPlayer {
public:
    Session(const SessionOptions& options, std::ostream& out)
        : options_(options), out_(out), progress_(std::cerr, options.progress), random_(options.seed ^ 0x5eedULL),
          online_(options.seed, [this](const std::string& what) { Note(what); },
                  [this](const std::string& path, const std::string& why) { return Tap(path, why); }),
          daily_([this](const std::string& what) { Note(what); },
                 [this](const std::string& path, const std::string& why) { return Tap(path, why); }),
          traffic_([this](const std::string& what) { Note(what); }, options.seed) {}

    int Run();

    // AutoPlayer
    engine::Engine& engine() override { return *engine_; }
    engine::Random& random() override { return random_; }
    double PlayTime() const override { return gameplayStart_ < 0 ? 0 : engine_->time() - gameplayStart_; }
    void Note(const std::string& what) override {
        progress_.Clear();
        out_ << fmt::format("[{:8.2f}s game {:7.2f}s real] {}\n", engine_->time(), engine_->realtimeSinceStartup(), what);
    }
    void Tally(const std::string& flow, int n = 1) override { tallies_[flow] += n; }
    int Tallied(const std::string& flow) const override {
        auto it = tallies_.find(flow);
        return it == tallies_.end() ? 0 : it->second;
    }
    bool Tap(const std::string& path, const std::string& why) override;
    bool Press(const std::string& path) override;

private:
    void WatchPanels();
    void WatchCurrencies();
    void Play();
    void PlayInTheCity();
    void WatchSituation();
    void EndActivity(const char* how);

    const SessionOptions& options_;
    std::ostream& out_;
    ProgressLine progress_;
    engine::Random random_;
    OnlinePlay online_;
    DailyPlay daily_;
    std::unique_ptr<engine::Engine> engine_;
    /// An object with a canvas group, as the panel watch knows it.
    struct Panel {
        engine::GameObject* object;
        std::string key;   // scene and path: the panel's state is kept under it
        std::string path;  // as a script names it
    };
    std::vector<Panel> panels_;  // rebuilt when the engine's object tree changes
    std::uint64_t panelsVersion_ = ~0ull;
    std::map<std::string, bool> panelState_;
    std::map<std::string, int> panelOpens_;
    std::map<std::string, int> eventCounts_;
    std::map<std::string, int> tallies_;
    std::vector<std::string> scenesLoaded_;
    int coins_ = 0;
    int bounty_ = 0;
    StoryCoins storyCoins_;
    int startCoins_ = 0;
    int startCrimes_ = 0;
    int startPoliceKills_ = 0;
    double gameplayStart_ = -1;
    double nextDecision_ = 0;
    int taps_ = 0;
    int stars_ = 0;
    int deaths_ = 0;
    int maxStars_ = 0;
    bool inVehicle_ = false;
    bool dead_ = false;
    // Revived and not yet seen at the hospital; and, once there, playing on.
    bool revived_ = false;
    bool playsOnAfterRevival_ = false;
    float lastHealthNoted_ = -1;

    // The activities, played in turn; `current_` is the one running (or the next to try).
    ActivityList activities_;
    std::size_t current_ = 0;
    bool running_ = false;
    double activitySince_ = 0;
    int round_ = 0;
    TrafficActivity traffic_;
};

void Session::WatchSituation() {
    game::GameManager* gm = game::GameManager::Instance.get();
    if (!gm) return;
    const int stars = gm->currentPoliceStars;
    if (stars != stars_) {
        Note(fmt::format("wanted level {} -> {} star(s), {} police about", stars_, stars, gm->spawnedPoliceObjects.size()));
        stars_ = stars;
        maxStars_ = std::max(maxStars_, stars);
    }
    const bool inVehicle = gm->InCar || gm->InBike || gm->InHeli || gm->InTank || gm->InBoat;
    if (inVehicle != inVehicle_) {
        inVehicle_ = inVehicle;
        Note(inVehicle ? "player is in a vehicle" : "player is on foot");
    }
    if (auto* health = gm->PlayerController.get()) {
        const bool dead = health->IsDead();
        if (dead && !dead_) {
            ++deaths_;
            Note("player dies");
            if (running_) EndActivity("cut short by the death");
        } else if (!dead && dead_) {
            Note(fmt::format("player is back on his feet with {:.0f} health", health->health));
            revived_ = true;
        }
        dead_ = dead;
        if (revived_ && gm->Character && gm->CharacterHospitalSp && gm->Character->activeInHierarchy() &&
            glm::distance(gm->Character->transform().position(), gm->CharacterHospitalSp->transform().position()) < 1.f) {
            Note("player wakes at the hospital");
            Tally("woke at the hospital");
            revived_ = false;
            playsOnAfterRevival_ = true;
        }
        if (!dead && lastHealthNoted_ >= 0 && health->health <= lastHealthNoted_ - 100.f) {
            Note(fmt::format("player is hurt: {:.0f} health", health->health));
            lastHealthNoted_ = health->health;
        }
        if (lastHealthNoted_ < 0 || health->health > lastHealthNoted_) lastHealthNoted_ = health->health;
    }
}

void Session::EndActivity(const char* how) {
    Activity& activity = *activities_[current_];
    activity.End(*this);
    Note(fmt::format("player {}: {}", activity.name(), how));
    running_ = false;
    current_ = (current_ + 1) % activities_.size();
    if (current_ == 0) ++round_;
}

void Session::PlayInTheCity() {
    game::GameManager* gm = game::GameManager::Instance.get();
    if (!gm || activities_.empty() || gm->OtherPanelactive || engine_->timeScale() == 0.f) return;
    const auto* character = moves::Character();
    if (!character || character->IsDead()) return;
    // An accepted phone mission comes before whatever the player was doing (it is the first activity);
    // under its loading cover he waits for the briefing.
    if (StoryMissionLoading(*this)) {
        if (running_) EndActivity("puts it off for the phone mission");
        current_ = 0;
        return;
    }
    if (StoryMissionOnScreen(*this) && current_ != 0) {
        if (running_) EndActivity("puts it off for the phone mission");
        current_ = 0;
    }
    if (!running_) {
        // The next activity that can start; one that does not repeat is played on the first round only.
        for (std::size_t tried = 0; tried < activities_.size(); ++tried) {
            Activity& next = *activities_[current_];
            if ((round_ == 0 || next.Repeats()) && next.Ready(*this)) {
                running_ = true;
                activitySince_ = engine_->time();
                Note(fmt::format("player sets out: {}", next.name()));
                if (playsOnAfterRevival_) Tally("activities after a revival");
                next.Begin(*this);
                return;
            }
            current_ = (current_ + 1) % activities_.size();
            if (current_ == 0) ++round_;
        }
        return;
    }
    Activity& activity = *activities_[current_];
    const double elapsed = engine_->time() - activitySince_;
    const Step step = activity.Tick(*this, elapsed);
    if (step == Step::Done)
        EndActivity("done");
    else if (step == Step::GiveUp)
        EndActivity("gives up");
    else if (elapsed > activity.Limit())
        EndActivity("runs out of time");
}

bool Session::Press(const std::string& path) {
    engine::GameObject* o = engine_->FindObject(path);
    if (!o || !o->activeInHierarchy()) return false;
    auto* button = o->GetComponent<engine::Button>();
    if (!button || !button->IsClickable()) return false;
    ++taps_;
    button->Click();
    return true;
}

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
    // The candidates are listed again only when objects came, went or moved in the tree.
    if (panelsVersion_ != engine_->structureVersion()) {
        panelsVersion_ = engine_->structureVersion();
        panels_.clear();
        for (engine::Scene* scene : {&engine_->activeScene(), &engine_->persistentScene()})
            for (engine::GameObject* o : scene->Objects())
                if (o->GetComponent<engine::CanvasGroup>()) {
                    std::string path = PathOf(*o);
                    panels_.push_back({o, scene->name() + "/" + path, std::move(path)});
                }
    }
    for (const Panel& panel : panels_) {
        engine::GameObject* o = panel.object;
        if (!o->GetComponent<engine::CanvasGroup>()) continue;
        const bool open = o->activeInHierarchy();
        auto [it, fresh] = panelState_.try_emplace(panel.key, open);
        if (fresh) continue;
        if (it->second == open) continue;
        it->second = open;
        if (open) ++panelOpens_[panel.path];
        Note(fmt::format("panel {} {}", panel.path, open ? "opened" : "closed"));
    }
}

void Session::WatchCurrencies() {
    DATASAVER& saver = DATASAVER::instance();
    if (const int c = saver.Coins(); c != coins_) {
        Note(fmt::format("coins {} -> {} ({:+d})", coins_, c, c - coins_));
        storyCoins_.Attribute(*engine_, c - coins_);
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

    // The rating prompt and the update dialogue sit above everything, a loading panel included.
    if (online_.AnswerPrompts(*engine_)) return;
    // Nothing to answer while a loading panel covers the screen.
    for (const char* loading : {"Loading", "AdsManager/Loading"})
        if (engine::GameObject* panel = engine_->FindObject(loading); panel && panel->activeInHierarchy()) return;
    if (online_.Act(*engine_)) return;

    if (AnswerStoryPanels(*engine_, random_, [this](const std::string& path, const std::string& why) {
            return Tap(path, why);
        }))
        return;
    for (const Answer& a : kAnswers) {
        engine::GameObject* panel = engine_->FindObject(a.panel);
        if (panel && panel->activeInHierarchy() && Tap(a.button, std::string(a.panel) + " is open")) return;
    }
    if (daily_.Act(*engine_, random_)) return;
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
    // A dead player answers the revive panel: coins when he has them, an advertisement otherwise.
    if (engine::GameObject* revive = engine_->FindObject("RevivePanel"); revive && revive->activeInHierarchy()) {
        // The first time with coins when he has them, then by advertisement: both ways get tried.
        if (Tallied("revived for coins") == 0 && DATASAVER::instance().Coins() >= 1000) {
            if (Tap("RevivePanel/ReviveForCash", "pays to get back")) Tally("revived for coins");
        } else if (Tap("RevivePanel/ReviveForAd", "watches an advertisement to get back")) {
            Tally("revived by advertisement");
        }
        return;
    }
    // Now and then the player pauses, to look at the settings.
    if (random_.Range(0, 200) < 1) Tap("PauseCanvas/OnClickPause", "takes a break");
}

int Session::Run() {
    std::unique_ptr<TempFolder> temp;
    engine::EngineSettings settings;
    settings.seed = options_.seed;
    settings.device = options_.device;
    settings.cacheFolder = options_.cacheFolder.empty() ? SharedCacheFolder() : options_.cacheFolder;
    if (options_.dataFolder.empty()) {
        temp = std::make_unique<TempFolder>("gangcity-run-");
        if (!temp->ok()) {
            out_ << "gangcity run: " << temp->error() << "\n";
            return kExitUsage;
        }
        settings.dataFolder = temp->path().string();
    } else {
        settings.dataFolder = options_.dataFolder;
    }
    engine_ = std::make_unique<engine::Engine>(settings);
    // The phone's calendar starts at the same moment in every run, so the day timers play the same.
    engine_->clock().SetLocal(2026, 12, 24, 12, 0, 0);
    InstallGameServices(*engine_);
    // An online phone has advertisements to show, and this player watches them to the end.
    if (options_.device.reachability != engine::NetworkReachability::NotReachable)
        for (const char* kind : {"rewarded", "rewardedint", "interstitial", "banner"}) SetAdFill(*engine_, kind, true);
    engine_->Service<engine::Analytics>().AddListener([this](const engine::AnalyticsEvent& e) {
        ++eventCounts_[e.name];
        Note("event " + e.name);
    });
    activities_ = CityActivities();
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
    scenes::SceneOptions sceneOptions;
    online_.Prepare(*engine_, sceneOptions, options_.remoteConfig);
    scenes::RegisterScenes(*engine_, sceneOptions);
    coins_ = startCoins_ = DATASAVER::instance().Coins();
    startCrimes_ = DATASAVER::instance().CivilianKilled();
    startPoliceKills_ = DATASAVER::instance().PoliceKilled();
    bounty_ = DATASAVER::instance().Bounty();
    engine_->LoadSceneImmediate(scenes::kTitle);

    // Time stands still under an open panel, so the run is bounded in real time as well.
    const double realLimit = options_.seconds * 4 + 120;
    double lastProgress = -1;
    while (engine_->realtimeSinceStartup() < realLimit) {
        if (gameplayStart_ >= 0 && engine_->time() - gameplayStart_ >= options_.seconds) break;
        engine_->Step(engine::Engine::kFrameTime);
        WatchPanels();
        WatchCurrencies();
        if (storyCoins_.startLevel < 0) storyCoins_.Attribute(*engine_, 0);
        WatchSituation();
        Play();
        online_.Watch(*engine_);
        daily_.Watch(*engine_);
        if (engine_->activeScene().name() == scenes::kGameplay && !traffic_.Step(*engine_)) PlayInTheCity();
        if (options_.hashEvery > 0 && engine_->frameCount() % static_cast<std::uint64_t>(options_.hashEvery) == 0)
            Note("state hash " + HashText(GameStateHash(*engine_)));
        if (progress_.enabled() && engine_->realtimeSinceStartup() - lastProgress >= 1.0) {
            lastProgress = engine_->realtimeSinceStartup();
            const double played = gameplayStart_ < 0 ? 0 : engine_->time() - gameplayStart_;
            progress_.Show(fmt::format("{:6.0f} / {:.0f} s played, scene {}", played, options_.seconds,
                                       engine_->activeScene().name()));
        }
    }
    progress_.Clear();
    const double played = gameplayStart_ < 0 ? 0 : engine_->time() - gameplayStart_;
    online_.Finish(*engine_);
    // Taken before the quit, which stores the wall-clock time of the last login.
    const std::uint64_t hash = GameStateHash(*engine_);
    // Read before quitting, while the scene still shows whether a story mission is under way.
    const std::string story = StorySummary(*engine_, eventCounts_, panelOpens_, storyCoins_);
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
    out_ << fmt::format("  crimes {}, police killed {}, highest wanted level {}, deaths {}\n",
                        DATASAVER::instance().CivilianKilled() - startCrimes_,
                        DATASAVER::instance().PoliceKilled() - startPoliceKills_, maxStars_, deaths_);
    out_ << "  flows:";
    for (const auto& [flow, count] : tallies_) out_ << fmt::format(" {}×{}", flow, count);
    out_ << "\n";
    out_ << story;
    daily_.Summarize(*engine_, out_);
    traffic_.Summary(out_);
    const bool rewardsSound = online_.Summarize(out_);
    const bool reached = played + 1e-6 >= options_.seconds;
    if (!reached) out_ << "  the session did not reach the asked play time\n";
    out_ << "  state hash " << HashText(hash) << "\n";
    engine_.reset();
    temp.reset();
    return reached && rewardsSound ? kExitOk : kExitFailed;
}

}  // namespace

int RunSession(const SessionOptions& options, std::ostream& out) {
    Session session(options, out);
    return session.Run();
}

}  // namespace game::app
