#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
class StaticFileHost;
}  // namespace engine

namespace game::scenes {
struct SceneOptions;
}

namespace game::app {

class TempFolder;

/// A bad use of an online word: the message goes into "ERROR N: <why>".
struct OnlineWordError {
    std::string why;
};

/// What an online word may touch of the running script.
struct OnlineLine {
    engine::Engine& engine;
    scenes::SceneOptions& sceneOptions;
    bool scenesRegistered;
    /// Every word of the line, the command's words included.
    const std::vector<std::string>& words;
    /// Reports an expectation: `expected` is what the line asked for, `seen` what was found.
    std::function<void(bool ok, const std::string& expected, const std::string& seen)> check;
};

/// The script words for the online services: the ad networks' further settings, the application's
/// trips to the background, the remote configuration, the script's loopback file host, the review
/// service and the system bridge. Each script run has one, with its own file host.
class ScriptOnline {
public:
    /// The loopback file host starts at its first use (most scripts never reach it, and starting its
    /// threads costs more than a short script does).
    ScriptOnline();
    ~ScriptOnline();
    ScriptOnline(const ScriptOnline&) = delete;
    ScriptOnline& operator=(const ScriptOnline&) = delete;

    /// Points the scenes' cross promotion at the file host ("{host}/").
    void Prepare(scenes::SceneOptions& options) const;
    /// Runs one online word; throws OnlineWordError on a bad use.
    void Run(OnlineLine& line);
    /// `text` with "{host}" as "http://127.0.0.1:PORT", "{port}" as PORT and "\n" as a line feed.
    [[nodiscard]] std::string Expand(const std::string& text) const;

private:
    void Publish(OnlineLine& line);
    /// The file host, started on the first call.
    engine::StaticFileHost& Host() const;

    std::unique_ptr<engine::StaticFileHost> host_;
    mutable bool hostStarted_ = false;
    /// A private folder for the published configuration file (read at once, so a fetch answers on the
    /// next frame).
    std::unique_ptr<TempFolder> folder_;
    std::map<std::string, std::string> published_;
    bool publishing_ = false;
};

}  // namespace game::app
