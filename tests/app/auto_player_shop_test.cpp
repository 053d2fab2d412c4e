#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/auto_player_activity.hpp"
#include "app/auto_player_report.hpp"
#include "app/auto_player_shop.hpp"
#include "app/game_hooks.hpp"
#include "core/game_manager.hpp"
#include "economy/datasaver.hpp"
#include "game_fixture.hpp"
#include "platform/clock.hpp"
#include "platform/kit/online/analytics.hpp"
#include "platform/random.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"

namespace gangcity::testing {
namespace {

using game::app::Figures;

std::int64_t FigureNamed(const Figures& figures, const std::string& name) {
    for (const auto& [n, value] : figures)
        if (n == name) return std::get<std::int64_t>(value);
    ADD_FAILURE() << "no figure " << name;
    return -1;
}

/// The automatic player's hands on a test engine: taps as the session makes them, and a timeline of
/// what was tapped and noted.
class ErrandHands : public game::app::AutoPlayer {
public:
    explicit ErrandHands(engine::Engine& e) : engine_(e) {}
    engine::Engine& engine() override { return engine_; }
    engine::Random& random() override { return random_; }
    double PlayTime() const override { return engine_.time(); }
    void Note(const std::string& what) override { timeline.push_back(what); }
    void Tally(const std::string&, int) override {}
    int Tallied(const std::string&) const override { return 0; }
    bool Tap(const std::string& path, const std::string&) override {
        engine::GameObject* o = engine_.FindObject(path);
        if (!o || !o->activeInHierarchy()) return false;
        auto* button = o->GetComponent<engine::Button>();
        if (!button || !button->IsClickable()) return false;
        timeline.push_back("tap " + path);
        button->Click();
        return true;
    }
    bool Press(const std::string& path) override { return Tap(path, ""); }
    void Missing(const std::string& path) override { timeline.push_back("missing " + path); }

    [[nodiscard]] int Lines(const std::string& part) const {
        return static_cast<int>(std::count_if(timeline.begin(), timeline.end(),
                                              [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    std::vector<std::string> timeline;

private:
    engine::Engine& engine_;
    engine::Random random_{7};
};

/// The gameplay scene with every advertisement ready, a player of 1000 coins who cannot die, and the
/// errand ticking as the session ticks an activity: only while play runs, with the menu's play button
/// taken as soon as the menu shows.
class ShopErrand : public CityFixture {
protected:
    void SetUp() override {
        CityFixture::SetUp();
        if (HasFatalFailure()) return;
        for (const char* kind : {"rewarded", "rewardedint", "interstitial"}) game::app::SetAdFill(*engine, kind, true);
        // The menu's first start has paid its welcome coins.
        engine->store().SetInt("onceAdded", 1);
        game::DATASAVER::instance().SetCoins(1000);
        Immortal();
    }
    void TearDown() override {
        // The timeline tells where a failed errand stopped.
        if (HasFailure())
            for (const std::string& line : hands.timeline) std::cout << "  timeline: " << line << "\n";
    }
    void Immortal() {
        gm = game::GameManager::Instance.get();
        if (gm && gm->PlayerController) gm->PlayerController->health = gm->PlayerController->maxHealth = 1e6f;
    }

    /// Plays the errand until it ends or `until` holds, for at most `seconds` of game time.
    template <typename Until>
    game::app::Step Play(game::app::Activity& errand, double seconds, Until until) {
        errand.Begin(hands);
        const double end = engine->time() + seconds;
        const double since = engine->time();
        game::app::Step step = game::app::Step::Going;
        while (step == game::app::Step::Going && engine->time() < end && !until()) {
            engine->Step(engine::Engine::kFrameTime);
            watch.Watch(*engine);
            if (engine->activeScene().name() == "MainMenu" && !menuLeft_) {
                menuLeft_ = true;
                engine->LoadScene("GangsterGamePlay");
                continue;
            }
            if (engine->activeScene().name() != "GangsterGamePlay") continue;
            if (menuLeft_ && game::GameManager::Instance.get() != gm) Immortal();
            gm = game::GameManager::Instance.get();
            // The calls that ring meanwhile he lets go, as the session does while busy.
            if (hands.Tap("CallMissionhandler/callPanel/RejectWithoutAd", "") || hands.Tap("PhoneCall/cancelButton", ""))
                continue;
            if (!gm || gm->OtherPanelactive || engine->timeScale() == 0.f) continue;
            step = errand.Tick(hands, engine->time() - since);
        }
        engine->Step(engine::Engine::kFrameTime);
        watch.Watch(*engine);
        return step;
    }

    ErrandHands hands{*engine};
    game::app::ShopWatch watch;
    bool menuLeft_ = false;
};

// The whole errand by taps: the car unlocked by views and presented, a gun equipped, a code's car come,
// the Motel bought with the welcome coins, three hours away in the menu, and the income collected once.
// The summary's figures read the same story from the store and the analytics record.
TEST_F(ShopErrand, UnlocksEquipsDialsBuysTheMotelAndCollectsAfterThreeHoursAway) {
    auto errand = game::app::ShopPhoneAndMotelActivity(0);
    const auto clockAtStart = engine->clock().Now();
    ASSERT_TRUE(errand->Due(hands));
    const game::app::Step step = Play(*errand, 600, [] { return false; });
    EXPECT_EQ(step, game::app::Step::Done);
    EXPECT_FALSE(errand->Due(hands)) << "a finished errand is not played again";

    engine::PrefsStore& store = engine->store();
    EXPECT_EQ(store.GetInt("Vehicle1"), 1);
    EXPECT_EQ(store.GetInt("RewardCar1"), 3);
    EXPECT_EQ(store.GetInt("FirstTimeShopDOne"), 1) << "the gun was equipped";
    EXPECT_EQ(store.GetInt("Building_Motel"), 1);
    EXPECT_EQ(game::DATASAVER::instance().Coins(), 500) << "1000 paid for the Motel, 500 collected once";
    EXPECT_GE((engine->clock().Now().Ticks() - clockAtStart.Ticks()) / engine::DateTime::kTicksPerSecond, 10800);
    EXPECT_EQ(hands.Lines("three hours pass"), 1);
    EXPECT_EQ(hands.Lines("tap PausePanel/OnCLickHome"), 1);
    EXPECT_EQ(hands.Lines("tap buildingPanel/Motel/CollectRevenueBtn"), 1);
    EXPECT_EQ(hands.Lines("nothing in the scene is named so"), 0);

    const Figures figures = watch.SummaryFigures(*engine);
    const std::map<std::string, std::int64_t> expected{
        {"purchases", 0},   {"unlocks", 1},           {"unlock views", 3},      {"equips", 1},
        {"deliveries", 1},  {"codes dialled", 1},     {"vehicles summoned", 1}, {"buildings bought", 1},
        {"collections", 1}, {"coins collected", 500}};
    for (const auto& [name, value] : expected) EXPECT_EQ(FigureNamed(figures, name), value) << name;
}

// A button the scene does not name is a fault of the player's script, not a pause in play: it shows in
// the timeline, once however often he tries, and the errand goes on without the phone.
TEST_F(ShopErrand, ATapOnAPathTheSceneDoesNotNameShowsInTheTimelineOnce) {
    engine::GameObject* dialer = engine->FindObject("DialerApp");
    ASSERT_NE(dialer, nullptr);
    dialer->name = "DialApp";
    auto errand = game::app::ShopPhoneAndMotelActivity(0);
    Play(*errand, 300, [this] { return engine->store().GetInt("Building_Motel") == 1; });
    EXPECT_EQ(hands.Lines("player taps DialerApp (opens the dial pad), but nothing in the scene is named so"), 1);
    EXPECT_GE(hands.Lines("tap MobileBtn"), 2) << "the phone was tried again";
    EXPECT_EQ(hands.Lines("player gives up: the phone does not take the call"), 1);
    EXPECT_EQ(engine->store().GetInt("Building_Motel"), 1);
}

// ---- the summary's figures ----

// What the store gained between two records: the car and gun every player has are no purchases, a car
// whose counted views reached its count was unlocked, any other owned car was bought, and what was owned
// before the session is not counted again.
TEST(ShopSummary, TheStoreTellsPurchasesUnlocksViewsAndBuildingsGained) {
    using Keys = std::map<std::string, int>;
    struct Row {
        const char* what;
        Keys before, after;
        std::int64_t purchases, unlocks, views, buildings;
    };
    const Keys given{{"Vehicle0", 1}, {"SelectedWeapon0", 1}};
    const Row rows[] = {
        {"the given car and gun", {}, given, 0, 0, 0, 0},
        {"a car unlocked by its three views", given, {{"Vehicle1", 1}, {"RewardCar1", 3}}, 0, 1, 3, 0},
        {"a car bought after one view", given, {{"Vehicle2", 1}, {"RewardCar2", 1}}, 1, 0, 1, 0},
        {"views short of a car", given, {{"RewardCar3", 2}}, 0, 0, 2, 0},
        {"a gun and two coin-store items", given, {{"SelectedWeapon2", 1}, {"Car0", 1}, {"Gun2", 1}}, 3, 0, 0, 0},
        {"the Motel", given, {{"Building_Motel", 1}}, 0, 0, 0, 1},
        {"owned before the session", {{"Vehicle1", 1}, {"RewardCar1", 3}, {"Vehicle2", 1}, {"Building_Motel", 1}}, {}, 0,
         0, 0, 0},
    };
    const std::vector<std::string> buildings{"Building_Motel", "Building_Diner"};
    const std::vector<int> videoCounts{0, 3, 4, 5, 5, 6, 8, 10};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        engine::PrefsStore store = engine::PrefsStore::InMemory();
        for (const auto& [key, value] : row.before) store.SetInt(key, value);
        const game::app::ShopRecord start = game::app::ReadShopRecord(store, buildings);
        for (const auto& [key, value] : row.after) store.SetInt(key, value);
        const game::app::ShopRecord end = game::app::ReadShopRecord(store, buildings);
        const Figures f = game::app::ShopFigures(start, end, videoCounts, {});
        EXPECT_EQ(FigureNamed(f, "purchases"), row.purchases);
        EXPECT_EQ(FigureNamed(f, "unlocks"), row.unlocks);
        EXPECT_EQ(FigureNamed(f, "unlock views"), row.views);
        EXPECT_EQ(FigureNamed(f, "buildings bought"), row.buildings);
    }
}

using ShopSummaryInPlay = CityFixture;

// Frame by frame: an equip is the stored gun changing to a gun (not to the fists, not the same gun
// again); a collection is "ClaimedLast" written as the income comes in (not a purchase's write, not
// coins alone). The game's events are told apart by what was open as they were logged.
TEST_F(ShopSummaryInPlay, EquipsCollectionsAndTheGamesVehicleEventsAreReadAsTheyHappen) {
    game::app::ShopWatch watch;
    engine::PrefsStore& store = engine->store();
    game::DATASAVER& saver = game::DATASAVER::instance();
    watch.Watch(*engine);
    for (int weapon : {2, 2, 0, 3}) {
        store.SetInt("SelectedWeapon", weapon);
        watch.Watch(*engine);
    }
    saver.SetCoins(2000);
    watch.Watch(*engine);
    struct Frame {
        const char* claimed;
        int coins;
    };
    for (const Frame f : {Frame{"one", 2500}, Frame{"two", 1500}, Frame{"two", 2000}}) {
        store.SetString("ClaimedLast", f.claimed);
        saver.SetCoins(f.coins);
        watch.Watch(*engine);
    }
    auto& analytics = engine->Service<engine::Analytics>();
    analytics.Send("car6");
    analytics.Send("Heli_2");
    gm->ShopOpened = true;
    analytics.Send("Car1");
    gm->ShopOpened = false;
    analytics.Send("Car1");
    gm->MobileOpened = true;
    analytics.Send("Car3");
    analytics.Send("Bike_2");
    gm->MobileOpened = false;

    const Figures f = watch.SummaryFigures(*engine);
    EXPECT_EQ(FigureNamed(f, "equips"), 2);
    EXPECT_EQ(FigureNamed(f, "collections"), 1);
    EXPECT_EQ(FigureNamed(f, "codes dialled"), 2);
    EXPECT_EQ(FigureNamed(f, "deliveries"), 1);
    EXPECT_EQ(FigureNamed(f, "vehicles summoned"), 4);
}

// The figures reach both forms of the summary, in their order.
TEST(ShopSummaryReport, TheShopFiguresAreALineOfTheReadableSummaryAndAnObjectOfTheJsonOne) {
    game::app::SessionSummary summary;
    summary.shop = {{"purchases", std::int64_t{2}}, {"codes dialled", std::int64_t{1}}};
    std::ostringstream text, json;
    game::app::Report(text, false).Summary(summary);
    game::app::Report(json, true).Summary(summary);
    EXPECT_NE(text.str().find("\n  shop, phone and buildings: purchases 2, codes dialled 1\n"), std::string::npos)
        << text.str();
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(json.str());
    ASSERT_TRUE(j.contains("shop"));
    EXPECT_EQ(j["shop"].dump(), R"({"purchases":2,"codes dialled":1})");
}

}  // namespace
}  // namespace gangcity::testing
