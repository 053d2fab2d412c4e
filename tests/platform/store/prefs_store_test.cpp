#include "platform/store/prefs_store.hpp"

#include "platform/log.hpp"
#include "store_test_support.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <bit>
#include <filesystem>
#include <chrono>
#include <limits>
#include <optional>
#include <mutex>
#include <thread>
#include <poll.h>
#include <unistd.h>

namespace engine {
namespace {

using test::ChildChecks;
using test::CountWalCommits;
using test::RunInChild;
using test::TempFolder;

std::uint32_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

class PrefsStoreTest : public ::testing::Test {
protected:
    [[nodiscard]] PrefsStore Open(PrefsStoreSettings settings = {}) const {
        return PrefsStore(file_, settings);
    }

    TempFolder folder_;
    std::filesystem::path file_ = folder_ / "prefs.db";
};

TEST_F(PrefsStoreTest, AbsentKeysReadAsTheDefaultTheReaderPasses) {
    PrefsStore store = Open();
    EXPECT_FALSE(store.HasKey("coins"));
    EXPECT_EQ(store.TypeOf("coins"), std::nullopt);
    EXPECT_EQ(store.GetInt("coins"), 0);
    EXPECT_EQ(store.GetInt("coins", 42), 42);
    EXPECT_EQ(store.GetFloat("Sound"), 0.0f);
    EXPECT_EQ(store.GetFloat("Sound", 1.0f), 1.0f);
    EXPECT_EQ(store.GetString("InputData"), "");
    EXPECT_EQ(store.GetString("InputData", "GANGSTER"), "GANGSTER");
}

// Every value comes back bit for bit, from memory and from the file after a reopen.
TEST_F(PrefsStoreTest, EveryTypeRoundTripsExactlyThroughTheFile) {
    const std::pair<std::string, std::int32_t> ints[] = {{"zero", 0},
                                                         {"coins", 1000},
                                                         {"negative", -7},
                                                         {"max", std::numeric_limits<std::int32_t>::max()},
                                                         {"min", std::numeric_limits<std::int32_t>::min()}};
    const std::pair<std::string, float> floats[] = {{"f.zero", 0.0f},
                                                    {"f.negzero", -0.0f},
                                                    {"f.tenth", 0.1f},
                                                    {"f.km", 184.73f},
                                                    {"f.inf", std::numeric_limits<float>::infinity()},
                                                    {"f.-inf", -std::numeric_limits<float>::infinity()},
                                                    {"f.nan", std::bit_cast<float>(0x7fc01234u)},
                                                    {"f.denormal", std::numeric_limits<float>::denorm_min()},
                                                    {"f.max", std::numeric_limits<float>::max()}};
    const std::pair<std::string, std::string> strings[] = {{"s.empty", ""},
                                                           {"s.name", "GANGSTER"},
                                                           {"s.date", "12/23/2026 1:05:09 PM"},
                                                           {"s.nul", std::string("a\0b\0", 4)},
                                                           {"s.bytes", AllBytes()},
                                                           {"s.bad-utf8", "\xff\xfe\xc3"},
                                                           {"s.utf8", "Mike's Garage & Tuning \xe2\x82\xac"},
                                                           {"s.long", std::string(300'000, 'x')}};

    const auto check = [&](const PrefsStore& store, const char* when) {
        SCOPED_TRACE(when);
        for (const auto& [key, value] : ints) {
            EXPECT_EQ(store.TypeOf(key), PrefsStore::Type::Int) << key;
            EXPECT_EQ(store.GetInt(key, 99), value) << key;
        }
        for (const auto& [key, value] : floats) {
            EXPECT_EQ(store.TypeOf(key), PrefsStore::Type::Float) << key;
            EXPECT_EQ(Bits(store.GetFloat(key, 99.0f)), Bits(value)) << key;
        }
        for (const auto& [key, value] : strings) {
            EXPECT_EQ(store.TypeOf(key), PrefsStore::Type::String) << key;
            EXPECT_EQ(store.GetString(key, "default"), value) << key;
        }
    };
    {
        PrefsStore store = Open();
        for (const auto& [key, value] : ints) store.SetInt(key, value);
        for (const auto& [key, value] : floats) store.SetFloat(key, value);
        for (const auto& [key, value] : strings) store.SetString(key, value);
        check(store, "in memory");
        EXPECT_TRUE(store.Flush());
    }
    LogCapture log;
    const PrefsStore reopened = Open();
    EXPECT_EQ(log.ErrorCount(), 0) << log.Text();
    check(reopened, "after reopening");
}

// Reading a key under another type gives the default, like a phone's preferences API; a write of
// another type replaces the value and its type, also in the file.
TEST_F(PrefsStoreTest, AWriteReplacesTheValueAndItsType) {
    {
        PrefsStore store = Open();
        store.SetInt("Timepassed", 5);
        EXPECT_EQ(store.GetFloat("Timepassed", -1.0f), -1.0f);
        EXPECT_EQ(store.GetString("Timepassed", "none"), "none");
        store.SetFloat("Timepassed", 2.5f);
        EXPECT_EQ(store.TypeOf("Timepassed"), PrefsStore::Type::Float);
        EXPECT_EQ(store.GetInt("Timepassed", -1), -1);
        store.Flush();
        store.SetString("Timepassed", "later");
    }
    const PrefsStore store = Open();
    EXPECT_EQ(store.TypeOf("Timepassed"), PrefsStore::Type::String);
    EXPECT_EQ(store.GetString("Timepassed"), "later");
    EXPECT_EQ(store.GetFloat("Timepassed", -1.0f), -1.0f);
    EXPECT_EQ(store.Entries().size(), 1u);
}

// Keys are compared byte for byte and reach the file only as bound parameters, so text that looks
// like SQL is just a key.
TEST_F(PrefsStoreTest, KeysAreCaseSensitiveBytes) {
    const std::pair<std::string, std::int32_t> keys[] = {
        {"OnceAdded", 1},
        {"onceAdded", 2},
        {"ONCEADDED", 3},
        {"", 4},
        {std::string("Vehicle\0"
                     "3",
                     9),
         5},
        {"Vehicle", 6},
        {"'); DROP TABLE prefs; --", 7},
        {"key with \"quotes\" and \\ and \n", 8},
        {"\xff\xfe not utf-8", 9},
    };
    {
        PrefsStore store = Open();
        for (const auto& [key, value] : keys) store.SetInt(key, value);
    }
    const PrefsStore store = Open();
    ASSERT_EQ(store.Entries().size(), std::size(keys));
    for (const auto& [key, value] : keys) EXPECT_EQ(store.GetInt(key), value) << key;
    EXPECT_FALSE(store.HasKey("Vehicle3"));
    EXPECT_FALSE(store.HasKey("onceadded"));
}

// One flush is one transaction however many values it carries; a flush with nothing new writes nothing.
TEST_F(PrefsStoreTest, AFlushIsOneTransaction) {
    PrefsStore store = Open();
    const int afterOpen = CountWalCommits(file_);
    for (int i = 0; i < 50; ++i) store.SetInt("Vehicle" + std::to_string(i), i);
    store.SetString("InputData", "GANGSTER");
    store.SetFloat("Sound", 1.0f);
    EXPECT_TRUE(store.HasUnsavedChanges());
    EXPECT_EQ(CountWalCommits(file_), afterOpen) << "nothing may reach the file before a flush";

    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(store.HasUnsavedChanges());
    EXPECT_EQ(CountWalCommits(file_), afterOpen + 1);

    EXPECT_TRUE(store.Flush());
    store.SetInt("Vehicle7", 7);
    store.SetString("InputData", "GANGSTER");
    EXPECT_FALSE(store.HasUnsavedChanges()) << "writing the value a key holds changes nothing";
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(CountWalCommits(file_), afterOpen + 1);

    store.SetInt("Vehicle7", 70);
    store.SetString("InputData", "RICO");
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(CountWalCommits(file_), afterOpen + 2);
}

TEST_F(PrefsStoreTest, TickFlushesOnceUnsavedDataHasWaitedTheInterval) {
    PrefsStoreSettings settings;
    settings.flushIntervalSeconds = 2.0f;
    PrefsStore store = Open(settings);
    const int start = CountWalCommits(file_);

    // Time without unsaved data does not count towards the interval.
    for (int frame = 0; frame < 600; ++frame) store.Tick(1.0f / 60.0f);
    store.SetInt("coins", 10);
    store.Tick(1.0f / 60.0f);
    EXPECT_TRUE(store.HasUnsavedChanges());

    // Writes every frame (as a running timer does) flush once per interval, not every frame.
    for (int frame = 0; frame < 60 * 5; ++frame) {
        store.SetFloat("PassedTime", static_cast<float>(frame));
        store.Tick(1.0f / 60.0f);
    }
    EXPECT_EQ(CountWalCommits(file_), start + 2);
    EXPECT_TRUE(store.HasUnsavedChanges());

    // Unscaled time only: a paused game still passes real seconds in.
    store.Tick(1.0f);
    store.Tick(1.0f);
    EXPECT_FALSE(store.HasUnsavedChanges());
    EXPECT_EQ(CountWalCommits(file_), start + 3);
}

TEST_F(PrefsStoreTest, TheDefaultIntervalIsTenSecondsOfRealTime) {
    PrefsStore store = Open();
    store.SetInt("coins", 10);
    store.Tick(9.9f);
    EXPECT_TRUE(store.HasUnsavedChanges());
    store.Tick(0.2f);
    EXPECT_FALSE(store.HasUnsavedChanges());
}

TEST_F(PrefsStoreTest, TheDestructorFlushes) {
    {
        PrefsStore store = Open();
        store.SetInt("coins", 1000);
    }
    EXPECT_EQ(Open().GetInt("coins"), 1000);
}

TEST_F(PrefsStoreTest, MovingAStoreKeepsItsUnsavedValues) {
    {
        PrefsStore first = Open();
        first.SetInt("coins", 3);
        PrefsStore second = std::move(first);
        second.SetInt("bounty", 4);
        PrefsStore third = PrefsStore::InMemory();
        third = std::move(second);
    }
    const PrefsStore store = Open();
    EXPECT_EQ(store.GetInt("coins"), 3);
    EXPECT_EQ(store.GetInt("bounty"), 4);
}

// A crash (the process killed, no destructor) loses only what was written after the last flush.
TEST_F(PrefsStoreTest, AKilledProcessKeepsEveryFlushedValue) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto* store = new PrefsStore(file_);
        for (int i = 0; i < 40; ++i) store->SetInt("Vehicle" + std::to_string(i), 1);
        store->SetString("LastLoginTime", "12/23/2026 1:05:09 PM");
        store->SetFloat("VehicleDriven", 12.5f);
        store->Flush();
        store->SetInt("Vehicle3", 0);
        store->SetString("LastLoginTime", "12/24/2026 1:05:09 PM");
        store->SetInt("NotFlushed", 1);
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    LogCapture log;
    const PrefsStore store = Open();
    EXPECT_EQ(log.ErrorCount(), 0) << log.Text();
    for (int i = 0; i < 40; ++i) EXPECT_EQ(store.GetInt("Vehicle" + std::to_string(i)), 1) << i;
    EXPECT_EQ(store.GetString("LastLoginTime"), "12/23/2026 1:05:09 PM");
    EXPECT_EQ(store.GetFloat("VehicleDriven"), 12.5f);
    EXPECT_FALSE(store.HasKey("NotFlushed"));
}

// Kills a writer `rounds` times at moments spread over its flush, a little past it and just after it
// returned, reopening the file after each: it must hold either the whole flush or none of it, the whole flush once the flush had
// returned, and always open cleanly. Prints the figures.
struct KillFigures {
    int partialKills = 0;
    int lostFlushes = 0;
    int corruptStores = 0;
};

class KillDuringFlush : public PrefsStoreTest {
protected:
    KillFigures Run(int rounds) {
        constexpr int kKeys = 400;
        const auto payload = [](int round) { return std::string(200, static_cast<char>('a' + round % 26)); };
        const auto writeBatch = [&](PrefsStore& store, int round) {
            for (int i = 0; i < kKeys; ++i) {
                store.SetInt("k" + std::to_string(i), round);
                store.SetString("s" + std::to_string(i), payload(round));
            }
        };
        // How long such a flush takes here, so the kills spread over it and a little past it.
        std::chrono::steady_clock::duration flushTime{};
        {
            PrefsStore scratch(folder_ / "scratch.db");
            writeBatch(scratch, 0);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_TRUE(scratch.Flush());
            flushTime = std::chrono::steady_clock::now() - start;
        }
        KillFigures figures;
        int committed = -1;
        for (int round = 0; round < rounds; ++round) {
            int ready[2];
            EXPECT_EQ(::pipe(ready), 0);
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            EXPECT_GE(pid, 0);
            if (pid == 0) {
                ::close(ready[0]);
                auto* store = new PrefsStore(file_);
                writeBatch(*store, round);
                const char go = 'g';
                [[maybe_unused]] auto written = ::write(ready[1], &go, 1);
                store->Flush();
                written = ::write(ready[1], &go, 1);
                ::pause();
                ::_exit(0);
            }
            ::close(ready[1]);
            char byte = 0;
            EXPECT_EQ(::read(ready[0], &byte, 1), 1);
            // Twelve moments of sixteen are spread over the flush and a little past it; at the other four
            // the kill comes just after the flush has said it returned (while the background step may be
            // syncing), so the check of returned flushes never rests on a few lucky timings.
            const int step = round % 16;
            bool flushReturned = false;
            if (step < 12) {
                std::this_thread::sleep_for(flushTime * 3 * step / (2 * 11));
            } else {
                pollfd wait{ready[0], POLLIN, 0};
                flushReturned = ::poll(&wait, 1, 10'000) == 1 && ::read(ready[0], &byte, 1) == 1;
                std::this_thread::sleep_for(flushTime * (step - 12) / 8);
            }
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            if (!flushReturned) flushReturned = ::read(ready[0], &byte, 1) == 1;
            if (!flushReturned) ++figures.partialKills;
            ::close(ready[0]);

            LogCapture log;
            const PrefsStore store = Open();
            if (log.ErrorCount() != 0) {
                ++figures.corruptStores;
                ADD_FAILURE() << "round " << round << ": " << log.Text();
            }
            const int value = store.GetInt("k0", -1);
            if (flushReturned && value != round) {
                ++figures.lostFlushes;
                ADD_FAILURE() << "round " << round << ": the flush had returned, yet the file holds round " << value;
            }
            EXPECT_TRUE(value == round || value == committed) << "round " << round << " read " << value;
            for (int i = 0; i < kKeys; ++i) {
                if (store.GetInt("k" + std::to_string(i), -1) != value ||
                    store.GetString("s" + std::to_string(i)) != (value < 0 ? "" : payload(value))) {
                    ADD_FAILURE() << "round " << round << " key " << i << ": a flush kept in part";
                    break;
                }
            }
            if (::testing::Test::HasFailure()) break;
            committed = value;
        }
        // The kills before the flush returned depend on timing: shown, not asserted.
        std::printf("flush of %d values: %lld us; %d kills, %d before the flush returned; %d flushed values lost, "
                    "%d corrupt stores\n",
                    2 * kKeys,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(flushTime).count()),
                    rounds, figures.partialKills, figures.lostFlushes, figures.corruptStores);
        return figures;
    }
};

TEST_F(KillDuringFlush, AKillDuringAFlushKeepsTheFlushWholeOrAbsent) {
    const KillFigures figures = Run(16);
    EXPECT_EQ(figures.lostFlushes, 0);
    EXPECT_EQ(figures.corruptStores, 0);
}

// A thousand kills: in the long suite only (ctest -L long), not the default one.
TEST_F(KillDuringFlush, LONG_AThousandKillsLoseNoFlushedValueAndCorruptNoStore) {
    const KillFigures figures = Run(1000);
    EXPECT_EQ(figures.lostFlushes, 0);
    EXPECT_EQ(figures.corruptStores, 0);
}

// A flush writes the log without waiting on the disk; the background step then syncs the log (the
// whole of it, as it stood after the flush) with no further call, and a durable flush waits for that.
TEST_F(PrefsStoreTest, TheBackgroundStepMakesEveryFlushDurable) {
    struct Sync {
        std::string file;
        std::uintmax_t size;
    };
    struct Seen {
        std::mutex mutex;
        std::vector<Sync> syncs;
        bool fail = false;
    };
    const auto seen = std::make_shared<Seen>();
    PrefsStoreSettings settings;
    settings.durabilityDelaySeconds = 0.05f;
    settings.syncFile = [seen](int fd) {
        std::error_code ec;
        const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
        const std::uintmax_t size = std::filesystem::file_size(file, ec);
        std::lock_guard lock(seen->mutex);
        seen->syncs.push_back({file.filename().string(), size});
        if (seen->fail) {
            errno = EIO;
            return -1;
        }
        return ::fdatasync(fd);
    };
    const auto syncs = [&] {
        std::lock_guard lock(seen->mutex);
        return seen->syncs;
    };
    const std::filesystem::path log = file_.string() + "-wal";

    PrefsStore store = Open(settings);
    store.SetInt("coins", 5);
    ASSERT_TRUE(store.Flush());
    const std::uintmax_t logSize = std::filesystem::file_size(log);
    const auto start = std::chrono::steady_clock::now();
    while (!store.IsDurable() && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(store.IsDurable()) << "not durable within a second";
    ASSERT_FALSE(syncs().empty());
    EXPECT_EQ(syncs().back().file, "prefs.db-wal");
    EXPECT_GE(syncs().back().size, logSize);

    // A durable flush does not return before its commit is synced.
    store.SetString("LastLoginTime", "12/24/2026 1:05:09 PM");
    const std::size_t before = syncs().size();
    ASSERT_TRUE(store.FlushDurable());
    EXPECT_TRUE(store.IsDurable());
    ASSERT_GT(syncs().size(), before);
    EXPECT_GE(syncs().back().size, std::filesystem::file_size(log));

    // A log that cannot be synced: the flush itself still holds (the values survive a crash of the
    // process), the durable flush says it failed, with one line.
    {
        std::lock_guard lock(seen->mutex);
        seen->fail = true;
    }
    store.SetInt("coins", 6);
    LogCapture capture;
    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(store.FlushDurable());
    EXPECT_FALSE(store.IsDurable());
    EXPECT_GE(capture.ErrorCount(), 1);
    EXPECT_TRUE(capture.Contains("power cut")) << capture.Text();
    {
        std::lock_guard lock(seen->mutex);
        seen->fail = false;
    }
    EXPECT_TRUE(store.FlushDurable()) << "works again once the log syncs";
    EXPECT_TRUE(store.IsDurable());
}

// A second store (another copy of the game) must not share the file and overwrite this one's values.
TEST_F(PrefsStoreTest, AFileInUseIsNotSharedAndNotSetAside) {
    PrefsStore first = Open();
    first.SetInt("coins", 5);
    ASSERT_TRUE(first.Flush());
    {
        LogCapture log;
        PrefsStore second = Open();
        EXPECT_EQ(log.ErrorCount(), 1) << log.Text();
        EXPECT_FALSE(second.IsPersistent());
        second.SetInt("coins", 6);
        EXPECT_FALSE(second.Flush());
    }
    first.SetInt("bounty", 7);
    EXPECT_TRUE(first.Flush());
    first = PrefsStore::InMemory();

    LogCapture log;
    const PrefsStore reopened = Open();
    EXPECT_EQ(log.ErrorCount(), 0) << log.Text();
    EXPECT_EQ(reopened.GetInt("coins"), 5);
    EXPECT_EQ(reopened.GetInt("bounty"), 7);
    EXPECT_FALSE(std::filesystem::exists(file_.string() + ".corrupt-1"));
}

// A flush that fails (here: the file size limit) keeps the values unsaved, logs once for the whole run
// of failures, and the next flush after the cause is gone saves them.
TEST_F(PrefsStoreTest, AFailedFlushKeepsTheValuesForTheNextOne) {
    const std::string result = RunInChild([&] {
        ChildChecks checks;
        std::signal(SIGXFSZ, SIG_IGN);
        const std::string big(1 << 20, 'x');
        {
            LogCapture log;
            PrefsStore store(file_);
            store.SetInt("coins", 1);
            checks.Check(store.Flush(), "first flush");
            rlimit original{};
            ::getrlimit(RLIMIT_FSIZE, &original);
            rlimit small = original;
            small.rlim_cur = 256 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &small);
            store.SetString("InputData", big);
            store.SetInt("coins", 2);
            checks.Check(!store.Flush(), "flush over the size limit must fail");
            checks.Check(!store.Flush(), "second flush over the size limit must fail");
            checks.Check(log.ErrorCount() == 1, "one error line for the run of failures: " + log.Text());
            checks.Check(store.HasUnsavedChanges(), "values stay unsaved");
            checks.Check(store.GetString("InputData") == big && store.GetInt("coins") == 2,
                         "values in memory");
            ::setrlimit(RLIMIT_FSIZE, &original);
            checks.Check(store.Flush(), "flush after the limit is lifted");
            checks.Check(log.ErrorCount() == 1, "no more errors: " + log.Text());
        }
        LogCapture log;
        const PrefsStore reopened(file_);
        checks.Check(log.ErrorCount() == 0, "reopen: " + log.Text());
        checks.Check(reopened.GetString("InputData") == big, "big value saved");
        checks.Check(reopened.GetInt("coins") == 2, "coins saved");
        return checks.Result();
    });
    EXPECT_EQ(result, "");
}

TEST(PrefsStoreInMemory, WorksWithoutAFileAndFlushesTrivially) {
    LogCapture log;
    PrefsStore store = PrefsStore::InMemory();
    store.SetInt("coins", 1);
    store.SetString("InputData", "GANGSTER");
    EXPECT_EQ(store.GetInt("coins"), 1);
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_FALSE(store.HasUnsavedChanges());
    EXPECT_TRUE(store.Flush());
    store.Tick(100.0f);
    EXPECT_TRUE(store.File().empty());
    EXPECT_EQ(log.ErrorCount(), 0);
}

TEST(PrefsStoreListing, EntriesAndDumpAreInKeyByteOrderAndEscaped) {
    PrefsStore store = PrefsStore::InMemory();
    store.SetString("b", "say \"hi\"\n");
    store.SetInt("a", -3);
    store.SetFloat("B", 0.1f);
    store.SetString(std::string("a\0b", 3), std::string("\0\x7f\\", 3));
    store.SetInt("two words", 1);

    const std::vector<PrefsStore::Entry> entries = store.Entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].key, "B");
    EXPECT_EQ(entries[0].type, PrefsStore::Type::Float);
    EXPECT_EQ(entries[1].key, "a");
    EXPECT_EQ(std::get<std::int32_t>(entries[1].value), -3);
    EXPECT_EQ(entries[2].key, std::string("a\0b", 3));
    EXPECT_EQ(entries[3].key, "b");
    EXPECT_EQ(entries[4].key, "two words");

    EXPECT_EQ(store.DumpText(),
              "B = float 0.1\n"
              "a = int -3\n"
              "\"a\\x00b\" = string \"\\x00\\x7f\\\\\"\n"
              "b = string \"say \\\"hi\\\"\\n\"\n"
              "\"two words\" = int 1\n");
}

}  // namespace
}  // namespace engine
