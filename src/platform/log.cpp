/*
 * Routes log lines to one receiver: the installed sink if there is one, otherwise spdlog's console
 * logger, where information lines pass only in verbose mode. The shared state sits in
 * function-local statics, so it is built on first use, even during static initialisation.
 * LogCapture installs itself as the sink and restores the previous one when destroyed, so nested
 * captures must end in reverse order.
 */
#include "platform/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine {
namespace {

Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}

bool& Verbose() {
    static bool verbose = false;
    return verbose;
}

spdlog::logger& Console() {
    static auto logger = [] {
        auto l = spdlog::stderr_color_st("gangcity");
        l->set_pattern("[%l] %v");
        l->set_level(spdlog::level::info);
        return l;
    }();
    return *logger;
}

}  // namespace

void Log::Write(Level level, std::string_view line) {
    if (auto& sink = CurrentSink()) {
        sink(level, line);
        return;
    }
    if (level == Level::Error) {
        // The line is passed as an argument, not as the format, so braces in it print unchanged.
        Console().error("{}", line);
    } else if (Verbose()) {
        Console().info("{}", line);
    }
}

Log::Sink Log::SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

void Log::SetVerbose(bool verbose) { Verbose() = verbose; }

LogCapture::LogCapture() {
    previous_ = Log::SetSink([this](Log::Level level, std::string_view line) {
        if (level == Log::Level::Error) ++errors_;
        text_.append(level == Log::Level::Error ? "error: " : "info: ");
        text_.append(line);
        text_.push_back('\n');
    });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(previous_)); }

}  // namespace engine
