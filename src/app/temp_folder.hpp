#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace game::app {

/// A folder of its own for one run, made with mkdtemp under the system's temporary folder (TMPDIR, else
/// /tmp): a new name that no other run can have made or reuse, readable by its user only. It is removed
/// with everything in it when the object goes.
class TempFolder {
public:
    /// Makes "<temporary folder>/<prefix>XXXXXX". When that fails, path() is empty and error() says why
    /// in plain words, naming the folder.
    explicit TempFolder(std::string_view prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] bool ok() const { return !path_.empty(); }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    std::filesystem::path path_;
    std::string error_;
};

/// The system's temporary folder, or empty with `error` set when TMPDIR names nothing usable.
[[nodiscard]] std::filesystem::path SystemTempFolder(std::string& error);

}  // namespace game::app
