#include "app/auto_player.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/auto_player_online.hpp"
#include "app/auto_player_activity.hpp"
#include "app/auto_player_daily.hpp"
#include "app/auto_player_missions.hpp"
#include "app/auto_player_side.hpp"
#include "app/auto_player_moves.hpp"
#include "app/auto_player_pickups.hpp"
#include "app/auto_player_report.hpp"
#include "app/auto_player_shop.hpp"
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
#include "scenes/gameplay_parts.hpp"
#include "scenes/scenes.hpp"

namespace game::app {
namespace {

/// Where the side-mission activity stands in the list of CityActivities (right after the story's).
constexpr std::size_t kSideMissionActivity = 1;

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
    // No advertisement to unlock the gun: he closes the offer and goes on.
    {"EquipPanel", "EquipPanel/CLosePanel"},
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
        : options_(options), report_(out, options.json), progress_(std::cerr, options.progress), random_(options.seed ^ 0x5eedULL),
          online_(options.seed, [this](const std::string& what) { Note(what); },
                  [this](const std::string& path, const std::string& why) { return Tap(path, why); }),
          daily_([this](const std::string& what) { Note(what); },
                 [this](const std::string& path, const std::string& why) { return Tap(path, why); }) {}

    int Run();

    // AutoPlayer
    engine::Engine& engine() override { return *engine_; }
    engine::Random& random() override { return random_; }
    double PlayTime() const override { return gameplayStart_ < 0 ? 0 : engine_->time() - gameplayStart_; }
    void Note(const std::string& what) override { Log("note", what); }
    void Tally(const std::string& flow, int n = 1) override { tallies_[flow] += n; }
    int Tallied(const std::string& flow) const override {
        auto it = tallies_.find(flow);
        return it == tallies_.end() ? 0 : it->second;
    }
    bool Tap(const std::string& path, const std::string& why) override;
    bool Press(const std::string& path) override;
    void Missing(const std::string& path) override {
        if (!missing_.insert(path).second) return;
        Log("error", fmt::format("the scene has no control or button at {}", path), {{"path", path}});
    }

private:
    /// A timeline entry of `kind` with its figures.
    void Log(std::string_view kind, const std::string& text, const Figures& figures = {}) {
        progress_.Clear();
        report_.Entry(gameplayStart_ < 0 ? -1.0 : engine_->time() - gameplayStart_, engine_->time(),
                      engine_->realtimeSinceStartup(), kind, text, figures);
    }
    /// The button at `path` when it is shown and clickable; null otherwise (and an error line when the
    /// scene has no button there at all).
    engine::Button* ButtonAt(const std::string& path);
    void WatchFailure();
    void WatchWhereabouts();
    /// Whether the player takes the phone call that rings now (a story call, or a side call): once he has
    /// played every activity of his own round that is played once, or (a story call) late in the session.
    [[nodiscard]] bool KeenOnAMission(bool story) const;
    void WatchPanels();
    /// Taps `button` when `panel` is open (see the definition for a button that does not close it).
    bool Answered(const char* panel, const char* button);
    void WatchCurrencies();
    void Play();
    void PlayInTheCity();
    void WatchSituation();
    void EndActivity(const char* how);

    const SessionOptions& options_;
    Report report_;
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
    std::map<std::string, int> answerTaps_;  // button → taps since its panel was last seen closed
    std::map<std::string, int> eventCounts_;
    std::map<std::string, int> tallies_;
    std::set<std::string> missing_;  // paths reached for that name nothing, each told once
    std::vector<std::string> scenesLoaded_;
    MoneyWatch money_;
    TrafficWatch traffic_;
    ShopWatch shop_;
    SessionSummary summary_;
    StoryCoins storyCoins_;
    std::int64_t startCrimes_ = 0;
    std::int64_t startPoliceKills_ = 0;
    // The failure flow and the revivals, as the controller shows them.
    bool failing_ = false;
    bool revivingForCoins_ = false;
    bool revivingByAd_ = false;
    // Where the player was last seen to get somewhere, after a revival: the stuck measure.
    bool watchingStuck_ = false;
    glm::vec3 anchor_{0.f};
    double progressAt_ = 0;
    double nextWhereabouts_ = 0;

    double gameplayStart_ = -1;
    double nextDecision_ = 0;
    bool wasPaused_ = false;
    int stars_ = 0;
    bool inVehicle_ = false;
    bool dead_ = false;
    // Revived and not yet seen at the hospital; and, once there, playing on.
    bool revived_ = false;
    bool playsOnAfterRevival_ = false;
    float lastHealthNoted_ = -1;

    // The activities, played in turn; `current_` is the one running (or the next to try).
    ActivityList activities_;
    std::size_t current_ = 0;
    std::optional<std::size_t> resumeAt_;  // where the round goes on after an errand that was due
    std::size_t errand_ = ~std::size_t{0};  // the errand last played
    bool running_ = false;
    double activitySince_ = 0;
    std::vector<bool> played_;
};

void Session::WatchSituation() {
    game::GameManager* gm = game::GameManager::Instance.get();
    if (!gm) return;
    const int stars = gm->currentPoliceStars;
    if (stars != stars_) {
        Log("wanted", fmt::format("wanted level {} -> {} star(s), {} police about", stars_, stars, gm->spawnedPoliceObjects.size()),
            {{"from", std::int64_t{stars_}}, {"to", std::int64_t{stars}}});
        stars_ = stars;
        summary_.highestWanted = std::max(summary_.highestWanted, stars);
    }
    const bool inVehicle = gm->InCar || gm->InBike || gm->InHeli || gm->InTank || gm->InBoat;
    if (inVehicle != inVehicle_) {
        inVehicle_ = inVehicle;
        Log("vehicle", inVehicle ? "player is in a vehicle" : "player is on foot", {{"in", inVehicle}});
    }
    if (auto* health = gm->PlayerController.get()) {
        const bool dead = health->IsDead();
        if (dead && !dead_) {
            Note("player dies");
        } else if (!dead && dead_) {
            Note(fmt::format("player is back on his feet with {:.0f} health", health->health));
        }
        dead_ = dead;
        if (revived_ && !dead && gm->Character && gm->CharacterHospitalSp && gm->Character->activeInHierarchy() &&
            glm::distance(gm->Character->transform().position(), gm->CharacterHospitalSp->transform().position()) < 1.f) {
            Log("hospital", "player wakes at the hospital");
            ++summary_.hospitalWakes;
            Tally("woke at the hospital");
            revived_ = false;
            playsOnAfterRevival_ = true;
            watchingStuck_ = true;
            anchor_ = gm->Character->transform().position();
            progressAt_ = engine_->time();
        }
        if (!dead && lastHealthNoted_ >= 0 && health->health <= lastHealthNoted_ - 100.f) {
            Note(fmt::format("player is hurt: {:.0f} health", health->health));
            lastHealthNoted_ = health->health;
        }
        if (lastHealthNoted_ < 0 || health->health > lastHealthNoted_) lastHealthNoted_ = health->health;
    }
}

void Session::WatchFailure() {
    game::GameManager* gm = game::GameManager::Instance.get();
    if (!gm) return;
    // A death is the failure flow entered: the failure panel opens (a fall, a wreck, water).
    const bool failing = gm->FailPanel && gm->FailPanel->activeInHierarchy();
    if (failing && !failing_) {
        ++summary_.deaths;
        Tally("deaths");
        Log("death", "player dies: the failure panel opens", {{"deaths", std::int64_t{summary_.deaths}}});
        if (running_) EndActivity("cut short by the death");
    }
    failing_ = failing;
    // A revival has begun once the controller has its respawn on the way, for coins or after the reward.
    const bool forCoins = gm->IsInvoking(&GameManager::SpawnPlayerForCash);
    const bool byAd = gm->IsInvoking(&GameManager::SpawnPlayer);
    for (auto [now, was, kind] : {std::tuple{forCoins, &revivingForCoins_, "coins"},
                                  std::tuple{byAd, &revivingByAd_, "advertisement"}}) {
        if (now && !*was) {
            const int n = ++summary_.revivals[kind];
            Log("revival", fmt::format("player is revived by {}", kind), {{"by", std::string(kind)}, {"count", std::int64_t{n}}});
            revived_ = true;
        }
        *was = now;
    }
}

void Session::WatchWhereabouts() {
    const game::GameManager* gm = game::GameManager::Instance.get();
    if (!gm || gameplayStart_ < 0) return;
    const double now = engine_->time();
    const glm::vec3 at = moves::PlayerPosition();
    if (watchingStuck_ && !failing_) {
        // Getting somewhere is moving 15 m from where he was last seen to get somewhere.
        if (moves::Flat(at, anchor_) > 15.f) {
            anchor_ = at;
            progressAt_ = now;
        }
        summary_.longestStuckAfterRevival = std::max(summary_.longestStuckAfterRevival, now - progressAt_);
    }
    if (now < nextWhereabouts_) return;
    nextWhereabouts_ = now + 10.0;
    const char* in = gm->InCar ? "car" : gm->InBike ? "motorbike" : gm->InHeli ? "helicopter" : gm->InTank ? "tank"
                   : gm->InBoat ? "boat" : "foot";
    Log("position", fmt::format("player is at ({:.0f}, {:.0f}) {}{}", at.x, at.z, std::string(in) == "foot" ? "on " : "in the ", in),
        {{"x", static_cast<double>(std::round(at.x * 10.f) / 10.f)}, {"z", static_cast<double>(std::round(at.z * 10.f) / 10.f)},
         {"in", std::string(in)}});
}

bool Session::KeenOnAMission(bool story) const {
    // Late in the session he takes a story call all the same: the story is part of the game too. Side
    // calls wait until his round is done.
    if (story && PlayTime() > 0.7 * options_.seconds) return true;
    for (std::size_t i = 0; i < activities_.size(); ++i)
        if (!activities_[i]->Repeats() && !played_[i]) return false;
    return true;
}

void Session::EndActivity(const char* how) {
    Activity& activity = *activities_[current_];
    activity.End(*this);
    Log("activity", fmt::format("player {}: {}", activity.name(), how),
        {{"activity", activity.name()}, {"how", std::string(how)}});
    if (std::string_view(how) == "done") progressAt_ = engine_->time();
    running_ = false;
    const std::size_t ended = current_;
    current_ = (current_ + 1) % activities_.size();
    if (resumeAt_ && ended == errand_ && !activity.Due(*this)) {
        current_ = *resumeAt_;
        resumeAt_.reset();
    }
}

void Session::PlayInTheCity() {
    game::GameManager* gm = game::GameManager::Instance.get();
    // Play stops under an open panel; a running ramp challenge keeps the flag that holds the offers back
    // set, with no panel on the screen.
    if (!gm || activities_.empty() || (gm->OtherPanelactive && !gm->PlayingRampLvl) || engine_->timeScale() == 0.f)
        return;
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
    } else if (!StoryMissionOnScreen(*this) && SideMissionRunning(*this) && current_ != kSideMissionActivity) {
        // A started side mission comes next, before its time runs out.
        if (running_) EndActivity("puts it off for the side mission");
        current_ = kSideMissionActivity;
    }
    // An errand whose time has come is played next, once the activity under way has ended; the round goes
    // on afterwards where it was.
    if (!running_ && !StoryMissionOnScreen(*this) && !SideMissionRunning(*this))
        for (std::size_t i = 0; i < activities_.size(); ++i)
            if (activities_[i]->Due(*this)) {
                if (!resumeAt_) resumeAt_ = current_;
                errand_ = current_ = i;
                break;
            }
    if (!running_) {
        // The first moments of play he looks about while the HUD and its buttons come up.
        if (PlayTime() < 3.0) return;
        // Between activities he is on foot: whatever he still sits in, he gets out of first, unless the next
        // activity goes on in the car he drives.
        std::size_t waiting = current_;
        for (std::size_t tried = 0; tried < activities_.size() && played_[waiting] && !activities_[waiting]->Repeats(); ++tried)
            waiting = (waiting + 1) % activities_.size();
        const bool drivesOn = gm->InCar && activities_[waiting]->GoesOnInACar() && activities_[waiting]->Ready(*this);
        if (drivesOn) current_ = waiting;
        if (!moves::OnFoot() && !drivesOn) {
            if (!StoryMissionOnScreen(*this)) moves::LeaveVehicle(*this);
            if (!StoryMissionOnScreen(*this)) return;
        }
        // The next activity that can start; one that does not repeat is played once only.
        for (std::size_t tried = 0; tried < activities_.size(); ++tried) {
            Activity& next = *activities_[current_];
            if ((!played_[current_] || next.Repeats()) && next.Ready(*this)) {
                running_ = true;
                played_[current_] = true;
                activitySince_ = engine_->time();
                Log("activity", fmt::format("player sets out: {}", next.name()),
                    {{"activity", next.name()}, {"how", std::string("sets out")}});
                if (playsOnAfterRevival_) Tally("activities after a revival");
                next.Begin(*this);
                return;
            }
            current_ = (current_ + 1) % activities_.size();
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

engine::Button* Session::ButtonAt(const std::string& path) {
    engine::GameObject* o = engine_->FindObject(path);
    auto* button = o ? o->GetComponent<engine::Button>() : nullptr;
    if (!button) {
        Missing(path);
        return nullptr;
    }
    return o->activeInHierarchy() && button->IsClickable() ? button : nullptr;
}

bool Session::Press(const std::string& path) {
    engine::Button* button = ButtonAt(path);
    if (!button) return false;
    ++summary_.taps;
    button->Click();
    return true;
}

bool Session::Tap(const std::string& path, const std::string& why) {
    engine::Button* button = ButtonAt(path);
    if (!button) return false;
    Log("tap", fmt::format("player taps {} ({})", path, why), {{"button", path}});
    ++summary_.taps;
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
        Log("panel", fmt::format("panel {} {}", panel.path, open ? "opened" : "closed"),
            {{"panel", panel.path}, {"open", open}});
    }
}

void Session::WatchCurrencies() {
    DATASAVER& saver = DATASAVER::instance();
    if (const std::int64_t c = saver.Coins(); c != summary_.coins.end) {
        const std::int64_t was = summary_.coins.end;
        Log("coins", fmt::format("coins {} -> {} ({:+d})", was, c, c - was), {{"from", was}, {"to", c}});
        storyCoins_.Attribute(*engine_, static_cast<int>(c - was));
        summary_.coins.Update(c);
    }
    if (const std::int64_t b = saver.Bounty(); b != summary_.bounty.end) {
        const std::int64_t was = summary_.bounty.end;
        Log("bounty", fmt::format("bounty {} -> {} ({:+d})", was, b, b - was), {{"from", was}, {"to", b}});
        summary_.bounty.Update(b);
    }
}

bool Session::Answered(const char* panelPath, const char* button) {
    engine::GameObject* panel = engine_->FindObject(panelPath);
    int& taps = answerTaps_[button];
    if (!panel || !panel->activeInHierarchy()) {
        taps = 0;
        return false;
    }
    // A button tapped twice while the panel stayed open (its advertisement had no fill, say) is given up
    // for the panel's next answer until the panel closes.
    if (taps >= 2 || !Tap(button, std::string(panelPath) + " is open")) return false;
    ++taps;
    return true;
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

    if (AnswerStoryPanels(*engine_, random_, KeenOnAMission(true), [this](const std::string& path, const std::string& why) {
            return Tap(path, why);
        }))
        return;
    if (AnswerSidePanels(*engine_, random_, KeenOnAMission(false), [this](const std::string& path, const std::string& why) {
            return Tap(path, why);
        }))
        return;
    for (const Answer& a : kAnswers)
        if (Answered(a.panel, a.button)) return;
    for (int i = 0; i < kMoneyAnswerCount; ++i)
        if (Answered(kMoneyAnswers[i].panel, kMoneyAnswers[i].button)) return;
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
    // A dead player answers the revive panel: the first time with coins when he has them, then by
    // advertisement, so both ways get tried. An advertisement that does not come after two taps he gives
    // up on, and pays when he can.
    if (engine::GameObject* revive = engine_->FindObject("RevivePanel"); revive && revive->activeInHierarchy()) {
        int& adTaps = answerTaps_[moves::kReviveForAd];
        const bool canPay = DATASAVER::instance().Coins() >= 1000;
        if (canPay && (summary_.revivals["coins"] == 0 || adTaps >= 2))
            Tap(moves::kReviveForCoins, "pays to get back");
        else if (adTaps < 2 || !canPay) {
            if (Tap(moves::kReviveForAd, "watches an advertisement to get back")) {
                ++adTaps;
                // The advertisement takes a moment to come.
                nextDecision_ = engine_->realtimeSinceStartup() + 3.0;
            }
        }
        return;
    }
    answerTaps_[moves::kReviveForAd] = 0;
    // The weapon wheel stops time while it is open: the gun is chosen at once.
    if (engine::GameObject* wheel = engine_->FindObject("WeaponWheel"); wheel && wheel->activeInHierarchy()) {
        Tap(moves::kChoosePistol, "takes the pistol");
        return;
    }
    // Now and then the player pauses, to look at the settings.
    if (random_.Range(0, 600) < 1) Tap(moves::kPause, "takes a break");
}

int Session::Run() {
    const auto wallStart = std::chrono::steady_clock::now();
    std::unique_ptr<TempFolder> temp;
    engine::EngineSettings settings;
    settings.seed = options_.seed;
    settings.device = options_.device;
    settings.cacheFolder = options_.cacheFolder.empty() ? SharedCacheFolder() : options_.cacheFolder;
    if (options_.dataFolder.empty()) {
        temp = std::make_unique<TempFolder>("gangcity-run-");
        if (!temp->ok()) {
            std::cerr << "gangcity run: " << temp->error() << "\n";
            return kExitUsage;
        }
        settings.dataFolder = temp->path().string();
    } else {
        settings.dataFolder = options_.dataFolder;
    }
    engine_ = std::make_unique<engine::Engine>(settings);
    // The phone's calendar starts at the same moment in every run, so the day timers play the same.
    engine_->clock().SetLocal(2026, 12, 24, 12, 0, 0);
    // The store's own error line says why; the player is told once, in plain words, what it means.
    if (!engine_->store().IsPersistent())
        std::cerr << "gangcity run: progress will not be saved: the store " << engine_->store().File().string()
                  << " cannot be written\n";
    InstallGameServices(*engine_);
    // An online phone has advertisements to show, and this player watches them to the end.
    if (options_.device.reachability != engine::NetworkReachability::NotReachable)
        for (const char* kind : {"rewarded", "rewardedint", "interstitial", "banner"}) SetAdFill(*engine_, kind, true);
    engine_->Service<engine::Analytics>().AddListener([this](const engine::AnalyticsEvent& e) {
        ++eventCounts_[e.name];
        Log("event", "event " + e.name, {{"name", e.name}});
    });
    activities_ = CityActivities(traffic_);
    played_.assign(activities_.size(), false);
    engine_->AddSceneLoadedListener([this](const std::string& name) {
        scenesLoaded_.push_back(name);
        panelState_.clear();
        if (name == scenes::kGameplay && gameplayStart_ < 0) gameplayStart_ = engine_->time();
        Log("scene", "scene " + name + " loaded", {{"scene", name}});
    });

    const bool offline = options_.device.reachability == engine::NetworkReachability::NotReachable;
    report_.Header(
        {{"seconds", options_.seconds},
         {"seed", static_cast<std::int64_t>(options_.seed)},
         {"memory", std::int64_t{options_.device.systemMemorySize}},
         {"online", !offline},
         {"ads", std::string(RunAdsWord(options_.ads))},
         {"culture", options_.device.culture}},
        fmt::format("gangcity session: {} s of play, seed {}, {} MB, {}, advertisements {}, culture {}\n"
                    "times: play = game time since play began in the city, real = simulated real time since start-up\n",
                    options_.seconds, options_.seed, options_.device.systemMemorySize, offline ? "offline" : "online",
                    RunAdsWord(options_.ads), options_.device.culture));
    scenes::SceneOptions sceneOptions;
    sceneOptions.cityFile = options_.cityFile;
    online_.Prepare(*engine_, sceneOptions, options_.remoteConfig, options_.ads);
    scenes::RegisterScenes(*engine_, sceneOptions);
    // He knows his city's streets, as the map shows them.
    moves::ReadStreetMap(scenes::GameplayCity(options_.cityFile));
    summary_.coins.Update(DATASAVER::instance().Coins());
    summary_.bounty.Update(DATASAVER::instance().Bounty());
    startCrimes_ = DATASAVER::instance().CivilianKilled();
    startPoliceKills_ = DATASAVER::instance().PoliceKilled();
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
        WatchFailure();
        WatchSituation();
        if (engine_->activeScene().name() == scenes::kGameplay) {
            money_.Watch(*this);
            traffic_.Watch(*this);
            WatchWhereabouts();
        }
        // While an advertisement covers the screen (the application is in the background) he only watches:
        // no taps, no walking, and the activity's clock stands still.
        if (engine_->paused()) {
            if (!wasPaused_ && engine_->activeScene().name() == scenes::kGameplay) moves::LetGo(*this);
            activitySince_ += engine::Engine::kFrameTime;
            progressAt_ += engine::Engine::kFrameTime;
        } else {
            Play();
        }
        wasPaused_ = engine_->paused();
        online_.Watch(*engine_);
        daily_.Watch(*engine_);
        shop_.Watch(*engine_);
        if (engine_->activeScene().name() == scenes::kGameplay && !engine_->paused()) PlayInTheCity();
        if (options_.hashEvery > 0 && engine_->frameCount() % static_cast<std::uint64_t>(options_.hashEvery) == 0)
            Log("hash", "state hash " + HashText(GameStateHash(*engine_)), {{"hash", HashText(GameStateHash(*engine_))}});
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
    summary_.missions = StorySummary(*engine_, eventCounts_, panelOpens_, storyCoins_);
    summary_.crimes = DATASAVER::instance().CivilianKilled() - startCrimes_;
    summary_.policeKilled = DATASAVER::instance().PoliceKilled() - startPoliceKills_;
    summary_.side = SideSummary(*engine_, eventCounts_);
    summary_.shop = shop_.SummaryFigures(*engine_);
    engine_->Quit();

    summary_.seed = options_.seed;
    summary_.asked = options_.seconds;
    summary_.played = played;
    summary_.real = engine_->realtimeSinceStartup();
    summary_.frames = engine_->frameCount();
    summary_.scenes = scenesLoaded_;
    summary_.panels = panelOpens_;
    summary_.events = eventCounts_;
    summary_.online = online_.figures();
    summary_.faults = online_.faults();
    summary_.money = money_.figures();
    summary_.traffic = traffic_.figures();
    summary_.daily = daily_.SummaryFigures(*engine_);
    summary_.flows = tallies_;
    summary_.reached = played + 1e-6 >= options_.seconds;
    summary_.stateHash = HashText(hash);
    summary_.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    report_.Summary(summary_);
    engine_.reset();
    temp.reset();
    return summary_.reached && summary_.faults.empty() ? kExitOk : kExitFailed;
}

}  // namespace

int RunSession(const SessionOptions& options, std::ostream& out) {
    Session session(options, out);
    return session.Run();
}

}  // namespace game::app
