#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

/// Settings of a PrefsStore, fixed when it is opened.
struct PrefsStoreSettings {
    /// Seconds of real time that a written value may wait before Tick flushes it; 0 or less flushes on
    /// every Tick that finds unsaved data.
    float flushIntervalSeconds = 10.0f;
    /// Seconds the background step gathers flushes before it makes them durable (at most 1 s is
    /// used); a durable flush does not wait for it.
    float durabilityDelaySeconds = 0.1f;
    /// How the background step makes the log durable; fdatasync when empty. Tests watch it through this.
    std::function<int(int fd)> syncFile;
};

/// The persistent key-value store of the player's progress: case-sensitive keys (any bytes) holding a
/// 32-bit integer, a 32-bit float or a string (any bytes, NUL included).
///
/// Reads and writes work on an in-memory copy loaded at open, so they never touch the disk. Flush
/// writes every value changed since the last flush in one SQLite transaction into the write-ahead log
/// (WAL mode, synchronous=NORMAL): once it returns the values survive the process being killed, and a
/// background thread makes the log durable against a power cut or an OS crash within a second (an
/// fdatasync of the log), so a flush never waits on the disk. FlushDurable also waits for that step;
/// the engine calls Tick every frame (which flushes once a value has waited the flush interval) and
/// FlushDurable on pause, quit and scene change; the destructor does too. A crash loses at most the
/// values written since the last flush and never damages what was flushed. A file that cannot be used is reported with one error line: a damaged,
/// foreign or unreadable one is kept aside, byte for byte, as "<file>.corrupt-<n>" (never replacing an
/// earlier one) and a fresh store starts in its place; one that is read-only is loaded but not written;
/// one in use by another process is left alone; in these last cases, and when no file can be created,
/// the store runs in memory only.
///
/// Main thread only (the background step touches only the log file's data). Nothing here throws.
class PrefsStore {
public:
    enum class Type { Int, Float, String };
    using Value = std::variant<std::int32_t, float, std::string>;

    /// One stored value, as listed by Entries().
    struct Entry {
        std::string key;
        Type type;
        Value value;
    };

    /// Opens (or creates) the store file `file`, creating missing parent folders. Never fails: see the
    /// class notes for what happens to a file that cannot be used.
    explicit PrefsStore(const std::filesystem::path& file, PrefsStoreSettings settings = {});

    /// A store that keeps its values in memory only, for tests of code that uses a store.
    [[nodiscard]] static PrefsStore InMemory();

    /// Flushes, then closes the file.
    ~PrefsStore();

    // Deleted on purpose: one object owns the file and its unsaved values.
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;
    /// A moved-from store may only be destroyed or assigned to.
    PrefsStore(PrefsStore&&) noexcept;
    PrefsStore& operator=(PrefsStore&&) noexcept;

    /// The value under `key`, or `fallback` when the key is absent or holds another type.
    [[nodiscard]] std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
    [[nodiscard]] float GetFloat(std::string_view key, float fallback = 0.0f) const;
    [[nodiscard]] std::string GetString(std::string_view key, std::string_view fallback = {}) const;

    [[nodiscard]] bool HasKey(std::string_view key) const;
    /// The type stored under `key`; nullopt when absent.
    [[nodiscard]] std::optional<Type> TypeOf(std::string_view key) const;

    /// Stores `value` under `key`, replacing any earlier value of any type. Reaches the disk at the
    /// next flush; writing the value a key already holds changes nothing.
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    /// Writes every unsaved value to the file in one transaction; once this returns true they survive
    /// the process being killed, and they are durable against power loss within a second (see
    /// IsDurable). Returns false when the store has no file (nothing is saved) or the write failed;
    /// failed values stay unsaved and are retried by the next flush (one error line per run of
    /// failures). A store made by InMemory() returns true.
    bool Flush();
    /// Flush, then waits until everything flushed is durable (at most 2 s; false, with a log line, when
    /// the log could not be synced). For pause, quit and scene change.
    bool FlushDurable();
    /// Whether every flush so far has been made durable by the background step (true with no file).
    [[nodiscard]] bool IsDurable() const;

    /// Called by the engine every frame with the frame's real (unscaled) time in seconds: flushes once
    /// unsaved data has waited the flush interval.
    void Tick(float realSeconds);

    /// Whether some written value has not reached the file yet.
    [[nodiscard]] bool HasUnsavedChanges() const;
    /// Whether values are saved to a file (false for InMemory() and after falling back to memory).
    [[nodiscard]] bool IsPersistent() const;
    /// The file given at open (a relative one with "./" in front); empty for InMemory().
    [[nodiscard]] const std::filesystem::path& File() const;

    /// Every entry, sorted by key (byte order).
    [[nodiscard]] std::vector<Entry> Entries() const;
    /// A readable listing, one `key = type value` line per entry in key order; strings are quoted and
    /// bytes that are not printable are escaped (\n, \", \\, \xNN).
    [[nodiscard]] std::string DumpText() const;

private:
    struct Impl;
    explicit PrefsStore(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
