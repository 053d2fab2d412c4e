#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web.hpp"

namespace engine {

class Engine;

/// Reads `text` as a plain decimal number in the invariant culture ("1.5", "-2", "1e3"; surrounding
/// spaces allowed). Nullopt for anything else ("1.5.2", "1,5", "", "nan").
[[nodiscard]] std::optional<double> ParseInvariantDouble(std::string_view text);

/// Remote configuration: default values, a fetch of the published values from a source, and an
/// activation that makes the fetched values the ones the getters read.
///
/// The source is a setting: a local JSON file ("path/to/config.json" or "file:///abs/config.json") or an
/// http or https address. Any other scheme is refused. The document is a JSON object whose members are
/// the keys; booleans, numbers and strings are kept as their invariant text ("true", "1.6"). An http fetch
/// runs on a worker thread; it fails once the timeout has passed on the engine's real time (the frames'
/// unscaled time) without an answer. Every completion runs on the main thread at the start of a later
/// frame, never inside the call that asked. A failed request or bad JSON is a failed fetch with one log
/// line. Reach it as `Engine::Current().Service<RemoteConfig>()`.
class RemoteConfig {
public:
    enum class FetchStatus { NoFetchYet, Pending, Success, Failure };

    /// Binds to the current engine, whose frames deliver the completions.
    RemoteConfig();
    /// Cancels the requests still in flight and waits for them (they end at once); their completions are
    /// dropped.
    ~RemoteConfig();
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    /// Where fetches read from; takes effect from the next fetch. Empty: no source (fetches fail).
    void SetSource(std::string source);
    [[nodiscard]] const std::string& Source() const { return source_; }
    /// How long an http fetch waits for its answer, in seconds of the engine's real time (default 10).
    /// The request is cancelled when that time has passed, and has an overall deadline of the same length
    /// and kSocketGrace seconds of wall time for connecting and the whole answer (besides the timeout of
    /// each read), so a server that sends a byte now and then cannot hold it.
    void SetTimeout(double seconds);

    /// Replaces the defaults (text values in invariant form); `done` runs on a later frame.
    void SetDefaultsAsync(std::map<std::string, std::string> defaults, std::function<void()> done);
    /// Fetches the published values unless the last successful fetch is younger than
    /// `cacheExpirySeconds` of real time (0 always fetches). `done(success)` runs on a later frame; fetches
    /// asked for while one is in flight share its result.
    void FetchAsync(double cacheExpirySeconds, std::function<void(bool success)> done);
    /// Makes the last fetched values active; `done(activated)` runs on a later frame with false when
    /// there was nothing new to activate.
    void ActivateAsync(std::function<void(bool activated)> done);

    /// The active value of `key`, else its default: "true", "1", "yes" and "on" (any case) read as true,
    /// anything else (or no value) as false.
    [[nodiscard]] bool GetBool(std::string_view key) const;
    /// The active value of `key`, else its default, read as a decimal number in the invariant culture;
    /// 0 when there is none or it does not parse.
    [[nodiscard]] double GetDouble(std::string_view key) const;
    /// The text of the active value, else the default, else "".
    [[nodiscard]] std::string GetString(std::string_view key) const;
    [[nodiscard]] bool HasValue(std::string_view key) const;

    [[nodiscard]] FetchStatus LastFetchStatus() const { return status_; }
    /// Fetches that went to the source (not served from the cache).
    [[nodiscard]] int RequestCount() const { return requests_; }

    static constexpr double kSocketGrace = 5;

private:
    struct FetchResult {
        bool ok = false;
        std::string body;
        std::string error;
    };
    using Values = std::map<std::string, std::string, std::less<>>;

    void Complete(FetchResult result);
    void Finish(bool ok);
    void PollWorker();
    [[nodiscard]] const std::string* Find(std::string_view key) const;

    Engine& engine_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::string source_;
    double timeout_ = 10;
    Values defaults_;
    Values fetched_;
    Values active_;
    bool fetchedNew_ = false;
    bool haveFetched_ = false;
    double lastFetchRealTime_ = 0;
    FetchStatus status_ = FetchStatus::NoFetchYet;
    bool inFlight_ = false;
    int requests_ = 0;
    std::string describedSource_;
    std::vector<std::function<void(bool)>> waiting_;
    std::future<FetchResult> worker_;
    std::shared_ptr<WebCancel> cancel_;
    double requestStarted_ = 0;  // engine real time
    // Requests whose fetch timed out; kept until they end, since a future of std::async waits for its thread.
    // They are cancelled when abandoned, so they end at once.
    std::vector<std::future<FetchResult>> abandoned_;
};

}  // namespace engine
