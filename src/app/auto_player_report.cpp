/*
 * Writes an automatic session's timeline and closing summary to a stream, as readable text or as
 * JSON lines. The json_ flag picks the form inside each writing method of Report, and nothing is
 * held back between calls, so the caller's order is the order of the output. Named figures pass
 * through Put and ToJson on the JSON side and through Line and Text on the readable side, so a new
 * alternative of Figure has to work in both. Balance is fed while the session runs and read when
 * the summary is written.
 */
#include "app/auto_player_report.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <ostream>

namespace game::app {

namespace {

using Json = nlohmann::ordered_json;

// The visit hands over the value with its own type, so a count stays a JSON number and a yes/no
// becomes true or false instead of a string.
Json ToJson(const Figure& figure) {
    return std::visit([](const auto& v) { return Json(v); }, figure);
}

/// Seconds to the millisecond, so the lines do not carry float noise.
double Rounded(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

// The ordered JSON type keeps the order of insertion, so figures follow the keys already present.
// A figure named like an existing key, "type" for instance, would replace that value in place.
void Put(Json& object, const Figures& figures) {
    for (const auto& [name, value] : figures) object[name] = ToJson(value);
}

// The `seen` flag is left out, so a balance that was never updated reads as four zeros.
Json OfBalance(const Balance& b) {
    return Json{{"start", b.start}, {"end", b.end}, {"earned", b.earned}, {"spent", b.spent}};
}

std::string Text(const Figure& figure) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // Each type compiles one branch. Without the first, fmt would print a bool as true or
            // false; a double of 12.34 becomes "12.3".
            if constexpr (std::is_same_v<T, bool>) return v ? "yes" : "no";
            else if constexpr (std::is_same_v<T, double>) return fmt::format("{:.1f}", v);
            else return fmt::format("{}", v);
        },
        figure);
}

// The separator goes in only once the line has text: {"offered", 3} and {"rate", 0.5} give
// "offered 3, rate 0.5". No figures give an empty string.
std::string Line(const Figures& figures) {
    std::string line;
    for (const auto& [name, value] : figures) line += fmt::format("{}{} {}", line.empty() ? "" : ", ", name, Text(value));
    return line;
}

// Each entry brings its own leading space, so callers write their label without a trailing one,
// and an empty map leaves just the label.
template <typename Map>
std::string Counts(const Map& counts) {
    std::string line;
    for (const auto& [name, count] : counts) line += fmt::format(" {}×{}", name, count);
    return line;
}

}  // namespace

// The first value only sets the base and counts as neither earned nor spent. Values of 100, 150
// and 120 give start 100, earned 50, spent 30 and end 120. Moves that cancel out between two calls
// go unseen, since only the difference from the last value is added.
void Balance::Update(std::int64_t value) {
    if (!seen) {
        seen = true;
        start = end = value;
        return;
    }
    if (value > end) earned += value - end;
    if (value < end) spent += end - value;
    end = value;
}

void Report::Header(const Figures& figures, const std::string& text) {
    if (!json_) {
        out_ << text;
        return;
    }
    Json header{{"type", "session"}};
    Put(header, figures);
    out_ << header.dump() << "\n";
}

void Report::Entry(double play, double game, double real, std::string_view kind, const std::string& text,
                   const Figures& figures) {
    if (!json_) {
        // The dashes are nine characters wide, like the eight-wide number with its "s", so the
        // columns stay aligned. The readable line carries neither `game` nor `figures`; those
        // appear in the JSON form alone.
        const std::string when = play < 0 ? std::string("     --  ") : fmt::format("{:8.2f}s", play);
        out_ << fmt::format("[play {} real {:8.2f}s] {}\n", when, real, text);
        return;
    }
    Json entry{{"type", "entry"}};
    // Before play begins the key is absent, not negative, so a reader of the lines has to treat it
    // as optional.
    if (play >= 0) entry["play"] = Rounded(play);
    entry["game"] = Rounded(game);
    entry["real"] = Rounded(real);
    entry["kind"] = kind;
    entry["text"] = text;
    Put(entry, figures);
    out_ << entry.dump() << "\n";
}

void Report::Summary(const SessionSummary& s) {
    if (json_) {
        Json j{{"type", "summary"},
               {"seed", s.seed},
               {"asked", s.asked},
               {"played", Rounded(s.played)},
               {"real", Rounded(s.real)},
               {"wall", Rounded(s.wall)},
               {"frames", s.frames},
               {"scenes", s.scenes},
               {"panels", s.panels},
               {"events", s.events},
               {"coins", OfBalance(s.coins)},
               {"bounty", OfBalance(s.bounty)},
               {"taps", s.taps},
               {"deaths", s.deaths},
               {"revivals", s.revivals},
               {"hospital_wakes", s.hospitalWakes},
               {"crimes", s.crimes},
               {"police_killed", s.policeKilled},
               {"highest_wanted", s.highestWanted},
               {"longest_stuck_after_revival", Rounded(s.longestStuckAfterRevival)}};
        // The pairs hold references, so the figure lists are not copied while the loop names them.
        for (const auto& [name, figures] : {std::pair<const char*, const Figures&>{"missions", s.missions},
                                            std::pair<const char*, const Figures&>{"online", s.online},
                                            std::pair<const char*, const Figures&>{"money", s.money},
                                            std::pair<const char*, const Figures&>{"traffic", s.traffic},
                                            std::pair<const char*, const Figures&>{"daily", s.daily},
                                            std::pair<const char*, const Figures&>{"side", s.side},
                                            std::pair<const char*, const Figures&>{"shop", s.shop}}) {
            // Starting from an explicit object makes an empty flow come out as {} where a default
            // value would be null.
            Json object = Json::object();
            Put(object, figures);
            j[name] = object;
        }
        j["flows"] = s.flows;
        j["faults"] = s.faults;
        j["reached"] = s.reached;
        j["state_hash"] = s.stateHash;
        out_ << j.dump() << "\n";
        return;
    }
    out_ << "\nsummary (play: game time since play began in the city; real: simulated real time since start-up)\n";
    out_ << fmt::format("  wall time {:.1f} s\n", s.wall);
    out_ << fmt::format("  played {:.1f} s of game time in {:.1f} s of real time ({} frames)\n", s.played, s.real,
                        s.frames);
    out_ << "  scenes loaded:";
    for (const auto& scene : s.scenes) out_ << " " << scene;
    out_ << "\n  panels opened:" << Counts(s.panels);
    out_ << "\n  events:" << Counts(s.events) << "\n";
    for (const auto& [name, b] : {std::pair<const char*, const Balance&>{"coins", s.coins},
                                  std::pair<const char*, const Balance&>{"bounty", s.bounty}})
        out_ << fmt::format("  {} (from the store) {} -> {}: earned {}, spent {}\n", name, b.start, b.end, b.earned,
                            b.spent);
    std::string revivals;
    for (const auto& [kind, count] : s.revivals) revivals += fmt::format(", {} {}", kind, count);
    // Each revival text starts with ", ", and substr(1) drops the first comma but keeps its space:
    // ", advertisement 1, coins 2" prints as " advertisement 1, coins 2".
    out_ << fmt::format("  deaths {} (the failure flow entered); revivals{}; woke at the hospital {}; taps {}\n",
                        s.deaths, revivals.empty() ? std::string(" none") : revivals.substr(1), s.hospitalWakes, s.taps);
    out_ << fmt::format(
        "  crimes {}, police killed {} (the store's counters), highest wanted level {}; longest stuck after a revival "
        "{:.0f} s of play\n",
        s.crimes, s.policeKilled, s.highestWanted, s.longestStuckAfterRevival);
    out_ << "  story missions: " << Line(s.missions) << "\n";
    out_ << "  online: " << Line(s.online) << "\n";
    out_ << "  money: " << Line(s.money) << "\n";
    out_ << "  traffic: " << Line(s.traffic) << "\n";
    out_ << "  daily: " << Line(s.daily) << "\n";
    out_ << "  side missions: " << Line(s.side) << "\n";
    out_ << "  shop, phone and buildings: " << Line(s.shop) << "\n";
    out_ << "  flows:" << Counts(s.flows) << "\n";
    for (const std::string& fault : s.faults) out_ << "  reward fault: " << fault << "\n";
    // The readable form mentions this only when the time was missed, while the JSON form writes
    // `reached` either way.
    if (!s.reached) out_ << "  the session did not reach the asked play time\n";
    out_ << "  state hash " << s.stateHash << "\n";
}

}  // namespace game::app
