#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>

namespace engine::test {

/// A fresh folder under the test temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "gc_store.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // Permission tests leave read-only folders behind; open them up so they can be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Number of committed transactions in the current generation of `database`'s WAL file: frames whose
/// salts match the WAL header and whose "database size after commit" field is set.
inline int CountWalCommits(const std::filesystem::path& database) {
    const std::string wal = ReadBytes(database.string() + "-wal");
    const auto be32 = [&](std::size_t at) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(wal[at])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(wal[at + 1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(wal[at + 2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(wal[at + 3]));
    };
    if (wal.size() < 32)
        return 0;
    const std::uint32_t pageSize = be32(8);
    const std::uint32_t salt1 = be32(16);
    const std::uint32_t salt2 = be32(20);
    int commits = 0;
    for (std::size_t at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize) {
        if (be32(at + 8) != salt1 || be32(at + 12) != salt2)
            break;
        if (be32(at + 4) != 0)
            ++commits;
    }
    return commits;
}

/// Runs `body` in a forked child (as the unprivileged user "nobody" when asked and running as root, so
/// file permissions apply) and returns what it returned: empty for success, else what went wrong.
inline std::string RunInChild(const std::function<std::string()>& body, bool unprivileged = false) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            result = "cannot become nobody";
        }
        if (result.empty())
            result = body();
        [[maybe_unused]] const auto written = ::write(fds[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        result += " (child died with signal " + std::to_string(WTERMSIG(status)) + ")";
    return result;
}

/// Collects failed checks inside a child process, where gtest assertions would be lost.
class ChildChecks {
public:
    void Check(bool ok, const std::string& what) {
        if (!ok)
            failures_ += what + "; ";
    }
    [[nodiscard]] std::string Result() const { return failures_; }

private:
    std::string failures_;
};

}  // namespace engine::test
