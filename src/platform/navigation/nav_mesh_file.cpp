#include "platform/navigation/nav_mesh_file.hpp"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/navigation/nav_mesh_builder.hpp"

namespace engine::nav_internal {
namespace {

constexpr char kMagic[4] = {'G', 'C', 'N', 'M'};
// A cache of a city is a few tens of megabytes; anything far larger is not ours.
constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{1} << 31;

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

class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    bool Value(T& v) {
        if (size_ - at_ < sizeof v)
            return false;
        std::memcpy(&v, data_ + at_, sizeof v);
        at_ += sizeof v;
        return true;
    }
    bool Vec3(glm::vec3& v) { return Value(v.x) && Value(v.y) && Value(v.z); }
    /// The next `size` bytes, or null when the data is shorter.
    const unsigned char* Take(std::size_t size) {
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

void WriteSettings(Writer& w, const NavBuildSettings& s) {
    for (float v :
         {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope,
          s.tileSize, s.edgeMaxLength, s.edgeMaxError, s.detailSampleDistance, s.detailSampleMaxError})
        w.Value(v);
    w.Value<std::int32_t>(s.regionMinSize);
    w.Value<std::int32_t>(s.regionMergeSize);
}

bool ReadSettings(Reader& r, NavBuildSettings& s) {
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
    return v > 0 && (v & (v - 1)) == 0;
}

bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

bool WriteNavMeshFile(const std::filesystem::path& path, const NavMeshInfo& info,
                      std::span<const NavTileView> tiles, std::string& error) {
    Writer body;
    for (const NavTileView& tile : tiles) {
        body.Value<std::uint32_t>(static_cast<std::uint32_t>(tile.size));
        body.Bytes(tile.data, static_cast<std::size_t>(tile.size));
    }
    Fnv1a checksum;
    checksum.Bytes(body.bytes().data(), body.bytes().size());

    Writer head;
    head.Bytes(kMagic, sizeof kMagic);
    head.Value<std::uint32_t>(kNavFormatVersion);
    head.Value<std::uint32_t>(DT_NAVMESH_VERSION);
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

    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(head.bytes().data()),
                  static_cast<std::streamsize>(head.bytes().size()));
        out.write(reinterpret_cast<const char*>(body.bytes().data()),
                  static_cast<std::streamsize>(body.bytes().size()));
        out.close();
        if (!out) {
            error = fmt::format("cannot write {}", temporary.string());
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = fmt::format("cannot replace {}: {}", path.string(), ec.message());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

NavFileStatus ReadNavMeshFile(const std::filesystem::path& path, std::optional<std::uint64_t> expectedHash,
                              NavMeshData& out, std::string& reason) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        reason = "no such file";
        return NavFileStatus::Missing;
    }
    const std::uintmax_t fileSize = std::filesystem::file_size(path, ec);
    if (ec) {
        reason = fmt::format("cannot read it: {}", ec.message());
        return NavFileStatus::Corrupt;
    }
    if (fileSize > kMaxFileSize) {
        reason = "it is far too large";
        return NavFileStatus::Corrupt;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(fileSize));
    {
        std::ifstream in(path, std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
            reason = "cannot read it";
            return NavFileStatus::Corrupt;
        }
    }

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
    if (expectedHash && info.contentHash != *expectedHash) {
        reason = "it was built from other geometry or settings";
        return NavFileStatus::Stale;
    }
    info.maxTiles = maxTiles;
    info.maxPolysPerTile = maxPolys;
    if (!IsPowerOfTwo(maxTiles) || !IsPowerOfTwo(maxPolys) || maxTiles > (1 << 14) || maxPolys > (1 << 16) ||
        static_cast<long long>(maxTiles) * maxPolys > (1ll << 22) ||
        tileCount > static_cast<std::uint32_t>(maxTiles) || !std::isfinite(info.tileWorldSize) ||
        info.tileWorldSize <= 0.0f || !Finite(info.origin) || !Finite(info.boundsMin) ||
        !Finite(info.boundsMax) || glm::any(glm::greaterThan(info.boundsMin, info.boundsMax)) ||
        !CheckBuildSettings(info.settings).empty()) {
        reason = "its header holds impossible values";
        return NavFileStatus::Corrupt;
    }

    Fnv1a sum;
    sum.Bytes(bytes.data() + r.position(), r.remaining());
    if (sum.value() != checksum) {
        reason = "its checksum does not match (damaged or truncated)";
        return NavFileStatus::Corrupt;
    }

    std::vector<NavTileData> tiles;
    tiles.reserve(tileCount);
    for (std::uint32_t i = 0; i < tileCount; ++i) {
        std::uint32_t size = 0;
        const unsigned char* data = nullptr;
        if (!r.Value(size) || size == 0 || !(data = r.Take(size))) {
            reason = fmt::format("it ends inside tile {}", i);
            return NavFileStatus::Corrupt;
        }
        const char* why = nullptr;
        if (!ValidateTile(data, size, why)) {
            reason = fmt::format("tile {}: {}", i, why);
            return NavFileStatus::Corrupt;
        }
        dtMeshHeader header;
        std::memcpy(&header, data, sizeof header);
        if (header.polyCount > maxPolys) {
            reason = fmt::format("tile {} has more polygons than the mesh allows", i);
            return NavFileStatus::Corrupt;
        }
        auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(size), DT_ALLOC_PERM));
        if (!copy) {
            reason = "out of memory";
            return NavFileStatus::Corrupt;
        }
        std::memcpy(copy, data, size);
        tiles.emplace_back(copy, static_cast<int>(size));
    }
    if (r.remaining() != 0) {
        reason = "it has trailing bytes";
        return NavFileStatus::Corrupt;
    }
    out.info = info;
    out.tiles = std::move(tiles);
    return NavFileStatus::Loaded;
}

}  // namespace engine::nav_internal
