/*
 * Checks which addresses, activities and service names System accepts, and that accepted ones are
 * recorded in order while each refused one logs a single error. The address test runs a table
 * through one System object, so its record grows from case to case and is compared with a running
 * count. No real browser or settings screen is involved in what is checked; the record stands for
 * the effect.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/kit/online/system.hpp"
#include "platform/log.hpp"

namespace engine::testing {
namespace {

TEST(System, OpenURLAcceptsOnlyTheGamesSchemesAndRecordsWhatItAccepted) {
    struct Case {
        std::string url;
        bool accepted;
    };
    // The scheme is matched without regard to case, so "HTTPS" passes and "JavaScript" is refused
    // even with "//" after it. An accepted scheme is not enough: the "//", a host and the absence
    // of spaces and line breaks count too. The last address has 20 + 2100 = 2120 characters and is
    // refused for its length.
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"http://example.org", true},
        {"HTTPS://example.org/a?b=c#d", true},
        {"market://details?id=com.gangcity.game", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"JavaScript://example.org/%0aalert(1)", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"data:text/html,hi", false},
        {"https:example.org", false},
        {"https://", false},
        {"https://exa mple.org", false},
        {"https://example.org/\n", false},
        {"example.org", false},
        {"", false},
        {"https://example.org/" + std::string(2100, 'a'), false},
    };
    System system;
    std::size_t recorded = 0;
    for (const Case& c : cases) {
        // Cut to 60 characters so that the very long address does not flood the failure message.
        SCOPED_TRACE(c.url.substr(0, 60));
        LogCapture log;
        EXPECT_EQ(system.OpenURL(c.url), c.accepted);
        // The static check must agree with OpenURL. The log counts below cover both calls: one
        // error in all for a refused address, none for an accepted one.
        EXPECT_EQ(System::IsAllowedURL(c.url), c.accepted);
        if (c.accepted) {
            ++recorded;
            ASSERT_EQ(system.OpenedURLs().size(), recorded);
            EXPECT_EQ(system.OpenedURLs().back(), c.url);
            EXPECT_EQ(log.ErrorCount(), 0);
        } else {
            EXPECT_EQ(system.OpenedURLs().size(), recorded);
            EXPECT_EQ(log.ErrorCount(), 1);
            // A refused address is not repeated into the log.
            if (c.url.size() > 12) {
                EXPECT_FALSE(log.Contains(c.url)) << log.Text();
            }
        }
    }
}

TEST(System, ActivitiesAndSystemServicesAreRecordedAndMalformedActionsRefused) {
    System system;
    EXPECT_TRUE(system.GetSystemService("wifi"));
    EXPECT_TRUE(system.StartActivity("android.settings.WIFI_SETTINGS"));
    LogCapture log;
    // Spaces, slashes and a semicolon make this a command line, not an action name.
    EXPECT_FALSE(system.StartActivity("am start -a x; rm -rf /"));
    EXPECT_FALSE(system.StartActivity(""));
    EXPECT_FALSE(system.GetSystemService(""));
    // One error for each of the three refusals; the two lists below hold just the calls made
    // before them.
    EXPECT_EQ(log.ErrorCount(), 3);
    EXPECT_EQ(system.StartedActivities(), std::vector<std::string>{"android.settings.WIFI_SETTINGS"});
    EXPECT_EQ(system.SystemServices(), std::vector<std::string>{"wifi"});
}

}  // namespace
}  // namespace engine::testing
