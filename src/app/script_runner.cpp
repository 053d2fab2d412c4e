#include "app/script_runner.hpp"

#include <cmath>
#include <filesystem>
#include <ostream>
#include <random>
#include <sstream>

#include "app/game_hooks.hpp"
#include "platform/clock.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/reflect.hpp"
#include "platform/store/prefs_store.hpp"
#include "platform/ui.hpp"
#include "scenes/scenes.hpp"

namespace game::app {

bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            inWord = true;
            std::string quoted;
            ++i;
            bool closed = false;
            for (; i < line.size(); ++i) {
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
            word += quoted;
        } else if (c == '#' && !inWord) {
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            word.push_back(c);
        }
    }
    if (inWord) words.push_back(std::move(word));
    return true;
}

namespace {

/// A script error: the message goes into "ERROR N: <why>".
struct ScriptError {
    std::string why;
};

std::optional<double> ParseNumber(const std::string& s) {
    return engine::AsDouble(engine::Value{s});
}

double Number(const std::string& s, const char* what) {
    auto d = ParseNumber(s);
    if (!d || !std::isfinite(*d)) throw ScriptError{std::string("bad ") + what + " '" + s + "'"};
    return *d;
}

int Integer(const std::string& s, const char* what) {
    auto i = engine::AsInt(engine::Value{s});
    if (!i) throw ScriptError{std::string("bad ") + what + " '" + s + "'"};
    return *i;
}

bool Boolean(const std::string& s) {
    if (s == "true") return true;
    if (s == "false") return false;
    throw ScriptError{"expected true or false, got '" + s + "'"};
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

/// Compares a reflected value with the expected text of a script: numbers within 0.001, booleans and
/// strings exactly.
bool Matches(const engine::Value& v, const std::string& expected) {
    if (std::holds_alternative<bool>(v)) return expected == (std::get<bool>(v) ? "true" : "false");
    if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v) == expected;
    if (std::holds_alternative<std::monostate>(v)) return expected.empty();
    auto got = engine::AsDouble(v);
    auto want = ParseNumber(expected);
    return got && want && std::fabs(*got - *want) <= 0.001 + 1e-9;
}

}  // namespace

struct ScriptRunner::State {
    std::filesystem::path tempFolder;
    std::unique_ptr<engine::Engine> engine;
    scenes::SceneOptions sceneOptions;
    bool scenesRegistered = false;
    std::size_t eventWindowStart = 0;
};

ScriptRunner::ScriptRunner(ScriptOptions options, std::ostream& out)
    : options_(std::move(options)), out_(out), state_(std::make_unique<State>()) {}

ScriptRunner::~ScriptRunner() {
    if (state_->engine) {
        state_->engine->Quit();
        state_->engine.reset();
    }
    if (!state_->tempFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(state_->tempFolder, ec);
    }
}

engine::Engine* ScriptRunner::engine() const { return state_->engine.get(); }

int ScriptRunner::Run(const std::string& scriptText) {
    engine::EngineSettings settings;
    settings.seed = options_.seed;
    // Scripts share the derived data (the navigation mesh) instead of rebuilding it in every fresh folder.
    settings.cacheFolder = SharedCacheFolder();
    if (options_.dataFolder.empty()) {
        std::random_device rd;
        const auto base = std::filesystem::temp_directory_path();
        std::error_code ec;
        do {
            state_->tempFolder = base / ("gangcity-script-" + std::to_string(rd()));
        } while (!std::filesystem::create_directory(state_->tempFolder, ec) && !ec);
        settings.dataFolder = state_->tempFolder.string();
    } else {
        settings.dataFolder = options_.dataFolder;
    }
    state_->engine = std::make_unique<engine::Engine>(settings);
    InstallGameServices(*state_->engine);

    std::istringstream in(scriptText);
    std::string line;
    int number = 0;
    bool stopped = false;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> words;
        std::string error;
        if (!SplitWords(line, words, error)) {
            out_ << "ERROR " << number << ": " << error << "\n";
            stopped = true;
            break;
        }
        if (words.empty()) continue;
        if (!RunLine(number, words)) {
            stopped = true;
            break;
        }
    }
    out_ << passed_ << " passed, " << failed_ << " failed\n";
    out_.flush();
    return failed_ == 0 && !stopped ? 0 : 1;
}

bool ScriptRunner::RunLine(int number, const std::vector<std::string>& w) {
    engine::Engine& engine = *state_->engine;
    auto need = [&](std::size_t count, const char* usage) {
        if (w.size() != count) throw ScriptError{std::string("usage: ") + usage};
    };
    auto object = [&](const std::string& name) -> engine::GameObject& {
        engine::GameObject* o = engine.FindObject(name);
        if (!o) throw ScriptError{"no object named '" + name + "'"};
        return *o;
    };
    auto check = [&](bool ok, const std::string& expected, const std::string& seen) {
        if (ok) {
            ++passed_;
            out_ << "ok " << number << "\n";
        } else {
            ++failed_;
            out_ << "FAIL " << number << ": " << expected << ", got " << seen << "\n";
        }
    };
    auto behaviourWithOp = [&](engine::GameObject& o, const std::string& op) -> std::pair<engine::Behaviour*, const engine::OpInfo*> {
        for (const auto& b : o.behaviours())
            if (const engine::OpInfo* info = b->Type().FindOp(op)) return {b.get(), info};
        throw ScriptError{"'" + o.name + "' has no operation '" + op + "'"};
    };
    auto behaviourWithField = [&](engine::GameObject& o, const std::string& field) -> std::pair<engine::Behaviour*, const engine::FieldInfo*> {
        for (const auto& b : o.behaviours())
            if (const engine::FieldInfo* info = b->Type().FindField(field)) return {b.get(), info};
        throw ScriptError{"'" + o.name + "' has no field '" + field + "'"};
    };
    auto events = [&]() { return AnalyticsEventNames(engine); };

    try {
        const std::string& cmd = w[0];
        if (cmd == "scene") {
            need(2, "scene NAME");
            if (!state_->scenesRegistered) {
                scenes::RegisterScenes(engine, state_->sceneOptions);
                state_->scenesRegistered = true;
            }
            if (!engine.HasScene(w[1])) throw ScriptError{"no scene named '" + w[1] + "'"};
            engine.LoadScene(w[1]);
            engine.Frames(1);  // the load lands at the end of this frame
            engine.Frames(1);  // the scene's first frame
        } else if (cmd == "advance") {
            need(2, "advance S");
            const double s = Number(w[1], "seconds");
            if (s < 0) throw ScriptError{"advance takes a time of 0 or more"};
            engine.Advance(s);
        } else if (cmd == "frames") {
            need(2, "frames N");
            const int n = Integer(w[1], "frame count");
            if (n < 0) throw ScriptError{"frames takes a count of 0 or more"};
            engine.Frames(n);
        } else if (cmd == "tap") {
            need(2, "tap OBJECT");
            engine::GameObject& o = object(w[1]);
            auto* button = o.GetComponent<engine::Button>();
            if (!button) throw ScriptError{"'" + w[1] + "' has no button"};
            if (!o.activeInHierarchy()) throw ScriptError{"'" + w[1] + "' is inactive"};
            if (!button->Click()) throw ScriptError{"'" + w[1] + "' is not interactable"};
        } else if (cmd == "call") {
            if (w.size() < 3) throw ScriptError{"usage: call OBJECT OPERATION [ARG...]"};
            engine::GameObject& o = object(w[1]);
            std::vector<engine::Value> args(w.begin() + 3, w.end());
            engine::Behaviour* target = nullptr;
            const engine::OpInfo* op = nullptr;
            for (const auto& b : o.behaviours()) {
                const engine::OpInfo* info = b->Type().FindOp(w[2]);
                if (info && info->arity == args.size()) {
                    target = b.get();
                    op = info;
                    break;
                }
                if (info && !op) op = info;
            }
            if (!op) throw ScriptError{"'" + w[1] + "' has no operation '" + w[2] + "'"};
            if (!target)
                throw ScriptError{"'" + w[2] + "' takes " + std::to_string(op->arity) + " argument(s), got " +
                                  std::to_string(args.size())};
            if (!op->call(*target, args)) throw ScriptError{"bad argument for '" + w[2] + "'"};
        } else if (cmd == "trigger") {
            need(4, "trigger enter|exit OBJECT VOLUME");
            if (w[1] != "enter" && w[1] != "exit") throw ScriptError{"trigger takes enter or exit"};
            std::string why;
            if (!SimulateTrigger(object(w[2]), object(w[3]), w[1] == "enter", why)) throw ScriptError{why};
        } else if (cmd == "move") {
            need(5, "move OBJECT X Y Z");
            engine::GameObject& o = object(w[1]);
            MoveObject(o, {static_cast<float>(Number(w[2], "x")), static_cast<float>(Number(w[3], "y")),
                           static_cast<float>(Number(w[4], "z"))});
        } else if (cmd == "store") {
            if (w.size() == 2 && w[1] == "flush") {
                if (!engine.store().Flush() && engine.store().IsPersistent())
                    throw ScriptError{"the store could not be flushed"};
            } else if (w.size() == 5 && w[1] == "set") {
                if (w[2] == "int") engine.store().SetInt(w[3], Integer(w[4], "int value"));
                else if (w[2] == "float") engine.store().SetFloat(w[3], static_cast<float>(Number(w[4], "float value")));
                else if (w[2] == "string") engine.store().SetString(w[3], w[4]);
                else throw ScriptError{"store set takes int, float or string"};
            } else {
                throw ScriptError{"usage: store set int|float|string KEY VALUE, or store flush"};
            }
        } else if (cmd == "device") {
            if (w.size() < 3) throw ScriptError{"usage: device memory|online|culture|screen ..."};
            engine::DeviceSettings& d = engine.device();
            if (w[1] == "memory" && w.size() == 3) {
                const int mb = Integer(w[2], "memory size");
                if (mb <= 0) throw ScriptError{"memory must be positive"};
                d.systemMemorySize = mb;
            } else if (w[1] == "online" && w.size() == 3) {
                d.reachability = Boolean(w[2]) ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                               : engine::NetworkReachability::NotReachable;
            } else if (w[1] == "culture" && w.size() == 3) {
                d.culture = w[2];
            } else if (w[1] == "screen" && w.size() == 4) {
                const int width = Integer(w[2], "width"), height = Integer(w[3], "height");
                if (width <= 0 || height <= 0) throw ScriptError{"screen sizes must be positive"};
                d.screenWidth = width;
                d.screenHeight = height;
            } else {
                throw ScriptError{"usage: device memory MB | online true|false | culture NAME | screen W H"};
            }
        } else if (cmd == "clock") {
            if (w.size() == 3 && w[1] == "set") {
                int y, mo, da, h, mi, s;
                char t;
                if (std::sscanf(w[2].c_str(), "%d-%d-%d%c%d:%d:%d", &y, &mo, &da, &t, &h, &mi, &s) != 7 || t != 'T' ||
                    !engine.clock().SetLocal(y, mo, da, h, mi, s))
                    throw ScriptError{"bad date-time '" + w[2] + "' (YYYY-MM-DDTHH:MM:SS)"};
            } else if (w.size() == 3 && w[1] == "advance") {
                engine.clock().Advance(Number(w[2], "seconds"));
            } else {
                throw ScriptError{"usage: clock set YYYY-MM-DDTHH:MM:SS | clock advance S"};
            }
        } else if (cmd == "ads") {
            if (w.size() == 2 && w[1] == "none") {
                if (state_->scenesRegistered) throw ScriptError{"ads none must come before the first scene"};
                state_->sceneOptions.withAds = false;
            } else if (w.size() == 3 && w[1] == "viewer") {
                if (w[2] != "earn" && w[2] != "skip") throw ScriptError{"ads viewer takes earn or skip"};
                SetAdViewerEarns(engine, w[2] == "earn");
            } else if (w.size() == 3 && w[1] == "duration") {
                const double s = Number(w[2], "duration");
                if (s < 0) throw ScriptError{"ads duration takes 0 or more seconds"};
                SetAdDuration(engine, s);
            } else if (w.size() == 3 && (w[2] == "fill" || w[2] == "nofill")) {
                if (!SetAdFill(engine, w[1], w[2] == "fill"))
                    throw ScriptError{"unknown advertisement kind '" + w[1] + "'"};
            } else {
                throw ScriptError{"usage: ads rewarded|rewardedint|interstitial|banner fill|nofill, ads viewer "
                                  "earn|skip, ads none, ads duration S"};
            }
        } else if (cmd == "clear") {
            need(2, "clear events");
            if (w[1] != "events") throw ScriptError{"usage: clear events"};
            state_->eventWindowStart = events().size();
        } else if (cmd == "print") {
            need(2, "print OBJECT|store|events");
            if (w[1] == "store") {
                out_ << engine.store().DumpText();
            } else if (w[1] == "events") {
                const auto all = events();
                for (std::size_t i = state_->eventWindowStart; i < all.size(); ++i) out_ << all[i] << "\n";
            } else {
                out_ << DescribeObject(object(w[1]));
            }
        } else if (cmd == "expect") {
            if (w.size() < 2) throw ScriptError{"usage: expect WHAT ..."};
            const std::string& what = w[1];
            if (what == "active") {
                need(4, "expect active OBJECT true|false");
                const bool want = Boolean(w[3]);
                const bool got = object(w[2]).activeInHierarchy();
                check(got == want, "active " + w[2] + " " + w[3], got ? "true" : "false");
            } else if (what == "text") {
                need(4, "expect text OBJECT \"TEXT\"");
                engine::GameObject& o = object(w[2]);
                std::string got;
                if (auto* t = o.GetComponent<engine::Text>()) got = t->text;
                else if (auto* f = o.GetComponent<engine::InputField>()) got = f->text;
                else throw ScriptError{"'" + w[2] + "' shows no text"};
                check(got == w[3], "text " + w[2] + " " + Quote(w[3]), Quote(got));
            } else if (what == "value") {
                need(4, "expect value OBJECT NUMBER");
                engine::GameObject& o = object(w[2]);
                const double want = Number(w[3], "number");
                double got;
                if (auto* s = o.GetComponent<engine::Slider>()) got = s->value;
                else if (auto* i = o.GetComponent<engine::Image>()) got = i->fillAmount;
                else throw ScriptError{"'" + w[2] + "' has no slider or image"};
                check(std::fabs(got - want) <= 0.001 + 1e-9, "value " + w[2] + " " + w[3], engine::ToText(got));
            } else if (what == "store") {
                need(4, "expect store KEY VALUE");
                const engine::PrefsStore& store = engine.store();
                auto type = store.TypeOf(w[2]);
                if (!type) {
                    check(false, "store " + w[2] + " " + w[3], "no key");
                } else if (*type == engine::PrefsStore::Type::String) {
                    const std::string got = store.GetString(w[2]);
                    check(got == w[3], "store " + w[2] + " " + Quote(w[3]), Quote(got));
                } else if (*type == engine::PrefsStore::Type::Int) {
                    const int got = store.GetInt(w[2]);
                    auto want = ParseNumber(w[3]);
                    if (!want) throw ScriptError{"'" + w[2] + "' holds an int; bad value '" + w[3] + "'"};
                    check(static_cast<double>(got) == *want, "store " + w[2] + " " + w[3], std::to_string(got));
                } else {
                    const float got = store.GetFloat(w[2]);
                    auto want = ParseNumber(w[3]);
                    if (!want) throw ScriptError{"'" + w[2] + "' holds a float; bad value '" + w[3] + "'"};
                    check(std::fabs(got - *want) <= 0.001 + 1e-9, "store " + w[2] + " " + w[3], engine::ToText(got));
                }
            } else if (what == "nokey") {
                need(3, "expect nokey KEY");
                const bool has = engine.store().HasKey(w[2]);
                check(!has, "nokey " + w[2], has ? "a stored value" : "no key");
            } else if (what == "timescale") {
                need(3, "expect timescale NUMBER");
                const double want = Number(w[2], "number");
                check(std::fabs(engine.timeScale() - want) <= 0.001 + 1e-9, "timescale " + w[2],
                      engine::ToText(engine.timeScale()));
            } else if (what == "event" || what == "noevent" || what == "eventcount") {
                const auto all = events();
                int count = 0;
                const std::string& name = w[2];
                if (what == "eventcount") need(4, "expect eventcount NAME N");
                else need(3, "expect event|noevent NAME");
                for (std::size_t i = state_->eventWindowStart; i < all.size(); ++i)
                    if (all[i] == name) ++count;
                if (what == "event") check(count > 0, "event " + name, "not logged");
                else if (what == "noevent") check(count == 0, "noevent " + name, "logged " + std::to_string(count) + " time(s)");
                else {
                    const int want = Integer(w[3], "count");
                    check(count == want, "eventcount " + name + " " + w[3], std::to_string(count));
                }
            } else if (what == "query") {
                need(5, "expect query OBJECT OPERATION VALUE");
                auto [b, op] = behaviourWithOp(object(w[2]), w[3]);
                if (op->arity != 0) throw ScriptError{"'" + w[3] + "' takes arguments"};
                auto result = op->call(*b, {});
                if (!result) throw ScriptError{"'" + w[3] + "' could not be called"};
                check(Matches(*result, w[4]), "query " + w[2] + " " + w[3] + " " + w[4], engine::ToText(*result));
            } else if (what == "field") {
                need(5, "expect field OBJECT FIELD VALUE");
                auto [b, field] = behaviourWithField(object(w[2]), w[3]);
                const engine::Value got = field->get(*b);
                check(Matches(got, w[4]), "field " + w[2] + " " + w[3] + " " + w[4], engine::ToText(got));
            } else if (what == "scene") {
                need(3, "expect scene NAME");
                check(engine.activeScene().name() == w[2], "scene " + w[2], engine.activeScene().name());
            } else {
                throw ScriptError{"unknown expectation '" + what + "'"};
            }
        } else {
            throw ScriptError{"unknown word '" + cmd + "'"};
        }
    } catch (const ScriptError& e) {
        out_ << "ERROR " << number << ": " << e.why << "\n";
        return false;
    }
    return true;
}

}  // namespace game::app
