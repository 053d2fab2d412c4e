// Every test program links this file: an error logged while a test runs fails that test unless an
// engine::LogCapture is collecting the log at that moment (the capture installs its own sink and puts
// this one back when it ends). Information lines are dropped, as the console does by default.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/log.hpp"

namespace {

class UnexpectedErrorsFail : public ::testing::Environment {
public:
    void SetUp() override {
        engine::Log::SetSink([](engine::Log::Level level, std::string_view line) {
            if (level == engine::Log::Level::Error) ADD_FAILURE() << "error logged outside a LogCapture: " << line;
        });
    }
    void TearDown() override { engine::Log::SetSink({}); }
};

[[maybe_unused]] const ::testing::Environment* const installed =
    ::testing::AddGlobalTestEnvironment(new UnexpectedErrorsFail);

}  // namespace
