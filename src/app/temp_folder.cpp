/*
 * Makes a uniquely named folder on construction and deletes it on destruction; a failure is kept
 * as text in error_ and leaves path_ empty, which is what the destructor tests.
 */
#include "app/temp_folder.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace game::app {

std::filesystem::path SystemTempFolder(std::string& error) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        const char* tmpdir = std::getenv("TMPDIR");
        error = "the temporary folder '" + std::string(tmpdir ? tmpdir : "/tmp") + "' (TMPDIR) cannot be used: " +
                ec.message();
        return {};
    }
    return base;
}

TempFolder::TempFolder(std::string_view prefix) {
    const std::filesystem::path base = SystemTempFolder(error_);
    if (base.empty()) return;
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X's inside pattern itself, so path_ must be taken from pattern
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error_ = "cannot make a temporary folder in '" + base.string() + "' (TMPDIR): " + std::strerror(errno);
        return;
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    // The error_code form reports a failed removal through ec, not by an exception leaving the
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace game::app
