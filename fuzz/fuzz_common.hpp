#pragma once

// Shared by the harnesses: the engine's log is silenced (a bad input is expected to be reported, and
// printing every report would slow the fuzzer down to the speed of the terminal).

#include "platform/log.hpp"

namespace gangcity::fuzz {

inline void SilenceLog() {
    engine::Log::SetSink([](engine::Log::Level, std::string_view) {});
}

}  // namespace gangcity::fuzz
