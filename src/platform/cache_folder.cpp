/*
 * Picks the per-user cache location from the environment and checks that a folder is fit to hold
 * cache files. Both report failure through their results, an empty path or false with a message,
 * and neither logs.
 */
#include "platform/cache_folder.hpp"

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

fs::path UserCacheFolder() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return fs::path(xdg) / "gangcity";
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0') return fs::path(home) / ".cache" / "gangcity";
    return {};
}

bool PrepareCacheFolder(const fs::path& folder, std::string& error) {
    if (folder.empty()) {
        error = "no cache folder";
        return false;
    }
    std::error_code ec;
    // The error code is not examined: if a parent is still missing, the mkdir below fails and
    // supplies the message.
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
    // An existing entry is no failure here; it goes on to the checks below, which decide whether
    // it is acceptable. Mode 0700 applies to a newly made folder alone.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = fmt::format("cannot make the folder {}: {}", folder.string(), std::strerror(errno));
        return false;
    }
    // lstat, so that a symbolic link planted in the folder's place is seen as one and never followed.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        error = fmt::format("cannot inspect the folder {}: {}", folder.string(), std::strerror(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        error = fmt::format("{} is a symbolic link, not a folder of this user", folder.string());
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = fmt::format("{} is not a folder", folder.string());
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        error = fmt::format("the folder {} belongs to another user (uid {})", folder.string(), st.st_uid);
        return false;
    }
    // Mode 0755 passes, since others may read; 0775 is refused because the group may write.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = fmt::format("the folder {} is writable by other users (mode {:o})", folder.string(), st.st_mode & 07777);
        return false;
    }
    return true;
}

}  // namespace engine
