// Cost of the save store on a store shaped like a game save (~80 int, float and string keys).
//   BM_WriteAndFlush     one write, then Flush: what a value the game flushes right away costs.
//   BM_FlushToDurable    how long after a flush the background step made it durable.
//   BM_WriteWithoutFlush one write only (the value waits for the next interval, pause or quit).
//   BM_Read              one read, for scale.
// Times are wall-clock (UseRealTime): durability waits on fdatasync, which uses no CPU.
// The store lives in a fresh folder under TMPDIR, like the peer baseline's.
#include "platform/store/prefs_store.hpp"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::PrefsStore;

struct Key {
    std::string name;
    PrefsStore::Type type;
};

// The named keys of a game save, then indexed families ("Vehicle3", "Building2PurchaseTime") up to 80.
std::vector<Key> SaveKeys() {
    std::vector<Key> keys;
    for (const char* name : {"coins", "bounty", "PoliceKilled", "CivilianKilled", "CurrentLevel", "NOS",
                             "nitro", "FirstuUnlocked", "OnceAdded", "onceAdded", "RateUsStatus",
                             "OneTimeNameSet", "OneTimeShopOpen", "lastClaimedDay", "RadomValue",
                             "ExtraAmmoPistol", "ExtraAmmoRifle", "QualityLevel", "SelectedWeapon"}) {
        keys.push_back({name, PrefsStore::Type::Int});
    }
    for (const char* name : {"VehicleDriven", "TotalDistance", "Sound", "PassedTime", "Timepassed"}) {
        keys.push_back({name, PrefsStore::Type::Float});
    }
    for (const char* name : {"InputData", "InputDate", "LastLoginTime", "TIMER_KEY", "ClaimedLast",
                             "LastClaimed", "LastExecutionTime"}) {
        keys.push_back({name, PrefsStore::Type::String});
    }
    for (int i = 0; keys.size() < 80; ++i) {
        const std::string n = std::to_string(i / 4);
        switch (i % 4) {
            case 0:
                keys.push_back({"Vehicle" + n, PrefsStore::Type::Int});
                break;
            case 1:
                keys.push_back({"SelectedWeapon" + n, PrefsStore::Type::Int});
                break;
            case 2:
                keys.push_back({"Day" + n, PrefsStore::Type::Int});
                break;
            default:
                keys.push_back({"Building" + n + "PurchaseTime", PrefsStore::Type::String});
                break;
        }
    }
    return keys;
}

void Write(PrefsStore& store, const Key& key, std::int64_t n) {
    switch (key.type) {
        case PrefsStore::Type::Int:
            store.SetInt(key.name, static_cast<std::int32_t>(n));
            break;
        case PrefsStore::Type::Float:
            store.SetFloat(key.name, static_cast<float>(n) * 0.5f);
            break;
        case PrefsStore::Type::String:
            store.SetString(key.name, "12/" + std::to_string(1 + n % 28) +
                                          "/2026 1:05:" + std::to_string(10 + n % 50) + " PM");
            break;
    }
}

class SaveStore {
public:
    SaveStore() {
        std::string pattern = (fs::temp_directory_path() / "bench_store.XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            folder_ = pattern;
        store_.emplace(folder_ / "prefs.db");
        for (std::size_t i = 0; i < keys_.size(); ++i) Write(*store_, keys_[i], static_cast<std::int64_t>(i));
        store_->Flush();
    }
    ~SaveStore() {
        store_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    PrefsStore& Store() { return *store_; }
    const Key& KeyFor(std::int64_t n) const { return keys_[static_cast<std::size_t>(n) % keys_.size()]; }

private:
    std::vector<Key> keys_ = SaveKeys();
    fs::path folder_;
    std::optional<PrefsStore> store_;
};

// Besides the mean, reports the median and 99th percentile of single operations (counters median_us,
// p99_us), the figures the peer baseline prints.
void BM_WriteAndFlush(benchmark::State& state) {
    SaveStore save;
    std::int64_t n = 1000;
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Write(save.Store(), save.KeyFor(n), n);
        benchmark::DoNotOptimize(save.Store().Flush());
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        ++n;
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    }
    state.SetLabel(save.Store().IsPersistent() ? "file" : "NOT PERSISTENT");
}
BENCHMARK(BM_WriteAndFlush)->UseRealTime();

// How long after a flush the background step has made it durable against power loss (it gathers the
// flushes of a moment, PrefsStoreSettings::durabilityDelaySeconds, into one sync of the log).
void BM_FlushToDurable(benchmark::State& state) {
    SaveStore save;
    std::int64_t n = 1000;
    std::vector<double> millis;
    for (auto _ : state) {
        Write(save.Store(), save.KeyFor(n), n);
        save.Store().Flush();
        const auto start = std::chrono::steady_clock::now();
        while (!save.Store().IsDurable()) std::this_thread::sleep_for(std::chrono::microseconds(50));
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ++n;
    }
    std::sort(millis.begin(), millis.end());
    if (!millis.empty()) {
        state.counters["median_ms"] = millis[millis.size() / 2];
        state.counters["max_ms"] = millis.back();
    }
}
BENCHMARK(BM_FlushToDurable)->UseRealTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_WriteWithoutFlush(benchmark::State& state) {
    SaveStore save;
    std::int64_t n = 1000;
    for (auto _ : state) {
        Write(save.Store(), save.KeyFor(n), n);
        ++n;
    }
}
BENCHMARK(BM_WriteWithoutFlush)->UseRealTime();

void BM_Read(benchmark::State& state) {
    SaveStore save;
    std::int64_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(save.Store().GetInt(save.KeyFor(n).name, 0));
        ++n;
    }
}
BENCHMARK(BM_Read)->UseRealTime();

}  // namespace
