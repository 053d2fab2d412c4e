/*
 * Turns the program's argument list into one call of the command it names: an automatic session, a
 * scenario script, a game window or replay, or a map picture. Numbers are first taken as text and
 * checked here, so that a bad value ends with a message on the error stream and the usage exit
 * status. Order matters: the command word is checked before parsing, the assets folder is settled
 * before a city is read, and numbers are checked before a data folder is made. Helpers return
 * false or no value and leave their reason in an error string, which the caller prints.
 */
#include "app/program.hpp"

#include <CLI/CLI.hpp>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>

#include "app/auto_player.hpp"
#include "app/closest_names.hpp"
#include "app/exit_codes.hpp"
#include "app/map_command.hpp"
#include "app/play_command.hpp"
#include "app/script_runner.hpp"
#include "app/temp_folder.hpp"
#include "platform/assets.hpp"
#include "platform/log.hpp"
#include "platform/store/date_time_text.hpp"
#include "scenes/scenes.hpp"

namespace game::app {
namespace {

// These names must match the add_subcommand calls in RunProgram: a word missing here is refused
// before CLI11 sees it, and help looks the subcommand up by the same word. The messages about
// unknown and missing commands spell the names out themselves, so a new command has to be added
// there too.
const std::vector<std::string> kSubcommands = {"run", "script", "map", "play"};

// Shared footer of the main help and of each subcommand's help. It is a plain char pointer, so the
// text put before it has to be a std::string for + to work.
constexpr const char* kExitCodes =
    "Exit status:\n"
    "  0  everything ran and every expectation held\n"
    "  1  an expectation failed (a script's FAIL line; a session short of its play time)\n"
    "  2  a usage error or an unreadable input (bad argument, missing or empty file, unusable folder)\n"
    "  3  an error in a script stopped its run (its ERROR line)\n";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

/// A whole number in [min, max]; the message names the option and what it must be.
template <typename T>
std::optional<T> Whole(const std::string& option, const std::string& text, T min, T max, const char* what,
                       std::string& error) {
    // from_chars ignores the locale and takes neither leading spaces nor a plus sign, so " 5" and
    // "+5" are refused.
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Text left over after the digits is an error, so "12x" fails here although 12 was read. An
    // overflowing number consumed to its end goes on to the next test, which can say more about
    // it.
    if (text.empty() || ptr != end || ec == std::errc::invalid_argument) {
        error = option + " must be " + what + ", got " + Quoted(text);
        return std::nullopt;
    }
    // With T as int and a maximum of 2147483647, "3000000000" overflows and the message ends in
    // "(too large)". "-3000000000" overflows as well, but its minus sign keeps that ending off. On
    // overflow value stays 0, so ec has to be tested along with the range.
    if (ec == std::errc::result_out_of_range || value < min || value > max) {
        error = option + " must be " + what + ", got " + Quoted(text) +
                (ec == std::errc::result_out_of_range && text.front() != '-' ? " (too large)" : "");
        return std::nullopt;
    }
    return value;
}

// Reads a decimal such as "0.5" or "1e3" for options where 0 makes no sense.
std::optional<double> PositiveNumber(const std::string& option, const std::string& text, std::string& error) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan", which isfinite turns away. A number too large or too
    // small for a double comes back with an error code and is refused too.
    if (text.empty() || ptr != end || ec != std::errc() || !std::isfinite(value) || !(value > 0)) {
        error = option + " must be a number greater than 0, got " + Quoted(text);
        return std::nullopt;
    }
    return value;
}

// Shared by all four commands, so the option name is fixed. The whole 64-bit range is allowed, 0
// included; from_chars takes no minus sign for an unsigned type, so "-1" is an error instead of
// wrapping round to a huge seed.
std::optional<std::uint64_t> Seed(const std::string& text, std::string& error) {
    return Whole<std::uint64_t>("--seed", text, 0, std::numeric_limits<std::uint64_t>::max(),
                                "a whole number of 0 or more", error);
}

// Checks the name only and stores nothing: the caller copies the text into its device settings
// after this returns true.
bool Culture(const std::string& text, std::string& error) {
    if (engine::DateTimeText::IsKnownCulture(text)) return true;
    const std::vector<std::string> known = engine::DateTimeText::KnownCultures();
    std::string list;
    // The empty name is left out of the joined list because it would show as a gap between two
    // commas; the end of the message names the invariant culture as "" instead.
    for (const std::string& c : known)
        if (!c.empty()) list += (list.empty() ? "" : ", ") + c;
    error = "--culture " + Quoted(text) + " is not a culture the game knows" + DidYouMean(text, known) +
            " (known: " + list + ", or \"\" for the invariant culture)";
    return false;
}

/// The first word that is not an option or an option's value: the subcommand the user asked for.
std::optional<std::string> AskedSubcommand(const std::vector<std::string>& args) {
    // Starts at 1 because args[0] is the program's own name. This scan runs before CLI11 parses,
    // so it has to know by itself which options take a separate value.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps over the folder as well, so in "--assets data run" the answer is "run" and not
        // "data". The form "--assets=data" is a single word starting with a dash and is skipped
        // below. Another program-level option with a value would need the same treatment.
        if (a == "--assets") {
            ++i;
            continue;
        }
        if (!a.empty() && a.front() == '-') continue;
        return a;
    }
    return std::nullopt;
}

/// A city that does not load stops the program before it plays a scene without one.
bool CityLoads(const std::string& file, std::string& error) {
    // An empty reason means the city loads. The check belongs after the assets folder has been
    // settled, since the default city is one of the game's own data files.
    const std::string reason = scenes::CheckGameplayCity(file);
    if (reason.empty()) return true;
    error = "the city does not load: " + reason;
    return false;
}

/// A session or script's data folder, or a fresh temporary one when none was given.
struct DataFolder {
    // Set only when no folder was given; it owns the temporary folder, so this struct has to
    // outlive the run that uses path.
    std::unique_ptr<TempFolder> temp;
    // The folder to use in either case; valid once PrepareDataFolder has returned true.
    std::string path;
};

// Fills folder from the user's choice or from a new temporary folder whose name starts with
// prefix. A given folder is created if needed and leaves temp null, so nothing here owns it.
bool PrepareDataFolder(const std::string& given, const char* prefix, DataFolder& folder, std::string& error) {
    if (!given.empty()) {
        folder.path = given;
        return CheckWritableFolder("--data", given, error);
    }
    folder.temp = std::make_unique<TempFolder>(prefix);
    if (!folder.temp->ok()) {
        error = folder.temp->error();
        return false;
    }
    folder.path = folder.temp->path().string();
    return true;
}

}  // namespace

// Loads the whole script into text before the run, since the runner takes it as one string. False
// means that it cannot be read or holds no command; in the second case text has already been
// filled.
bool ReadScriptFile(const std::string& path, std::istream& in, std::string& text, std::string& error) {
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        std::error_code ec;
        // On Linux a folder can be opened for reading, so without this test it could pass for a
        // script without commands. The error_code overload keeps a failed lookup from throwing; a
        // missing file then fails at the open below.
        if (std::filesystem::is_directory(path, ec)) {
            error = "the script " + Quoted(path) + " is a folder, not a file";
            return false;
        }
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            error = "cannot read the script " + Quoted(path) + ": " + std::strerror(errno);
            return false;
        }
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) {
            error = "cannot read the script " + Quoted(path) + ": " + std::strerror(errno);
            return false;
        }
    }
    std::istringstream lines(text);
    // Stops at the first line that holds a word or does not split, so only a script of nothing but
    // wordless lines reaches the error below. This is a test for content, not a syntax check.
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> words;
        std::string ignored;
        // A line that does not split is a command with a fault: the run reports it with its number.
        if (!SplitWords(line, words, ignored) || !words.empty()) return true;
    }
    error = "the script " + Quoted(path == "-" ? std::string("standard input") : path) +
            " is empty: it holds no command";
    return false;
}

// Makes the folder, parents included, and proves that it can be written by creating a file in it.
// The option name is passed in because --data and --cache share this check. The folder stays
// behind even if a later check stops the program.
bool CheckWritableFolder(const std::string& option, const std::string& folder, std::string& error) {
    std::error_code ec;
    if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec)) {
        error = option + " " + Quoted(folder) + " is a file, not a folder";
        return false;
    }
    // create_directories also returns false when the folder already exists, so only false together
    // with an error code is a failure.
    if (!std::filesystem::create_directories(folder, ec) && ec) {
        error = option + " " + Quoted(folder) + " cannot be created: " + ec.message();
        return false;
    }
    // mkstemp replaces the six X characters with a unique ending and creates the file itself, so
    // no existing file is overwritten and two runs can probe one folder at once. It writes the
    // name into this string, which is why the string is not const and is the one passed to unlink.
    std::string probe = (std::filesystem::path(folder) / ".gangcity-write-test-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        error = option + " " + Quoted(folder) + " cannot be written: " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Returns the process's exit status. The first word of args is the program's name; input, output
// and errors go through io.
int RunProgram(const std::vector<std::string>& args, const ProgramIo& io) {
    CLI::App app{"gangcity: the headless open-world game", "gangcity"};
    app.set_version_flag("--version", std::string("gangcity ") + GANGCITY_VERSION);
    // Lets a subcommand hand an option it does not know to the main program, so --assets works
    // after the command word as well as before it.
    app.fallthrough();
    std::string assets;
    app.add_option("--assets", assets,
                   "the folder of the game's data files (default: GANGCITY_ASSETS, else ../share/gangcity beside "
                   "the program, else the build tree's assets)")
        ->type_name("DIR");

    game::app::SessionOptions session;
    // Kept as text so that the checks below give the messages, not CLI11's own conversion. Memory
    // and culture start from the struct's defaults, which keeps the help's default values in step
    // with them. An empty hashEvery means that the option was not given.
    std::string seconds = "600", seed = "1", memory = std::to_string(session.device.systemMemorySize),
                culture = session.device.culture, hashEvery;
    bool offline = false, verbose = false;
    CLI::App* run = app.add_subcommand("run", "play an automatic session and print its timeline");
    run->add_option("--seconds", seconds, "game time to play, in seconds")->type_name("S")->capture_default_str();
    run->add_option("--seed", seed, "random seed")->type_name("N")->capture_default_str();
    run->add_option("--data", session.dataFolder, "the player's data folder (default: a fresh temporary one)")
        ->type_name("DIR");
    run->add_option("--cache", session.cacheFolder,
                    "folder of derived data such as the navigation mesh (default: the one scripts share)")
        ->type_name("DIR");
    run->add_option("--memory", memory, "device memory in MB")->type_name("MB")->capture_default_str();
    run->add_option("--culture", culture, "device culture, such as en-US or de-DE")
        ->type_name("NAME")
        ->capture_default_str();
    run->add_flag("--offline", offline, "the device has no network");
    // The default is turned into its word for the help; RunAdsFromWord turns the final word back
    // into a value after parsing.
    std::string ads(game::app::RunAdsWord(session.ads));
    run->add_option("--ads", ads,
                    "the simulated advertising networks: ready (every kind has inventory and the viewer earns, "
                    "save a few the seed has him skip) or nofill (a load fills four times in five, the viewer "
                    "earns three times in four)")
        ->type_name("ready|nofill")
        ->capture_default_str();
    run->add_option("--hash-every", hashEvery, "print the game's state hash every N frames (default: never)")
        ->type_name("N");
    run->add_option("--remote-config", session.remoteConfig,
                    "the remote configuration's source: a JSON file or an address (default: the game's own)")
        ->type_name("FILE|URL");
    run->add_option("--city", session.cityFile, "the city file (default: the game's own city.json)")->type_name("FILE");
    run->add_flag("--verbose", verbose, "print information log lines");
    run->add_flag("--json", session.json, "JSON lines on standard output: one object per timeline entry, then the summary");
    run->footer(std::string("Example:\n  gangcity run --seconds 120 --seed 7\n\n") + kExitCodes);

    std::string scriptFile, scriptSeed = "1", scriptData;
    bool json = false, junit = false;
    CLI::App* scriptCmd = app.add_subcommand("script", "run a scenario script (its words: docs/scenario.md)");
    scriptCmd->add_option("FILE", scriptFile, "the script, or - for standard input")->required();
    scriptCmd->add_option("--data", scriptData, "the store's folder (default: a fresh temporary one)")->type_name("DIR");
    scriptCmd->add_option("--seed", scriptSeed, "random seed")->type_name("N")->capture_default_str();
    std::string scriptCity;
    scriptCmd->add_option("--city", scriptCity, "the city file (default: the game's own city.json)")->type_name("FILE");
    scriptCmd->add_flag("--json", json, "write one JSON object a line: one per checked line, then a summary");
    scriptCmd->add_flag("--junit", junit, "write a JUnit XML report");
    scriptCmd->footer(std::string("Example:\n  gangcity script tests/menu/first_start.gcs --json\n\n") + kExitCodes);

    game::app::MapOptions map;
    // The picture size follows the default in MapOptions, whereas the seed's default is written
    // here and replaces the one in the struct.
    std::string size = std::to_string(map.pixels), mapSeed = "1";
    CLI::App* mapCmd = app.add_subcommand("map", "draw the city from above into a PNG picture");
    mapCmd->add_option("--out", map.out, "the picture to write, or - for standard output")->type_name("FILE")->required();
    mapCmd->add_option("--size", size, "the city's width and height in pixels (512 to 8192)")
        ->type_name("PIXELS")
        ->capture_default_str();
    mapCmd->add_option("--script", map.script, "a scenario script to run first; what it leaves moving is drawn")
        ->type_name("FILE");
    mapCmd->add_option("--seed", mapSeed, "random seed for the script")->type_name("N")->capture_default_str();
    mapCmd->add_option("--city", map.city, "the city file (default: the game's own city.json)")->type_name("FILE");
    mapCmd->footer(std::string("Example:\n  gangcity map --out city.png --size 1024\n\n") + kExitCodes);
    game::app::PlayOptions play;
    bool playOffline = false;
    // The texts for seed and advertisement seconds overwrite the fields of PlayOptions whether or
    // not the user gave them, so these defaults are the ones in force. Window size, screenshot
    // frame and frame limit start empty, and the struct's values stay unless text is given.
    std::string windowSize, playSeed = "1", playMemory = std::to_string(play.device.systemMemorySize),
                playCulture = play.device.culture, adSeconds = "5", shotFrame, maxFrames;
    CLI::App* playCmd = app.add_subcommand("play", "play the game in a window (or replay a recorded session)");
    playCmd->add_option("--seed", playSeed, "random seed")->type_name("N")->capture_default_str();
    playCmd->add_option("--data", play.dataFolder, "the player's data folder (default: a fresh temporary one)")
        ->type_name("DIR");
    playCmd->add_option("--window", windowSize, "window size as WxH (default 1280x720)")->type_name("WxH");
    playCmd->add_option("--memory", playMemory, "device memory in MB")->type_name("MB")->capture_default_str();
    playCmd->add_option("--culture", playCulture, "device culture, such as en-US or de-DE")
        ->type_name("NAME")
        ->capture_default_str();
    playCmd->add_flag("--offline", playOffline, "the device has no network");
    playCmd->add_option("--ad-seconds", adSeconds, "seconds an advertisement stays up")->type_name("S")->capture_default_str();
    playCmd->add_option("--record", play.recordFile, "write every input with its frame number to FILE")->type_name("FILE");
    playCmd->add_option("--replay", play.replayFile, "play back a recorded session")->type_name("FILE");
    playCmd->add_flag("--headless", play.headless, "with --replay: no window, the same frames");
    playCmd->add_option("--screenshot", play.screenshotFile, "save the window as a PNG file at frame --at")->type_name("FILE");
    playCmd->add_option("--at", shotFrame, "the frame of the screenshot")->type_name("FRAME");
    playCmd->add_flag("--software", play.software, "use the software renderer");
    playCmd->add_flag("--fast", play.fast, "a windowed replay runs as fast as it can, shown at the display rate");
    playCmd->add_option("--frames", maxFrames, "stop after this many frames (default: until the window closes)")
        ->type_name("N");
    playCmd->footer(std::string("Example:\n  gangcity play --record session.txt\n\n") + kExitCodes);
    app.footer(std::string("Run 'gangcity COMMAND --help' for a command's options and an example.\n\n") + kExitCodes);

    const std::optional<std::string> asked = AskedSubcommand(args);
    // Returns the usage status, so that a caller can report and leave in one statement. It writes
    // to the error stream, which keeps reports and pictures on standard output free of messages.
    auto fail = [&io](const std::string& who, const std::string& message) {
        io.err << who << ": " << message << "\n";
        return kExitUsage;
    };
    // Looked up by hand because a call without a command is an error unless it asks for help or
    // the version. The offset skips the program's name without stepping past the end of an empty
    // list.
    const bool wantsHelp = std::any_of(args.begin() + (args.empty() ? 0 : 1), args.end(), [](const std::string& a) {
        return a == "--help" || a == "-h" || a == "--version";
    });
    // Runs before parsing and regardless of a help flag, so "gangcity rnu --help" reports the
    // unknown command instead of showing the general help.
    if (asked && std::find(kSubcommands.begin(), kSubcommands.end(), *asked) == kSubcommands.end()) {
        const std::string hint = DidYouMean(*asked, kSubcommands);
        return fail("gangcity", "unknown command " + Quoted(*asked) + (hint.empty() ? "; the" : hint + " The") +
                                    " commands are run, script, map and play (see gangcity --help)");
    }
    if (!asked && !wantsHelp) return fail("gangcity", "a command is needed: run, script, map or play (see gangcity --help)");

    // The pointers refer to the strings in args, which outlive the parse. An empty list has
    // already been turned away above, so there is at least the program's name and one more word.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    try {
        // CLI11 reports help and version requests as exceptions derived from ParseError, so their
        // handlers must come before the one for ParseError; otherwise "--help" would end as a
        // usage error.
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        io.out << (asked ? app.get_subcommand(*asked)->help() : app.help());
        return kExitOk;
    } catch (const CLI::CallForAllHelp&) {
        io.out << app.help("", CLI::AppFormatMode::All);
        return kExitOk;
    } catch (const CLI::CallForVersion&) {
        io.out << "gangcity " << GANGCITY_VERSION << "\n";
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        return fail("gangcity" + (asked ? " " + *asked : std::string()),
                    std::string(e.what()) + " (see gangcity " + (asked ? *asked + " " : "") + "--help)");
    }
    const std::string who = "gangcity " + *asked;
    std::string error;

    // A folder given with --assets must be right: if it is not, the program stops and does not
    // fall back on the default places. Both paths come before the commands, which need the game's
    // data.
    if (!assets.empty()) {
        if (!engine::IsAssetsFolder(assets))
            return fail(who, "--assets " + Quoted(assets) + " holds no city.json: it is not the game's assets folder");
        engine::SetAssetsFolder(assets);
    } else if (engine::AssetsFolder().empty()) {
        // The search is run again only to collect the places it tries, which the message lists one
        // to a line.
        std::vector<std::string> tried;
        (void)engine::FindAssetsFolder(&tried);
        std::string places;
        for (const std::string& t : tried) places += "\n  " + t;
        return fail(who, "cannot find the game's assets (a folder with city.json); looked in:" + places +
                             "\ngive --assets DIR or set GANGCITY_ASSETS");
    }

    if (*run) {
        const auto s = PositiveNumber("--seconds", seconds, error);
        if (!s) return fail(who, error);
        const auto n = Seed(seed, error);
        if (!n) return fail(who, error);
        const auto mb = Whole<int>("--memory", memory, 1, std::numeric_limits<int>::max(),
                                   "a whole number of megabytes greater than 0", error);
        if (!mb) return fail(who, error);
        if (!Culture(culture, error)) return fail(who, error);
        const auto networks = game::app::RunAdsFromWord(ads);
        if (!networks)
            return fail(who, "--ads must be ready or nofill, got " + Quoted(ads) +
                                 DidYouMean(ads, game::app::RunAdsWords()));
        // Starts as a present 0, so leaving the option out gives 0, which the help describes as
        // never. The assignment inside the condition replaces it, and a bad value leaves it empty
        // and takes the return. An explicit "--hash-every 0" is refused, because the range begins
        // at 1.
        std::optional<int> every = 0;
        if (!hashEvery.empty() &&
            !(every = Whole<int>("--hash-every", hashEvery, 1, std::numeric_limits<int>::max(),
                                 "a whole number of frames greater than 0", error)))
            return fail(who, error);
        if (!session.cacheFolder.empty() && !CheckWritableFolder("--cache", session.cacheFolder, error))
            return fail(who, error);
        // Declared in the branch itself so that a temporary folder lives until RunSession has
        // returned.
        DataFolder data;
        if (!PrepareDataFolder(session.dataFolder, "gangcity-run-", data, error)) return fail(who, error);
        session.seconds = *s;
        session.seed = *n;
        session.device.systemMemorySize = *mb;
        session.device.culture = culture;
        session.hashEvery = *every;
        session.ads = *networks;
        session.dataFolder = data.path;
        if (offline) session.device.reachability = engine::NetworkReachability::NotReachable;
        if (verbose) engine::Log::SetVerbose(true);
        session.progress = io.errIsTerminal;
        if (!CityLoads(session.cityFile, error)) return fail(who, error);
        return game::app::RunSession(session, io.out);
    }
    if (*scriptCmd) {
        // Both formats would be written to the same output stream, so only one can be chosen.
        if (json && junit) return fail(who, "--json and --junit cannot be used together");
        const auto n = Seed(scriptSeed, error);
        if (!n) return fail(who, error);
        // The script is read before the data folder is prepared, so an unreadable or empty one
        // leaves no new folder behind.
        std::string text;
        if (!ReadScriptFile(scriptFile, io.in, text, error)) return fail(who, error);
        DataFolder data;
        if (!PrepareDataFolder(scriptData, "gangcity-script-", data, error)) return fail(who, error);
        if (!CityLoads(scriptCity, error)) return fail(who, error);
        ScriptOptions options;
        options.cityFile = scriptCity;
        options.dataFolder = data.path;
        options.seed = *n;
        options.format = json ? ScriptReportFormat::Json : junit ? ScriptReportFormat::Junit : ScriptReportFormat::Text;
        options.name = scriptFile == "-" ? "standard input" : scriptFile;
        ScriptRunner runner(options, io.out);
        return runner.Run(text);
    }
    if (*playCmd) {
        const auto n = Seed(playSeed, error);
        if (!n) return fail(who, error);
        const auto mb = Whole<int>("--memory", playMemory, 1, std::numeric_limits<int>::max(),
                                   "a whole number of megabytes greater than 0", error);
        if (!mb) return fail(who, error);
        if (!Culture(playCulture, error)) return fail(who, error);
        // Parsed here and not with PositiveNumber because 0 is allowed.
        double ad = 0;
        {
            const char* end = adSeconds.data() + adSeconds.size();
            const auto [ptr, ec] = std::from_chars(adSeconds.data(), end, ad);
            if (adSeconds.empty() || ptr != end || ec != std::errc() || !std::isfinite(ad) || ad < 0)
                return fail(who, "--ad-seconds must be a number of 0 or more, got " + Quoted(adSeconds));
        }
        if (!windowSize.empty()) {
            // Splits at the first x of either case: "1280x720" gives "1280" and "720". In
            // "1280x720x2" the second part is "720x2", which Whole refuses for its leftover text.
            // Without an x both parts are empty values.
            const std::size_t x = windowSize.find_first_of("xX");
            // Takes the messages Whole writes about one half; the user gets a single message that
            // quotes the whole size.
            std::string ignored;
            const auto w = x == std::string::npos ? std::nullopt : Whole<int>("--window", windowSize.substr(0, x), 64, 8192, "", ignored);
            const auto h = x == std::string::npos ? std::nullopt : Whole<int>("--window", windowSize.substr(x + 1), 64, 8192, "", ignored);
            if (!w || !h)
                return fail(who, "--window must be WxH with each from 64 to 8192, got " + Quoted(windowSize));
            play.width = *w;
            play.height = *h;
        }
        if (!shotFrame.empty()) {
            const auto at = Whole<std::int64_t>("--at", shotFrame, 0, std::numeric_limits<std::int64_t>::max(),
                                                "a whole frame number of 0 or more", error);
            if (!at) return fail(who, error);
            play.screenshotFrame = *at;
        }
        // The frame is -1 until --at sets it, and --at takes no negative number, so a value below
        // 0 means that it was not given.
        if (!play.screenshotFile.empty() && play.screenshotFrame < 0) return fail(who, "--screenshot needs --at FRAME");
        // An explicit 0 is accepted and means the same as leaving the option out: no limit.
        if (!maxFrames.empty()) {
            const auto frames = Whole<std::uint64_t>("--frames", maxFrames, 0, std::numeric_limits<std::uint64_t>::max(),
                                                     "a whole number of 0 or more", error);
            if (!frames) return fail(who, error);
            play.maxFrames = *frames;
        }
        DataFolder data;
        if (!PrepareDataFolder(play.dataFolder, "gangcity-play-", data, error)) return fail(who, error);
        play.dataFolder = data.path;
        play.seed = *n;
        play.device.systemMemorySize = *mb;
        play.device.culture = playCulture;
        play.adSeconds = ad;
        if (playOffline) play.device.reachability = engine::NetworkReachability::NotReachable;
        return game::app::RunPlay(play, io.out, io.err);
    }
    // The three branches above end in a return, so what follows is the map command.
    const auto px = Whole<int>("--size", size, 512, 8192, "a whole number of pixels from 512 to 8192", error);
    if (!px) return fail(who, error);
    const auto n = Seed(mapSeed, error);
    if (!n) return fail(who, error);
    map.pixels = *px;
    map.seed = *n;
    std::string scriptText;
    // Declared outside the if so that the script's temporary folder still exists while
    // RunMapCommand runs. Without a script no folder is made and scriptText stays empty.
    DataFolder data;
    if (!map.script.empty()) {
        if (!ReadScriptFile(map.script, io.in, scriptText, error)) return fail(who, error);
        // The map command has no --data option; the empty text asks for a temporary folder.
        if (!PrepareDataFolder("", "gangcity-map-", data, error)) return fail(who, error);
        map.dataFolder = data.path;
    }
    return RunMapCommand(map, scriptText, io.out, io.err);
}

}  // namespace game::app
