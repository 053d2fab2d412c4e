#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/log.hpp"

namespace engine {
namespace {

// The test programs' log sink: an error nobody captures fails the running test; a captured one is the
// capture's, and information lines pass.
TEST(LogSink, AnErrorOutsideACaptureFailsTheTestAndACapturedOneDoesNot) {
    EXPECT_NONFATAL_FAILURE(Log::Error("the {} is missing", "wheel"),
                            "error logged outside a LogCapture: the wheel is missing");
    {
        LogCapture log;
        Log::Error("expected");
        EXPECT_EQ(log.ErrorCount(), 1);
    }
    Log::Info("information never fails a test");
    EXPECT_NONFATAL_FAILURE(Log::Error("after the capture"), "after the capture");
}

}  // namespace
}  // namespace engine
