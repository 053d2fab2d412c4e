/*
 * Makes a randomly named folder and deletes it with its contents at the end.
 */
#include "temp_dir.hpp"

#include <random>
#include <system_error>

namespace gangcity::testing {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("gangcity-test-" + std::to_string(rd()));
        // Returns false when the folder already exists, and another number is then tried.
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace gangcity::testing
