// The store's readers of the values in its file. The input describes rows of a store file with the
// game's own schema, whose types and values may be anything SQLite holds (integers of any size, reals,
// texts, blobs, NULL, a type code the store never writes); the store opens it, lists, reads, writes and
// flushes. Rows it cannot read are skipped with a line; nothing crashes, and what it lists reads back.
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_common.hpp"
#include "platform/store/prefs_store.hpp"

namespace {

namespace fs = std::filesystem;

fs::path g_folder;

/// Takes bytes off the front of the input; empty once it has run out.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t Byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::string_view Bytes(std::size_t n) {
        n = n < size ? n : size;
        std::string_view s(reinterpret_cast<const char*>(data), n);
        data += n;
        size -= n;
        return s;
    }
    std::int64_t Int64() {
        std::int64_t v = 0;
        const std::string_view b = Bytes(sizeof v);
        std::memcpy(&v, b.data(), b.size());
        return v;
    }
};

// The file is put together in memory and written with one call: building it in place would cost the
// file system more than the store's reading costs.
bool WriteStoreFile(const fs::path& file, Input in) {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_exec(db,
                 "BEGIN; PRAGMA application_id=1195594545; PRAGMA user_version=1; "
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER, value) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
    for (int row = 0; row < 64 && in.size > 0; ++row) {
        const std::string_view key = in.Bytes(in.Byte() % 24);
        const std::uint8_t type = in.Byte();
        const std::uint8_t form = in.Byte();
        sqlite3_bind_text64(insert, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        if (type < 200) sqlite3_bind_int(insert, 2, type % 4);
        else if (type < 230) sqlite3_bind_int64(insert, 2, in.Int64());
        else sqlite3_bind_null(insert, 2);
        switch (form % 6) {
            case 0: sqlite3_bind_int64(insert, 3, in.Int64()); break;
            case 1: {
                double d = 0;
                const std::string_view b = in.Bytes(sizeof d);
                std::memcpy(&d, b.data(), b.size());
                sqlite3_bind_double(insert, 3, d);
                break;
            }
            case 2: {
                const std::string_view s = in.Bytes(in.Byte() % 40);
                sqlite3_bind_text64(insert, 3, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            case 3: {
                const std::string_view s = in.Bytes(in.Byte() % 40);
                sqlite3_bind_blob64(insert, 3, s.data(), s.size(), SQLITE_TRANSIENT);
                break;
            }
            case 4: sqlite3_bind_int(insert, 3, static_cast<int>(in.Int64())); break;
            default: sqlite3_bind_null(insert, 3); break;
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_int64 length = 0;
    unsigned char* bytes = sqlite3_serialize(db, "main", &length, 0);
    sqlite3_close(db);
    if (!bytes) return false;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::write(fd, bytes, static_cast<std::size_t>(length)) == length;
    if (fd >= 0) ::close(fd);
    sqlite3_free(bytes);
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gangcity::fuzz::SilenceLog();
    // Files are made and removed at every input: a memory-backed folder keeps that quick.
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    g_folder = base / ("gangcity-fuzz-store-" + std::to_string(::getpid()));
    fs::create_directories(g_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = g_folder / "prefs.db";
    // What an earlier input left: the store file, its journals and any file set aside.
    for (const auto& entry : fs::directory_iterator(g_folder)) ::unlink(entry.path().c_str());
    if (!WriteStoreFile(file, Input{data, size})) return 0;
    {
        engine::PrefsStoreSettings settings;
        settings.durabilityDelaySeconds = 0.f;
        settings.syncFile = [](int) { return 0; };
        engine::PrefsStore store(file, settings);
        for (const engine::PrefsStore::Entry& e : store.Entries()) {
            switch (e.type) {
                case engine::PrefsStore::Type::Int:
                    if (store.GetInt(e.key, 7) != std::get<std::int32_t>(e.value)) std::abort();
                    break;
                case engine::PrefsStore::Type::Float: {
                    const float f = store.GetFloat(e.key, 7.f);
                    const float g = std::get<float>(e.value);
                    if (std::memcmp(&f, &g, sizeof f) != 0) std::abort();
                    break;
                }
                case engine::PrefsStore::Type::String:
                    if (store.GetString(e.key, "?") != std::get<std::string>(e.value)) std::abort();
                    break;
            }
        }
        (void)store.DumpText();
        store.SetInt("coins", 5);
        store.SetString(std::string_view("\0k", 2), std::string_view("v\0", 2));
        (void)store.Flush();
    }
    return 0;
}
