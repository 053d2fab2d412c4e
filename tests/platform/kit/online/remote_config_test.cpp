/*
 * Tests RemoteConfig from fetching to reading: a source is set, FetchAsync brings a document in,
 * ActivateAsync puts it in force, and the getters read it or the defaults. Callbacks arrive while
 * frames are stepped, so the tests advance the engine by hand, either by a counted number of
 * frames or through FetchAndActivate. Sources are files in a temporary folder or a LoopbackServer
 * whose handler can be held to imitate a server that does not answer. A last test covers
 * ParseInvariantDouble by itself.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "online_fixture.hpp"
#include "platform/kit/online/remote_config.hpp"
#include "platform/log.hpp"
#include "temp_dir.hpp"

namespace engine::testing {
namespace {

using FetchStatus = RemoteConfig::FetchStatus;

/// A loopback server on a port of its own, serving `body` with `status` at "/config.json".
class LoopbackServer {
public:
    // The port is bound before the thread starts, so Url is right as soon as the constructor
    // returns. Waiting for is_running keeps a request or a stop from coming before the listen loop
    // is up.
    LoopbackServer() {
        // The handler runs on the server's threads and reads body and status without a lock, so a
        // test has to set both before it starts a fetch.
        server_.Get("/config.json", [this](const httplib::Request&, httplib::Response& res) {
            // Counted on arrival, so a request that is being held is already included.
            ++hits;
            {
                std::unique_lock lock(mutex_);
                // The predicate is checked under the mutex, so a Release that comes before the
                // wait, or a spurious wakeup, does no harm.
                released_.wait(lock, [this] { return !holding_; });
            }
            res.status = status;
            res.set_content(body, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Release has to come first: a handler still waiting on the condition would keep the server
    // thread from finishing, and join would hang.
    ~LoopbackServer() {
        Release();
        server_.stop();
        thread_.join();
    }
    [[nodiscard]] std::string Url(const std::string& path = "/config.json") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    /// Requests wait unanswered from now until Release.
    void Hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        // Notified after the lock is dropped, so that woken handlers can take the mutex at once.
        released_.notify_all();
    }

    std::string body;
    int status = 200;
    std::atomic<int> hits{0};

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = false;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// OnlineFixture is a base class, so the engine with its empty scene exists before the config
// member asks it for the service.
class RemoteConfigTest : public ::testing::Test, public OnlineFixture {
protected:
    RemoteConfig& config = engine.Service<RemoteConfig>();
    gangcity::testing::TempDir dir;

    std::string WriteFile(const std::string& name, const std::string& text) {
        const auto path = dir.path() / name;
        // The temporary stream is closed at the end of this statement, so the text is fully
        // written before the path is handed to a fetch.
        std::ofstream(path) << text;
        return path.string();
    }

    /// Fetches, then activates on success; returns the fetch's answer once it has come.
    std::optional<bool> FetchAndActivate() {
        // The callbacks write to these locals by reference, so the function keeps stepping frames
        // until activated is set. FramesUntil passes no engine time, so the fetch timeout cannot
        // run out here; an empty result means it gave up stepping.
        std::optional<bool> fetched;
        bool activated = false;
        // activated marks the end of either path. A failed fetch has nothing to activate and sets
        // it directly; otherwise the loop below would run through all its polls.
        config.FetchAsync(0, [&](bool ok) {
            fetched = ok;
            if (ok)
                config.ActivateAsync([&](bool) { activated = true; });
            else
                activated = true;
        });
        // The answer has to come from a later frame, so that callers can finish their own setup
        // after FetchAsync returns.
        EXPECT_FALSE(fetched.has_value()) << "answered inside the call";
        if (!FramesUntil([&] { return activated; }))
            return std::nullopt;
        return fetched;
    }
};

TEST_F(RemoteConfigTest, AFileIsFetchedAndItsValuesReadOnlyOnceActivated) {
    config.SetSource(
        WriteFile("config.json", R"({"check": true, "live": 1.6, "text": "2.5", "off": "false"})"));
    bool defaultsSet = false;
    // "live" exists both here and in the file with different values, which shows which of the two
    // sets answers; "other" exists only here.
    config.SetDefaultsAsync({{"live", "0.5"}, {"other", "7"}}, [&] { defaultsSet = true; });
    EXPECT_FALSE(defaultsSet);

    bool fetched = false;
    config.FetchAsync(0, [&](bool ok) { fetched = ok; });
    EXPECT_EQ(config.LastFetchStatus(), FetchStatus::Pending);
    // One frame is enough for both the defaults and the fetch of a local file to be answered.
    engine.Frames(1);
    EXPECT_TRUE(defaultsSet);
    EXPECT_TRUE(fetched);
    EXPECT_EQ(config.LastFetchStatus(), FetchStatus::Success);
    // Fetched but not active: the defaults still answer.
    EXPECT_DOUBLE_EQ(config.GetDouble("live"), 0.5);
    EXPECT_FALSE(config.GetBool("check"));

    std::optional<bool> activated;
    config.ActivateAsync([&](bool a) { activated = a; });
    engine.Frames(1);
    EXPECT_EQ(activated, true);
    EXPECT_TRUE(config.GetBool("check"));
    EXPECT_DOUBLE_EQ(config.GetDouble("live"), 1.6);
    // The value is the JSON string "2.5", so text is converted when a number is asked for; in the
    // same way the string "false" reads as false below.
    EXPECT_DOUBLE_EQ(config.GetDouble("text"), 2.5);
    EXPECT_FALSE(config.GetBool("off"));
    // Activation does not drop the defaults: a key absent from the file still gives 7, and a key
    // found in neither gives 0.
    EXPECT_DOUBLE_EQ(config.GetDouble("other"), 7);
    EXPECT_DOUBLE_EQ(config.GetDouble("missing"), 0);
    EXPECT_FALSE(config.HasValue("missing"));

    // Nothing new: a second activation activates nothing.
    config.ActivateAsync([&](bool a) { activated = a; });
    engine.Frames(1);
    EXPECT_EQ(activated, false);
}

TEST_F(RemoteConfigTest, NumbersAreReadInTheInvariantCultureWhateverTheDevice) {
    // German notation uses a decimal comma, so reading by the device's culture would take "1,5" as
    // 1.5. Here it is no number and gives 0, while "1.5" keeps its value.
    engine.device().culture = "de-DE";
    config.SetSource("file://" + WriteFile("config.json", R"({"a": 1.25, "b": "1.5", "c": "1,5"})"));
    ASSERT_EQ(FetchAndActivate(), true);
    EXPECT_DOUBLE_EQ(config.GetDouble("a"), 1.25);
    EXPECT_DOUBLE_EQ(config.GetDouble("b"), 1.5);
    EXPECT_DOUBLE_EQ(config.GetDouble("c"), 0);
}

TEST_F(RemoteConfigTest, ABadSourceOrDocumentIsAFailedFetchWithOneLogLine) {
    struct Case {
        const char* what;
        std::string source;
    };
    // The first three sources fail on the file or its contents, the other four on the address
    // itself.
    const Case cases[] = {
        {"missing file", (dir.path() / "absent.json").string()},
        {"bad json", WriteFile("bad.json", "{\"check\": tru")},
        {"not an object", WriteFile("array.json", "[1, 2]")},
        {"ftp scheme", "ftp://127.0.0.1/config.json"},
        {"javascript scheme", "javascript:alert(1)"},
        {"file on another host", "file://example.org/config.json"},
        {"http without host", "http:///config.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config.SetSource(c.source);
        // A new capture for each case, so the count of one error belongs to that case alone
        // although config is shared by the whole loop.
        LogCapture log;
        EXPECT_EQ(FetchAndActivate(), false);
        EXPECT_EQ(config.LastFetchStatus(), FetchStatus::Failure);
        EXPECT_EQ(log.ErrorCount(), 1) << log.Text();
    }
    // The truncated document did contain "check", but nothing from a failed fetch may become
    // readable.
    EXPECT_FALSE(config.HasValue("check"));
}

TEST_F(RemoteConfigTest, AnHttpSourceIsFetchedFromALoopbackServer) {
    LoopbackServer server;
    server.body = R"({"version_check_enabled": true, "live_version_number": 1.6})";
    config.SetSource(server.Url());
    ASSERT_EQ(FetchAndActivate(), true);
    EXPECT_TRUE(config.GetBool("version_check_enabled"));
    EXPECT_DOUBLE_EQ(config.GetDouble("live_version_number"), 1.6);
    // Fetching and activating together cost one request; activation works on what was already
    // fetched.
    EXPECT_EQ(server.hits.load(), 1);
}

TEST_F(RemoteConfigTest, AnHttpErrorStatusIsAFailedFetch) {
    LoopbackServer server;
    server.body = R"({"a": 1})";
    // The body is valid JSON, so the status alone makes this fetch fail.
    server.status = 404;
    config.SetSource(server.Url());
    {
        LogCapture log;
        EXPECT_EQ(FetchAndActivate(), false);
        EXPECT_TRUE(log.Contains("404")) << log.Text();
    }
    EXPECT_FALSE(config.HasValue("a"));
}

TEST_F(RemoteConfigTest, AFetchWithoutAnAnswerFailsWhenItsTimeoutHasPassedOnTheEnginesRealTime) {
    LoopbackServer server;
    server.body = R"({"a": 1})";
    // Held before the fetch starts, so no answer can slip through ahead of the timeout.
    server.Hold();
    config.SetSource(server.Url());
    config.SetTimeout(0.2);
    std::optional<bool> fetched;
    LogCapture log;
    config.FetchAsync(0, [&](bool ok) { fetched = ok; });
    // However long the frames take on the wall clock, 0.2 s of the engine's time is 12 frames of 1/60 s.
    engine.Frames(11);
    EXPECT_FALSE(fetched.has_value());
    EXPECT_EQ(config.LastFetchStatus(), FetchStatus::Pending);
    // 11 frames were 0.183 s, still inside the limit. These two make 13 frames or 0.217 s, one
    // frame beyond the exact 12, so rounding in the summed time cannot decide the result.
    engine.Frames(2);
    EXPECT_EQ(fetched, false);
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_TRUE(log.Contains("no answer within 0.2 s")) << log.Text();
    // Frees the handler of the abandoned request and lets the next one be answered.
    server.Release();

    // The next fetch asks again and gets its answer.
    EXPECT_EQ(FetchAndActivate(), true);
    EXPECT_DOUBLE_EQ(config.GetDouble("a"), 1);
    // The request that timed out counts as well as the one that succeeded.
    EXPECT_EQ(config.RequestCount(), 2);
}

TEST_F(RemoteConfigTest, TheQueryOfAnAddressNeverReachesTheLog) {
    config.SetSource("http://127.0.0.1:1/config.json?key=secret-token");
    config.SetTimeout(1);
    LogCapture log;
    EXPECT_EQ(FetchAndActivate(), false);
    // The failure must still be logged; otherwise the missing token would prove nothing.
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_FALSE(log.Contains("secret-token")) << log.Text();
}

TEST_F(RemoteConfigTest, ACacheExpiryServesAYoungFetchWithoutAskingTheSourceAgain) {
    config.SetSource(WriteFile("config.json", R"({"a": 1})"));
    ASSERT_EQ(FetchAndActivate(), true);
    EXPECT_EQ(config.RequestCount(), 1);

    bool ok = false;
    // The first argument is the age up to which an earlier fetch still serves. No time to speak of
    // has passed, so 60 is answered without a request, while the 0 further down forces a second
    // one.
    config.FetchAsync(60, [&](bool success) { ok = success; });
    engine.Frames(1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(config.RequestCount(), 1);

    config.FetchAsync(0, [&](bool success) { ok = success; });
    engine.Frames(1);
    EXPECT_EQ(config.RequestCount(), 2);
}

// The whole text must be a number: "1.5a" and "1.5.2" are refused, not read as 1.5. Surrounding
// spaces, a sign and an exponent are allowed, so "1e3" gives 1000. An empty braces value stands
// for no result, which also covers "nan" and "inf".
TEST(ParseInvariantDouble, ReadsOnlyPlainDecimalNumbers) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1.5", 1.5}, {" 2 ", 2.0}, {"-0.25", -0.25}, {"1e3", 1000.0}, {"1.5.2", {}}, {"1,5", {}},
        {"", {}},     {"abc", {}},  {"1.5a", {}},     {"nan", {}},     {"inf", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseInvariantDouble(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace engine::testing
