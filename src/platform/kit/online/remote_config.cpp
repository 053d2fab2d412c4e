/*
 * Fetches a JSON object of settings from a file or an HTTP address and answers lookups from it,
 * falling back to defaults. A fetch fills a separate set of values, which lookups see only after
 * ActivateAsync has copied it to the active set. An HTTP request runs on a worker that touches no
 * member, while a task posted to the engine polls its future until there is an answer or the
 * timeout passes. Each fetch outcome goes through Finish, which sets the status and calls the
 * waiting callbacks. Posted tasks check a weak pointer first, so they do nothing once the object
 * is gone.
 */
#include "platform/kit/online/remote_config.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/web.hpp"

namespace engine {
namespace {

// 1,048,576 bytes, applied to files and HTTP bodies alike; a file of exactly this size is still
// read.
constexpr std::size_t kMaxDocumentBytes = 1 << 20;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool IsSchemeChar(char c, bool first) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first)
        return alpha;
    return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Turns "a%20b" into "a b". Text that does not form a whole escape is copied as it stands, such as
// "%zz", a final "%2", or "%2g", where parsing stops after one digit and the end check fails.
std::string PercentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int value = 0;
            const auto [end, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, value, 16);
            if (ec == std::errc{} && end == s.data() + i + 3) {
                out.push_back(static_cast<char>(value));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

/// A source setting taken apart.
struct ParsedSource {
    enum class Kind { None, File, Http, Refused };
    Kind kind = Kind::None;
    std::string path;        // File
    std::string schemeHost;  // Http: "http://host:port"
    std::string target;      // Http: path and query
    std::string described;   // for the log: never the query, which may carry a key
    std::string why;         // Refused
};

// Decides how a source is read without touching the disk or the network. Blank text gives None,
// text without a scheme is a file path, and what cannot be used becomes Refused with a reason for
// the log.
ParsedSource ParseSource(std::string_view text) {
    ParsedSource src;
    text = Trim(text);
    if (text.empty())
        return src;
    std::size_t colon = text.find(':');
    // A scheme needs at least two characters, so the colon at index 1 in "C:\cfg.json" is taken
    // for a drive letter and the text for a file path.
    bool hasScheme = colon != std::string_view::npos && colon >= 2;
    for (std::size_t i = 0; hasScheme && i < colon; ++i) hasScheme = IsSchemeChar(text[i], i == 0);
    if (!hasScheme) {
        src.kind = ParsedSource::Kind::File;
        src.path = std::string(text);
        src.described = src.path;
        return src;
    }
    const std::string scheme = Lower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    if (scheme == "file") {
        if (rest.starts_with("//")) {
            rest.remove_prefix(2);
            const std::size_t slash = rest.find('/');
            const std::string_view authority = rest.substr(0, slash);
            if (!authority.empty() && Lower(authority) != "localhost") {
                src.kind = ParsedSource::Kind::Refused;
                src.why = "a file address on another host";
                return src;
            }
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        }
        if (rest.empty()) {
            src.kind = ParsedSource::Kind::Refused;
            src.why = "a file address without a path";
            return src;
        }
        src.kind = ParsedSource::Kind::File;
        src.path = PercentDecode(rest);
        src.described = src.path;
        return src;
    }
    if (scheme != "http" && scheme != "https") {
        src.kind = ParsedSource::Kind::Refused;
        src.why = "the scheme \"" + scheme + "\" (only http, https and files are read)";
        return src;
    }
    if (!rest.starts_with("//")) {
        src.kind = ParsedSource::Kind::Refused;
        src.why = "an address without a host";
        return src;
    }
    rest.remove_prefix(2);
    const std::size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    std::string_view target = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    // An "@" means a user name or password before the host. The authority becomes part of the
    // described source, so accepting one would write it to the log.
    if (authority.empty() || authority.find('@') != std::string_view::npos) {
        src.kind = ParsedSource::Kind::Refused;
        src.why = authority.empty() ? "an address without a host" : "an address with credentials";
        return src;
    }
    for (char c : authority) {
        // The cast matters where char is signed: bytes above 0x7f would otherwise compare as
        // negative and be refused as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            src.kind = ParsedSource::Kind::Refused;
            src.why = "an address with spaces or control characters";
            return src;
        }
    }
    // A fragment is meant for the client and is not part of an HTTP request, so it is cut before
    // the target is built.
    if (const std::size_t hash = target.find('#'); hash != std::string_view::npos)
        target = target.substr(0, hash);
    src.kind = ParsedSource::Kind::Http;
    src.schemeHost = scheme + "://" + std::string(authority);
    src.target = target.empty() || target.front() == '?' ? "/" + std::string(target) : std::string(target);
    src.described = src.schemeHost + std::string(src.target.substr(0, src.target.find('?')));
    return src;
}

}  // namespace

// std::from_chars ignores the locale, so "1.5" reads the same where the decimal sign is a comma.
// The whole trimmed text must be a number: "1.5x" and "+1" give nothing, and neither do infinities
// or NaN.
std::optional<double> ParseInvariantDouble(std::string_view text) {
    text = Trim(text);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

RemoteConfig::RemoteConfig() : engine_(Engine::Current()) {}

RemoteConfig::~RemoteConfig() {
    *alive_ = false;
    // Cancelling comes before the waits so that destruction need not last until the request's own
    // deadline. Requests in abandoned_ were already cancelled when they timed out.
    if (cancel_)
        cancel_->Cancel();
    if (worker_.valid())
        worker_.wait();
    for (auto& request : abandoned_)
        request.wait();
}

void RemoteConfig::SetSource(std::string source) {
    source_ = std::move(source);
}

void RemoteConfig::SetTimeout(double seconds) {
    // Zero and negative values select 10 seconds rather than an immediate timeout.
    timeout_ = seconds > 0 ? seconds : 10;
}

void RemoteConfig::SetDefaultsAsync(std::map<std::string, std::string> defaults, std::function<void()> done) {
    // The new defaults replace the whole former set at once, so lookups see them before the posted
    // callback runs.
    defaults_ = Values(defaults.begin(), defaults.end());
    std::weak_ptr<bool> alive = alive_;
    engine_.Post([alive, done = std::move(done)] {
        if (!alive.expired() && done)
            done();
    });
}

void RemoteConfig::FetchAsync(double cacheExpirySeconds, std::function<void(bool success)> done) {
    // A call made while a fetch is in flight only adds its callback. Its own cache expiry is
    // ignored, and it gets the result of the fetch already running.
    waiting_.push_back(std::move(done));
    if (inFlight_)
        return;
    inFlight_ = true;
    std::weak_ptr<bool> alive = alive_;

    const double now = engine_.realtimeSinceStartup();
    // With an expiry of 60 and a last fetch at 100 s, a call at 130 s succeeds without a request,
    // while one at 160 s fetches again. An expiry of 0 or a failed last fetch also forces a
    // request.
    if (cacheExpirySeconds > 0 && haveFetched_ && status_ == FetchStatus::Success &&
        now - lastFetchRealTime_ < cacheExpirySeconds) {
        engine_.Post([this, alive] {
            if (!alive.expired())
                Finish(true);
        });
        return;
    }

    status_ = FetchStatus::Pending;
    const ParsedSource src = ParseSource(source_);
    describedSource_ = src.described;
    switch (src.kind) {
        case ParsedSource::Kind::None:
            // Outcomes already known here are posted as well, so a callback does not run inside
            // the FetchAsync call that registered it.
            engine_.Post([this, alive] {
                if (alive.expired())
                    return;
                Log::Info("Remote configuration: no source is set, so the fetch fails");
                Finish(false);
            });
            return;
        case ParsedSource::Kind::Refused:
            engine_.Post([this, alive, why = src.why] {
                if (alive.expired())
                    return;
                Log::Error("Remote configuration: refused a source with {}", why);
                Finish(false);
            });
            return;
        case ParsedSource::Kind::File: {
            ++requests_;
            FetchResult result;
            std::error_code ec;
            // The file is read during the call and only its result is posted. The size is checked
            // first so that an oversized file is not loaded into memory.
            const auto size = std::filesystem::file_size(src.path, ec);
            std::ifstream in(src.path, std::ios::binary);
            if (ec || !in) {
                result.error = "the file cannot be read";
            } else if (size > kMaxDocumentBytes) {
                result.error = "the file is larger than 1 MiB";
            } else {
                result.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                result.ok = !in.bad();
                if (!result.ok)
                    result.error = "the file cannot be read";
            }
            engine_.Post([this, alive, result = std::move(result)]() mutable {
                if (!alive.expired())
                    Complete(std::move(result));
            });
            return;
        }
        case ParsedSource::Kind::Http:
            break;
    }

    ++requests_;
    // The worker's own limit includes kSocketGrace, whereas PollWorker gives up at timeout_ alone.
    const auto timeout = std::chrono::duration<double>(timeout_ + kSocketGrace);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
    // Each request gets its own cancel object, shared with its worker, so cancelling an overdue
    // request cannot stop a later one.
    cancel_ = std::make_shared<WebCancel>();
    // This runs on the worker thread and captures copies instead of the object, because a later
    // fetch may change the members while an abandoned request is still ending.
    auto request = [schemeHost = src.schemeHost, target = src.target, timeout, deadline,
                    cancel = cancel_]() -> FetchResult {
        using Outcome = BoundedAnswer::Outcome;
        BoundedAnswer got = GetBounded(schemeHost, target, timeout, deadline, kMaxDocumentBytes, *cancel);
        FetchResult result;
        switch (got.outcome) {
            case Outcome::Cancelled:
                result.error = "cancelled";
                break;
            case Outcome::Overdue:
                result.error = "no whole answer before the deadline";
                break;
            case Outcome::TooLarge:
                result.error = "the document is larger than 1 MiB";
                break;
            case Outcome::Failed:
                result.error = std::move(got.error);
                break;
            case Outcome::Answered:
                // Only status 200 is a success; an answer such as 204 or 304 fails the fetch and
                // leaves the earlier values in place.
                if (got.status != 200) {
                    result.error = "HTTP status " + std::to_string(got.status);
                } else {
                    result.ok = true;
                    result.body = std::move(got.body);
                }
                break;
        }
        return result;
    };
    // Only finished requests are dropped, since a future from std::async blocks in its destructor
    // until its task ends.
    std::erase_if(abandoned_, [](const std::future<FetchResult>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    requestStarted_ = engine_.realtimeSinceStartup();
    // std::async throws when no thread can be started; that becomes an ordinary failed fetch, so
    // the waiting callbacks are still answered.
    try {
        worker_ = std::async(std::launch::async, std::move(request));
    } catch (const std::exception& e) {
        engine_.Post([this, alive, why = std::string(e.what())] {
            if (!alive.expired())
                Complete({false, {}, "no worker thread: " + why});
        });
        return;
    }
    engine_.Post([this, alive] {
        if (!alive.expired())
            PollWorker();
    });
}

// Runs at the start of each frame while a request is in flight.
void RemoteConfig::PollWorker() {
    // A zero wait tests readiness without blocking the frame. It comes before the timeout check,
    // so an answer that is ready is used even if the time has just run out.
    if (worker_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        if (engine_.realtimeSinceStartup() - requestStarted_ + kTimeEpsilon >= timeout_) {
            // Cancelled at once, so the worker does not stay with a server that answers a byte at a time.
            if (cancel_)
                cancel_->Cancel();
            // The future is moved away rather than dropped, which would block this frame until the
            // worker ends. It also leaves worker_ free for the next request.
            abandoned_.push_back(std::move(worker_));
            Complete({false, {}, fmt::format("no answer within {} s", timeout_)});
            return;
        }
        std::weak_ptr<bool> alive = alive_;
        engine_.Post([this, alive] {
            if (!alive.expired())
                PollWorker();
        });
        return;
    }
    Complete(worker_.get());
}

void RemoteConfig::Complete(FetchResult result) {
    if (!result.ok) {
        Log::Error("Remote configuration: fetch from {} failed: {}", describedSource_, result.error);
        Finish(false);
        return;
    }
    // With exceptions turned off, malformed text yields a discarded value that the next check
    // catches.
    const nlohmann::json document = nlohmann::json::parse(result.body, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        Log::Error("Remote configuration: {} is not a JSON object", describedSource_);
        Finish(false);
        return;
    }
    // Values are stored as text: {"a":1.5,"b":true,"c":[1,2],"d":null} gives "1.5", "true" and
    // "[1,2]". The null key is left out, so a default for it can still be found.
    Values values;
    for (const auto& [key, value] : document.items()) {
        if (value.is_string())
            values[key] = value.get<std::string>();
        else if (value.is_boolean())
            values[key] = value.get<bool>() ? "true" : "false";
        else if (!value.is_null())
            values[key] = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    Log::Info("Remote configuration: fetched {} values from {}", values.size(), describedSource_);
    // The new set replaces the last fetched one whole, so keys missing from this document do not
    // linger. Lookups stay unchanged until activation.
    fetched_ = std::move(values);
    fetchedNew_ = true;
    haveFetched_ = true;
    lastFetchRealTime_ = engine_.realtimeSinceStartup();
    Finish(true);
}

void RemoteConfig::Finish(bool ok) {
    inFlight_ = false;
    status_ = ok ? FetchStatus::Success : FetchStatus::Failure;
    // The list is moved out and inFlight_ is already cleared, so a callback may call FetchAsync
    // again: it starts a new fetch and joins a new list instead of altering the one being walked.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& done : waiting)
        if (done)
            done(ok);
}

void RemoteConfig::ActivateAsync(std::function<void(bool activated)> done) {
    // The switch happens during the call and only the callback is posted. A second call without a
    // new fetch in between reports false and keeps the active values.
    const bool activated = fetchedNew_;
    if (activated) {
        active_ = fetched_;
        fetchedNew_ = false;
    }
    std::weak_ptr<bool> alive = alive_;
    engine_.Post([alive, activated, done = std::move(done)] {
        if (!alive.expired() && done)
            done(activated);
    });
}

// An active value hides the default even when it is empty. The pointer refers into the maps, so it
// must not be kept across an activation or a change of defaults.
const std::string* RemoteConfig::Find(std::string_view key) const {
    if (auto it = active_.find(key); it != active_.end())
        return &it->second;
    if (auto it = defaults_.find(key); it != defaults_.end())
        return &it->second;
    return nullptr;
}

bool RemoteConfig::HasValue(std::string_view key) const {
    return Find(key) != nullptr;
}

bool RemoteConfig::GetBool(std::string_view key) const {
    const std::string* value = Find(key);
    if (!value)
        return false;
    const std::string text = Lower(Trim(*value));
    // Case and outer blanks do not matter, so " Yes " is true; other text, including "2", is
    // false.
    return text == "true" || text == "1" || text == "yes" || text == "on";
}

double RemoteConfig::GetDouble(std::string_view key) const {
    const std::string* value = Find(key);
    if (!value)
        return 0;
    // Text that is not a number gives 0 and does not fall back to the default: an active "abc"
    // over a default of "5" returns 0.
    return ParseInvariantDouble(*value).value_or(0);
}

std::string RemoteConfig::GetString(std::string_view key) const {
    const std::string* value = Find(key);
    // Returns a copy that stays valid after a later activation. A missing key looks like an empty
    // value here; HasValue tells them apart.
    return value ? *value : std::string();
}

}  // namespace engine
