#pragma once

#include <filesystem>
#include <string>

namespace engine {

/// The user's own folder for the game's derived data (the navigation mesh): `$XDG_CACHE_HOME/gangcity`
/// when that variable holds an absolute path, else `$HOME/.cache/gangcity`; empty when neither is set.
/// Never a folder shared by all users.
[[nodiscard]] std::filesystem::path UserCacheFolder();

/// Makes `folder` fit to hold cache files that nobody else can plant or replace: creates it when missing
/// (mode 0700; missing parents as usual), then checks that it is a folder itself (not a symbolic link to
/// one), belongs to this user, and is not writable by the group or others. False with a one-line
/// `error` when it cannot be made or fails a check; nothing is changed in an existing folder.
[[nodiscard]] bool PrepareCacheFolder(const std::filesystem::path& folder, std::string& error);

}  // namespace engine
