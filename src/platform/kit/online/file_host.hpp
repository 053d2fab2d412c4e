#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace engine {

/// A static file host on the loopback interface (cpp-httplib on its own thread): each path answers a
/// set status and body; every other path answers 404. Scripts, tests and the automatic session serve the
/// promotion files from it. Not an engine service: its owner starts and stops it.
class StaticFileHost {
public:
    StaticFileHost();
    /// Stops the host and joins its thread.
    ~StaticFileHost();
    StaticFileHost(const StaticFileHost&) = delete;
    StaticFileHost& operator=(const StaticFileHost&) = delete;

    /// Starts listening on 127.0.0.1 at a free port; false when it cannot.
    bool Start();
    /// Stops listening: later connections are refused.
    void Down();
    [[nodiscard]] bool IsUp() const { return up_; }
    [[nodiscard]] int Port() const { return port_; }
    /// "http://127.0.0.1:PORT".
    [[nodiscard]] std::string Address() const;

    /// `path` answers `status` with `body` (of content type `type`), after `delaySeconds` of wall time.
    void Set(const std::string& path, int status, std::string body, std::string type = "text/plain",
             double delaySeconds = 0);
    /// Answers for `path` served so far.
    [[nodiscard]] int Hits(const std::string& path) const;

private:
    struct Entry {
        int status = 200;
        std::string body;
        std::string type;
        double delay = 0;
    };
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::map<std::string, int> hits_;
    int port_ = 0;
    bool up_ = false;
};

}  // namespace engine
