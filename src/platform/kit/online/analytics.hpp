#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

/// One analytics event as the sink received it.
struct AnalyticsEvent {
    std::string name;
    /// Scaled game time in seconds when it was sent.
    double time;
    std::uint64_t frame;
};

/// The analytics sink: named events without parameters, fire and forget. It keeps every event of the run
/// for tests and scripts, tells its listeners, and appends one JSON line per event
/// ({"event":..., "time":..., "frame":...}) to "analytics.jsonl" in the engine's data folder when the
/// engine has one. A file that cannot be written is reported once in the log; events are still kept.
/// Reach it as `Engine::Current().Service<Analytics>()`.
class Analytics {
public:
    /// Receives each event right after it was recorded; the event lives only during the call.
    using Listener = std::function<void(const AnalyticsEvent&)>;
    using ListenerId = std::uint64_t;

    /// Binds to the current engine, whose clock stamps the events and whose data folder holds the file.
    Analytics();
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    /// Records the event `name`. An empty name is refused with a log line.
    void Send(std::string_view name);

    /// Every event since start-up, in order.
    [[nodiscard]] const std::vector<AnalyticsEvent>& Events() const { return events_; }
    /// How many events named `name` were sent at index `from` or later.
    [[nodiscard]] int Count(std::string_view name, std::size_t from = 0) const;
    [[nodiscard]] bool Contains(std::string_view name, std::size_t from = 0) const {
        return Count(name, from) > 0;
    }

    /// Adds a listener; the id removes it again. Listeners run in the order they were added.
    ListenerId AddListener(Listener listener);
    void RemoveListener(ListenerId id);

    /// Writes the JSON lines to `file` instead of the data folder's "analytics.jsonl" (an empty path turns
    /// the file off). Takes effect from the next event.
    void SetOutputFile(std::filesystem::path file);
    /// The file the next event goes to; empty when none.
    [[nodiscard]] std::filesystem::path OutputFile() const;

private:
    void WriteLine(const AnalyticsEvent& event);

    Engine& engine_;
    std::vector<AnalyticsEvent> events_;
    std::vector<std::pair<ListenerId, Listener>> listeners_;
    ListenerId nextListener_ = 1;
    bool fileChosen_ = false;
    std::filesystem::path file_;
    std::ofstream out_;
    bool opened_ = false;
    bool failed_ = false;
};

}  // namespace engine
