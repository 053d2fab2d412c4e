/*
 * Carries out the script lines that steer the simulated online services of a running engine, and
 * the checks that read back what those services recorded. A line arrives already split into words;
 * its first two words pick a branch, which parses the rest and then acts on a service, on the file
 * host or on the scene options. Remote values gather across lines in one map and reach the engine
 * through a JSON file in a temporary folder, so the order of the lines decides which source is in
 * force. Malformed input leaves by OnlineWordError, while an unmet expectation is passed to the
 * line's check callback and the script goes on.
 */
#include "app/script_online.hpp"

#include "app/temp_folder.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/game_hooks.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/kit/online/ad_simulation.hpp"
#include "platform/kit/online/file_host.hpp"
#include "platform/kit/online/remote_config.hpp"
#include "platform/kit/online/review_service.hpp"
#include "platform/kit/online/system.hpp"
#include "platform/raw_image.hpp"
#include "scenes/scenes.hpp"

namespace game::app {

namespace {

// Publish writes this file. Both names are joined to the temporary folder's path.
constexpr const char* kPublishedFile = "remote_config.json";
// Nothing in this class writes a file of this name, so a source set to it names a file that
// "remote set" has not produced.
constexpr const char* kMissingFile = "no_remote_config.json";

// Reads a whole word as an int. stoi stops at the first character that is not part of the number,
// so "12abc" gives 12 with end at 2, which differs from the size 5 and is refused. A word without
// digits or beyond the range of int makes stoi throw; that is swallowed so that each bad word ends
// in the same error.
int Count(const std::string& s, const char* what) {
    try {
        std::size_t end = 0;
        const int n = std::stoi(s, &end);
        if (end == s.size())
            return n;
    } catch (...) {
    }
    throw OnlineWordError{std::string("bad ") + what + " '" + s + "'"};
}

// Reads a delay, with zero allowed. The engine's invariant parser is used instead of the C
// library, so the decimal separator does not depend on the user's locale.
double Seconds(const std::string& s) {
    const auto d = engine::ParseInvariantDouble(s);
    if (!d || *d < 0)
        throw OnlineWordError{"bad seconds '" + s + "'"};
    return *d;
}

// Maps a script word to the kind whose showings are counted. These words split interstitials into
// game play and main menu, so they are not the same set as the words that set a fill.
engine::AdKind ShownKind(const std::string& word) {
    if (word == "rewarded")
        return engine::AdKind::Rewarded;
    if (word == "rewardedint")
        return engine::AdKind::RewardedInterstitial;
    if (word == "gameplayint")
        return engine::AdKind::Interstitial;
    if (word == "mainmenuint")
        return engine::AdKind::MainMenuInterstitial;
    if (word == "backup")
        return engine::AdKind::BackupInterstitial;
    if (word == "appopen")
        return engine::AdKind::AppOpen;
    throw OnlineWordError{"expected rewarded, rewardedint, gameplayint, mainmenuint, backup or appopen, got '" + word +
                          "'"};
}

// The count covers the command's own words too: "remote set KEY VALUE" needs 4. Calling this
// before the branch reads w[2] and beyond is what keeps those indexes in range.
void Need(const OnlineLine& l, std::size_t count, const char* usage) {
    if (l.words.size() != count)
        throw OnlineWordError{std::string("usage: ") + usage};
}

}  // namespace

// A folder that could not be made is only logged, so a script that uses no remote values still
// runs.
ScriptOnline::ScriptOnline()
    : host_(std::make_unique<engine::StaticFileHost>()), folder_(std::make_unique<TempFolder>("gangcity-remote-")) {
    if (!folder_->ok()) engine::Log::Error("script: {}", folder_->error());
}

ScriptOnline::~ScriptOnline() = default;

// The flag is raised before Start, so a host that fails to start is not started again on each
// later call. It is mutable because the const methods Prepare and Expand reach the host through
// here.
engine::StaticFileHost& ScriptOnline::Host() const {
    if (!hostStarted_) {
        hostStarted_ = true;
        host_->Start();
    }
    return *host_;
}

// Asking for the port starts the host. Without a usable port the option keeps the value it had.
// The base ends in a slash so that a relative path can be appended to it.
void ScriptOnline::Prepare(scenes::SceneOptions& options) const {
    if (Host().Port() > 0)
        options.crossPromotionBase = Host().Address() + "/";
}

// Makes one pass from left to right and does not look again at what it inserts, so a replacement
// is not itself expanded. The host is touched only when a placeholder occurs, and plain text
// leaves it unstarted.
std::string ScriptOnline::Expand(const std::string& text) const {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 6, "{host}") == 0) {
            out += Host().Address();
            // The placeholder has six characters: five are skipped here and the loop's own
            // increment takes the sixth.
            i += 5;
        } else if (text.compare(i, 6, "{port}") == 0) {
            out += std::to_string(Host().Port());
            i += 5;
        } else if (text.compare(i, 2, "\\n") == 0) {
            // The script holds a backslash and the letter n as two characters; both are consumed
            // and one line feed is written.
            out += '\n';
            i += 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Rewrites the file from every value set so far, so a new key does not drop the earlier ones.
// Setting A to 1 and then B to 2 leaves {"A":"1","B":"2"}: the values are written as JSON strings,
// even those that look like numbers.
void ScriptOnline::Publish(OnlineLine& l) {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : published_)
        document[key] = value;
    const std::string path = (folder_->path() / kPublishedFile).string();
    // The stream is a temporary that closes at the end of this statement, so the whole document is
    // on its way to the file system before SetSource names the path. Keeping the stream open past
    // that call could let the service read a partial file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << document.dump();
    // The published values replace the default source.
    publishing_ = true;
    // The source is set twice on purpose: in the options, for scenes registered later, and on the
    // service of the engine that is already running.
    l.sceneOptions.remoteConfigSource = path;
    l.engine.Service<engine::RemoteConfig>().SetSource(path);
}

// Expects at least one word, since the first is read unconditionally. Numbers and choices are
// parsed before the service is changed, so a refused line leaves the simulation as it was.
void ScriptOnline::Run(OnlineLine& l) {
    const std::vector<std::string>& w = l.words;
    const std::string& cmd = w[0];
    // Stays empty for a line of one word, which then matches no branch and ends in the error at
    // the bottom.
    const std::string sub = w.size() > 1 ? w[1] : std::string();
    engine::AdSimulation& sim = l.engine.Service<engine::AdSimulation>();

    if (cmd == "ads" && sub == "order") {
        // "close-earn" takes an optional delay, so the counts are tested here instead of through
        // Need: three words give a delay of 0, four give the parsed seconds. The other two orders
        // refuse a fourth word.
        if (w.size() == 3 && w[2] == "earn-close")
            sim.SetRewardOrder(engine::RewardOrder::EarnClose);
        else if (w.size() == 3 && w[2] == "earn-twice")
            sim.SetRewardOrder(engine::RewardOrder::EarnTwice);
        else if ((w.size() == 3 || w.size() == 4) && w[2] == "close-earn")
            sim.SetRewardOrder(engine::RewardOrder::CloseEarn, w.size() == 4 ? Seconds(w[3]) : 0);
        else
            throw OnlineWordError{"usage: ads order earn-close|close-earn [S]|earn-twice"};
    } else if (cmd == "ads" && sub == "consent") {
        Need(l, 3, "ads consent required|notrequired|error");
        // Consent is part of the setup that scenes start from, so the line is refused once they
        // are registered instead of changing the mode halfway.
        if (l.scenesRegistered)
            throw OnlineWordError{"ads consent must come before the first scene"};
        if (w[2] == "required")
            sim.SetConsent(engine::ConsentMode::Required);
        else if (w[2] == "notrequired")
            sim.SetConsent(engine::ConsentMode::NotRequired);
        else if (w[2] == "error")
            sim.SetConsent(engine::ConsentMode::InfoError);
        else
            throw OnlineWordError{"expected required, notrequired or error, got '" + w[2] + "'"};
        sim.SetConsentAnswerDelay(1);
    } else if (cmd == "app") {
        Need(l, 2, "app pause | app resume");
        if (sub == "pause")
            l.engine.SetPaused(true);
        else if (sub == "resume")
            l.engine.SetPaused(false);
        else
            throw OnlineWordError{"expected pause or resume, got '" + sub + "'"};
    } else if (cmd == "remote" && sub == "set") {
        Need(l, 4, "remote set KEY VALUE");
        // Placeholders are resolved when the value is set, so the map and the file hold the real
        // address.
        published_[w[2]] = Expand(w[3]);
        Publish(l);
    } else if (cmd == "remote" && sub == "fail") {
        Need(l, 2, "remote fail");
        publishing_ = true;
        // The published values stay in the map: a later "remote set" writes them all again and
        // points the source back at the real file, which ends the failure.
        const std::string source = (folder_->path() / kMissingFile).string();
        l.sceneOptions.remoteConfigSource = source;
        l.engine.Service<engine::RemoteConfig>().SetSource(source);
    } else if (cmd == "remote" && sub == "source") {
        Need(l, 3, "remote source FILE|URL");
        const std::string source = Expand(w[2]);
        publishing_ = true;
        l.sceneOptions.remoteConfigSource = source;
        l.engine.Service<engine::RemoteConfig>().SetSource(source);
    } else if (cmd == "host" && sub == "serve") {
        Need(l, 4, "host serve PATH TEXT");
        Host().Set(w[2], 200, Expand(w[3]));
    } else if (cmd == "host" && sub == "status") {
        Need(l, 5, "host status PATH CODE TEXT");
        const int code = Count(w[3], "status code");
        // Count accepts any int, so the range is tested apart: 99 and 600 are refused, 100 and 599
        // pass.
        if (code < 100 || code > 599)
            throw OnlineWordError{"a status code is 100 to 599, got " + w[3]};
        Host().Set(w[2], code, Expand(w[4]));
    } else if (cmd == "host" && sub == "picture") {
        Need(l, 5, "host picture PATH W H");
        const int width = Count(w[3], "width"), height = Count(w[4], "height");
        // The sizes are checked before the pixels are allocated. The largest picture, 1024 by 1024
        // with four bytes a pixel, takes 4,194,304 bytes.
        if (width <= 0 || height <= 0 || width > 1024 || height > 1024)
            throw OnlineWordError{"a picture is 1 to 1024 pixels on a side"};
        engine::Texture t;
        t.width = width;
        t.height = height;
        t.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        // Fills the picture with a fixed pattern, so a given size produces the same pixels in each
        // run. The bytes begin 0, 37, 74, 111 and wrap at 256: byte 7 is 259, stored as 3.
        for (std::size_t i = 0; i < t.rgba.size(); ++i)
            t.rgba[i] = static_cast<std::uint8_t>((i * 37) & 0xff);
        Host().Set(w[2], 200, engine::EncodePng(t), "image/png");
    } else if (cmd == "host" && sub == "down") {
        Need(l, 2, "host down");
        Host().Down();
    } else if (cmd == "review" && sub == "fail") {
        Need(l, 2, "review fail");
        l.engine.Service<engine::ReviewService>().SetFails(true);
    } else if (cmd == "expect" && sub == "adsshown") {
        Need(l, 4, "expect adsshown KIND N");
        const int want = Count(w[3], "count");
        const int got = sim.ShownCount(ShownKind(w[2]));
        l.check(got == want, "adsshown " + w[2] + " " + w[3], std::to_string(got));
    } else if (cmd == "expect" && sub == "consentforms") {
        Need(l, 3, "expect consentforms N");
        const int got = sim.ConsentFormsShown();
        // A bad count throws while the arguments are being built, so the line becomes an error and
        // no check is reported for it.
        l.check(got == Count(w[2], "count"), "consentforms " + w[2], std::to_string(got));
    } else if (cmd == "expect" && sub == "reviews") {
        Need(l, 3, "expect reviews N");
        const int got = l.engine.Service<engine::ReviewService>().Launches();
        l.check(got == Count(w[2], "count"), "reviews " + w[2], std::to_string(got));
    } else if (cmd == "expect" && sub == "opened") {
        Need(l, 3, "expect opened URL");
        // The expected address is expanded like the served ones, so a script can write
        // "{host}/page" without knowing the port. The comparison is then exact.
        const std::string url = Expand(w[2]);
        const auto& opened = l.engine.Service<engine::System>().OpenedURLs();
        const bool found = std::find(opened.begin(), opened.end(), url) != opened.end();
        // The placeholder text is used only for an empty list, where the loop below adds nothing.
        // Otherwise the addresses are joined with commas in the order the list holds them.
        std::string seen = opened.empty() ? "nothing opened" : "";
        for (const auto& u : opened)
            seen += (seen.empty() ? "" : ", ") + u;
        l.check(found, "opened " + url, seen);
    } else if (cmd == "expect" && sub == "openedcount") {
        Need(l, 3, "expect openedcount N");
        // Counts entries of the list, so an address that appears in it twice counts twice.
        const int got = static_cast<int>(l.engine.Service<engine::System>().OpenedURLs().size());
        l.check(got == Count(w[2], "count"), "openedcount " + w[2], std::to_string(got));
    } else {
        throw OnlineWordError{"unknown word '" + cmd + (sub.empty() ? "" : " " + sub) + "'"};
    }
}

}  // namespace game::app
