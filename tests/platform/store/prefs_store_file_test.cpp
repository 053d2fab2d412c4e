// What the store does with files it cannot use: damaged, foreign, unreadable, read-only, missing folders.
#include "platform/store/prefs_store.hpp"

#include "platform/log.hpp"
#include "store_test_support.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <random>

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::ChildChecks;
using test::ReadBytes;
using test::RunInChild;
using test::TempFolder;
using test::WriteBytes;

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

void Sql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "") << " in " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

// The bytes of a closed store file holding `count` values of each type.
std::string StoreBytes(const fs::path& scratch, int count) {
    {
        PrefsStore store(scratch);
        for (int i = 0; i < count; ++i) {
            store.SetInt("Vehicle" + std::to_string(i), i);
            store.SetFloat("Vehicle" + std::to_string(i) + "Fuel", 0.5f * static_cast<float>(i));
            store.SetString("Building" + std::to_string(i) + "PurchaseTime",
                            "12/23/2026 1:05:09 PM, building");
        }
    }
    return ReadBytes(scratch);
}

class PrefsStoreFileTest : public ::testing::Test {
protected:
    TempFolder folder_;
    fs::path file_ = folder_ / "prefs.db";
    fs::path Aside(int n) const { return file_.string() + ".corrupt-" + std::to_string(n); }

    // The fresh store in place of a set-aside file saves and reopens without complaint.
    void ExpectAWorkingFreshStore() {
        {
            PrefsStore store(file_);
            store.SetInt("coins", 1000);
            EXPECT_TRUE(store.Flush());
        }
        LogCapture log;
        const PrefsStore store(file_);
        EXPECT_EQ(log.ErrorCount(), 0) << log.Text();
        EXPECT_EQ(store.GetInt("coins"), 1000);
        EXPECT_EQ(store.Entries().size(), 1u);
    }
};

struct DamagedFile {
    const char* name;
    std::function<std::string(const fs::path& scratch)> bytes;
};

// A file that is not a store is reported in one line, kept byte for byte under a new name, and a fresh
// store starts in its place.
TEST_F(PrefsStoreFileTest, AFileThatIsNotAUsableStoreIsSetAsideAndAFreshStoreStarts) {
    const DamagedFile cases[] = {
        {"random bytes", [](const fs::path&) { return RandomBytes(8192, 7); }},
        {"text file", [](const fs::path&) { return std::string("coins=1000\nbounty=5\n"); }},
        {"truncated to half",
         [](const fs::path& scratch) {
             const std::string bytes = StoreBytes(scratch, 150);
             return bytes.substr(0, bytes.size() / 2);
         }},
        {"truncated inside the header",
         [](const fs::path& scratch) { return StoreBytes(scratch, 150).substr(0, 100); }},
        {"damaged pages",
         [](const fs::path& scratch) {
             std::string bytes = StoreBytes(scratch, 150);
             const std::string noise = RandomBytes(bytes.size() - 4096, 11);
             return bytes.replace(4096, noise.size(), noise);
         }},
        {"another program's database",
         [](const fs::path& scratch) {
             Sql(scratch,
                 "CREATE TABLE settings(name TEXT, value); INSERT INTO settings VALUES ('coins', 1000)");
             return ReadBytes(scratch);
         }},
        {"a store of a later format",
         [](const fs::path& scratch) {
             StoreBytes(scratch, 3);
             Sql(scratch, "PRAGMA user_version=2");
             return ReadBytes(scratch);
         }},
        {"a store without its table",
         [](const fs::path& scratch) {
             StoreBytes(scratch, 3);
             Sql(scratch, "DROP TABLE prefs; CREATE TABLE other(x)");
             return ReadBytes(scratch);
         }},
    };
    for (const DamagedFile& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        TempFolder scratch;
        const std::string original = damaged.bytes(scratch / "scratch.db");
        ASSERT_FALSE(original.empty());
        fs::remove(file_);
        fs::remove(Aside(1));
        WriteBytes(file_, original);
        {
            LogCapture log;
            PrefsStore store(file_);
            EXPECT_EQ(log.ErrorCount(), 1) << log.Text();
            EXPECT_TRUE(log.Contains(Aside(1).string())) << log.Text();
            EXPECT_TRUE(store.IsPersistent());
            EXPECT_TRUE(store.Entries().empty());
        }
        ASSERT_TRUE(fs::exists(Aside(1)));
        EXPECT_TRUE(ReadBytes(Aside(1)) == original) << "the aside file keeps the original bytes";
        EXPECT_FALSE(fs::exists(Aside(2)));
        ExpectAWorkingFreshStore();
    }
}

TEST_F(PrefsStoreFileTest, AsideFilesAreNeverOverwritten) {
    const std::string first = RandomBytes(5000, 1);
    const std::string second = RandomBytes(6000, 2);
    for (const std::string* bytes : {&first, &second}) {
        WriteBytes(file_, *bytes);
        LogCapture log;
        const PrefsStore store(file_);
        EXPECT_EQ(log.ErrorCount(), 1) << log.Text();
    }
    EXPECT_TRUE(ReadBytes(Aside(1)) == first);
    EXPECT_TRUE(ReadBytes(Aside(2)) == second);

    // A name taken by someone else is skipped too.
    WriteBytes(Aside(3), "taken");
    WriteBytes(file_, first);
    {
        LogCapture log;
        const PrefsStore store(file_);
    }
    EXPECT_EQ(ReadBytes(Aside(3)), "taken");
    EXPECT_TRUE(ReadBytes(Aside(4)) == first);
}

// No store the game wrote is empty, so a zero-byte file is damage (a truncation, a failed copy): it is
// reported and kept aside like any other damaged file, and a fresh store starts.
TEST_F(PrefsStoreFileTest, AZeroByteFileIsSetAsideLikeAnyDamagedFile) {
    WriteBytes(file_, "");
    LogCapture log;
    {
        PrefsStore store(file_);
        EXPECT_TRUE(store.IsPersistent());
        store.SetInt("coins", 3);
    }
    EXPECT_EQ(log.ErrorCount(), 1) << log.Text();
    EXPECT_TRUE(log.Contains("empty (0 bytes)")) << log.Text();
    ASSERT_TRUE(fs::exists(Aside(1)));
    EXPECT_EQ(fs::file_size(Aside(1)), 0u);
    EXPECT_EQ(PrefsStore(file_).GetInt("coins"), 3);
}

// Rows that an outside edit left in a form no store writes are skipped with one line; the rest loads.
TEST_F(PrefsStoreFileTest, MalformedEntriesAreSkippedAndTheRestLoads) {
    {
        PrefsStore store(file_);
        store.SetInt("coins", 1000);
        store.SetString("InputData", "GANGSTER");
    }
    Sql(file_,
        "INSERT INTO prefs VALUES ('too big', 0, 5000000000);"
        "INSERT INTO prefs VALUES ('text int', 0, 'five');"
        "INSERT INTO prefs VALUES ('null string', 2, NULL);"
        "INSERT INTO prefs VALUES ('real string', 2, 1.5);"
        "INSERT INTO prefs VALUES ('null type', NULL, 1);"
        "INSERT INTO prefs VALUES ('unknown type', 7, 1);"
        "INSERT INTO prefs VALUES ('added outside', 1, 2.5);");
    LogCapture log;
    const PrefsStore store(file_);
    EXPECT_EQ(log.ErrorCount(), 1) << log.Text();
    EXPECT_TRUE(log.Contains("6 malformed")) << log.Text();
    EXPECT_EQ(store.GetInt("coins"), 1000);
    EXPECT_EQ(store.GetString("InputData"), "GANGSTER");
    EXPECT_EQ(store.GetFloat("added outside"), 2.5f);
    EXPECT_EQ(store.Entries().size(), 3u);
    EXPECT_FALSE(fs::exists(Aside(1)));
}

TEST_F(PrefsStoreFileTest, MissingFoldersAreCreated) {
    const fs::path nested = folder_ / "player" / "data" / "prefs.db";
    {
        LogCapture log;
        PrefsStore store(nested);
        EXPECT_EQ(log.ErrorCount(), 0) << log.Text();
        store.SetInt("coins", 1);
    }
    EXPECT_EQ(PrefsStore(nested).GetInt("coins"), 1);
}

TEST_F(PrefsStoreFileTest, APathThatIsAFolderRunsInMemoryAndIsLeftAlone) {
    fs::create_directory(file_);
    WriteBytes(file_ / "keep", "x");
    LogCapture log;
    PrefsStore store(file_);
    EXPECT_EQ(log.ErrorCount(), 1) << log.Text();
    EXPECT_FALSE(store.IsPersistent());
    store.SetInt("coins", 2);
    EXPECT_EQ(store.GetInt("coins"), 2);
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(ReadBytes(file_ / "keep"), "x");
    EXPECT_FALSE(fs::exists(Aside(1)));
}

// A relative path is a file in the working folder, even one that SQLite would read as a special name.
TEST_F(PrefsStoreFileTest, RelativePathsAreFilesAndAnEmptyPathRunsInMemory) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder_.Path());
    {
        PrefsStore store(":memory:");
        EXPECT_TRUE(store.IsPersistent());
        store.SetInt("coins", 8);
    }
    EXPECT_EQ(PrefsStore(":memory:").GetInt("coins"), 8);
    fs::current_path(previous);
    EXPECT_TRUE(fs::exists(folder_ / ":memory:"));

    LogCapture log;
    const PrefsStore store{fs::path()};
    EXPECT_EQ(log.ErrorCount(), 1) << log.Text();
    EXPECT_FALSE(store.IsPersistent());
}

// Permissions only bind an unprivileged user, so these cases run in a child as "nobody".
class PrefsStorePermissionTest : public PrefsStoreFileTest {
protected:
    void SetUp() override { fs::permissions(folder_.Path(), fs::perms::all); }
    void SetMode(const fs::path& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0); }

    // Opens the store as "nobody" in a child, which must log one error line and keep the store on disk
    // (`persistent`) or in memory; `then` checks more on the open store. Empty when every check held.
    std::string OpenAsNobody(bool persistent,
                             const std::function<void(ChildChecks&, PrefsStore&, const LogCapture&)>& then) {
        return RunInChild(
            [&] {
                ChildChecks checks;
                LogCapture log;
                PrefsStore store(file_);
                checks.Check(log.ErrorCount() == 1, "one error line: " + log.Text());
                if (persistent)
                    checks.Check(store.IsPersistent(), "a fresh file");
                else
                    checks.Check(!store.IsPersistent(), "in memory");
                then(checks, store, log);
                return checks.Result();
            },
            true);
    }
};

TEST_F(PrefsStorePermissionTest, AReadOnlyFolderWithoutAFileRunsInMemory) {
    SetMode(folder_.Path(), 0555);
    const std::string result = OpenAsNobody(false, [](ChildChecks& checks, PrefsStore& store, const LogCapture& log) {
        store.SetInt("coins", 4);
        checks.Check(store.GetInt("coins") == 4, "values work in memory");
        checks.Check(!store.Flush(), "a flush saves nothing and says so");
        checks.Check(log.ErrorCount() == 1, "no further lines: " + log.Text());
    });
    EXPECT_EQ(result, "");
    EXPECT_FALSE(fs::exists(file_));
}

// A good store that cannot be written is still read, so the player's progress shows; it is not moved.
// Here the store was left by a crash, so its last flush is still in the WAL beside it.
TEST_F(PrefsStorePermissionTest, AReadOnlyStoreIsLoadedAndLeftUntouched) {
    const std::string crashed = RunInChild([&] {
        auto* store = new PrefsStore(file_);
        store->SetInt("coins", 1000);
        store->SetString("InputData", "GANGSTER");
        store->Flush();
        std::fflush(nullptr);
        ::_exit(0);
        return std::string();
    });
    ASSERT_EQ(crashed, "");
    ASSERT_TRUE(fs::exists(file_.string() + "-wal"));
    const std::string before = ReadBytes(file_);
    const std::string walBefore = ReadBytes(file_.string() + "-wal");
    for (const bool readOnlyFolder : {false, true}) {
        SCOPED_TRACE(readOnlyFolder ? "read-only folder" : "read-only file");
        SetMode(file_, readOnlyFolder ? 0644 : 0444);
        SetMode(folder_.Path(), readOnlyFolder ? 0555 : 0777);
        const std::string result = OpenAsNobody(false, [](ChildChecks& checks, PrefsStore& store, const LogCapture&) {
            checks.Check(store.GetInt("coins") == 1000 && store.GetString("InputData") == "GANGSTER", "values loaded");
            store.SetInt("coins", 1);
        });
        EXPECT_EQ(result, "");
        SetMode(folder_.Path(), 0777);
        EXPECT_TRUE(ReadBytes(file_) == before);
        EXPECT_TRUE(ReadBytes(file_.string() + "-wal") == walBefore);
        EXPECT_FALSE(fs::exists(Aside(1)));
    }
}

TEST_F(PrefsStorePermissionTest, AnUnreadableFileIsSetAside) {
    {
        PrefsStore store(file_);
        store.SetInt("coins", 1000);
    }
    const std::string before = ReadBytes(file_);
    SetMode(file_, 0000);
    const std::string result = OpenAsNobody(true, [](ChildChecks& checks, PrefsStore& store, const LogCapture&) {
        checks.Check(store.Entries().empty(), "fresh");
        store.SetInt("coins", 5);
        checks.Check(store.Flush(), "saves");
    });
    EXPECT_EQ(result, "");
    EXPECT_TRUE(ReadBytes(Aside(1)) == before);
    LogCapture log;
    const PrefsStore store(file_);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Text();
    EXPECT_EQ(store.GetInt("coins"), 5);
}

TEST_F(PrefsStorePermissionTest, ADamagedFileInAReadOnlyFolderRunsInMemoryAndStaysInPlace) {
    const std::string garbage = RandomBytes(4096, 3);
    WriteBytes(file_, garbage);
    SetMode(folder_.Path(), 0555);
    const std::string result = OpenAsNobody(false, [](ChildChecks& checks, PrefsStore& store, const LogCapture&) {
        checks.Check(store.Entries().empty(), "nothing loaded");
    });
    EXPECT_EQ(result, "");
    SetMode(folder_.Path(), 0777);
    EXPECT_TRUE(ReadBytes(file_) == garbage);
    EXPECT_FALSE(fs::exists(Aside(1)));
}

}  // namespace
}  // namespace engine
