/*
 * Checks which cache folder is chosen for a given pair of XDG_CACHE_HOME and HOME values. Each
 * case sets both variables for one loop pass and puts the previous values back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/cache_folder.hpp"

namespace engine::testing {
namespace {

/// Sets (or, with nullopt, removes) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may stop being
        // valid once the variable is changed.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Kept as a bare pointer, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserCacheFolder, IsTheUsersOwnFolderNeverOneSharedByAllUsers) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/cache", "/home/ann", "/srv/cache/gangcity"},
        // The variable counts only as an absolute path, as the base-directory convention says.
        {"relative/cache", "/home/ann", "/home/ann/.cache/gangcity"},
        {"", "/home/ann", "/home/ann/.cache/gangcity"},
        {std::nullopt, "/home/ann", "/home/ann/.cache/gangcity"},
        {std::nullopt, std::nullopt, ""},
        {std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)") + " / " + c.home.value_or("(unset)"));
        ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(UserCacheFolder().string(), c.expected);
    }
}

}  // namespace
}  // namespace engine::testing
