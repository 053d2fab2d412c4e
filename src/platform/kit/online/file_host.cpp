/*
 * Answers HTTP requests on a listening thread with prepared entries that the owner may change
 * meanwhile. Start binds a free loopback port before it launches the thread, and Down stops the
 * server, joins the thread and only then destroys the server. One mutex guards the entries and hit
 * counts shared with the request handler; both survive Down, so a restarted host serves the same
 * paths, possibly on another port.
 */
#include "platform/kit/online/file_host.hpp"

#include <httplib.h>

#include <chrono>

namespace engine {

StaticFileHost::StaticFileHost() = default;

StaticFileHost::~StaticFileHost() {
    Down();
}

bool StaticFileHost::Start() {
    if (up_)
        return true;
    server_ = std::make_unique<httplib::Server>();
    server_->Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        Entry entry;
        bool found = false;
        {
            std::lock_guard lock(mutex_);
            // Counted on arrival, before the lookup and any delay, so requests that end in 404
            // count too.
            ++hits_[request.path];
            if (auto it = entries_.find(request.path); it != entries_.end()) {
                // Copied so that the lock is released before the delay; a slow path then holds up
                // neither Set nor Hits.
                entry = it->second;
                found = true;
            }
        }
        if (!found) {
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        }
        if (entry.delay > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(entry.delay));
        response.status = entry.status;
        response.set_content(entry.body, entry.type.c_str());
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        server_.reset();
        return false;
    }
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    // The listening loop starts on its thread; wait until it runs so the first request finds it.
    for (int i = 0; i < 1000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    up_ = true;
    return true;
}

void StaticFileHost::Down() {
    if (!server_)
        return;
    // Stopping ends the listening loop, without which the join would not return. The thread uses a
    // raw pointer to the server, so the server must outlive it.
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    server_.reset();
    up_ = false;
}

std::string StaticFileHost::Address() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void StaticFileHost::Set(const std::string& path, int status, std::string body, std::string type, double delaySeconds) {
    std::lock_guard lock(mutex_);
    entries_[path] = Entry{status, std::move(body), std::move(type), delaySeconds};
}

int StaticFileHost::Hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

}  // namespace engine
