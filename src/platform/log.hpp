#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace engine {

/// The engine's log: plain text lines at two levels, information and error.
/// Lines go to spdlog (standard error by default) and to an optional capture that tests install.
class Log {
public:
    enum class Level { Info, Error };

    /// Receives every line after it has been formatted; the text lives only during the call.
    using Sink = std::function<void(Level, std::string_view)>;

    template <typename... Args>
    static void Info(fmt::format_string<Args...> format, Args&&... args) {
        Write(Level::Info, fmt::format(format, std::forward<Args>(args)...));
    }

    template <typename... Args>
    static void Error(fmt::format_string<Args...> format, Args&&... args) {
        Write(Level::Error, fmt::format(format, std::forward<Args>(args)...));
    }

    /// Writes one line at `level`.
    static void Write(Level level, std::string_view line);

    /// Installs `sink` in place of the console output; returns the previous one. An empty sink restores
    /// the console.
    static Sink SetSink(Sink sink);

    /// Information lines are dropped unless verbose is on (errors always pass). Off by default.
    static void SetVerbose(bool verbose);
};

/// Collects the log lines written during its lifetime instead of printing them; tests use it to
/// mute the errors they expect and to assert on them.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] int ErrorCount() const { return errors_; }
    [[nodiscard]] const std::string& Text() const { return text_; }
    [[nodiscard]] bool Contains(std::string_view needle) const {
        return text_.find(needle) != std::string::npos;
    }

private:
    Log::Sink previous_;
    std::string text_;
    int errors_ = 0;
};

}  // namespace engine
