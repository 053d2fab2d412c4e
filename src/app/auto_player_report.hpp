#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace game::app {

/// A figure of a timeline entry or of the summary: a count, a measure, a name or a yes/no.
using Figure = std::variant<std::int64_t, double, std::string, bool>;
/// Named figures, in the order they are written.
using Figures = std::vector<std::pair<std::string, Figure>>;

/// A running balance of the store as the session saw it, frame by frame: where it started and ended, and
/// what came in and went out between (start + earned − spent = end).
struct Balance {
    bool seen = false;
    std::int64_t start = 0, end = 0, earned = 0, spent = 0;
    /// Takes the balance as it stands now.
    void Update(std::int64_t value);
};

/// Everything the summary of an automatic session reports. Each figure is read from the game's own state
/// (the store, the controller, the analytics record, the advertising networks) as the session ran.
struct SessionSummary {
    std::uint64_t seed = 0;
    double asked = 0;   // game seconds asked for
    double played = 0;  // game seconds since play began in the city
    double real = 0;    // simulated real seconds since start-up
    double wall = 0;    // seconds of the machine's clock the session took
    std::uint64_t frames = 0;
    std::vector<std::string> scenes;
    std::map<std::string, int> panels;  // panel path → times opened
    std::map<std::string, int> events;  // analytics event → times logged
    Balance coins, bounty;
    int taps = 0;
    int deaths = 0;                     // the failure flow entered
    std::map<std::string, int> revivals;  // "coins" / "advertisement" → revivals begun that way
    int hospitalWakes = 0;
    std::int64_t crimes = 0, policeKilled = 0;  // the store's counters, gained in this session
    int highestWanted = 0;
    double longestStuckAfterRevival = 0;  // game seconds, see the timeline's "position" entries
    Figures missions;  // story missions offered, accepted... (see StoryFigures)
    Figures online;    // advertisements shown by kind, rewards earned and requested, trips out...
    Figures money;     // pickups by kind, speed captures, ramp challenges, motorbike rides
    Figures traffic;   // traffic cars and pedestrians spawned, recycled, taken, wrecked, killed
    Figures side;      // side missions rung, answered, won and failed by kind; the dog's ball fetches
    Figures daily;     // daily bonus days, wheel spins, daily missions claimed, coins from each reward
    Figures shop;      // the garage shop, the phone's vehicles and the buildings (see ShopFigures)
    std::map<std::string, int> flows;  // what the automatic player set out to do and did
    std::vector<std::string> faults;   // reward faults: paid twice, or without reason
    bool reached = false;              // the asked play time was played
    std::string stateHash;
};

/// Where the session writes: a readable timeline and summary, or JSON lines (one object per timeline
/// entry, then one summary object).
class Report {
public:
    Report(std::ostream& out, bool json) : out_(out), json_(json) {}

    [[nodiscard]] bool json() const { return json_; }
    /// The readable header; in JSON its figures open the first object.
    void Header(const Figures& figures, const std::string& text);
    /// One timeline entry. `play` is the game time since play began in the city (negative before),
    /// `game` the game time since start-up, `real` the simulated real time since start-up.
    void Entry(double play, double game, double real, std::string_view kind, const std::string& text,
               const Figures& figures = {});
    void Summary(const SessionSummary& summary);

private:
    std::ostream& out_;
    bool json_;
};

}  // namespace game::app
