/*
 * Runs a text script against a game engine, one line at a time, and reports each check. A line is
 * split into words, matched to the longest fitting row of a command table, checked for its word
 * count and literal choices, and then handed to that row's handler. Handlers work through a
 * short-lived view of the line that borrows the engine, the counters and the reporter. A failed
 * check is counted and the script continues, while a ScriptError stops it. State that lasts
 * between lines, such as the scene options and the start of the event window, belongs to the run;
 * options must be set before the first scene line, which registers the scenes with them.
 */
#include "app/script_runner.hpp"

#include <fmt/format.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/closest_names.hpp"
#include "app/exit_codes.hpp"
#include "app/game_hooks.hpp"
#include "app/script_online.hpp"
#include "app/temp_folder.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/reflect.hpp"
#include "platform/scene.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"
#include "scenes/scenes.hpp"

namespace game::app {

namespace {

/// A line as reports show it: without its comment (a '#' outside quotes) and outer spaces.
std::string CommandText(const std::string& line) {
    // Tracks quotes while looking for the comment, so in: tap "a # b" # go, only the second '#'
    // ends the text and the result is: tap "a # b".
    bool quoted = false;
    std::size_t end = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Inside quotes a backslash hides the next character, so an escaped quote does not end the
        // quoted part.
        if (line[i] == '\\' && quoted && i + 1 < line.size()) ++i;
        else if (line[i] == '"') quoted = !quoted;
        else if (line[i] == '#' && !quoted) {
            end = i;
            break;
        }
    }
    const std::size_t begin = line.find_first_not_of(" \t\r");
    // Covers an empty line, a line of spaces and a line that is only a comment. For two spaces
    // followed by '#', begin and end are both 2 and the result is empty. Past this test end is at
    // least 1, so end - 1 below cannot wrap.
    if (begin == std::string::npos || begin >= end) return {};
    const std::size_t last = line.find_last_not_of(" \t\r", end - 1);
    return line.substr(begin, last - begin + 1);
}

}  // namespace

// Words are separated by spaces, tabs or carriage returns, the last of which drops the end of a
// Windows line. On false, words may hold the part read before the open quote, so the caller must
// not use it.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // Set even when the quotes turn out to be empty: a pair of quotes with nothing between
            // them is a word of length zero, which lets a script give an empty value.
            inWord = true;
            std::string quoted;
            ++i;
            bool closed = false;
            for (; i < line.size(); ++i) {
                // Only an escaped quote or backslash is undone. Any other backslash stays, so a
                // backslash followed by n reaches the online words intact and is turned into a
                // line feed there.
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    quoted.push_back(line[++i]);
                } else if (line[i] == '"') {
                    closed = true;
                    break;
                } else {
                    quoted.push_back(line[i]);
                }
            }
            if (!closed) {
                error = "unterminated quote";
                return false;
            }
            // Quoted text joins the word around it: ab"c d"e is the single word "abc de".
            word += quoted;
        } else if (c == '#' && !inWord) {
            // A '#' begins a comment only between words; within a word it is an ordinary
            // character.
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(std::move(word));
            // The string may just have been moved from, which leaves its content unspecified, so
            // it is cleared before the next word uses it.
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            word.push_back(c);
        }
    }
    // A word that runs to the end of the line has no separator after it to store it.
    if (inWord) words.push_back(std::move(word));
    return true;
}

// What outlasts a single line. The folder is declared before the engine, so member destruction
// also removes the engine first.
struct ScriptRunner::State {
    std::unique_ptr<TempFolder> tempFolder;
    std::unique_ptr<engine::Engine> ownEngine;
    /// The engine the script runs on: its own, or the one given in the options.
    engine::Engine* engine = nullptr;
    // Filled by lines such as "ads none" and handed over when the scenes are registered.
    scenes::SceneOptions sceneOptions;
    bool scenesRegistered = false;
    // An index into the engine's list of logged events: those before it are ignored by the event
    // checks and dumps.
    std::size_t eventWindowStart = 0;
    std::unique_ptr<ScriptOnline> online;
};

namespace {

/// A script error: the message goes into "ERROR N: <why>".
struct ScriptError {
    std::string why;
};

// Splits on spaces and skips runs of them. The results are views into the given text, so that text
// must outlive them; the table's literals do.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

/// Whether `word` is one of the '|'-separated alternatives of `token`.
bool OneOf(std::string_view token, std::string_view word) {
    // Compares whole alternatives. For "earn|skip" and "skip", the bar at 4 gives "earn", which
    // differs; the search goes on from 5, finds no further bar and compares the rest, which
    // matches. A token without a bar is a single alternative.
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = token.find('|', start);
        if (token.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start) == word) return true;
        if (bar == std::string_view::npos) return false;
        start = bar + 1;
    }
}

/// A usage word that names a choice of literal words ("true|false", "enter|exit") rather than a value.
bool IsChoice(std::string_view token) {
    // Tells the two apart by case: "fill|nofill" consists of small letters and bars, while
    // "FILE|URL", "N" and "[S]" do not, so those positions accept free text.
    if (token.empty()) return false;
    for (char c : token)
        if (!((c >= 'a' && c <= 'z') || c == '|')) return false;
    return true;
}

/// "a|b|c" as "a, b or c".
std::string Alternatives(std::string_view token) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t bar = token.find('|', start);
        parts.push_back(token.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    std::string out;
    // The last part is joined with "or" and those between with commas. The first is tested first,
    // so a single alternative stands alone.
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i == 0 ? "" : i + 1 == parts.size() ? " or " : ", ") + std::string(parts[i]);
    return out;
}

// Wraps the text in a reflected value so that the numbers of a script are read by the same
// conversion Matches applies to the game's values.
std::optional<double> ParseNumber(const std::string& s) { return engine::AsDouble(engine::Value{s}); }

// Infinity and NaN are refused here because the callers test ranges by comparison, and a
// comparison with NaN is false, so it would slip through.
double Number(const std::string& s, const char* what) {
    auto d = ParseNumber(s);
    if (!d || !std::isfinite(*d)) throw ScriptError{std::string("bad ") + what + " '" + s + "'"};
    return *d;
}

/// A number of at most `bound` in size: larger ones are refused rather than run (a loop of 10^300 frames)
/// or converted out of range.
double Bounded(const std::string& s, const char* what, double bound, const char* unit) {
    // The bound applies to the size, so negative numbers down to -bound pass. Callers that need
    // zero or more test the sign themselves.
    const double d = Number(s, what);
    if (std::fabs(d) > bound)
        throw ScriptError{fmt::format("{} {} is beyond the bound of {:g} {}", what, s, bound, unit)};
    return d;
}

// The bounds of the numbers a script gives (docs/scenario.md lists them).
constexpr double kMaxAdvanceSeconds = 1e6;
constexpr int kMaxFrames = 60'000'000;
constexpr double kMaxClockSeconds = 1e9;
// Applies to each coordinate on its own. At 100,000 neighbouring floats are 1/128 apart, so the
// conversion in Move still keeps about a centimetre.
constexpr double kMaxMetres = 1e5;

// For counts and sizes: text the engine cannot give as an int is an error of the line. The sign is
// left to the caller.
int Integer(const std::string& s, const char* what) {
    auto i = engine::AsInt(engine::Value{s});
    if (!i) throw ScriptError{std::string("bad ") + what + " '" + s + "'"};
    return *i;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

/// The names of every object of the active scene and the persistent objects, for "did you mean".
std::vector<std::string> ObjectNames(engine::Engine& engine) {
    std::vector<std::string> names;
    for (engine::Scene* scene : {&engine.activeScene(), &engine.persistentScene()})
        for (engine::GameObject* o : scene->Objects()) names.push_back(o->name);
    return names;
}

/// The names of the operations (or, with `fields`, the fields) of every behaviour on `o`.
std::vector<std::string> MemberNames(const engine::GameObject& o, bool fields) {
    // Walks from the behaviour's own type up through its bases, so inherited members are suggested
    // too. A name may appear more than once.
    std::vector<std::string> names;
    for (const auto& b : o.behaviours())
        for (const engine::TypeInfo* type = &b->Type(); type; type = type->base) {
            if (fields)
                for (const engine::FieldInfo& f : type->fields) names.push_back(f.name);
            else
                for (const engine::OpInfo& op : type->ops) names.push_back(op.name);
        }
    return names;
}

// Shared by the two words that look up operations, so they give the same message and the same
// suggestions.
std::string NoOperation(const std::string& object, const engine::GameObject& o, const std::string& op) {
    return "'" + object + "' has no operation '" + op + "'" + DidYouMean(op, MemberNames(o, false));
}

/// Compares a reflected value with the expected text of a script: numbers within 0.001, booleans and
/// strings exactly.
bool Matches(const engine::Value& v, const std::string& expected) {
    // The kind of the game's value decides how the text is read, not the look of the text: a
    // string field holding 1.0 does not match 1, while a number does.
    if (std::holds_alternative<bool>(v)) return expected == (std::get<bool>(v) ? "true" : "false");
    if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v) == expected;
    // An operation that returns nothing matches only an empty expected word.
    if (std::holds_alternative<std::monostate>(v)) return expected.empty();
    auto got = engine::AsDouble(v);
    auto want = ParseNumber(expected);
    // If either side is not a number the result is false. The extra 1e-9 lets a difference of just
    // 0.001 pass, since binary rounding can push it slightly above.
    return got && want && std::fabs(*got - *want) <= 0.001 + 1e-9;
}

bool Near(double got, double want) { return std::fabs(got - want) <= 0.001 + 1e-9; }

}  // namespace

// Everything here is borrowed from the runner or from the caller of RunLine, so an instance must
// not be kept after its handler returns.
struct ScriptLine {
    ScriptRunner::State& state;
    engine::Engine& engine;
    ScriptReporter& report;
    int number;
    /// The line as written, for reports.
    const std::string& command;
    // References to the runner's totals, so that a check made by a handler counts for the whole
    // run.
    int& passed;
    int& failed;
    /// Every word of the line, the command's words included.
    const std::vector<std::string>& words;
    /// The words after the command's words.
    std::span<const std::string> args;

    const std::string& operator[](std::size_t i) const {
        // The runner checks every line's word count against its command first; a handler asking beyond
        // it is a fault of the handler, reported as an error of the line rather than read past the end.
        if (i >= args.size()) throw ScriptError{"the line has too few words"};
        return args[i];
    }

    // A missing object is an error that stops the script, not a failed check. This holds for the
    // expect words as well, which look up their object the same way.
    engine::GameObject& Object(const std::string& name) const {
        engine::GameObject* o = engine.FindObject(name);
        if (!o) throw ScriptError{"no object named '" + name + "'" + DidYouMean(name, ObjectNames(engine))};
        return *o;
    }

    /// `expected` is what the line asked for, `seen` what was found.
    void Check(bool ok, const std::string& expected, const std::string& seen) {
        // Handlers report through here instead of writing to the reporter, which keeps the totals
        // in step with the lines reported.
        if (ok) {
            ++passed;
            report.Passed(number, command);
        } else {
            ++failed;
            report.Failed(number, command, expected, seen);
        }
    }

    /// A readable dump for the reader of the run.
    void Print(const std::string& text) { report.Output(number, command, text); }

    /// The line's words after `expect`, for the FAIL message.
    [[nodiscard]] std::string Asked() const {
        // Begins at index 1 to leave out "expect". The words have lost their quotes by now, so
        // checks of free text build their message with Quote to make spaces and empty text
        // visible.
        std::string text;
        for (std::size_t i = 1; i < words.size(); ++i) text += (i > 1 ? " " : "") + words[i];
        return text;
    }

    std::vector<std::string> Events() const { return AnalyticsEventNames(engine); }
};

namespace {

// ---- the game and time ----

void Scene(ScriptLine& l) {
    // Scenes are registered once, at the first scene line, so that earlier lines can still change
    // the options. Prepare has to come before RegisterScenes, because it writes the file host's
    // address into the options that call receives.
    if (!l.state.scenesRegistered) {
        // The scenes' cross promotion is served by the script's file host.
        l.state.online->Prepare(l.state.sceneOptions);
        scenes::RegisterScenes(l.engine, l.state.sceneOptions);
        l.state.scenesRegistered = true;
    }
    // Tested after registration, so that the very first scene line already finds the names
    // registered above.
    if (!l.engine.HasScene(l[0]))
        throw ScriptError{"no scene named '" + l[0] + "'" + DidYouMean(l[0], l.engine.SceneNames())};
    l.engine.LoadScene(l[0]);
    l.engine.Frames(1);  // the load lands at the end of this frame
    l.engine.Frames(1);  // the scene's first frame
}

void Advance(ScriptLine& l) {
    const double s = Bounded(l[0], "seconds", kMaxAdvanceSeconds, "s");
    if (s < 0) throw ScriptError{"advance takes a time of 0 or more"};
    // Frames until S seconds have passed: a part of a frame left over takes one more frame.
    const auto frames = static_cast<long long>(std::ceil(s / engine::Engine::kFrameTime - 1e-6));
    // The 1e-6 taken off before rounding up absorbs division noise: a quotient of 3.0000000001
    // gives 3 frames instead of 4, while 3.2 still gives 4. A time of 0 gives no frame.
    for (long long i = 0; i < frames; ++i) l.engine.Step(engine::Engine::kFrameTime);
}

void Frames(ScriptLine& l) {
    // The count is checked in full before the first frame runs, so a refused line leaves the game
    // where it was.
    const int n = Integer(l[0], "frame count");
    if (n < 0) throw ScriptError{"frames takes a count of 0 or more"};
    if (n > kMaxFrames) throw ScriptError{fmt::format("frame count {} is beyond the bound of {}", n, kMaxFrames)};
    l.engine.Frames(n);
}

// ---- acting on objects ----

void Tap(ScriptLine& l) {
    // The tests go from the missing button to the inactive object to the refused click, so the
    // message names the first reason that applies. Click comes last because it is the step that
    // acts.
    engine::GameObject& o = l.Object(l[0]);
    auto* button = o.GetComponent<engine::Button>();
    if (!button) throw ScriptError{"'" + l[0] + "' has no button"};
    if (!o.activeInHierarchy()) throw ScriptError{"'" + l[0] + "' is inactive"};
    if (!button->Click()) throw ScriptError{"'" + l[0] + "' is not interactable"};
}

// Chooses an operation by name and number of arguments over all behaviours of the object. If the
// first behaviour has a form with two arguments and the second one with a single argument, a line
// giving one argument calls the second.
void Call(ScriptLine& l) {
    engine::GameObject& o = l.Object(l[0]);
    const std::string& name = l[1];
    // Skips the object and the operation. The table demands at least these two words, so begin() +
    // 2 stays within range. Arguments are passed on as text, for the operation to convert.
    std::vector<engine::Value> args(l.args.begin() + 2, l.args.end());
    engine::Behaviour* target = nullptr;
    const engine::OpInfo* op = nullptr;
    for (const auto& b : o.behaviours()) {
        const engine::OpInfo* info = b->Type().FindOp(name);
        if (info && info->arity == args.size()) {
            target = b.get();
            op = info;
            break;
        }
        // Remembers the first operation of that name even if its count does not fit, so that the
        // errors below can tell an unknown name from a wrong number of arguments.
        if (info && !op) op = info;
    }
    if (!op) throw ScriptError{NoOperation(l[0], o, name)};
    if (!target)
        throw ScriptError{"'" + name + "' takes " + std::to_string(op->arity) + " argument(s), got " +
                          std::to_string(args.size())};
    // An empty result means that the call was refused, which is reported as an argument that could
    // not be used.
    if (!op->call(*target, args)) throw ScriptError{"bad argument for '" + name + "'"};
}

void Trigger(ScriptLine& l) {
    std::string why;
    // RunLine has already limited the first word to enter or exit, so a word other than "enter"
    // means exit here.
    if (!SimulateTrigger(l.Object(l[1]), l.Object(l[2]), l[0] == "enter", why)) throw ScriptError{why};
}

void Move(ScriptLine& l) {
    // The braces evaluate from left to right, so the first bad coordinate is the one reported.
    // They are read before the object is looked up, and nothing moves unless all three are good.
    const glm::vec3 to{static_cast<float>(Bounded(l[1], "x", kMaxMetres, "m")),
                       static_cast<float>(Bounded(l[2], "y", kMaxMetres, "m")),
                       static_cast<float>(Bounded(l[3], "z", kMaxMetres, "m"))};
    MoveObject(l.Object(l[0]), to);
}

// ---- the store, the device, the clock, the ad networks ----

void StoreSet(ScriptLine& l) {
    engine::PrefsStore& store = l.engine.store();
    // The usage row admits only int, float and string, so the last branch is string. The float
    // bound is the largest float, because converting a larger double to float is undefined.
    if (l[0] == "int") store.SetInt(l[1], Integer(l[2], "int value"));
    else if (l[0] == "float")
        store.SetFloat(l[1], static_cast<float>(Bounded(l[2], "float value", std::numeric_limits<float>::max(), "")));
    else store.SetString(l[1], l[2]);
}

void StoreFlush(ScriptLine& l) {
    engine::PrefsStore& store = l.engine.store();
    // A store that fell back to memory (its file in use, read-only, in a folder that cannot be made) saves
    // nothing: a script that flushes expects its values on disk.
    if (!store.IsPersistent())
        throw ScriptError{"the store " + store.File().string() + " cannot be written; nothing is saved"};
    if (!store.Flush()) throw ScriptError{"the store could not be flushed"};
}

void DeviceMemory(ScriptLine& l) {
    const int mb = Integer(l[0], "memory size");
    if (mb <= 0) throw ScriptError{"memory must be positive"};
    l.engine.device().systemMemorySize = mb;
}

void DeviceOnline(ScriptLine& l) {
    // A choice word checked against the usage row, so everything but "true" is "false".
    l.engine.device().reachability = l[0] == "true" ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                                    : engine::NetworkReachability::NotReachable;
}

void DeviceCulture(ScriptLine& l) { l.engine.device().culture = l[0]; }

void DeviceScreen(ScriptLine& l) {
    // Both sizes are read and tested before either is stored, so a bad height does not leave a new
    // width behind.
    const int width = Integer(l[0], "width"), height = Integer(l[1], "height");
    if (width <= 0 || height <= 0) throw ScriptError{"screen sizes must be positive"};
    l.engine.device().screenWidth = width;
    l.engine.device().screenHeight = height;
}

// The pattern is strict at its end only: %n stores how many characters were read and does not
// count among the 7 conversions. A full date-time uses 19 characters, so one more letter after it
// makes the size 20 and the line is refused. SetLocal runs last and has the final say on values
// such as the month.
void ClockSet(ScriptLine& l) {
    int y, mo, da, h, mi, s;
    char t;
    int used = 0;
    if (std::sscanf(l[0].c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &da, &t, &h, &mi, &s, &used) != 7 || t != 'T' ||
        used != static_cast<int>(l[0].size()) || !l.engine.clock().SetLocal(y, mo, da, h, mi, s))
        throw ScriptError{"bad date-time '" + l[0] + "' (YYYY-MM-DDTHH:MM:SS)"};
}

// Changes the engine's clock and steps no frame here, unlike "advance". Bounded lets a negative
// number through, so the value handed on may be below zero.
void ClockAdvance(ScriptLine& l) { l.engine.clock().Advance(Bounded(l[0], "seconds", kMaxClockSeconds, "s")); }

void AdsFill(ScriptLine& l) {
    // The kind is one of the command's own words and therefore not in the arguments: for "ads
    // banner nofill", words[1] is "banner" and l[0] is "nofill".
    if (!SetAdFill(l.engine, l.words[1], l[0] == "fill")) throw ScriptError{"unknown advertisement kind '" + l.words[1] + "'"};
}

void AdsViewer(ScriptLine& l) { SetAdViewerEarns(l.engine, l[0] == "earn"); }

void AdsNone(ScriptLine& l) {
    // The flag is read from the options when the scenes are registered; changing it later would
    // have no effect, so the line is refused instead.
    if (l.state.scenesRegistered) throw ScriptError{"ads none must come before the first scene"};
    l.state.sceneOptions.withAds = false;
}

void AdsDuration(ScriptLine& l) {
    const double s = Number(l[0], "duration");
    if (s < 0) throw ScriptError{"ads duration takes 0 or more seconds"};
    SetAdDuration(l.engine, s);
}

// ---- checks ----

void ExpectActive(ScriptLine& l) {
    // The state compared includes the object's parents: an object that is switched on under an
    // inactive parent counts as inactive.
    const bool want = l[1] == "true";
    const bool got = l.Object(l[0]).activeInHierarchy();
    l.Check(got == want, l.Asked(), got ? "true" : "false");
}

void ExpectText(ScriptLine& l) {
    engine::GameObject& o = l.Object(l[0]);
    std::string got;
    // A text component takes precedence over an input field when an object has both. With neither
    // there is nothing to compare, which is an error and not a failed check.
    if (auto* t = o.GetComponent<engine::Text>()) got = t->text;
    else if (auto* f = o.GetComponent<engine::InputField>()) got = f->text;
    else throw ScriptError{"'" + l[0] + "' shows no text"};
    l.Check(got == l[1], "text " + l[0] + " " + Quote(l[1]), Quote(got));
}

void ExpectValue(ScriptLine& l) {
    engine::GameObject& o = l.Object(l[0]);
    const double want = Number(l[1], "number");
    double got;
    // A slider's value takes precedence over an image's fill amount, so an object with both is
    // judged by the slider.
    if (auto* s = o.GetComponent<engine::Slider>()) got = s->value;
    else if (auto* i = o.GetComponent<engine::Image>()) got = i->fillAmount;
    else throw ScriptError{"'" + l[0] + "' has no slider or image"};
    l.Check(Near(got, want), l.Asked(), engine::ToText(got));
}

// The type under which the key is stored decides the comparison. A missing key is a failed check
// and the script goes on, but a word that is no number, set against a stored number, is a mistake
// in the script and stops it.
void ExpectStore(ScriptLine& l) {
    const engine::PrefsStore& store = l.engine.store();
    const std::string& key = l[0];
    auto type = store.TypeOf(key);
    if (!type) {
        l.Check(false, l.Asked(), "no key");
    } else if (*type == engine::PrefsStore::Type::String) {
        const std::string got = store.GetString(key);
        l.Check(got == l[1], "store " + key + " " + Quote(l[1]), Quote(got));
    } else if (*type == engine::PrefsStore::Type::Int) {
        const int got = store.GetInt(key);
        auto want = ParseNumber(l[1]);
        if (!want) throw ScriptError{"'" + key + "' holds an int; bad value '" + l[1] + "'"};
        // Compared exactly, since a double holds each 32-bit int without loss: an expected 5.0005
        // does not match a stored 5.
        l.Check(static_cast<double>(got) == *want, l.Asked(), std::to_string(got));
    } else {
        const float got = store.GetFloat(key);
        auto want = ParseNumber(l[1]);
        if (!want) throw ScriptError{"'" + key + "' holds a float; bad value '" + l[1] + "'"};
        // Uses the tolerance because a value such as 0.1 changes when it is stored as a float and
        // would not equal the double read from the script.
        l.Check(Near(got, *want), l.Asked(), engine::ToText(got));
    }
}

void ExpectNoKey(ScriptLine& l) {
    const bool has = l.engine.store().HasKey(l[0]);
    l.Check(!has, l.Asked(), has ? "a stored value" : "no key");
}

void ExpectTimescale(ScriptLine& l) {
    const double want = Number(l[0], "number");
    l.Check(Near(l.engine.timeScale(), want), l.Asked(), engine::ToText(l.engine.timeScale()));
}

/// How often `name` was logged since the start or the last `clear events`.
int EventCount(ScriptLine& l, const std::string& name) {
    // Takes the whole list and starts at the window, so events logged before the last clear are
    // passed over. Each match adds one, as a true comparison converts to 1.
    const auto all = l.Events();
    int count = 0;
    for (std::size_t i = l.state.eventWindowStart; i < all.size(); ++i) count += all[i] == name;
    return count;
}

// One occurrence or more passes. The last text is shown only on failure, when the count is zero.
void ExpectEvent(ScriptLine& l) { l.Check(EventCount(l, l[0]) > 0, l.Asked(), "not logged"); }

void ExpectNoEvent(ScriptLine& l) {
    const int count = EventCount(l, l[0]);
    l.Check(count == 0, l.Asked(), "logged " + std::to_string(count) + " time(s)");
}

void ExpectEventCount(ScriptLine& l) {
    const int want = Integer(l[1], "count");
    const int count = EventCount(l, l[0]);
    l.Check(count == want, l.Asked(), std::to_string(count));
}

// Removes nothing from the log and only moves the window: with 7 events logged so far, later
// checks start at index 7.
void ClearEvents(ScriptLine& l) { l.state.eventWindowStart = l.Events().size(); }

void ExpectQuery(ScriptLine& l) {
    engine::GameObject& o = l.Object(l[0]);
    engine::Behaviour* target = nullptr;
    const engine::OpInfo* op = nullptr;
    // The query is the operation of that name that takes no arguments, on whichever behaviour has it.
    for (const auto& b : o.behaviours()) {
        const engine::OpInfo* info = b->Type().FindOp(l[1]);
        if (info && info->arity == 0) {
            target = b.get();
            op = info;
            break;
        }
        if (info && !op) op = info;
    }
    // The same lookup as in Call with the number of arguments fixed at zero. No operation of the
    // name and one that needs arguments are reported as different errors.
    if (!op) throw ScriptError{NoOperation(l[0], o, l[1])};
    if (!target) throw ScriptError{"'" + l[1] + "' takes arguments"};
    auto result = op->call(*target, {});
    // A refused call has no value to compare, so it is an error. This must come before the result
    // is dereferenced below.
    if (!result) throw ScriptError{"'" + l[1] + "' could not be called"};
    l.Check(Matches(*result, l[2]), l.Asked(), engine::ToText(*result));
}

void ExpectField(ScriptLine& l) {
    engine::GameObject& o = l.Object(l[0]);
    for (const auto& b : o.behaviours())
        if (const engine::FieldInfo* field = b->Type().FindField(l[1])) {
            // The first behaviour with the field decides, and the search stops there even if the
            // check fails. The error after the loop is reached only when no behaviour has the
            // field.
            const engine::Value got = field->get(*b);
            l.Check(Matches(got, l[2]), l.Asked(), engine::ToText(got));
            return;
        }
    throw ScriptError{"'" + l[0] + "' has no field '" + l[1] + "'" + DidYouMean(l[1], MemberNames(o, true))};
}

void ExpectNear(ScriptLine& l) {
    const glm::vec3 a = l.Object(l[0]).transform().position();
    const glm::vec3 b = l.Object(l[1]).transform().position();
    const float apart = glm::distance(a, b);
    // The limit itself still passes. The report rounds to two decimals, so a distance of 2.004
    // against a limit of 2 fails while showing "2.00 m apart".
    const double within = Number(l[2], "metres");
    l.Check(apart <= within, l.Asked(), fmt::format("{:.2f} m apart", apart));
}

void ExpectScene(ScriptLine& l) {
    const std::string& name = l.engine.activeScene().name();
    l.Check(name == l[0], l.Asked(), name);
}

// ---- the online services (their words live in script_online.cpp) ----

void Online(ScriptLine& l) {
    // Passes all words of the line, since the online words choose their branch by the first two.
    // The callback refers to this line's view and is valid only until Run returns.
    OnlineLine line{l.engine, l.state.sceneOptions, l.state.scenesRegistered, l.words,
                    [&l](bool ok, const std::string& expected, const std::string& seen) { l.Check(ok, expected, seen); }};
    try {
        l.state.online->Run(line);
    } catch (const OnlineWordError& e) {
        // RunLine catches ScriptError alone, so the online words' own error type is converted here
        // to be reported against the line.
        throw ScriptError{e.why};
    }
}

// ---- dumps ----

void PrintObject(ScriptLine& l) { l.Print(DescribeObject(l.Object(l[0]))); }

void PrintStore(ScriptLine& l) { l.Print(l.engine.store().DumpText()); }

void PrintEvents(ScriptLine& l) {
    const auto all = l.Events();
    std::string text;
    // Shows the same window that the event checks count in, one name to a line.
    for (std::size_t i = l.state.eventWindowStart; i < all.size(); ++i) text += all[i] + "\n";
    l.Print(text);
}

void List(ScriptLine& l) {
    // The row is variadic with no required word, which allows any number of them, so the upper
    // limit has to be tested here.
    if (l.args.size() > 1) throw ScriptError{"usage: list [OBJECT]"};
    l.Print(l.args.empty() ? DescribeSceneTree(l.engine) : DescribeObjectTree(l.Object(l[0])));
}

// A new word is one row here, one handler above, and one row in docs/scenario.md (a test compares the two).
constexpr ScriptCommand kCommands[] = {
    {"scene", 1, "scene NAME", Scene},
    {"advance", 1, "advance S", Advance},
    {"frames", 1, "frames N", Frames},
    {"tap", 1, "tap OBJECT", Tap},
    {"call", 2, "call OBJECT OPERATION [ARG…]", Call, true},
    {"trigger", 3, "trigger enter|exit OBJECT VOLUME", Trigger},
    {"move", 4, "move OBJECT X Y Z", Move},
    {"store set", 3, "store set int|float|string KEY VALUE", StoreSet},
    {"store flush", 0, "store flush", StoreFlush},
    {"device memory", 1, "device memory MB", DeviceMemory},
    {"device online", 1, "device online true|false", DeviceOnline},
    {"device culture", 1, "device culture NAME", DeviceCulture},
    {"device screen", 2, "device screen W H", DeviceScreen},
    {"clock set", 1, "clock set YYYY-MM-DDTHH:MM:SS", ClockSet},
    {"clock advance", 1, "clock advance S", ClockAdvance},
    {"ads rewarded|rewardedint|interstitial|banner", 1, "ads rewarded|rewardedint|interstitial|banner fill|nofill", AdsFill},
    {"ads viewer", 1, "ads viewer earn|skip", AdsViewer},
    {"ads none", 0, "ads none", AdsNone},
    {"ads duration", 1, "ads duration S", AdsDuration},
    {"ads backup|appopen", 1, "ads backup|appopen fill|nofill", AdsFill},
    {"ads order earn-close|earn-twice", 0, "ads order earn-close|earn-twice", Online},
    {"ads order close-earn", 0, "ads order close-earn [S]", Online, true},
    {"ads consent", 1, "ads consent required|notrequired|error", Online},
    {"app pause", 0, "app pause", Online},
    {"app resume", 0, "app resume", Online},
    {"remote set", 2, "remote set KEY VALUE", Online},
    {"remote fail", 0, "remote fail", Online},
    {"remote source", 1, "remote source FILE|URL", Online},
    {"host serve", 2, "host serve PATH TEXT", Online},
    {"host status", 3, "host status PATH CODE TEXT", Online},
    {"host picture", 3, "host picture PATH W H", Online},
    {"host down", 0, "host down", Online},
    {"review fail", 0, "review fail", Online},
    {"expect active", 2, "expect active OBJECT true|false", ExpectActive},
    {"expect text", 2, "expect text OBJECT \"TEXT\"", ExpectText},
    {"expect value", 2, "expect value OBJECT NUMBER", ExpectValue},
    {"expect store", 2, "expect store KEY VALUE", ExpectStore},
    {"expect nokey", 1, "expect nokey KEY", ExpectNoKey},
    {"expect timescale", 1, "expect timescale NUMBER", ExpectTimescale},
    {"expect event", 1, "expect event NAME", ExpectEvent},
    {"expect noevent", 1, "expect noevent NAME", ExpectNoEvent},
    {"expect eventcount", 2, "expect eventcount NAME N", ExpectEventCount},
    {"clear events", 0, "clear events", ClearEvents},
    {"expect query", 3, "expect query OBJECT OPERATION VALUE", ExpectQuery},
    {"expect field", 3, "expect field OBJECT FIELD VALUE", ExpectField},
    {"expect near", 3, "expect near OBJECT OTHER METRES", ExpectNear},
    {"expect scene", 1, "expect scene NAME", ExpectScene},
    {"expect adsshown", 2, "expect adsshown rewarded|rewardedint|gameplayint|mainmenuint|backup|appopen N", Online},
    {"expect consentforms", 1, "expect consentforms N", Online},
    {"expect reviews", 1, "expect reviews N", Online},
    {"expect opened", 1, "expect opened URL", Online},
    {"expect openedcount", 1, "expect openedcount N", Online},
    {"print", 1, "print OBJECT", PrintObject},
    {"print store", 0, "print store", PrintStore},
    {"print events", 0, "print events", PrintEvents},
    {"list", 0, "list [OBJECT]", List, true},
};

/// Every first word of the commands ("expect", "scene", each alternative once), or with `first` the second
/// words of the commands that start with it, for "did you mean".
std::vector<std::string> CommandWords(std::string_view first = {}) {
    std::vector<std::string> words;
    for (const ScriptCommand& c : kCommands) {
        const auto tokens = Tokens(c.word);
        std::string_view token;
        // Without a first word each row gives its first token. With one, only rows that start with
        // it and have a second token contribute, so for "store" the result is "set" and "flush".
        if (first.empty()) token = tokens[0];
        else if (tokens.size() > 1 && OneOf(tokens[0], first)) token = tokens[1];
        else continue;
        for (std::size_t start = 0;;) {
            const std::size_t bar = token.find('|', start);
            std::string word(token.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
            // Many rows share a first word, so each word is added once, in the order of the table.
            if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
    }
    return words;
}

/// Every usage of the commands whose first word is `first`, for the error of a line that matches none.
std::string UsagesOf(std::string_view first) {
    // An empty result tells RunLine that no command begins with this word.
    std::string text;
    for (const ScriptCommand& c : kCommands)
        if (OneOf(Tokens(c.word)[0], first)) text += (text.empty() ? "" : " · ") + std::string(c.usage);
    return text;
}

}  // namespace

// The table is a constant with static lifetime, so the span stays valid for the whole program.
std::span<const ScriptCommand> ScriptCommands() { return kCommands; }

// The row with the most matching words wins. "print store" fits both "print" and "print store" and
// takes the second, so it dumps the store instead of looking for an object named store. Null means
// that no row fits.
const ScriptCommand* FindScriptCommand(const std::vector<std::string>& words) {
    const ScriptCommand* best = nullptr;
    std::size_t bestLength = 0;
    for (const ScriptCommand& c : kCommands) {
        const auto tokens = Tokens(c.word);
        // Rows longer than the line are skipped, which keeps words[i] in range. Rows no longer
        // than the best so far are skipped too, so between rows of equal length the earlier one
        // stands.
        if (tokens.size() > words.size() || tokens.size() <= bestLength) continue;
        bool match = true;
        for (std::size_t i = 0; i < tokens.size() && match; ++i) match = OneOf(tokens[i], words[i]);
        if (match) {
            best = &c;
            bestLength = tokens.size();
        }
    }
    return best;
}

// The reporter is made from options_, because the parameter has been moved from by then. Members
// are initialised in the order of their declaration, so options_ has to be declared before
// report_.
ScriptRunner::ScriptRunner(ScriptOptions options, std::ostream& out)
    : options_(std::move(options)),
      report_(MakeScriptReporter(options_.format, out, options_.name)),
      state_(std::make_unique<State>()) {}

// The engine is told to quit and destroyed before the folder goes, since its store may lie in that
// folder. An engine given in the options is not owned and is left running.
ScriptRunner::~ScriptRunner() {
    if (state_->ownEngine) {
        state_->ownEngine->Quit();
        state_->ownEngine.reset();
    }
    state_->tempFolder.reset();
}

// Null until Run has chosen or made an engine.
engine::Engine* ScriptRunner::engine() const { return state_->engine; }

// Services have to be installed before any line runs, because the handlers ask the engine for
// them. When no engine can be made, the report has already been finished and only the status is
// returned.
int ScriptRunner::Run(const std::string& scriptText) {
    if (options_.engine) {
        state_->engine = options_.engine;
    } else if (!MakeEngine()) {
        return kExitUsage;
    }
    InstallGameServices(*state_->engine);
    state_->sceneOptions.cityFile = options_.cityFile;
    state_->online = std::make_unique<ScriptOnline>();
    return RunLines(scriptText);
}

bool ScriptRunner::MakeEngine() {
    engine::EngineSettings settings;
    settings.seed = options_.seed;
    // Scripts share the derived data (the navigation mesh) instead of rebuilding it in every fresh folder.
    settings.cacheFolder = SharedCacheFolder();
    // The run needs the temporary folder (a fresh store, the served remote files): without one it cannot
    // start, which is an error of the run rather than of a line.
    state_->tempFolder = std::make_unique<TempFolder>("gangcity-script-");
    if (!state_->tempFolder->ok()) {
        report_->Error(0, "", state_->tempFolder->error());
        // RunLines is not reached in this case, so the report is closed here; otherwise a JUnit
        // document would not be written.
        report_->Finish(0, 0, kExitUsage);
        return false;
    }
    // With no folder named, the store starts empty in the temporary folder and vanishes with it.
    // With one named, the temporary folder is given up at once and the values stay where the
    // caller asked.
    if (options_.dataFolder.empty()) {
        settings.dataFolder = state_->tempFolder->path().string();
    } else {
        state_->tempFolder.reset();
        settings.dataFolder = options_.dataFolder;
    }
    state_->ownEngine = std::make_unique<engine::Engine>(settings);
    state_->engine = state_->ownEngine.get();
    return true;
}

int ScriptRunner::RunLines(const std::string& scriptText) {
    std::istringstream in(scriptText);
    std::string line;
    int number = 0;
    bool stopped = false;
    while (std::getline(in, line)) {
        // Counted before anything is skipped, so blank lines and comments have numbers too and a
        // report matches the script as an editor shows it.
        ++number;
        std::vector<std::string> words;
        std::string error;
        const std::string command = CommandText(line);
        if (!SplitWords(line, words, error)) {
            report_->Error(number, command, error);
            stopped = true;
            break;
        }
        if (words.empty()) continue;
        if (!RunLine(number, command, words)) {
            stopped = true;
            break;
        }
    }
    // An error outranks failed checks: a script with one failure that then stops on a bad line
    // returns kExitScriptError. The failure still appears in the totals passed to Finish.
    const int status = stopped ? kExitScriptError : failed_ > 0 ? kExitFailed : kExitOk;
    report_->Finish(passed_, failed_, status);
    return status;
}

// Returns false only when the script must stop. A failed check returns true, because it has been
// counted and the next line can still run.
bool ScriptRunner::RunLine(int number, const std::string& text, const std::vector<std::string>& words) {
    try {
        const ScriptCommand* command = FindScriptCommand(words);
        if (!command) {
            // Three errors are told apart: an unknown first word gets a suggestion, a known one
            // standing alone gets its usages, and one with an unknown second word gets both. The
            // test of words.size() has to come before words[1] is read.
            const std::string usages = UsagesOf(words[0]);
            if (usages.empty()) throw ScriptError{"unknown word '" + words[0] + "'" + DidYouMean(words[0], CommandWords())};
            if (words.size() == 1) throw ScriptError{"usage: " + usages};
            const std::string hint = DidYouMean(words[1], CommandWords(words[0]), words[0] + " ");
            throw ScriptError{"unknown word '" + words[0] + " " + words[1] + "'" + (hint.empty() ? "; " : hint + " ") +
                              "usage: " + usages};
        }
        // The number of words that belong to the command itself. A match needs at least that many,
        // so the subtraction cannot wrap: "host status /a 404 gone" has 5 words, 2 of them the
        // command's, which leaves 3 given.
        const std::size_t skip = Tokens(command->word).size();
        const std::size_t given = words.size() - skip;
        if (given != command->arity && !(command->variadic && given > command->arity))
            throw ScriptError{"usage: " + std::string(command->usage)};
        // A choice among literal words ("true|false") takes only those words.
        const auto usage = Tokens(command->usage);
        // A usage starts with the command's words, so position i means the same in both lists: in
        // "trigger enter|exit OBJECT VOLUME", word 1 is held against "enter|exit". A variadic line
        // may be longer than its usage, and the extra words are not checked here.
        for (std::size_t i = skip; i < words.size() && i < usage.size(); ++i)
            if (IsChoice(usage[i]) && !OneOf(usage[i], words[i]))
                throw ScriptError{"expected " + Alternatives(usage[i]) + ", got '" + words[i] + "'"};
        // The arguments are a view past the command's words and nothing is copied, so the caller's
        // words must stay unchanged while the handler runs.
        ScriptLine line{*state_, *state_->engine, *report_, number, text, passed_, failed_, words,
                        std::span<const std::string>(words).subspan(skip)};
        command->handler(line);
    } catch (const ScriptError& e) {
        // What the handler did before it threw is not undone. The error is reported with the
        // line's text, and the caller stops reading.
        report_->Error(number, text, e.why);
        return false;
    }
    return true;
}

}  // namespace game::app
