/*
 * Plays the online half of an automatic session and checks that rewards are paid for. Prepare has
 * to run before the first scene, since it fills in the scene options; Watch then hooks the
 * advertisement manager as soon as one exists and turns changes in the simulation's counters into
 * notes. The two reward callbacks share a table of requests: the counters saved at a request are
 * compared with those at its payment, and a mismatch becomes a fault. AnswerPrompts and Act tap
 * for the player and draw from the same generator as Prepare and Watch, so the order of draws is
 * part of what a seed reproduces.
 */
#include "app/auto_player_online.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "platform/assets.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/file_host.hpp"
#include "platform/kit/online/review_service.hpp"
#include "platform/kit/online/system.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"
#include "scenes/scenes.hpp"
#include "services/ads_manager.hpp"
#include "services/cross_promotion_manager.hpp"

namespace game::app {

namespace {

// Binary mode keeps picture bytes unchanged. A file that cannot be opened gives an empty string
// rather than an error.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A missing object and one without a button both give false, so a caller may ask about a tile
// without first checking that it exists.
bool Clickable(engine::Engine& e, const std::string& path) {
    engine::GameObject* o = e.FindObject(path);
    auto* button = o ? o->GetComponent<engine::Button>() : nullptr;
    return button && o->activeInHierarchy() && button->IsClickable();
}

bool Active(engine::Engine& e, const std::string& path) {
    engine::GameObject* o = e.FindObject(path);
    return o && o->activeInHierarchy();
}

// The order here is the order of the "shown" rows in the figures; a kind left out gets no such
// row.
constexpr engine::AdKind kShownKinds[] = {engine::AdKind::Rewarded,           engine::AdKind::RewardedInterstitial,
                                          engine::AdKind::Interstitial,       engine::AdKind::MainMenuInterstitial,
                                          engine::AdKind::BackupInterstitial, engine::AdKind::AppOpen};

}  // namespace

// The constant makes this generator start from another value than one seeded with the bare seed.
// Both callbacks are called without a test, so neither may be empty.
OnlinePlay::OnlinePlay(std::uint64_t seed, Note note, Tap tap)
    : random_(seed ^ 0x0a11e5ULL), note_(std::move(note)), tap_(std::move(tap)),
      host_(std::make_unique<engine::StaticFileHost>()) {}

// Defined here because the header only declares StaticFileHost, and unique_ptr needs the complete
// type to delete it.
OnlinePlay::~OnlinePlay() = default;

void OnlinePlay::Prepare(engine::Engine& engine, scenes::SceneOptions& options, const std::string& remoteConfig,
                         RunAds ads) {
    // Every trip out of the application (advertisements included) stores the device's wall-clock time;
    // the session's device clock starts on a fixed date, so that a seed always leaves the same state.
    engine.clock().SetLocal(2026, 6, 1, 12, 0, 0);
    engine::AdSimulation& sim = engine.Service<engine::AdSimulation>();
    // One number is taken from the generator whatever `ads` says, so the later draws of a seed do
    // not shift with that choice.
    DrawRunNetworks(sim, random_.NextU32(), ads);
    // A store without this key counts as a first start; with the key present the consent mode is
    // left alone.
    if (!engine.store().HasKey("onceAdded")) {
        sim.SetConsent(engine::ConsentMode::Required);
        note_("the networks ask for consent at this first start");
    }
    if (!remoteConfig.empty())
        options.remoteConfigSource = remoteConfig;
    // The networks, consent and configuration are already set at this point, so a failed start
    // costs only the promotions and the session goes on.
    if (!host_->Start()) {
        note_("the promotion host could not start; the tiles stay empty");
        return;
    }
    const std::filesystem::path root = engine::AssetsFolder() / "promotion";
    // With an error code, a missing folder gives no exception but a loop of zero rounds. For the
    // same reason the loop advances by increment(ec), as ++ would throw.
    std::error_code ec;
    int files = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        // The path below the root becomes the request path with forward slashes on every platform:
        // root/tiles/a.png is served as /tiles/a.png.
        const std::string path = "/" + std::filesystem::relative(it->path(), root).generic_string();
        std::string body = ReadAll(it->path());
        const bool picture = it->path().extension() == ".png";
        // Text files name the host by a six-character placeholder, replaced once the host runs.
        // Pictures are left out, since a chance match would corrupt their bytes.
        if (!picture)
            for (std::size_t at = body.find("{host}"); at != std::string::npos; at = body.find("{host}", at))
                body.replace(at, 6, host_->Address());
        host_->Set(path, 200, body, picture ? "image/png" : "text/plain");
        ++files;
    }
    options.crossPromotionBase = host_->Address() + "/";
    note_(fmt::format("the promotion host serves {} files on the loopback interface", files));
}

// Called from every Watch, because the manager may not exist in the first frames. The handlers
// keep pointers to this object and the engine, so both must outlive their use.
void OnlinePlay::Attach(engine::Engine& engine) {
    if (attached_)
        return;
    auto* manager = engine.FindObjectOfType<AdsManager>(true);
    if (!manager)
        return;
    attached_ = true;
    engine::Engine* e = &engine;
    manager->onRewardRequested = [this, e](const std::string& kind, std::uint64_t id) { OnRequested(*e, kind, id); };
    manager->onRewardPaid = [this, e](const std::string& paidBy, std::uint64_t id) { OnPaid(*e, paidBy, id); };
}

// Saves the counters as they stand before the advertisement runs. If two rewards were earned at
// the request, a later count of three shows that another was earned in between.
void OnlinePlay::OnRequested(engine::Engine& engine, const std::string& kind, std::uint64_t id) {
    const engine::AdSimulation& sim = engine.Service<engine::AdSimulation>();
    Request r;
    r.kind = kind;
    r.earned = sim.RewardsEarned(kind == "rewarded" ? engine::AdKind::Rewarded : engine::AdKind::RewardedInterstitial);
    r.interstitials = sim.ShownCount(engine::AdKind::Interstitial);
    r.backups = sim.ShownCount(engine::AdKind::BackupInterstitial);
    // A repeated id replaces the earlier snapshot, while the count by kind still rises.
    requests_[id] = r;
    ++requestedKinds_[kind];
    note_(fmt::format("reward request #{} ({})", id, kind));
}

// The payment is counted before it is checked, so the figures include faulty ones. A second
// payment of an id still goes through the later checks and can add a second fault.
void OnlinePlay::OnPaid(engine::Engine& engine, const std::string& paidBy, std::uint64_t id) {
    const engine::AdSimulation& sim = engine.Service<engine::AdSimulation>();
    ++paidBy_[paidBy];
    note_(fmt::format("reward request #{} paid by the {}", id, paidBy));
    if (!paid_.insert(id).second)
        faults_.push_back(fmt::format("request #{} was paid twice", id));
    const auto it = requests_.find(id);
    if (it == requests_.end()) {
        faults_.push_back(fmt::format("request #{} was paid but never made", id));
        return;
    }
    const Request& r = it->second;
    // Stays false for a payer that none of the branches names, so an unknown name is reported as a
    // fault.
    bool sound = false;
    if (paidBy == "rewarded")
        sound = sim.RewardsEarned(engine::AdKind::Rewarded) > r.earned;
    else if (paidBy == "rewardedint")
        sound = sim.RewardsEarned(engine::AdKind::RewardedInterstitial) > r.earned;
    else if (paidBy == "interstitial")
        sound = sim.ShownCount(engine::AdKind::Interstitial) > r.interstitials;
    else if (paidBy == "backup")
        sound = sim.ShownCount(engine::AdKind::BackupInterstitial) > r.backups;
    if (!sound)
        faults_.push_back(fmt::format("request #{} was paid by the {} without an earned reward or a finished substitute",
                                      id, paidBy));
}

void OnlinePlay::Watch(engine::Engine& engine) {
    Attach(engine);
    engine::AdSimulation& sim = engine.Service<engine::AdSimulation>();
    const auto& shows = sim.Shows();
    // The index remembers how far the list has been noted: with three noted and five present,
    // entries 3 and 4 are noted now.
    for (; showsNoted_ < shows.size(); ++showsNoted_)
        note_(fmt::format("advertisement shown: {} ({})", engine::AdKindName(shows[showsNoted_].kind),
                          shows[showsNoted_].unit));
    // Compares with the previous call, so a pause is noticed whoever caused it. A trip made below
    // in frame 10 is noted as leaving in frame 11, which also resumes the engine, and as a return
    // in frame 12.
    if (engine.paused() != paused_) {
        paused_ = engine.paused();
        if (!paused_)
            ++appReturns_;
        note_(paused_ ? "the application goes to the background" : "the application is back in the foreground");
    }
    if (const int forms = sim.ConsentFormsShown(); forms != formsNoted_) {
        formsNoted_ = forms;
        note_("a consent form is shown; the player consents");
    }
    if (auto* cp = CrossPromotionManager::instance.get()) {
        if (const int complete = cp->CompleteEntries(); complete != completeEntries_) {
            completeEntries_ = complete;
            note_(fmt::format("{} promotion entries downloaded", complete));
        }
    }
    // The player leaves the application now and then, and comes back a frame later.
    if (returnNextFrame_) {
        // Handled ahead of the scene test, so that the application resumes even if gameplay has
        // ended in the meantime.
        returnNextFrame_ = false;
        engine.SetPaused(false);
        return;
    }
    if (engine.activeScene().name() != scenes::kGameplay)
        return;
    // Negative means not yet planned. The first trip is timed from the first gameplay frame:
    // starting at 40 s with a draw of 200, it falls due at 240 s.
    if (nextLeave_ < 0)
        nextLeave_ = engine.time() + random_.Range(150.f, 300.f);
    // A trip that falls due during an advertisement or a pause is postponed, not dropped: due at
    // 240 s but blocked until 251 s, it happens then, and the next is timed from 251 s.
    if (engine.time() >= nextLeave_ && !engine.paused() && !sim.IsShowing()) {
        nextLeave_ = engine.time() + random_.Range(150.f, 300.f);
        ++leaves_;
        note_("player switches to another application");
        engine.SetPaused(true);
        returnNextFrame_ = true;
    }
}

bool OnlinePlay::AnswerPrompts(engine::Engine& engine) {
    // The rating prompt: a star of the player's own choosing.
    if (Active(engine, "rateManager/rateObject/ReviewPannel")) {
        // Nothing remembers the choice, so a new star is drawn on each call while the panel stays
        // open.
        const int stars = random_.Range(1, 6);
        return tap_(fmt::format("rateManager/rateObject/ReviewPannel/RateStar{}", stars),
                    fmt::format("rates the game with {} star(s)", stars));
    }
    if (Active(engine, "VersionManager/updateDialogueBox")) {
        // The link is tapped at most once in a session, and the dialogue is closed on a later
        // call. If the link cannot be tapped, "Later" is tried in the same call.
        if (!linkTapped_ && tap_("VersionManager/updateDialogueBox/applicationLink", "wants the new version")) {
            linkTapped_ = true;
            return true;
        }
        return tap_("VersionManager/updateDialogueBox/Later", "will update later");
    }
    return false;
}

bool OnlinePlay::Act(engine::Engine& engine) {
    const std::string scene = engine.activeScene().name();
    if (scene == scenes::kMainMenu && Active(engine, "MenuPanel")) {
        // The choices are drawn once per visit. Drawn every frame, a chance of 0.3 would reach
        // about 97 % after ten frames. The flag is set before the draws, so a visit without a tap
        // is used up too.
        if (menuVisitDone_)
            return false;
        menuVisitDone_ = true;
        bool acted = false;
        // A number is drawn only for a tile that can be clicked, and both tiles may be tapped in
        // one call.
        for (const char* tile : {"MenuPanel/CPTile1/YourRawImage", "MenuPanel/CPTile2/YourRawImage"})
            if (Clickable(engine, tile) && random_.value() < 0.3f && tap_(tile, "looks at another game")) {
                ++tilesTapped_;
                acted = true;
            }
        if (random_.value() < 0.5f && tap_("MenuPanel/RewardedVideo", "watches an advertisement for coins"))
            acted = true;
        return acted;
    }
    // Only another scene ends the visit; hiding and reopening the panel within the main menu gives
    // no new draws.
    if (scene != scenes::kMainMenu)
        menuVisitDone_ = false;
    if (scene == scenes::kGameplay) {
        // Closing the pause panel rearms the choice, so each opening gets one chance at the tile.
        if (!Active(engine, "PausePanel")) {
            pauseTileDone_ = false;
            return false;
        }
        if (pauseTileDone_)
            return false;
        pauseTileDone_ = true;
        const char* tile = "PausePanel/CPTile3/YourRawImage";
        if (Clickable(engine, tile) && random_.value() < 0.5f && tap_(tile, "looks at another game")) {
            ++tilesTapped_;
            return true;
        }
    }
    return false;
}

void OnlinePlay::Finish(engine::Engine& engine) {
    const engine::AdSimulation& sim = engine.Service<engine::AdSimulation>();
    // Cleared first, so a second call replaces the rows instead of adding them again.
    figures_.clear();
    for (engine::AdKind k : kShownKinds)
        figures_.emplace_back(fmt::format("{} shown", engine::AdKindName(k)), std::int64_t{sim.ShownCount(k)});
    figures_.emplace_back("rewarded earned", std::int64_t{sim.RewardsEarned(engine::AdKind::Rewarded)});
    figures_.emplace_back("rewarded interstitial earned",
                          std::int64_t{sim.RewardsEarned(engine::AdKind::RewardedInterstitial)});
    figures_.emplace_back("backup interstitial finished",
                          std::int64_t{sim.RewardsEarned(engine::AdKind::BackupInterstitial)});
    // Looks up without inserting, so a kind that never occurred reports zero.
    auto count = [](const std::map<std::string, int>& m, const char* key) -> std::int64_t {
        auto it = m.find(key);
        return it == m.end() ? 0 : it->second;
    };
    figures_.emplace_back("rewarded requests", count(requestedKinds_, "rewarded"));
    figures_.emplace_back("rewarded interstitial requests", count(requestedKinds_, "rewardedint"));
    figures_.emplace_back("rewards paid by the rewarded", count(paidBy_, "rewarded"));
    figures_.emplace_back("rewards paid by the rewarded interstitial", count(paidBy_, "rewardedint"));
    figures_.emplace_back("rewards paid by a substitute interstitial", count(paidBy_, "interstitial"));
    figures_.emplace_back("rewards paid by the second network", count(paidBy_, "backup"));
    figures_.emplace_back("application left", std::int64_t{leaves_});
    figures_.emplace_back("application returns", std::int64_t{appReturns_});
    figures_.emplace_back("consent forms", std::int64_t{sim.ConsentFormsShown()});
    figures_.emplace_back("promotion entries", std::int64_t{completeEntries_});
    figures_.emplace_back("tiles tapped", std::int64_t{tilesTapped_});
    // Cast rather than braced like the rows above, because braces reject narrowing from the
    // unsigned size.
    figures_.emplace_back("addresses opened",
                          static_cast<std::int64_t>(engine.Service<engine::System>().OpenedURLs().size()));
    figures_.emplace_back("store reviews", std::int64_t{engine.Service<engine::ReviewService>().Launches()});
}

}  // namespace game::app
