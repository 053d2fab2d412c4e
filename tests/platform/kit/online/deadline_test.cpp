/*
 * Checks that Web and RemoteConfig requests are cut off by a limit on the whole request, not on
 * single reads, and that destroying the engine does not wait for a server that is still sending.
 * DripServer runs on its own thread and keeps feeding each connection single bytes, starting
 * either with the headers or with the body. Each test is run for both kinds; it starts requests,
 * steps frames, then destroys the fixture and measures the elapsed time on the steady clock. The
 * server is declared before the fixture so that it outlives the engine.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "online_fixture.hpp"
#include "platform/kit/online/remote_config.hpp"
#include "platform/log.hpp"
#include "platform/web.hpp"

namespace engine::testing {
namespace {

using Clock = std::chrono::steady_clock;

/// A loopback server that answers every request a byte at a time, one every 50 ms: each read of the
/// client succeeds well within its timeout, yet the whole answer would take minutes.
class DripServer {
public:
    // Names the part that arrives slowly: Headers drips from the first byte, Body sends the
    // headers at once and drips what follows.
    enum class Drip { Headers, Body };

    explicit DripServer(Drip drip) : drip_(drip) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // The address was bound with port 0, so the system picked a free port; getsockname writes
        // it back into addr for Url to use.
        socklen_t length = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
        ::listen(listener_, 8);
        // Started last, once the socket listens and the port is known, because Serve uses the
        // listener straight away.
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread is joined before the listener is closed, since Serve polls that descriptor until
    // it sees stop_.
    ~DripServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    [[nodiscard]] std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config.json"; }

private:
    // One thread serves all connections. The 50 ms poll for new clients doubles as the drip clock:
    // each pass sends one more byte to each client.
    void Serve() {
        std::vector<int> clients;
        // The promised length keeps the client waiting: 100000 bytes at one per 50 ms take 5000 s.
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n";
        std::vector<std::size_t> sent;
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                clients.push_back(::accept(listener_, nullptr, nullptr));
                sent.push_back(0);
                // The body drip first sends the headers whole.
                if (drip_ == Drip::Body) {
                    // MSG_NOSIGNAL matters because clients hang up early here; without it, writing
                    // to a closed connection would raise SIGPIPE and end the test program.
                    [[maybe_unused]] auto n = ::send(clients.back(), head.data(), head.size(), MSG_NOSIGNAL);
                    sent.back() = head.size();
                }
            }
            for (std::size_t i = 0; i < clients.size(); ++i) {
                // The count of sent bytes is also the position in head; past its end the body is
                // made of 'x'. In Body mode the count starts at head.size(), so the first dripped
                // byte is already body.
                const char byte = sent[i] < head.size() ? head[sent[i]] : 'x';
                // A failed send leaves the count alone. The descriptor of a client that has gone
                // stays in the list and is closed when the loop ends.
                if (::send(clients[i], &byte, 1, MSG_NOSIGNAL) == 1) ++sent[i];
            }
        }
        for (int c : clients) ::close(c);
    }

    Drip drip_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct DeadlineCase {
    const char* name;
    DripServer::Drip drip;
};

class Deadline : public ::testing::TestWithParam<DeadlineCase> {};

// The time limits below are many times what the cancelled requests take and a small part of what a
// dripping server would hold them (over an hour for its 100 000 bytes).
constexpr double kPrompt = 5.0;

TEST_P(Deadline, AWebRequestEndsAtItsDeadlineAndStoppingTheEngineDoesNotWaitForTheServer) {
    DripServer server(GetParam().drip);
    auto fixture = std::make_unique<OnlineFixture>();
    Web& web = fixture->engine.Service<Web>();
    web.SetTimeout(0.5);
    std::optional<WebResult> got;
    const auto start = Clock::now();
    web.GetText(server.Url(), 1 << 20, [&](const WebResult& r) { got = r; });
    // Nobody looks at the answer to this second request; it is there so that the shutdown has more
    // than one request to deal with.
    web.GetText(server.Url(), 1 << 20, [](const WebResult&) {});
    fixture->engine.Frames(1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, WebResult::Kind::ConnectionError) << got->body.size();
    const auto stopping = Clock::now();
    // Destroying the fixture stops the engine while got, which the first callback refers to, is
    // still alive.
    fixture.reset();
    EXPECT_LT(SecondsSince(stopping), kPrompt) << "the engine stops without waiting for the dripping server";
    EXPECT_LT(SecondsSince(start), 2 * kPrompt);
}

TEST_P(Deadline, ARemoteConfigurationFetchIsCancelledAtItsTimeoutAndWhenTheEngineStops) {
    DripServer server(GetParam().drip);
    // Both rounds share the server but get a new engine, so the first round's timeout leaves no
    // state for the second.
    for (const bool stopEarly : {false, true}) {
        SCOPED_TRACE(stopEarly ? "the engine stops during the fetch" : "the fetch times out");
        auto fixture = std::make_unique<OnlineFixture>();
        RemoteConfig& config = fixture->engine.Service<RemoteConfig>();
        config.SetSource(server.Url());
        config.SetTimeout(0.2);
        std::optional<bool> fetched;
        LogCapture log;
        config.FetchAsync(0, [&](bool ok) { fetched = ok; });
        const auto start = Clock::now();
        if (!stopEarly) {
            // 0.2 s of the engine's real time are 12 frames; the worker is cancelled then.
            fixture->engine.Frames(13);
            EXPECT_EQ(fetched, false);
        } else {
            // Two frames are about 0.03 s of engine time, well short of the 0.2 s timeout, so the
            // engine is destroyed with the fetch still running.
            fixture->engine.Frames(2);
        }
        fixture.reset();
        EXPECT_LT(SecondsSince(start), kPrompt);
    }
}

// The last argument turns each case's name into the test's suffix; googletest accepts only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Servers, Deadline,
                         ::testing::Values(DeadlineCase{"DrippingHeaders", DripServer::Drip::Headers},
                                           DeadlineCase{"DrippingBody", DripServer::Drip::Body}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace engine::testing
