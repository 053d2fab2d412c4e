#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/raw_image.hpp"

namespace engine {

class Engine;

/// What a download ended with.
struct WebResult {
    enum class Kind {
        /// The host answered 2xx.
        Success,
        /// No answer: refused, unreachable, timed out, or the address is not one the web requests take.
        ConnectionError,
        /// The host answered with another status (`status`), or the body was larger than allowed.
        ProtocolError,
    };
    Kind kind = Kind::ConnectionError;
    /// The HTTP status; 0 without an answer.
    int status = 0;
    std::string body;
    /// Why it failed, for the log.
    std::string error;

    [[nodiscard]] bool ok() const { return kind == Kind::Success; }
    [[nodiscard]] bool connectionError() const { return kind == Kind::ConnectionError; }
};

/// Stops a request that runs on a worker thread, from another thread: its connection is shut down, so
/// the worker's connect or read fails at once. Engine-internal, shared by Web and RemoteConfig.
class WebCancel {
public:
    /// Cancels the request (again: nothing more).
    void Cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        if (stop_)
            stop_();
    }
    [[nodiscard]] bool cancelled() const {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }
    /// Worker side: `stop` shuts the running request down; false (and not kept) when already cancelled.
    bool Attach(std::function<void()> stop) {
        std::lock_guard lock(mutex_);
        if (cancelled_)
            return false;
        stop_ = std::move(stop);
        return true;
    }
    /// Worker side, before the request's connection is destroyed.
    void Detach() {
        std::lock_guard lock(mutex_);
        stop_ = nullptr;
    }

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::function<void()> stop_;
};

/// What a bounded GET (`GetBounded`) came back with.
struct BoundedAnswer {
    enum class Outcome {
        /// The host answered: `status` and `body` hold the answer.
        Answered,
        /// The request was cancelled.
        Cancelled,
        /// The whole answer did not come before the deadline.
        Overdue,
        /// The body was longer than allowed.
        TooLarge,
        /// No answer (refused, unreachable, timed out, a failure of the client): `error` says why.
        Failed,
    };
    Outcome outcome = Outcome::Failed;
    int status = 0;
    std::string body;
    std::string error;
};

/// Worker side, engine-internal, shared by Web and RemoteConfig: GETs `target` from `origin`
/// ("scheme://host:port") with no redirects, each connect, read and write within `timeout`, keeping at
/// most `maxBytes` of body and giving up at `deadline` (steady clock) or when `cancel` is cancelled.
[[nodiscard]] BoundedAnswer GetBounded(const std::string& origin, const std::string& target,
                                       std::chrono::duration<double> timeout,
                                       std::chrono::steady_clock::time_point deadline, std::size_t maxBytes,
                                       WebCancel& cancel);

/// Web requests for text and pictures over HTTP and HTTPS (cpp-httplib, certificates verified): no
/// redirects, a connection and read timeout (10 s by default) and an overall deadline of the same length
/// for connecting and the whole answer (a server that sends a byte now and then cannot hold a request
/// longer), a size limit per request. A request abandoned at its deadline or when the service is
/// destroyed is cancelled at once. Each request runs on a worker thread; its
/// answer is handed to the game on the main thread at the start of the frame after the request, which
/// waits for the worker at most the timeout (a slower answer is a connection error), so a headless run
/// gets its answers frame for frame whatever the time scale. Reach it as `Engine::Current().Service<Web>()`.
class Web {
public:
    using TextDone = std::function<void(const WebResult& result)>;
    /// `texture` is set only when the body decoded as a picture.
    using PictureDone = std::function<void(const WebResult& result, std::shared_ptr<const Texture> texture)>;

    Web();
    /// Cancels the workers still running and waits for them (they end at once); their answers are dropped.
    ~Web();
    Web(const Web&) = delete;
    Web& operator=(const Web&) = delete;

    /// Connection and read timeout of each request, in seconds of wall time (default 10).
    void SetTimeout(double seconds);
    [[nodiscard]] double Timeout() const { return timeout_; }

    /// Downloads `url` as text, keeping at most `maxBytes` of body (a longer one is a protocol error).
    void GetText(const std::string& url, std::size_t maxBytes, TextDone done);
    /// Downloads `url` and decodes it as a PNG picture (the result is a success with no texture when it
    /// does not decode).
    void GetPicture(const std::string& url, std::size_t maxBytes, PictureDone done);

    /// Requests made so far.
    [[nodiscard]] int RequestCount() const { return requests_; }
    /// The addresses asked for, in order.
    [[nodiscard]] const std::vector<std::string>& Requested() const { return requested_; }

private:
    struct Answer {
        WebResult result;
        std::shared_ptr<const Texture> texture;
    };
    void Start(const std::string& url, std::size_t maxBytes, bool picture,
               std::function<void(const Answer&)> deliver);

    Engine& engine_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    double timeout_ = 10;
    int requests_ = 0;
    std::vector<std::string> requested_;
    struct Abandoned {
        std::shared_future<Answer> future;
        std::shared_ptr<WebCancel> cancel;
    };
    std::vector<Abandoned> abandoned_;
    // Requests not answered yet, so that the destructor can cancel them.
    std::vector<std::shared_ptr<WebCancel>> running_;
};

/// An address taken apart: scheme (lower case), host (lower case), port (the scheme's default when not
/// written) and the path with its query. `valid` is false for anything without a scheme and a host.
struct WebAddress {
    bool valid = false;
    std::string scheme;
    std::string host;
    int port = 0;
    std::string target;
};
[[nodiscard]] WebAddress ParseWebAddress(std::string_view url);

}  // namespace engine
