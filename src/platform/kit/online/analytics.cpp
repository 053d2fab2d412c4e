/*
 * Stamps each named event with the engine's time and frame, keeps it in memory, appends it to a
 * JSON-lines file and then tells the listeners. The file is opened by the first event that finds a
 * path, stays open and is flushed after each line. After a failed open or write no more writing is
 * tried until another output file is set, while the list in memory goes on growing.
 */
#include "platform/kit/online/analytics.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/engine.hpp"
#include "platform/log.hpp"

namespace engine {

Analytics::Analytics() : engine_(Engine::Current()) {}

Analytics::~Analytics() = default;

void Analytics::Send(std::string_view name) {
    if (name.empty()) {
        Log::Error("Analytics: an event without a name was not sent");
        return;
    }
    // A local copy goes to the listeners, because a listener that sends again can make events_
    // reallocate and would leave a reference into it dangling.
    const AnalyticsEvent event{std::string(name), engine_.time(), engine_.frameCount()};
    events_.push_back(event);
    WriteLine(event);
    // A listener may send, add or remove listeners; the ones present at the start are told.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        if (listener)
            listener(event);
}

int Analytics::Count(std::string_view name, std::size_t from) const {
    // This check keeps the start iterator within the list; with five events, a start of 3 looks at
    // indexes 3 and 4, and a start of 5 gives 0.
    if (from >= events_.size())
        return 0;
    return static_cast<int>(std::count_if(events_.begin() + static_cast<std::ptrdiff_t>(from), events_.end(),
                                          [name](const AnalyticsEvent& e) { return e.name == name; }));
}

Analytics::ListenerId Analytics::AddListener(Listener listener) {
    const ListenerId id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void Analytics::RemoveListener(ListenerId id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void Analytics::SetOutputFile(std::filesystem::path file) {
    fileChosen_ = true;
    file_ = std::move(file);
    if (out_.is_open())
        out_.close();
    // Clearing both flags makes the next event open the new path, even after an earlier file
    // failed.
    opened_ = false;
    failed_ = false;
}

std::filesystem::path Analytics::OutputFile() const {
    if (fileChosen_)
        return file_;
    const std::string& folder = engine_.settings().dataFolder;
    if (folder.empty())
        return {};
    return std::filesystem::path(folder) / "analytics.jsonl";
}

void Analytics::WriteLine(const AnalyticsEvent& event) {
    if (failed_)
        return;
    if (!opened_) {
        const std::filesystem::path file = OutputFile();
        if (file.empty())
            return;
        std::error_code ec;
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path(), ec);
        // A folder that could not be created shows up here as a failed open. Append mode keeps the
        // lines already in the file, and binary mode keeps line ends the same on Windows.
        out_.open(file, std::ios::out | std::ios::app | std::ios::binary);
        if (!out_) {
            failed_ = true;
            Log::Error("Analytics: cannot open {} for writing; events are kept in memory only",
                       file.string());
            return;
        }
        opened_ = true;
    }
    nlohmann::json line = {{"event", event.name}, {"time", event.time}, {"frame", event.frame}};
    // Invalid UTF-8 in a name is replaced rather than thrown about.
    out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out_.flush();
    if (!out_) {
        failed_ = true;
        Log::Error("Analytics: writing {} failed; events are kept in memory only", OutputFile().string());
    }
}

}  // namespace engine
