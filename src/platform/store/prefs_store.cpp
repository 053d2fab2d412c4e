#include "platform/store/prefs_store.hpp"

#include "platform/log.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace engine {
namespace fs = std::filesystem;
namespace {

// Marks a database as a store file (the bytes "GCS1"), so a foreign SQLite file is never mistaken for one.
constexpr int kApplicationId = 0x47435331;
constexpr int kSchemaVersion = 1;
// Short: a flush must not stall a frame for long. Another program holding the file is reported instead.
constexpr int kBusyTimeoutMs = 250;

// type: 0 int, 1 float, 2 string. No constraints beyond the key: the integrity check at open would
// reject the whole file for one bad row, while loading skips just that row.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER, value) WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, type, value FROM prefs";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// An open store file with the statements every flush reuses. Statements are declared after the
// database so they are finalized before it closes.
struct Connection {
    Database db;
    Statement begin;
    Statement commit;
    Statement rollback;
    Statement upsert;
};

struct Slot {
    PrefsStore::Value value;
    bool dirty = false;
};
using Map = std::map<std::string, Slot, std::less<>>;

// Why a file could not be used: Unusable files (damaged, foreign, unreadable) are set aside and replaced;
// Environment failures (file in use, folder problems, disk errors) leave the file as it is.
enum class Failure { None, Unusable, Environment };

struct Outcome {
    Failure failure = Failure::None;
    std::string reason;
};

Outcome FromSqlite(sqlite3* db, int rc, std::string_view during) {
    const int primary = rc & 0xff;
    const bool unusable = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || rc == SQLITE_IOERR_READ ||
                          rc == SQLITE_IOERR_SHORT_READ;
    const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return {unusable ? Failure::Unusable : Failure::Environment, fmt::format("{}: {}", during, message)};
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

Statement Prepare(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    return Statement(raw);
}

// Runs a query whose first row's first column is wanted.
int QueryFirst(sqlite3* db, const char* sql, std::int64_t* number, std::string* text) {
    int rc = SQLITE_OK;
    Statement statement = Prepare(db, sql, rc);
    if (rc != SQLITE_OK)
        return rc;
    rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) {
        if (number != nullptr)
            *number = sqlite3_column_int64(statement.get(), 0);
        if (text != nullptr) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement.get(), 0));
            const int size = sqlite3_column_bytes(statement.get(), 0);
            text->assign(bytes != nullptr ? bytes : "",
                         bytes != nullptr ? static_cast<std::size_t>(size) : 0);
        }
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string ColumnBytes(sqlite3_stmt* statement, int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

// Reads one row; false when it does not hold a value this store could have written.
bool ReadRow(sqlite3_stmt* row, Map& map) {
    const int keyType = sqlite3_column_type(row, 0);
    if ((keyType != SQLITE_TEXT && keyType != SQLITE_BLOB) || sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
        return false;
    }
    const int valueType = sqlite3_column_type(row, 2);
    PrefsStore::Value value;
    switch (sqlite3_column_int64(row, 1)) {
        case 0: {
            const std::int64_t number = sqlite3_column_int64(row, 2);
            if (valueType != SQLITE_INTEGER || number < std::numeric_limits<std::int32_t>::min() ||
                number > std::numeric_limits<std::int32_t>::max()) {
                return false;
            }
            value = static_cast<std::int32_t>(number);
            break;
        }
        case 1:
            if (valueType == SQLITE_FLOAT) {
                value = static_cast<float>(sqlite3_column_double(row, 2));
            } else if (valueType == SQLITE_INTEGER) {
                // NaN cannot be stored as a REAL (SQLite turns it into NULL), so floats that are NaN
                // are kept as their bit pattern.
                const std::int64_t bits = sqlite3_column_int64(row, 2);
                if (bits < 0 || bits > std::numeric_limits<std::uint32_t>::max())
                    return false;
                value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
            } else {
                return false;
            }
            break;
        case 2:
            if (valueType != SQLITE_BLOB && valueType != SQLITE_TEXT)
                return false;
            value = ColumnBytes(row, 2);
            break;
        default:
            return false;
    }
    map.insert_or_assign(ColumnBytes(row, 0), Slot{std::move(value), false});
    return true;
}

// Checks that `db` is a store file and loads it; `empty` tells a database with nothing in it (a new file).
Outcome CheckAndLoad(sqlite3* db, Map& map, int& skipped, bool& empty) {
    std::int64_t applicationId = 0;
    std::int64_t version = 0;
    std::int64_t objects = 0;
    if (int rc = QueryFirst(db, "PRAGMA application_id", &applicationId, nullptr); rc != SQLITE_OK) {
        return FromSqlite(db, rc, "reading the header");
    }
    if (int rc = QueryFirst(db, "PRAGMA user_version", &version, nullptr); rc != SQLITE_OK) {
        return FromSqlite(db, rc, "reading the header");
    }
    if (int rc = QueryFirst(db, "SELECT count(*) FROM sqlite_schema", &objects, nullptr); rc != SQLITE_OK) {
        return FromSqlite(db, rc, "reading the schema");
    }
    empty = objects == 0 && applicationId == 0;
    if (empty)
        return {};
    if (applicationId != kApplicationId) {
        return {Failure::Unusable, fmt::format("not a store file: application id {:#x}", applicationId)};
    }
    if (version != kSchemaVersion) {
        return {Failure::Unusable, fmt::format("store format {} is not {}", version, kSchemaVersion)};
    }
    std::string check;
    if (int rc = QueryFirst(db, "PRAGMA quick_check", nullptr, &check); rc != SQLITE_OK) {
        return FromSqlite(db, rc, "checking integrity");
    }
    if (check != "ok")
        return {Failure::Unusable, fmt::format("integrity check: {}", check)};

    int rc = SQLITE_OK;
    Statement select = Prepare(db, kSelectAll, rc);
    if (rc != SQLITE_OK) {
        Outcome outcome = FromSqlite(db, rc, "wrong schema");
        if ((rc & 0xff) == SQLITE_ERROR)
            outcome.failure = Failure::Unusable;
        return outcome;
    }
    Map loaded;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        if (!ReadRow(select.get(), loaded))
            ++skipped;
    }
    if (rc != SQLITE_DONE)
        return FromSqlite(db, rc, "reading values");
    map = std::move(loaded);
    return {};
}

Outcome OpenReadWrite(const fs::path& file, Connection& out, Map& map, int& skipped) {
    sqlite3* raw = nullptr;
    const int openRc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection connection{Database(raw), {}, {}, {}, {}};
    sqlite3* db = connection.db.get();
    if (openRc != SQLITE_OK)
        return {Failure::Environment, fmt::format("cannot open: {}", sqlite3_errstr(openRc))};
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Exclusive locking, set before the first read: a second process (another copy of the game) cannot
    // share the file and silently overwrite this one's values, and the WAL index lives in heap memory,
    // so no -shm file is needed.
    // synchronous=NORMAL: in WAL mode a commit survives a crash of the process without an fsync; the
    // store's background step syncs the log, so a power cut or an OS crash cannot roll back a flush
    // older than about a second, and the frame never waits on the disk.
    if (int rc = Exec(db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA synchronous=NORMAL"); rc != SQLITE_OK) {
        return FromSqlite(db, rc, "configuring");
    }
    bool empty = false;
    if (Outcome outcome = CheckAndLoad(db, map, skipped, empty); outcome.failure != Failure::None) {
        return outcome;
    }
    std::string mode;
    if (int rc = QueryFirst(db, "PRAGMA journal_mode=WAL", nullptr, &mode); rc != SQLITE_OK) {
        return FromSqlite(db, rc, "switching to WAL");
    }
    if (mode != "wal")
        Log::Info("store file {}: journal mode is {}, not wal", file.string(), mode);
    // Both branches take the write lock, which exclusive mode keeps until the store closes.
    if (empty) {
        const std::string create =
            fmt::format("BEGIN IMMEDIATE; PRAGMA application_id={}; PRAGMA user_version={}; {}; COMMIT",
                        kApplicationId, kSchemaVersion, kCreateTable);
        if (int rc = Exec(db, create.c_str()); rc != SQLITE_OK) {
            Outcome outcome = FromSqlite(db, rc, "creating the store");
            Exec(db, "ROLLBACK");
            outcome.failure = Failure::Environment;
            return outcome;
        }
    } else if (int rc = Exec(db, "BEGIN IMMEDIATE; COMMIT"); rc != SQLITE_OK) {
        return FromSqlite(db, rc, "locking");
    }
    int rc = SQLITE_OK;
    const std::pair<Statement*, const char*> statements[] = {{&connection.begin, "BEGIN IMMEDIATE"},
                                                             {&connection.commit, "COMMIT"},
                                                             {&connection.rollback, "ROLLBACK"},
                                                             {&connection.upsert, kUpsert}};
    for (const auto& [statement, sql] : statements) {
        *statement = Prepare(db, sql, rc);
        if (rc != SQLITE_OK)
            return FromSqlite(db, rc, "preparing");
    }
    out = std::move(connection);
    return {};
}

std::string FileUri(const fs::path& file) {
    std::string uri = "file:";
    for (const unsigned char c : file.native()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri += fmt::format("%{:02X}", c);
        }
    }
    return uri + "?immutable=1";
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    return fs::path(file.native() + std::string(suffix));
}

bool Exists(const fs::path& file) {
    std::error_code ec;
    return fs::symlink_status(file, ec).type() != fs::file_type::not_found && !ec;
}

// Loads a file that this process may read but not write. SQLite cannot read a WAL that was not
// checkpointed yet (left by a crash) without writing beside it, so the file and its WAL are read from a
// private copy; without a temporary folder an immutable connection reads the main file alone.
Outcome LoadReadOnly(const fs::path& file, Map& map, int& skipped) {
    std::error_code ec;
    std::string copyFolder = (fs::temp_directory_path(ec) / "gc_store_copy.XXXXXX").string();
    if (!ec && ::mkdtemp(copyFolder.data()) != nullptr) {
        const fs::path copy = fs::path(copyFolder) / "store";
        fs::copy_file(file, copy, ec);
        if (!ec && Exists(WithSuffix(file, "-wal")))
            fs::copy_file(WithSuffix(file, "-wal"), WithSuffix(copy, "-wal"), ec);
        Outcome outcome{Failure::Environment, fmt::format("cannot copy: {}", ec.message())};
        if (!ec) {
            sqlite3* raw = nullptr;
            const int openRc = sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
            Database db(raw);
            outcome = {Failure::Environment, fmt::format("cannot open a copy: {}", sqlite3_errstr(openRc))};
            if (openRc == SQLITE_OK) {
                sqlite3_extended_result_codes(db.get(), 1);
                bool empty = false;
                outcome = CheckAndLoad(db.get(), map, skipped, empty);
            }
        }
        fs::remove_all(copyFolder, ec);
        if (outcome.failure != Failure::Environment)
            return outcome;
    }
    sqlite3* raw = nullptr;
    const int openRc =
        sqlite3_open_v2(FileUri(file).c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Database db(raw);
    if (openRc != SQLITE_OK)
        return {Failure::Environment, fmt::format("cannot open: {}", sqlite3_errstr(openRc))};
    sqlite3_extended_result_codes(db.get(), 1);
    bool empty = false;
    return CheckAndLoad(db.get(), map, skipped, empty);
}

// Renames without ever replacing an existing `to`; returns 0 or an errno value (EEXIST when taken).
int RenameNoReplace(const fs::path& from, const fs::path& to) {
#if defined(__GLIBC__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // File systems without the flag: a hard link never replaces either; one without links gets a check.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST || Exists(to))
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves `file` (and its journal files, which belong to it) to the first free "<file>.corrupt-<n>".
std::optional<fs::path> SetAside(const fs::path& file, std::string& error) {
    constexpr int kMaxAsideFiles = 10'000;
    for (int n = 1; n <= kMaxAsideFiles; ++n) {
        const fs::path aside = WithSuffix(file, ".corrupt-" + std::to_string(n));
        if (Exists(aside) || Exists(WithSuffix(aside, "-wal")) || Exists(WithSuffix(aside, "-journal")))
            continue;
        const int rc = RenameNoReplace(file, aside);
        if (rc == EEXIST)
            continue;
        if (rc != 0) {
            error = std::strerror(rc);
            return std::nullopt;
        }
        for (const std::string_view journal : {"-wal", "-journal"}) {
            const fs::path from = WithSuffix(file, journal);
            // A journal left beside the fresh store would be replayed into it; if it cannot go with its
            // file it has to go.
            if (Exists(from) && RenameNoReplace(from, WithSuffix(aside, journal)) != 0)
                ::unlink(from.c_str());
        }
        ::unlink(WithSuffix(file, "-shm").c_str());
        return aside;
    }
    error = "too many files set aside already";
    return std::nullopt;
}

bool SameValue(const PrefsStore::Value& a, const PrefsStore::Value& b) {
    if (a.index() != b.index())
        return false;
    if (const float* f = std::get_if<float>(&a)) {
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    }
    return a == b;
}

void AppendEscaped(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (u < 0x20 || u == 0x7f) {
                    out += fmt::format("\\x{:02x}", u);
                } else {
                    out.push_back(c);
                }
        }
    }
}

bool IsPlainKey(std::string_view key) {
    if (key.empty())
        return false;
    for (const char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '"' || c == '\\' || c == '=')
            return false;
    }
    return true;
}

}  // namespace

// Makes the store's log durable off the main thread: each commit bumps `committed`; the thread waits a
// moment to gather commits, syncs the log file and publishes how far it got in `durable`.
class Durability {
public:
    Durability(fs::path log, fs::path folder, float delaySeconds, std::function<int(int)> sync)
        : log_(std::move(log)),
          folder_(std::move(folder)),
          delay_(std::chrono::duration<double>(std::clamp(std::isfinite(delaySeconds) ? delaySeconds : 0.1f,
                                                          0.0f, 1.0f))),
          sync_(std::move(sync)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~Durability() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    Durability(const Durability&) = delete;
    Durability& operator=(const Durability&) = delete;

    /// A commit reached the log. Wakes the thread only when it is idle: while it gathers or syncs it
    /// takes the new commit along anyway, and a needless wake-up costs the frame a context switch.
    void Committed() {
        bool idle = false;
        {
            std::lock_guard lock(mutex_);
            ++committed_;
            idle = idle_;
        }
        if (idle)
            wake_.notify_one();
    }
    /// Waits until every commit so far is durable; false after `timeout` or when syncing fails.
    bool Wait(std::chrono::duration<double> timeout) {
        std::unique_lock lock(mutex_);
        const std::uint64_t target = committed_;
        if (durable_ >= target)
            return true;
        urgent_ = true;
        failing_ = false;
        wake_.notify_one();
        done_.wait_for(lock, timeout, [&] { return durable_ >= target || failing_; });
        return durable_ >= target;
    }
    [[nodiscard]] bool Durable() const {
        std::lock_guard lock(mutex_);
        return durable_ >= committed_;
    }
    /// What went wrong, once per run of failures (the main thread logs it: logging is main-thread only).
    std::optional<std::string> TakeProblem() {
        std::lock_guard lock(mutex_);
        if (!problemNew_)
            return std::nullopt;
        problemNew_ = false;
        return problem_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            idle_ = true;
            wake_.wait(lock, [&] { return stop_ || committed_ > durable_; });
            idle_ = false;
            if (committed_ == durable_)
                return;
            // Gather the commits of the next moment into one sync, unless someone waits for it.
            if (!urgent_ && !stop_)
                wake_.wait_for(lock, delay_, [&] { return stop_ || urgent_; });
            urgent_ = false;
            const std::uint64_t target = committed_;
            lock.unlock();
            const bool synced = Sync();
            lock.lock();
            if (synced) {
                durable_ = target;
                failing_ = false;
                problem_.clear();
            } else {
                failing_ = true;
                if (problem_.empty()) {
                    problem_ = attempt_;
                    problemNew_ = true;
                }
            }
            done_.notify_all();
            if (!synced && !stop_)
                wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stop_ || urgent_; });
            if (!synced && stop_)
                return;
        }
    }
    // Background thread only.
    bool Sync() {
        if (fd_ < 0) {
            fd_ = ::open(log_.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) {
                attempt_ = fmt::format("cannot open {}: {}", log_.string(), std::strerror(errno));
                return false;
            }
            // The log's name in its folder must survive a power cut too.
            if (const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
        }
        const int rc = sync_ ? sync_(fd_) : ::fdatasync(fd_);
        if (rc != 0) {
            attempt_ = fmt::format("cannot sync {}: {}", log_.string(), std::strerror(errno));
            return false;
        }
        return true;
    }

    const fs::path log_;
    const fs::path folder_;
    const std::chrono::duration<double> delay_;
    const std::function<int(int)> sync_;
    int fd_ = -1;          // the log, open on the background thread
    std::string attempt_;  // background thread only: why the last sync failed
    mutable std::mutex mutex_;
    std::string problem_;  // the failure of the current run of failures
    bool problemNew_ = false;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::uint64_t committed_ = 0;
    std::uint64_t durable_ = 0;
    bool idle_ = false;  // the thread waits for a commit
    bool urgent_ = false;
    bool failing_ = false;
    bool stop_ = false;
    std::thread thread_;
};

struct PrefsStore::Impl {
    PrefsStoreSettings settings;
    fs::path file;
    Map map;
    std::vector<Map::iterator> dirty;
    double unsavedSeconds = 0.0;
    Connection connection;
    bool inMemoryByDesign = false;
    bool flushFailing = false;
    // Declared after the connection: it stops (after a last sync) before the file closes.
    std::unique_ptr<Durability> durability;

    ~Impl() {
        FlushDurable();
        durability.reset();
    }

    bool FlushDurable() {
        const bool flushed = Flush();
        if (!flushed || !durability)
            return flushed;
        const bool durable = durability->Wait(std::chrono::seconds(2));
        ReportDurability();
        if (!durable)
            Log::Error("store file {}: the flushed values are not durable yet", file.string());
        return durable;
    }
    void ReportDurability() {
        if (!durability)
            return;
        if (const auto problem = durability->TakeProblem())
            Log::Error("store file {}: {}; flushed values survive a crash of the game but not a power cut",
                       file.string(), *problem);
    }

    void Open();
    void StartFreshAfter(const std::string& reason);
    void OpenReadOnly(const std::string& reason);
    void RunInMemory(const std::string& reason) {
        connection = {};
        Log::Error("store file {} {}; running in memory only, nothing will be saved", file.string(), reason);
    }
    void ReportSkipped(int skipped) const {
        if (skipped > 0) {
            Log::Error("store file {}: skipped {} malformed entries", file.string(), skipped);
        }
    }

    void MarkDirty(Map::iterator it) {
        if (!connection.db || it->second.dirty)
            return;
        if (dirty.empty())
            unsavedSeconds = 0.0;
        it->second.dirty = true;
        dirty.push_back(it);
    }

    void Set(std::string_view key, Value&& value) {
        auto it = map.find(key);
        if (it == map.end()) {
            it = map.emplace(std::string(key), Slot{std::move(value), false}).first;
        } else if (SameValue(it->second.value, value)) {
            return;
        } else {
            it->second.value = std::move(value);
        }
        MarkDirty(it);
    }

    [[nodiscard]] const Value* Find(std::string_view key) const {
        const auto it = map.find(key);
        return it == map.end() ? nullptr : &it->second.value;
    }

    bool Flush();
};

void PrefsStore::Impl::Open() {
    if (file.empty()) {
        Log::Error("store file has no path; running in memory only, nothing will be saved");
        return;
    }
    // SQLite gives names like ":memory:" a meaning of their own; a relative path is a file.
    if (file.is_relative())
        file = fs::path(".") / file;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    const bool exists = fs::exists(status);
    if (exists && !fs::is_regular_file(status)) {
        RunInMemory("is not a regular file");
        return;
    }
    // No store this game wrote is empty: opening one sets its format before any value is written. A
    // zero-byte file (a truncation, a failed copy) is set aside like any other damaged file, unless a
    // write-ahead log beside it holds the content.
    if (exists && fs::file_size(file, ec) == 0 && !ec) {
        const fs::path wal = WithSuffix(file, "-wal");
        std::error_code walError;
        if (!fs::exists(wal, walError) || fs::file_size(wal, walError) == 0) {
            StartFreshAfter("it is empty (0 bytes)");
            return;
        }
    }
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!exists) {
        fs::create_directories(folder, ec);
        if (ec) {
            RunInMemory(fmt::format("cannot be created: folder {}: {}", folder.string(), ec.message()));
            return;
        }
    }
    if (exists && ::access(file.c_str(), R_OK) != 0) {
        StartFreshAfter(fmt::format("cannot be read: {}", std::strerror(errno)));
        return;
    }
    if (exists && ::access(file.c_str(), W_OK) != 0) {
        OpenReadOnly(fmt::format("file: {}", std::strerror(errno)));
        return;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        const std::string why = fmt::format("folder {}: {}", folder.string(), std::strerror(errno));
        if (exists) {
            OpenReadOnly(why);
        } else {
            RunInMemory("cannot be created: " + why);
        }
        return;
    }
    int skipped = 0;
    const Outcome outcome = OpenReadWrite(file, connection, map, skipped);
    switch (outcome.failure) {
        case Failure::None:
            ReportSkipped(skipped);
            break;
        case Failure::Unusable:
            StartFreshAfter(outcome.reason);
            break;
        case Failure::Environment:
            RunInMemory(fmt::format("cannot be used ({})", outcome.reason));
            break;
    }
}

void PrefsStore::Impl::StartFreshAfter(const std::string& reason) {
    connection = {};
    map.clear();
    std::string error;
    const std::optional<fs::path> aside = SetAside(file, error);
    if (!aside) {
        RunInMemory(fmt::format("is unusable ({}) and could not be set aside ({})", reason, error));
        return;
    }
    int skipped = 0;
    const Outcome fresh = OpenReadWrite(file, connection, map, skipped);
    if (fresh.failure != Failure::None) {
        connection = {};
        map.clear();
        RunInMemory(
            fmt::format("was unusable ({}) and is kept as {}, but a fresh store cannot be created ({})",
                        reason, aside->string(), fresh.reason));
        return;
    }
    Log::Error("store file {} was unusable ({}); kept it as {} and started a fresh store", file.string(),
               reason, aside->string());
}

void PrefsStore::Impl::OpenReadOnly(const std::string& reason) {
    int skipped = 0;
    const Outcome outcome = LoadReadOnly(file, map, skipped);
    if (outcome.failure == Failure::Unusable) {
        StartFreshAfter(outcome.reason);
        return;
    }
    if (outcome.failure == Failure::Environment) {
        RunInMemory(fmt::format("is read-only ({}) and cannot be read ({})", reason, outcome.reason));
        return;
    }
    RunInMemory(fmt::format("is read-only ({}); its {} values are loaded", reason, map.size()));
    ReportSkipped(skipped);
}

bool PrefsStore::Impl::Flush() {
    if (!connection.db)
        return inMemoryByDesign;
    ReportDurability();
    if (dirty.empty())
        return true;
    sqlite3* db = connection.db.get();
    const auto step = [](const Statement& statement) {
        const int rc = sqlite3_step(statement.get());
        sqlite3_reset(statement.get());
        return rc;
    };
    sqlite3_stmt* upsert = connection.upsert.get();
    int rc = step(connection.begin);
    for (auto it = dirty.begin(); rc == SQLITE_DONE && it != dirty.end(); ++it) {
        const std::string& key = (*it)->first;
        const Value& value = (*it)->second.value;
        sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int(upsert, 2, static_cast<int>(value.index()));
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            sqlite3_bind_int(upsert, 3, *number);
        } else if (const auto* real = std::get_if<float>(&value)) {
            if (std::isnan(*real)) {
                sqlite3_bind_int64(upsert, 3, std::bit_cast<std::uint32_t>(*real));
            } else {
                sqlite3_bind_double(upsert, 3, *real);
            }
        } else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_blob64(upsert, 3, text.data(), text.size(), SQLITE_STATIC);
        }
        rc = step(connection.upsert);
    }
    sqlite3_clear_bindings(upsert);
    if (rc == SQLITE_DONE)
        rc = step(connection.commit);
    unsavedSeconds = 0.0;
    if (rc != SQLITE_DONE) {
        const std::string message = sqlite3_errmsg(db);
        if (sqlite3_get_autocommit(db) == 0)
            step(connection.rollback);
        if (!flushFailing) {
            Log::Error("store file {}: flush failed ({}); {} values stay unsaved and will be retried",
                       file.string(), message, dirty.size());
        }
        flushFailing = true;
        return false;
    }
    for (const Map::iterator it : dirty) it->second.dirty = false;
    dirty.clear();
    if (!durability)
        durability = std::make_unique<Durability>(WithSuffix(file, "-wal"),
                                                  file.has_parent_path() ? file.parent_path() : fs::path("."),
                                                  settings.durabilityDelaySeconds, settings.syncFile);
    durability->Committed();
    if (flushFailing)
        Log::Info("store file {}: flushing works again", file.string());
    flushFailing = false;
    return true;
}

PrefsStore::PrefsStore(const fs::path& file, PrefsStoreSettings settings) : impl_(std::make_unique<Impl>()) {
    if (std::isnan(settings.flushIntervalSeconds))
        settings.flushIntervalSeconds = PrefsStoreSettings{}.flushIntervalSeconds;
    impl_->settings = settings;
    impl_->file = file;
    impl_->Open();
}

PrefsStore::PrefsStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PrefsStore PrefsStore::InMemory() {
    auto impl = std::make_unique<Impl>();
    impl->inMemoryByDesign = true;
    return PrefsStore(std::move(impl));
}

PrefsStore::~PrefsStore() = default;
PrefsStore::PrefsStore(PrefsStore&&) noexcept = default;
PrefsStore& PrefsStore::operator=(PrefsStore&&) noexcept = default;

std::int32_t PrefsStore::GetInt(std::string_view key, std::int32_t fallback) const {
    const Value* value = impl_->Find(key);
    const auto* number = value != nullptr ? std::get_if<std::int32_t>(value) : nullptr;
    return number != nullptr ? *number : fallback;
}

float PrefsStore::GetFloat(std::string_view key, float fallback) const {
    const Value* value = impl_->Find(key);
    const auto* real = value != nullptr ? std::get_if<float>(value) : nullptr;
    return real != nullptr ? *real : fallback;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view fallback) const {
    const Value* value = impl_->Find(key);
    const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return text != nullptr ? *text : std::string(fallback);
}

bool PrefsStore::HasKey(std::string_view key) const {
    return impl_->Find(key) != nullptr;
}

std::optional<PrefsStore::Type> PrefsStore::TypeOf(std::string_view key) const {
    const Value* value = impl_->Find(key);
    if (value == nullptr)
        return std::nullopt;
    return static_cast<Type>(value->index());
}

void PrefsStore::SetInt(std::string_view key, std::int32_t value) {
    impl_->Set(key, Value(value));
}

void PrefsStore::SetFloat(std::string_view key, float value) {
    impl_->Set(key, Value(value));
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
    if (const Value* old = impl_->Find(key)) {
        const auto* text = std::get_if<std::string>(old);
        if (text != nullptr && *text == value)
            return;
    }
    impl_->Set(key, Value(std::string(value)));
}

bool PrefsStore::Flush() {
    return impl_->Flush();
}

bool PrefsStore::FlushDurable() {
    return impl_->FlushDurable();
}

bool PrefsStore::IsDurable() const {
    return !impl_->durability || impl_->durability->Durable();
}

void PrefsStore::Tick(float realSeconds) {
    Impl& impl = *impl_;
    if (impl.dirty.empty())
        return;
    if (realSeconds > 0.0f)
        impl.unsavedSeconds += realSeconds;
    if (impl.unsavedSeconds >= impl.settings.flushIntervalSeconds)
        impl.Flush();
}

bool PrefsStore::HasUnsavedChanges() const {
    return !impl_->dirty.empty();
}

bool PrefsStore::IsPersistent() const {
    return impl_->connection.db != nullptr;
}

const fs::path& PrefsStore::File() const {
    return impl_->file;
}

std::vector<PrefsStore::Entry> PrefsStore::Entries() const {
    std::vector<Entry> entries;
    entries.reserve(impl_->map.size());
    for (const auto& [key, slot] : impl_->map) {
        entries.push_back(Entry{key, static_cast<Type>(slot.value.index()), slot.value});
    }
    return entries;
}

std::string PrefsStore::DumpText() const {
    std::string out;
    for (const auto& [key, slot] : impl_->map) {
        if (IsPlainKey(key)) {
            out += key;
        } else {
            out.push_back('"');
            AppendEscaped(out, key);
            out.push_back('"');
        }
        if (const auto* number = std::get_if<std::int32_t>(&slot.value)) {
            out += fmt::format(" = int {}\n", *number);
        } else if (const auto* real = std::get_if<float>(&slot.value)) {
            char buffer[32];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, *real);
            out += " = float ";
            out.append(buffer, result.ptr);
            out.push_back('\n');
        } else {
            out += " = string \"";
            AppendEscaped(out, std::get<std::string>(slot.value));
            out += "\"\n";
        }
    }
    return out;
}

}  // namespace engine
