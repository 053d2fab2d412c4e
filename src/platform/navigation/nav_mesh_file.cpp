/*
 * Saves navigation mesh tiles to one binary cache file and turns such bytes back into owned tile
 * data. Writing serialises the tile records first, because the header in front of them carries
 * their checksum, then writes both to a temporary file that is renamed over the cache. Reading
 * loads the whole file and hands it to the parser, which checks magic, versions, content hash,
 * header ranges and checksum before it looks at single tiles. Both directions must handle the same
 * fields in the same order, since nothing in the file names them. The caller's output is assigned
 * only after the last check.
 */
#include "platform/navigation/nav_mesh_file.hpp"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cache_folder.hpp"

#include "platform/navigation/nav_mesh_builder.hpp"

namespace engine::nav_internal {
namespace {

constexpr char kMagic[4] = {'G', 'C', 'N', 'M'};
// A cache of a city is a few tens of megabytes; anything far larger is not ours.
constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{1} << 31;

// Appends values as they lie in memory, with no padding between fields and no byte order
// conversion.
class Writer {
public:
    template <typename T>
    void Value(T v) {
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        bytes_.insert(bytes_.end(), p, p + sizeof v);
    }
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void Vec3(glm::vec3 v) {
        Value(v.x);
        Value(v.y);
        Value(v.z);
    }
    [[nodiscard]] const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

// Cursor over borrowed bytes, which must outlive it and the pointers Take returns. at_ never
// passes size_, so size_ - at_ cannot wrap.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    bool Value(T& v) {
        // With 10 bytes and at_ at 8, a 4-byte value finds 2 < 4 and fails, leaving both the
        // cursor and `v` as they were.
        if (size_ - at_ < sizeof v)
            return false;
        // Fields are packed, so the position may not be aligned for T; a copy works at any offset
        // where a cast pointer would not.
        std::memcpy(&v, data_ + at_, sizeof v);
        at_ += sizeof v;
        return true;
    }
    // Stops at the first component that is missing; the ones before it are already overwritten by
    // then.
    bool Vec3(glm::vec3& v) { return Value(v.x) && Value(v.y) && Value(v.z); }
    /// The next `size` bytes, or null when the data is shorter.
    const unsigned char* Take(std::size_t size) {
        // Compared by subtraction, because at_ + size could wrap for a huge size and pass the
        // test.
        if (size_ - at_ < size)
            return nullptr;
        const unsigned char* p = data_ + at_;
        at_ += size;
        return p;
    }
    [[nodiscard]] std::size_t position() const { return at_; }
    [[nodiscard]] std::size_t remaining() const { return size_ - at_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Eleven floats and two 32-bit integers, 52 bytes, in the order ReadSettings expects. A field
// added here has to be added there too, along with a new kNavFormatVersion.
void WriteSettings(Writer& w, const NavBuildSettings& s) {
    for (float v :
         {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope,
          s.tileSize, s.edgeMaxLength, s.edgeMaxError, s.detailSampleDistance, s.detailSampleMaxError})
        w.Value(v);
    w.Value<std::int32_t>(s.regionMinSize);
    w.Value<std::int32_t>(s.regionMergeSize);
}

bool ReadSettings(Reader& r, NavBuildSettings& s) {
    // Read through 32-bit locals, so that the file layout does not depend on the type of the
    // members.
    std::int32_t minSize = 0, mergeSize = 0;
    const bool ok = r.Value(s.cellSize) && r.Value(s.cellHeight) && r.Value(s.agentRadius) &&
                    r.Value(s.agentHeight) && r.Value(s.agentMaxClimb) && r.Value(s.agentMaxSlope) &&
                    r.Value(s.tileSize) && r.Value(s.edgeMaxLength) && r.Value(s.edgeMaxError) &&
                    r.Value(s.detailSampleDistance) && r.Value(s.detailSampleMaxError) && r.Value(minSize) &&
                    r.Value(mergeSize);
    s.regionMinSize = minSize;
    s.regionMergeSize = mergeSize;
    return ok;
}

bool IsPowerOfTwo(int v) {
    // v & (v - 1) clears the lowest set bit: 8 & 7 is 0, but 12 & 11 leaves 8. Testing v > 0 first
    // turns away zero and negative values.
    return v > 0 && (v & (v - 1)) == 0;
}

bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// write may take fewer bytes than it is offered, so the loop goes on from where the last call
// stopped.
bool WriteAllBytes(int fd, const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted by a signal before anything was transferred; the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Exactly bytes.size() bytes, and then the end of the file.
bool ReadAllBytes(int fd, std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the buffer was full, for example because it shrank
        // after its size was taken.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    // One more byte is asked for to prove the end: getting one means the file is longer than the
    // size the buffer was made for.
    unsigned char extra = 0;
    return ::read(fd, &extra, 1) == 0;
}

}  // namespace

bool WriteNavMeshFile(const std::filesystem::path& path, const NavMeshInfo& info,
                      std::span<const NavTileView> tiles, std::string& error) {
    Writer body;
    for (const NavTileView& tile : tiles) {
        // Each record is a 4-byte size and then that many bytes, unpadded: a tile of 100 bytes
        // takes 104.
        body.Value<std::uint32_t>(static_cast<std::uint32_t>(tile.size));
        body.Bytes(tile.data, static_cast<std::size_t>(tile.size));
    }
    // Covers the tile records with their size fields, not the header; the parser guards the header
    // with range checks instead.
    Fnv1a checksum;
    checksum.Bytes(body.bytes().data(), body.bytes().size());

    Writer head;
    head.Bytes(kMagic, sizeof kMagic);
    head.Value<std::uint32_t>(kNavFormatVersion);
    head.Value<std::uint32_t>(DT_NAVMESH_VERSION);
    // Detour can be built with 32-bit or 64-bit polygon ids, and data from one kind of build does
    // not suit the other.
    head.Value<std::uint32_t>(sizeof(dtPolyRef));
    head.Value<std::uint64_t>(info.contentHash);
    WriteSettings(head, info.settings);
    head.Vec3(info.boundsMin);
    head.Vec3(info.boundsMax);
    head.Vec3(info.origin);
    head.Value(info.tileWorldSize);
    head.Value<std::int32_t>(info.maxTiles);
    head.Value<std::int32_t>(info.maxPolysPerTile);
    head.Value<std::uint32_t>(static_cast<std::uint32_t>(tiles.size()));
    head.Value<std::uint64_t>(checksum.value());

    // A bare file name has no parent path. The temporary file must share the cache's folder,
    // because rename does not work across file systems.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (!PrepareCacheFolder(folder, error))
        return false;
    // A fresh name that nobody can have prepared (mkstemp creates it, O_EXCL, mode 0600), renamed over the
    // cache at the end: a link planted at either name is never written through, and two writers at once
    // never mix their bytes.
    std::string temporary = (folder / (path.filename().string() + ".XXXXXX")).string();
    // Replaces the X's in the string itself, so `temporary` holds the real name for the messages,
    // unlink and rename below.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = fmt::format("cannot make a temporary file in {}: {}", folder.string(), std::strerror(errno));
        return false;
    }
    const bool written = WriteAllBytes(fd, head.bytes()) && WriteAllBytes(fd, body.bytes());
    // Kept now, because close may overwrite errno.
    const int writeErrno = errno;
    // close comes first in the condition so that the descriptor is released even after a failed
    // write. Its own failure counts too, since a delayed write error can surface there.
    if (::close(fd) != 0 || !written) {
        error = fmt::format("cannot write {}: {}", temporary, std::strerror(written ? errno : writeErrno));
        ::unlink(temporary.c_str());
        return false;
    }
    // Replaces the old cache in one step: a reader opening the path gets either the old file or
    // the new one, not a half-written mix.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = fmt::format("cannot replace {}: {}", path.string(), std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

NavFileStatus ReadNavMeshFile(const std::filesystem::path& path, std::optional<std::uint64_t> expectedHash,
                              NavMeshData& out, std::string& reason) {
    // O_NOFOLLOW: a symbolic link in the cache's place is refused, never read through.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only an absent file is Missing; other open failures, such as denied permission, are
        // reported as Corrupt.
        if (errno == ENOENT) {
            reason = "no such file";
            return NavFileStatus::Missing;
        }
        reason = errno == ELOOP ? std::string("it is a symbolic link")
                                : fmt::format("cannot read it: {}", std::strerror(errno));
        return NavFileStatus::Corrupt;
    }
    struct stat st {};
    // Asks about the opened descriptor, not the path, which could name another file by now. A pipe
    // in the cache's place gets this far without blocking because of O_NONBLOCK, and is turned
    // down here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = "it is not a regular file";
        return NavFileStatus::Corrupt;
    }
    // Checked before the buffer is allocated, so the file's size cannot demand more than 2 GiB.
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxFileSize) {
        ::close(fd);
        reason = "it is far too large";
        return NavFileStatus::Corrupt;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(st.st_size));
    const bool read = ReadAllBytes(fd, bytes);
    ::close(fd);
    if (!read) {
        reason = "cannot read it";
        return NavFileStatus::Corrupt;
    }
    return ParseNavMeshBytes(bytes, expectedHash, out, reason);
}

NavFileStatus ParseNavMeshBytes(std::span<const unsigned char> bytes, std::optional<std::uint64_t> expectedHash,
                                NavMeshData& out, std::string& reason) {
    Reader r(bytes.data(), bytes.size());
    const unsigned char* magic = r.Take(sizeof kMagic);
    if (!magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
        reason = "it is not a navigation cache";
        return NavFileStatus::Corrupt;
    }
    std::uint32_t format = 0, detourVersion = 0, refSize = 0;
    if (!r.Value(format) || !r.Value(detourVersion) || !r.Value(refSize)) {
        reason = "it ends inside its header";
        return NavFileStatus::Corrupt;
    }
    // Tested before the remaining fields are read, since their layout depends on the format
    // version. The result is Stale, not Corrupt: the file may be fine for another build.
    if (format != kNavFormatVersion || detourVersion != static_cast<std::uint32_t>(DT_NAVMESH_VERSION) ||
        refSize != sizeof(dtPolyRef)) {
        reason = fmt::format("it has format {} (Detour {}, {}-byte ids), this build uses {} (Detour {}, {})",
                             format, detourVersion, refSize, kNavFormatVersion, DT_NAVMESH_VERSION,
                             sizeof(dtPolyRef));
        return NavFileStatus::Stale;
    }

    NavMeshInfo info;
    std::int32_t maxTiles = 0, maxPolys = 0;
    std::uint32_t tileCount = 0;
    std::uint64_t checksum = 0;
    if (!r.Value(info.contentHash) || !ReadSettings(r, info.settings) || !r.Vec3(info.boundsMin) ||
        !r.Vec3(info.boundsMax) || !r.Vec3(info.origin) || !r.Value(info.tileWorldSize) ||
        !r.Value(maxTiles) || !r.Value(maxPolys) || !r.Value(tileCount) || !r.Value(checksum)) {
        reason = "it ends inside its header";
        return NavFileStatus::Corrupt;
    }
    // Comes before the range checks, so a file for other input is Stale whatever the rest of its
    // header holds. Without an expected hash, any content is accepted.
    if (expectedHash && info.contentHash != *expectedHash) {
        reason = "it was built from other geometry or settings";
        return NavFileStatus::Stale;
    }
    info.maxTiles = maxTiles;
    info.maxPolysPerTile = maxPolys;
    // Tile and polygon indices share a polygon id, so together they may use at most 22 bits: 1024
    // tiles of 4096 polygons just pass. With 32-bit ids that leaves Detour the 10 salt bits it
    // insists on. The power-of-two test also proves maxTiles positive before it is cast to
    // unsigned.
    if (!IsPowerOfTwo(maxTiles) || !IsPowerOfTwo(maxPolys) || maxTiles > (1 << 14) || maxPolys > (1 << 16) ||
        static_cast<long long>(maxTiles) * maxPolys > (1ll << 22) ||
        tileCount > static_cast<std::uint32_t>(maxTiles) || !std::isfinite(info.tileWorldSize) ||
        info.tileWorldSize <= 0.0f || !Finite(info.origin) || !Finite(info.boundsMin) ||
        !Finite(info.boundsMax) || glm::any(glm::greaterThan(info.boundsMin, info.boundsMax)) ||
        !CheckBuildSettings(info.settings).empty()) {
        reason = "its header holds impossible values";
        return NavFileStatus::Corrupt;
    }
    // The mesh's grid starts at its bounds and covers them with at most its tiles: a query walks every
    // tile cell of the box it asks about, and bounds far beyond the grid would make it walk for ever.
    const double spanX = (static_cast<double>(info.boundsMax.x) - info.boundsMin.x) / info.tileWorldSize;
    // Worked out in double, because the difference of two large finite floats can overflow a
    // float.
    const double spanZ = (static_cast<double>(info.boundsMax.z) - info.boundsMin.z) / info.tileWorldSize;
    // For 1024 tiles the limit is 4096 cells: spans of 62.5 by 62.5 give 63.5 * 63.5 = 4032.25 and
    // pass, while 63.5 by 63.5 gives 4160.25 and is refused.
    if (info.origin != info.boundsMin || !(spanX <= (1 << 14) && spanZ <= (1 << 14)) ||
        (spanX + 1.0) * (spanZ + 1.0) > 4.0 * maxTiles) {
        reason = "its bounds do not fit its tile grid";
        return NavFileStatus::Corrupt;
    }

    Fnv1a sum;
    // The reader now stands just behind the header, so this sums the rest of the file, the same
    // range the writer summed.
    sum.Bytes(bytes.data() + r.position(), r.remaining());
    if (sum.value() != checksum) {
        reason = "its checksum does not match (damaged or truncated)";
        return NavFileStatus::Corrupt;
    }

    std::vector<NavTileData> tiles;
    // tileCount is at most maxTiles here, so no more than 16384 entries are reserved.
    tiles.reserve(tileCount);
    for (std::uint32_t i = 0; i < tileCount; ++i) {
        std::uint32_t size = 0;
        const unsigned char* data = nullptr;
        // Take returns null when the recorded size runs past the end of the data.
        if (!r.Value(size) || size == 0 || !(data = r.Take(size))) {
            reason = fmt::format("it ends inside tile {}", i);
            return NavFileStatus::Corrupt;
        }
        const char* why = nullptr;
        // A matching checksum only shows that the records are as they were written; the indices
        // and sizes inside the tile still need checking before Detour follows them.
        if (!ValidateTile(data, size, why)) {
            reason = fmt::format("tile {}: {}", i, why);
            return NavFileStatus::Corrupt;
        }
        dtMeshHeader header;
        std::memcpy(&header, data, sizeof header);
        // A polygon index beyond maxPolys would not fit the bits that the id sets aside for it.
        if (header.polyCount > maxPolys) {
            reason = fmt::format("tile {} has more polygons than the mesh allows", i);
            return NavFileStatus::Corrupt;
        }
        // Must come from dtAlloc, because NavTileData, or Detour after Release, frees it with
        // dtFree.
        auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(size), DT_ALLOC_PERM));
        if (!copy) {
            reason = "out of memory";
            return NavFileStatus::Corrupt;
        }
        std::memcpy(copy, data, size);
        // The vector owns the copy from here on, so an early return for a later tile frees the
        // ones already taken.
        tiles.emplace_back(copy, static_cast<int>(size));
    }
    // The header is outside the checksum, so a tile count lower than the number of records passes
    // it and is caught here.
    if (r.remaining() != 0) {
        reason = "it has trailing bytes";
        return NavFileStatus::Corrupt;
    }
    out.info = info;
    out.tiles = std::move(tiles);
    return NavFileStatus::Loaded;
}

}  // namespace engine::nav_internal
