#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/auto_player.hpp"
#include "platform/log.hpp"

namespace game::app {
namespace {

using Json = nlohmann::json;

struct Played {
    int status = -1;
    std::string text;
    std::vector<Json> lines;  // every line parsed; a line that is not JSON fails the test
};

Played Play(double seconds, std::uint64_t seed, bool json) {
    SessionOptions options;
    options.seconds = seconds;
    options.seed = seed;
    options.json = json;
    std::ostringstream out;
    Played run;
    {
        // What the game logs in a long session (an advertisement that is not ready when asked for) is part
        // of its play, not a fault of the session: the lines are kept out of the suite's log check.
        engine::LogCapture log;
        run.status = RunSession(options, out);
    }
    run.text = out.str();
    if (json) {
        std::istringstream in(run.text);
        for (std::string line; std::getline(in, line);) {
            Json parsed = Json::parse(line, nullptr, false);
            EXPECT_FALSE(parsed.is_discarded()) << "not a JSON line: " << line;
            if (!parsed.is_discarded()) run.lines.push_back(std::move(parsed));
        }
    }
    return run;
}

std::vector<Json> Entries(const Played& run, const std::string& kind = "") {
    std::vector<Json> out;
    for (const Json& line : run.lines)
        if (line.value("type", "") == "entry" && (kind.empty() || line.value("kind", "") == kind)) out.push_back(line);
    return out;
}

const Json& SummaryOf(const Played& run) {
    static const Json none = Json::object();
    return !run.lines.empty() && run.lines.back().value("type", "") == "summary" ? run.lines.back() : none;
}

int Count(const Json& object, const std::string& key) {
    return object.contains(key) && object[key].is_number() ? object[key].get<int>() : 0;
}

/// After each wake at the hospital, the longest stretch of play time in which the player neither finished
/// an activity nor got 15 m from where he was last seen to get somewhere (until the next death or the end).
double LongestStuckAfterARevival(const std::vector<Json>& entries, double end) {
    double longest = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].value("kind", "") != "hospital") continue;
        double since = entries[i].value("play", 0.0);
        bool anchored = false;
        double ax = 0, az = 0;
        double stop = end;
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            const Json& e = entries[j];
            const std::string kind = e.value("kind", "");
            const double at = e.value("play", 0.0);
            if (kind == "death") {
                stop = at;
                break;
            }
            longest = std::max(longest, at - since);
            if (kind == "activity" && e.value("how", "") == "done") since = at;
            if (kind == "position") {
                const double x = e.value("x", 0.0), z = e.value("z", 0.0);
                if (!anchored || std::hypot(x - ax, z - az) > 15.0) {
                    if (anchored) since = at;
                    anchored = true;
                    ax = x;
                    az = z;
                }
            }
        }
        longest = std::max(longest, stop - since);
    }
    return longest;
}

// The seeded session of 600 s: every flow of the player in the world and of the money, each shown by the
// game's own state in its JSON lines, and a summary that agrees with its timeline.
class SeededSession : public testing::Test {
protected:
    static void SetUpTestSuite() { run_ = new Played(Play(600, 7, true)); }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    static Played* run_;
};
Played* SeededSession::run_ = nullptr;

TEST_F(SeededSession, EndsWellWithAHeaderEntriesAndASummary) {
    ASSERT_EQ(run_->status, 0) << run_->text.substr(run_->text.size() > 4000 ? run_->text.size() - 4000 : 0);
    ASSERT_GE(run_->lines.size(), 3u);
    EXPECT_EQ(run_->lines.front().value("type", ""), "session");
    EXPECT_EQ(run_->lines.back().value("type", ""), "summary");
    EXPECT_TRUE(SummaryOf(*run_).value("reached", false));
    for (const Json& e : Entries(*run_)) {
        EXPECT_TRUE(e.contains("kind") && e.contains("text") && e.contains("real") && e.contains("game")) << e.dump();
    }
}

TEST_F(SeededSession, CoinsDeathsAndRevivalsOfTheSummaryAgreeWithTheTimeline) {
    const Json& summary = SummaryOf(*run_);
    ASSERT_TRUE(summary.contains("coins"));
    for (const char* currency : {"coins", "bounty"}) {
        SCOPED_TRACE(currency);
        const Json& b = summary[currency];
        const auto changes = Entries(*run_, currency);
        std::int64_t earned = 0, spent = 0;
        std::int64_t at = b["start"].get<std::int64_t>();
        for (const Json& c : changes) {
            EXPECT_EQ(c["from"].get<std::int64_t>(), at) << c.dump();
            const std::int64_t to = c["to"].get<std::int64_t>();
            (to > at ? earned : spent) += std::abs(to - at);
            at = to;
        }
        EXPECT_EQ(b["end"].get<std::int64_t>(), at);
        EXPECT_EQ(b["earned"].get<std::int64_t>(), earned);
        EXPECT_EQ(b["spent"].get<std::int64_t>(), spent);
        EXPECT_EQ(b["start"].get<std::int64_t>() + earned - spent, at);
    }
    // Money moved both ways in this session: pickups and rewards came in, a revival was paid for.
    EXPECT_GT(summary["coins"]["earned"].get<int>(), 0);
    EXPECT_GE(summary["coins"]["spent"].get<int>(), 1000);

    EXPECT_EQ(Count(summary, "deaths"), static_cast<int>(Entries(*run_, "death").size()));
    std::map<std::string, int> revivals;
    for (const Json& r : Entries(*run_, "revival")) ++revivals[r.value("by", "")];
    const auto summed = summary["revivals"].get<std::map<std::string, int>>();
    EXPECT_EQ(summed, revivals);
    EXPECT_EQ(Count(summary, "hospital_wakes"), static_cast<int>(Entries(*run_, "hospital").size()));
    // The death of this session is followed by a revival paid with coins and a wake at the hospital.
    EXPECT_GE(Count(summary, "deaths"), 1);
    EXPECT_GE(revivals["coins"], 1);
    EXPECT_GE(Count(summary, "hospital_wakes"), 1);
}

TEST_F(SeededSession, PlaysEveryFlowOfThePlayerInTheWorld) {
    const Json& summary = SummaryOf(*run_);
    ASSERT_TRUE(summary.contains("flows"));
    std::map<std::string, int> inVehicle;
    for (const Json& p : Entries(*run_, "position")) ++inVehicle[p.value("in", "")];
    for (const char* vehicle : {"car", "motorbike", "helicopter", "tank", "boat"})
        EXPECT_GT(inVehicle[vehicle], 0) << "never seen in the " << vehicle;
    const Json& flows = summary["flows"];
    for (const char* flow : {"drove a car", "falls into water", "helicopter flights", "tank drives", "boat trips",
                             "guns taken from a gun stand", "traffic cars taken"})
        EXPECT_GE(Count(flows, flow), 1) << flow;
    // At least two guns fired.
    int guns = 0;
    for (const auto& [flow, n] : flows.items())
        if (flow.rfind("shots with the ", 0) == 0 && n.get<int>() > 0) ++guns;
    EXPECT_GE(guns, 2);
    EXPECT_GE(Count(summary["panels"], "EquipPanel"), 1) << "no gun stand's offer";
    // Crimes and kills come from the game's own counters: real wrecks and people run over.
    EXPECT_GE(Count(summary, "crimes"), 1);
    EXPECT_GE(Count(summary, "police_killed"), 1);
    EXPECT_GE(Count(summary, "highest_wanted"), 4);
    const Json& traffic = summary["traffic"];
    for (const char* figure : {"cars taken", "pedestrians killed", "cars wrecked"}) EXPECT_GE(Count(traffic, figure), 1) << figure;
    // Both ways back from a death.
    EXPECT_GE(Count(summary["revivals"], "coins"), 1);
    EXPECT_GE(Count(summary["revivals"], "advertisement"), 1);
    EXPECT_GE(Count(flows, "activities after a revival"), 2);
    // No control or button he reached for was missing from the scene.
    for (const Json& e : Entries(*run_, "error")) ADD_FAILURE() << e.dump();
}

// The money flows: pickups, a speed camera, a gold bar, the garage motorbike, a ramp challenge, and every
// panel they open answered.
TEST_F(SeededSession, PlaysTheMoneyFlows) {
    const Json& summary = SummaryOf(*run_);
    ASSERT_TRUE(summary.contains("money"));
    const Json& money = summary["money"];
    EXPECT_GE(Count(money, "pickups Cash") + Count(money, "pickups Cash2") + Count(money, "pickups Fuel") +
                  Count(money, "pickups Nos"),
              1);
    EXPECT_GE(Count(money, "speed captures") + Count(money, "too-slow passes"), 1);
    EXPECT_GE(Count(money, "pickups Gold"), 1);
    EXPECT_GE(Count(money, "motorbike rides"), 1);
    EXPECT_GE(Count(money, "ramp challenges started"), 1);
    EXPECT_TRUE(summary["events"].contains("SportBike")) << "no ride on the garage motorbike";
    // Every panel these flows opened was closed again.
    std::map<std::string, bool> open;
    for (const Json& p : Entries(*run_, "panel")) open[p.value("panel", "")] = p.value("open", false);
    for (const char* panel : {"SpedCaptureImage", "GoldPickPanel", "StartRampLevelPanel", "CompleteRampLevel", "EndRampleve",
                              "EquipPanel", "GunEquipedPanel"})
        EXPECT_FALSE(open[panel]) << panel << " left open";
}

TEST_F(SeededSession, AnswersTheStoryCallsAndPutsThemOffWhileItsOwnRoundLasts) {
    const Json& summary = SummaryOf(*run_);
    ASSERT_TRUE(summary.contains("missions"));
    const Json& missions = summary["missions"];
    EXPECT_GE(Count(missions, "offered"), 2);
    EXPECT_GE(Count(missions, "accepted"), 1);
    // An accepted mission is played: he sets out on it.
    const auto activities = Entries(*run_, "activity");
    EXPECT_TRUE(std::any_of(activities.begin(), activities.end(), [](const Json& a) {
        return a.value("activity", "") == "plays the phone-call mission" && a.value("how", "") == "sets out";
    }));
    EXPECT_GE(Count(missions, "rejected or later"), 1);
    // He takes no call before the activities of his round that are played once are behind him, or late
    // in the session: the first calls are put off.
    const auto taps = Entries(*run_, "tap");
    const auto first = std::find_if(taps.begin(), taps.end(), [](const Json& t) {
        return t.value("button", "").rfind("CallMissionhandler/callPanel/", 0) == 0;
    });
    ASSERT_NE(first, taps.end());
    EXPECT_NE((*first)["button"], "CallMissionhandler/callPanel/acceptButton");
}

TEST_F(SeededSession, AfterARevivalThePlayerIsNeverStuckForAMinute) {
    const Json& summary = SummaryOf(*run_);
    ASSERT_FALSE(Entries(*run_, "hospital").empty());
    EXPECT_LE(LongestStuckAfterARevival(Entries(*run_), summary.value("played", 0.0)), 60.0);
    EXPECT_LE(summary.value("longest_stuck_after_revival", 1e9), 60.0);
}

// The stuck measure itself: a player standing in one place after his revival is stuck for as long as he
// stands, and walking away or finishing an activity ends it.
TEST(SessionLines, TheStuckMeasureCountsStandingStillAfterAWakeOnly) {
    auto position = [](double at, double x) {
        return Json{{"type", "entry"}, {"kind", "position"}, {"play", at}, {"x", x}, {"z", 0.0}};
    };
    const Json wake{{"type", "entry"}, {"kind", "hospital"}, {"play", 100.0}};
    const Json done{{"type", "entry"}, {"kind", "activity"}, {"how", "done"}, {"play", 150.0}};
    const Json death{{"type", "entry"}, {"kind", "death"}, {"play", 300.0}};
    // Standing from 100 s to the end at 200 s; standing before the wake does not count.
    EXPECT_DOUBLE_EQ(LongestStuckAfterARevival({position(0, 0), wake, position(110, 0), position(190, 1)}, 200), 100);
    // Moving on at 140 s and 170 s: the longest stretch is 40 s.
    EXPECT_DOUBLE_EQ(LongestStuckAfterARevival({wake, position(110, 0), position(140, 30), position(170, 60)}, 200), 40);
    // An activity done at 150 s ends the stretch, and a death stops the measure.
    EXPECT_DOUBLE_EQ(LongestStuckAfterARevival({wake, position(110, 0), done, death, position(400, 0)}, 500), 150);
}

// The JSON lines hold the same timeline as the readable form, entry for entry.
TEST(SessionLines, TheJsonTimelineIsTheReadableOneEntryForEntry) {
    const Played text = Play(30, 3, false);
    const Played json = Play(30, 3, true);
    ASSERT_EQ(text.status, 0);
    ASSERT_EQ(json.status, 0);
    std::vector<std::string> readable;
    std::istringstream in(text.text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[play ", 0) == 0) readable.push_back(line.substr(line.find("] ") + 2));
    std::vector<std::string> fromJson;
    for (const Json& e : Entries(json)) fromJson.push_back(e.value("text", ""));
    EXPECT_FALSE(readable.empty());
    EXPECT_EQ(readable, fromJson);
    // Both summaries end on the same state hash.
    EXPECT_NE(text.text.find("  state hash " + SummaryOf(json).value("state_hash", std::string("?"))), std::string::npos);
}

}  // namespace
}  // namespace game::app
