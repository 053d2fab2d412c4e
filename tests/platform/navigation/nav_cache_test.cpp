/*
 * Exercises the navigation mesh's cache file: when it is reused, when it is refused, and what
 * remains usable after a refusal. Each test works in its own temporary folder, usually first
 * letting LoadOrBuild write a good cache, then changing the input, the bytes or the folder and
 * loading again with a fresh mesh. The result code tells a load from a build, while captured log
 * text tells which check refused the file. Byte offsets used to spoil a file follow the cache's
 * header and Detour's tile layout, so these tests must change together with either format.
 */
#include <gtest/gtest.h>

#include <DetourNavMesh.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <limits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "nav_test_world.hpp"
#include "platform/log.hpp"
#include "platform/navigation/nav_mesh.hpp"
#include "platform/navigation/nav_mesh_file.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nav_test::TestWorld;

// Gives an empty vector when the file cannot be opened, so comparing with known content also
// catches an absent file.
std::vector<unsigned char> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncation matters: a damaged version shorter than the file it replaces must not keep the old
// tail.
void WriteAll(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// 64-bit FNV-1a: xor in a byte, then multiply, with unsigned wrap-around as part of the method. It
// must give the same sum as the cache's own checksum, or the tests that spoil tile content would
// stop at the checksum and never reach the check they are about.
std::uint64_t Fnv1a(const unsigned char* data, std::size_t size) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
    return h;
}

class NavCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs apart. Removing the folder first
        // clears what an aborted run with the same id may have left, so the cache starts absent.
        dir_ = fs::temp_directory_path() / ("gc_nav_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        cache_ = dir_ / "city.navcache";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A fresh mesh loading the cache the way a scene does.
    NavLoadResult LoadFresh(const NavBuildInput& input, int* errors = nullptr) {
        // A new mesh has no state from earlier loads, so the result depends on the input and the
        // file alone. The capture keeps a logged error from failing the test; callers who care get
        // the count through `errors`.
        NavMesh mesh;
        LogCapture log;
        const NavLoadResult result = mesh.LoadOrBuild(input, cache_);
        if (errors)
            *errors = log.ErrorCount();
        return result;
    }

    // Where the cache's first tile (its Detour magic) starts in `bytes`.
    static std::size_t FirstTile(const std::vector<unsigned char>& bytes) {
        // Detour stores its magic as an integer spelling DNAV from the high byte down, so on a
        // little-endian machine the file holds VAND. If it is not found the result is
        // bytes.size(), which callers rule out before they index with it.
        const unsigned char dnav[4] = {'V', 'A', 'N', 'D'};
        return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), std::begin(dnav), std::end(dnav)) -
                                         bytes.begin());
    }

    // Writes `bytes` as the cache with the checksum before the tile made to match, so that only the spoiled
    // content is wrong.
    void WriteResummed(std::vector<unsigned char>& bytes, std::size_t tile) {
        // The tile is preceded by its 4-byte size, and that by the 8-byte checksum, which covers
        // everything from the size to the end of the file. With a tile at byte 120, the sum runs
        // from 116 and is stored at 108 to 115. `tile` must be at least 12.
        const std::size_t body = tile - 4;
        const std::uint64_t sum = Fnv1a(&bytes[body], bytes.size() - body);
        std::memcpy(&bytes[body - 8], &sum, sizeof sum);
        WriteAll(cache_, bytes);
    }

    // `mesh` refuses the cache with one error line that contains `why`, and builds itself anew.
    void ExpectRebuilt(NavMesh& mesh, const NavBuildInput& input, const std::string& why) {
        LogCapture log;
        EXPECT_EQ(mesh.LoadOrBuild(input, cache_), NavLoadResult::Built);
        EXPECT_EQ(log.ErrorCount(), 1);
        EXPECT_TRUE(log.Contains(why)) << log.Text();
    }

    fs::path dir_;
    fs::path cache_;
};

TEST_F(NavCacheTest, TheSecondLoadUsesTheCacheAndAnswersLikeTheBuiltMesh) {
    const NavBuildInput input = TestWorld();
    NavMesh built;
    {
        // A cache that does not exist yet is the normal first run, so the build must log no error.
        LogCapture log;
        EXPECT_EQ(built.LoadOrBuild(input, cache_), NavLoadResult::Built);
        EXPECT_EQ(log.ErrorCount(), 0);
    }
    ASSERT_TRUE(fs::exists(cache_));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temporary file is left";

    NavMesh loaded;
    {
        LogCapture log;
        EXPECT_EQ(loaded.LoadOrBuild(input, cache_), NavLoadResult::LoadedFromCache);
        EXPECT_EQ(log.ErrorCount(), 0);
    }
    // The static hash is computed from the input without building, and this equality is what lets
    // a later load recognise a matching file.
    EXPECT_EQ(loaded.contentHash(), NavMesh::ContentHash(input));
    EXPECT_EQ(loaded.tileCount(), built.tileCount());
    EXPECT_EQ(loaded.polygonCount(), built.polygonCount());
    EXPECT_EQ(loaded.settings().cellSize, input.settings.cellSize);

    const NavPath a = built.FindPath({65, 0, 50}, {77, 0, 50}, 1);
    const NavPath b = loaded.FindPath({65, 0, 50}, {77, 0, 50}, 1);
    EXPECT_EQ(b.status, NavPathStatus::Complete);
    // Exact equality is meant: both meshes hold the same tile data, so the same query must give
    // the same corners with no tolerance. The path leads round the wall, which makes it more than
    // a single straight segment.
    EXPECT_EQ(a.corners, b.corners);
    const auto sa = built.SamplePosition({50, 1, 50}, 10, 1);
    const auto sb = loaded.SamplePosition({50, 1, 50}, 10, 1);
    // Both optionals are checked before they are dereferenced below.
    ASSERT_TRUE(sa && sb);
    EXPECT_EQ(sa->position, sb->position);
    EXPECT_EQ(sa->area, sb->area);
}

TEST_F(NavCacheTest, AnyChangeOfTheInputRebuildsAndRewritesTheCache) {
    ASSERT_EQ(LoadFresh(TestWorld()), NavLoadResult::Built);
    struct Change {
        const char* name;
        void (*apply)(NavBuildInput&);
    };
    // One case for each kind of input the hash must cover: geometry, areas, triangle count and two
    // build settings. A field left out of the hash would let a stale mesh be loaded without
    // notice.
    const Change changes[] = {
        {"a vertex moved", [](NavBuildInput& in) { in.vertices[5].x += 0.5f; }},
        {"an area changed", [](NavBuildInput& in) { in.areas[0] = NavMesh::kGrass; }},
        {"a triangle added", [](NavBuildInput& in) { in.AddGround(200, 0, 210, 10, 0, NavMesh::kWalkable); }},
        {"the agent radius", [](NavBuildInput& in) { in.settings.agentRadius = 0.6f; }},
        {"the cell size", [](NavBuildInput& in) { in.settings.cellSize = 0.25f; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        NavBuildInput input = TestWorld();
        c.apply(input);
        EXPECT_NE(NavMesh::ContentHash(input), NavMesh::ContentHash(TestWorld()));
        // Starts at -1 so that a count that was never written cannot pass for zero errors.
        int errors = -1;
        EXPECT_EQ(LoadFresh(input, &errors), NavLoadResult::Built);
        EXPECT_EQ(errors, 0);  // an out-of-date cache is normal, not an error
        EXPECT_EQ(LoadFresh(input), NavLoadResult::LoadedFromCache);
        // The file holds one input at a time, so going back to the original world is a change too
        // and must build. It also puts the original cache back for the next case.
        EXPECT_EQ(LoadFresh(TestWorld()), NavLoadResult::Built);
    }
}

TEST_F(NavCacheTest, ACorruptCacheIsRejectedWithOneErrorAndRebuilt) {
    const NavBuildInput input = TestWorld();
    ASSERT_EQ(LoadFresh(input), NavLoadResult::Built);
    const std::vector<unsigned char> good = ReadAll(cache_);
    // The cases below write at fixed offsets up to byte 103 and at 100 bytes from the end, so the
    // file must be comfortably larger than that.
    ASSERT_GT(good.size(), 1000u);

    struct Damage {
        const char* name;
        std::vector<unsigned char> (*apply)(std::vector<unsigned char>);
    };
    // The cases cover length, header and tile data separately. The header lies outside the
    // checksum, so its fields have to be refused by checks of their own, while a flipped tile byte
    // is caught by the sum.
    const Damage damages[] = {
        {"empty file", [](std::vector<unsigned char>) { return std::vector<unsigned char>{}; }},
        {"cut inside the header",
         [](std::vector<unsigned char> b) {
             b.resize(20);
             return b;
         }},
        {"cut in half",
         [](std::vector<unsigned char> b) {
             b.resize(b.size() / 2);
             return b;
         }},
        {"last byte missing",
         [](std::vector<unsigned char> b) {
             b.pop_back();
             return b;
         }},
        {"trailing garbage",
         [](std::vector<unsigned char> b) {
             b.push_back(7);
             return b;
         }},
        {"a tile byte flipped",
         [](std::vector<unsigned char> b) {
             // The end of the file is tile data, so this changes summed content and leaves the
             // length and the header as they were.
             b[b.size() - 100] ^= 0x5a;
             return b;
         }},
        {"cell size not a number (header outside the checksum)",
         [](std::vector<unsigned char> b) {
             // Magic, three versions and the content hash come first: 24 bytes.
             const float nan = std::numeric_limits<float>::quiet_NaN();
             std::memcpy(&b[24], &nan, sizeof nan);
             return b;
         }},
        // Found by fuzzing: bounds far beyond the tiles made a nearest-point query walk tile cells for ever.
        {"bounds far beyond the tile grid",
         [](std::vector<unsigned char> b) {
             // After the content hash (24 bytes), 11 settings floats, 2 ints and the lower bounds: the
             // upper bound's x.
             const float far = 1e30f;
             // The offsets add up to byte 88. The value is finite, so a check for NaN or infinity
             // alone would let it pass.
             std::memcpy(&b[24 + 44 + 8 + 12], &far, sizeof far);
             return b;
         }},
        {"grid origin off the bounds",
         [](std::vector<unsigned char> b) {
             // The origin's x is at byte 100. It is read, shifted and written back with memcpy
             // because a float inside a byte vector need not be aligned. The result is an ordinary
             // number that merely disagrees with the bounds.
             float x = 0;
             std::memcpy(&x, &b[24 + 44 + 8 + 24], sizeof x);
             x -= 1000.f;
             std::memcpy(&b[24 + 44 + 8 + 24], &x, sizeof x);
             return b;
         }},
        {"wrong magic",
         [](std::vector<unsigned char> b) {
             b[0] = 'X';
             return b;
         }},
        {"tile count raised",
         [](std::vector<unsigned char> b) {
             // The count sits just before the checksum, the last 12 bytes of the header; the first tile
             // record (size, then Detour's magic) follows.
             const unsigned char dnav[4] = {'V', 'A', 'N', 'D'};
             auto at = std::search(b.begin(), b.end(), std::begin(dnav), std::end(dnav)) - b.begin();
             // Going back from the magic: 4 bytes of tile size, 8 of checksum, 4 of count. That
             // lands on the count's low byte, so the header promises one tile more than the file
             // holds.
             b[static_cast<std::size_t>(at - 4 - 8 - 4)] += 1;
             return b;
         }},
        {"not a cache at all",
         [](std::vector<unsigned char> b) {
             // Fills the file with a repeating pattern, 7, 138, 13 and so on, at the original
             // length, so that the size alone does not give it away.
             for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i * 131 + 7);
             return b;
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // The damage function takes its bytes by value, so `good` stays intact and cases do not
        // add up.
        WriteAll(cache_, d.apply(good));
        NavMesh mesh;
        ExpectRebuilt(mesh, input, "is corrupt");
        EXPECT_TRUE(mesh.FindPath({65, 0, 50}, {77, 0, 50}, 1).status == NavPathStatus::Complete);
        // The rebuilt mesh replaced the damaged file.
        EXPECT_EQ(ReadAll(cache_), good);
    }
}

// A file whose checksum is right but whose tile points outside itself must not reach Detour.
TEST_F(NavCacheTest, ATileWithAConsistentChecksumButBadIndicesIsRejected) {
    const NavBuildInput input = TestWorld();
    ASSERT_EQ(LoadFresh(input), NavLoadResult::Built);
    const std::vector<unsigned char> good = ReadAll(cache_);
    const std::size_t tile = FirstTile(good);
    ASSERT_LT(tile, good.size());
    dtMeshHeader header;
    // The header is copied out because the tile's position in the byte vector may not suit the
    // struct's alignment.
    std::memcpy(&header, &good[tile], sizeof header);
    // Detour pads each section of a tile to a multiple of 4, which (n + 3) & ~3 does: 13 becomes
    // 16 and 12 stays 12. The vertices follow the header with three floats, 12 bytes, each, and
    // then come the polygons.
    const std::size_t polys =
        tile + ((sizeof(dtMeshHeader) + 3) & ~3u) + ((12u * header.vertCount + 3) & ~3u);

    struct Spoil {
        const char* name;
        std::size_t offset;  // from the first polygon
        unsigned short value;
    };
    // The first polygon's detail mesh, after the polygons and the links.
    const std::size_t detail = polys + ((sizeof(dtPoly) * header.polyCount + 3) & ~3u) +
                               ((sizeof(dtLink) * header.maxLinkCount + 3) & ~3u);
    // Offsets count from the first polygon, so the detail entry is given as its distance from
    // there. The value is two bytes wide: at vertCount it clears the vertex count and the triangle
    // count behind it together. 0x7ff0 leaves the top bit clear, so Detour would take it for a
    // neighbour inside the same tile, not a link to another.
    const Spoil spoils[] = {
        {"vertex index", offsetof(dtPoly, verts), 0xfff0},
        {"neighbour index", offsetof(dtPoly, neis), 0x7ff0},
        // Found by fuzzing: with no detail triangle Detour's nearest-point query read a null pointer.
        {"no detail triangles", detail - polys + offsetof(dtPolyDetail, vertCount), 0},
    };
    for (const Spoil& s : spoils) {
        SCOPED_TRACE(s.name);
        std::vector<unsigned char> bytes = good;
        std::memcpy(&bytes[polys + s.offset], &s.value, sizeof s.value);
        WriteResummed(bytes, tile);

        NavMesh mesh;
        // The message has to name the tile. That shows the checksum was accepted and the check of
        // the tile's content did the refusing.
        ExpectRebuilt(mesh, input, "tile 0");
    }
}

// Found by fuzzing: a vertex far outside its tile (or not a number) made Detour's nearest-point query
// read through a null pointer. Such a tile is refused before it reaches Detour.
TEST_F(NavCacheTest, ATileWithAVertexFarOutsideItsBoundsIsRejected) {
    const NavBuildInput input = TestWorld();
    ASSERT_EQ(LoadFresh(input), NavLoadResult::Built);
    const std::vector<unsigned char> good = ReadAll(cache_);
    const std::size_t tile = FirstTile(good);
    ASSERT_LT(tile, good.size());
    const std::size_t firstVertex = tile + ((sizeof(dtMeshHeader) + 3) & ~3u);
    struct Spoil {
        const char* name;
        std::size_t coordinate;  // of the first vertex: 0 x, 1 y, 2 z; 3: the outline flags instead
        float value;
    };
    // Both signs, two axes and the values that are not finite are tried. NaN compares false with
    // everything, so a check that asks whether a coordinate is too small or too large would miss
    // it; it has to ask whether the coordinate is within range.
    const Spoil spoils[] = {
        {"z far away", 2, 4.0583305e20f},
        {"x far away", 0, -3e9f},
        {"y not a number", 1, std::numeric_limits<float>::quiet_NaN()},
        {"z infinite", 2, std::numeric_limits<float>::infinity()},
        // Also found by fuzzing, with the same fault: no detail edge marked as the polygon's outline.
        {"no outline edges", 3, 0.f},
    };
    for (const Spoil& s : spoils) {
        SCOPED_TRACE(s.name);
        std::vector<unsigned char> bytes = good;
        if (s.coordinate == 3) {
            // Every detail triangle of the first tile loses the flags that mark its polygon's outline.
            dtMeshHeader header;
            std::memcpy(&header, &bytes[tile], sizeof header);
            // Here the rounding is done in size_t, so the mask is as wide as the sums it is used
            // on.
            const auto align = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
            const std::size_t tris = firstVertex + align(12u * header.vertCount) +
                                     align(sizeof(dtPoly) * header.polyCount) +
                                     align(sizeof(dtLink) * header.maxLinkCount) +
                                     align(sizeof(dtPolyDetail) * header.detailMeshCount) +
                                     align(12u * header.detailVertCount);
            // A detail triangle takes four bytes: three vertex indices and then its edge flags,
            // hence the + 3. Clearing the flags leaves the geometry itself valid, so the bounds
            // check has nothing to object to and the outline check must find the fault.
            for (int t = 0; t < header.detailTriCount; ++t) bytes[tris + 4u * t + 3] = 0;
        } else {
            // Coordinates are consecutive floats, so z, number 2, is 8 bytes into the vertex.
            std::memcpy(&bytes[firstVertex + sizeof(float) * s.coordinate], &s.value, sizeof s.value);
        }
        WriteResummed(bytes, tile);

        NavMesh mesh;
        ExpectRebuilt(mesh, input, s.coordinate == 3 ? "no outline edge" : "outside its bounds");
        // A nearest-point query is the call that such a tile would upset, so it is made on the
        // rebuilt mesh.
        EXPECT_TRUE(mesh.SamplePosition({50, 1, 50}, 10, 1));
    }
}

TEST_F(NavCacheTest, AnUnwritableCacheStillLeavesAWorkingMesh) {
    NavMesh mesh;
    LogCapture log;
    const fs::path blocked = dir_ / "file" / "city.navcache";
    WriteAll(dir_ / "file", {1, 2, 3});  // a file where the folder would have to be
    // Failing to save does not change the result: the mesh was built and stays usable, and the
    // trouble shows in the log alone.
    EXPECT_EQ(mesh.LoadOrBuild(TestWorld(), blocked), NavLoadResult::Built);
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_TRUE(log.Contains("cannot save"));
    EXPECT_TRUE(mesh.SamplePosition({30, 0, 50}, 1.0f, 1));
}

// The cache's folder is this user's alone, and no name in it that someone else could have prepared is
// ever written through or read through.
TEST_F(NavCacheTest, TheFolderIsTheUsersAloneAndAPlantedLinkIsNeverFollowed) {
    const NavBuildInput input = TestWorld();
    {
        SCOPED_TRACE("a fresh folder");
        const fs::path folder = dir_ / "made";
        NavMesh mesh;
        LogCapture log;
        EXPECT_EQ(mesh.LoadOrBuild(input, folder / "city.navcache"), NavLoadResult::Built);
        EXPECT_EQ(log.ErrorCount(), 0) << log.Text();
        struct stat st {};
        // lstat does not follow links, so the mode read is that of the folder entry itself.
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        // Owner rights and nothing for group or others. The mask removes the file type bits that
        // st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << "no temporary file is left behind";
    }
    const fs::path victim = dir_ / "victim";
    WriteAll(victim, {'k', 'e', 'e', 'p'});
    // Both names are predictable: the cache's own and the one with .tmp added. Writing through
    // either link would overwrite the victim's four bytes.
    for (const char* planted : {"city.navcache", "city.navcache.tmp"}) {
        SCOPED_TRACE(planted);
        const fs::path folder = dir_ / (std::string("planted_") + planted);
        fs::create_directory(folder);
        // The mode is set explicitly because the process's umask decides what create_directory
        // gives. With group write left on, the folder itself would be refused and the link never
        // be put to the test.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        fs::create_symlink(victim, folder / planted);
        NavMesh mesh;
        LogCapture log;
        EXPECT_EQ(mesh.LoadOrBuild(input, folder / "city.navcache"), NavLoadResult::Built);
        EXPECT_EQ(ReadAll(victim), (std::vector<unsigned char>{'k', 'e', 'e', 'p'})) << "the link's target is untouched";
        // symlink_status looks at the entry without following it, so this proves that a real file
        // took the link's place and not merely that the path leads to one.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "city.navcache")));
        EXPECT_LE(log.ErrorCount(), 1) << log.Text();
    }
    {
        SCOPED_TRACE("a link at the cache itself is refused, not read");
        const fs::path folder = dir_ / "linked_cache";
        fs::create_directory(folder);
        // The link leads to a valid cache for the same input. Following it would give
        // LoadedFromCache, so Built proves that it was not read.
        ASSERT_EQ(LoadFresh(input), NavLoadResult::Built);
        fs::create_symlink(cache_, folder / "city.navcache");
        NavMesh mesh;
        LogCapture log;
        EXPECT_EQ(mesh.LoadOrBuild(input, folder / "city.navcache"), NavLoadResult::Built);
        EXPECT_TRUE(log.Contains("symbolic link")) << log.Text();
    }
}

TEST_F(NavCacheTest, AFolderOthersCouldPlantInIsNeitherReadNorWritten) {
    const NavBuildInput input = TestWorld();
    ASSERT_EQ(LoadFresh(input), NavLoadResult::Built);
    struct Case {
        const char* name;
        // A std::function, not a plain function pointer, because one case captures `this` to reach
        // the test's folder.
        std::function<bool(const fs::path&)> spoil;  // false: the case cannot be set up here
        const char* expected;
    };
    const Case cases[] = {
        {"writable by everybody",
         [](const fs::path& f) {
             fs::create_directory(f);
             // Replacing the permissions sets exactly these bits, whatever the umask took away
             // when the folder was made.
             fs::permissions(f, fs::perms::all, fs::perm_options::replace);
             return true;
         },
         "writable by other users"},
        {"writable by the group",
         [](const fs::path& f) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms::owner_all | fs::perms::group_all, fs::perm_options::replace);
             return true;
         },
         "writable by other users"},
        {"a link to a folder",
         [this](const fs::path& f) {
             fs::create_directory(dir_ / "elsewhere");
             fs::create_symlink(dir_ / "elsewhere", f);
             return true;
         },
         "is a symbolic link"},
        {"another user's folder",
         [](const fs::path& f) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms::owner_all, fs::perm_options::replace);
             // Giving a folder away normally needs a privileged user. For anyone else chown fails,
             // the case reports false and is skipped, not failed.
             return ::chown(f.c_str(), 65534, 65534) == 0;
         },
         "belongs to another user"},
        {"a file in the folder's place",
         [](const fs::path& f) {
             WriteAll(f, {1});
             return true;
         },
         "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance from the start of the array is the case's index, which gives each case a
        // folder of its own.
        const fs::path folder = dir_ / (std::string("case_") + std::to_string(&c - cases));
        if (!c.spoil(folder)) {
            std::printf("skipped \"%s\": this user cannot set it up\n", c.name);
            continue;
        }
        // A cache the game itself would load, had it been in a sound folder.
        if (fs::is_directory(fs::symlink_status(folder))) fs::copy_file(cache_, folder / "city.navcache");
        NavMesh mesh;
        LogCapture log;
        EXPECT_EQ(mesh.LoadOrBuild(input, folder / "city.navcache"), NavLoadResult::Built) << "never loaded";
        // Exactly one error: the refused folder is reported once, not a second time when the new
        // mesh would be saved.
        EXPECT_EQ(log.ErrorCount(), 1) << log.Text();
        EXPECT_TRUE(log.Contains(c.expected)) << log.Text();
        EXPECT_TRUE(mesh.SamplePosition({30, 0, 50}, 1.0f, 1)) << "the scene still has navigation";
        if (fs::is_directory(fs::symlink_status(folder))) {
            // The one entry is the cache copied in above, so neither a new file nor a temporary
            // one was added. A link or a plain file in the folder's place has no listing to check
            // and is passed over.
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "nothing written";
        }
    }
}

// A file with the right content hash but content that cannot be the input's mesh is rejected like a
// damaged one and rebuilt.
TEST_F(NavCacheTest, AMatchingHashWithInconsistentContentIsRejectedAndRebuilt) {
    const NavBuildInput input = TestWorld();
    ASSERT_EQ(LoadFresh(input), NavLoadResult::Built);
    const std::vector<unsigned char> good = ReadAll(cache_);
    struct Case {
        const char* name;
        void (*spoil)(nav_internal::NavMeshInfo& info, std::vector<nav_internal::NavTileView>& tiles,
                      std::vector<std::vector<unsigned char>>& copies);
        const char* expected;
    };
    // Each case alters the parsed content and leaves the stored hash alone. The file then goes
    // through the real writer, so its checksum is right and just the comparison with the input can
    // refuse it.
    const Case cases[] = {
        {"no tiles", [](auto&, auto& tiles, auto&) { tiles.clear(); }, "no tiles"},
        {"bounds of other geometry", [](auto& info, auto&, auto&) { info.boundsMax.x += 1.f; }, "bounds"},
        {"more tiles than the grid",
         [](auto& info, auto& tiles, auto&) {
             // The 100 m world makes a grid of 2 x 2 tiles of 64 m.
             info.maxTiles = 64;
             // A copy, not a reference: push_back may move the vector's storage and would leave a
             // reference dangling. Five tiles are one more than the grid's 2 * 2 = 4, and the
             // raised maxTiles keeps the file in agreement with itself.
             const auto first = tiles.front();
             while (tiles.size() < 5) tiles.push_back(first);
         },
         "more than the"},
        {"a tile beyond the grid",
         [](auto&, auto& tiles, auto& copies) {
             // The views do not own their bytes, so the altered tile lives in `copies`, which
             // outlasts the write. The original tile data is not touched.
             copies.emplace_back(tiles.front().data, tiles.front().data + tiles.front().size);
             dtMeshHeader header;
             std::memcpy(&header, copies.back().data(), sizeof header);
             // The grid has columns 0 and 1, so column 40 lies far outside it.
             header.x = 40;
             std::memcpy(copies.back().data(), &header, sizeof header);
             tiles.front() = {copies.back().data(), tiles.front().size};
         },
         "outside the geometry's grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nav_internal::NavMeshData data;
        std::string reason;
        // Starts each case from the good file, even if the case before failed to restore it.
        WriteAll(cache_, good);
        ASSERT_EQ(nav_internal::ReadNavMeshFile(cache_, std::nullopt, data, reason), nav_internal::NavFileStatus::Loaded);
        std::vector<nav_internal::NavTileView> tiles;
        // The views point into `data`, which must stay alive and unchanged until the file is
        // written.
        for (const auto& t : data.tiles) tiles.push_back({t.data(), t.size()});
        std::vector<std::vector<unsigned char>> copies;
        copies.reserve(4);
        nav_internal::NavMeshInfo info = data.info;
        c.spoil(info, tiles, copies);
        std::string error;
        ASSERT_TRUE(nav_internal::WriteNavMeshFile(cache_, info, tiles, error)) << error;

        NavMesh mesh;
        LogCapture log;
        EXPECT_EQ(mesh.LoadOrBuild(input, cache_), NavLoadResult::Built);
        EXPECT_EQ(log.ErrorCount(), 1) << log.Text();
        // "inconsistent" marks a readable file that does not fit the input, as opposed to the "is
        // corrupt" of a damaged one.
        EXPECT_TRUE(log.Contains("inconsistent")) << log.Text();
        EXPECT_TRUE(log.Contains(c.expected)) << log.Text();
        EXPECT_TRUE(mesh.FindPath({65, 0, 50}, {77, 0, 50}, 1).status == NavPathStatus::Complete);
        EXPECT_EQ(ReadAll(cache_), good) << "the rebuilt mesh replaced it";
    }
}

TEST_F(NavCacheTest, LoadAndSaveDirectly) {
    NavMesh empty;
    {
        LogCapture log;
        EXPECT_FALSE(empty.Save(cache_));
        EXPECT_FALSE(empty.Load(cache_));
        // One error each: there is no mesh to save, and no file to load.
        EXPECT_EQ(log.ErrorCount(), 2);
    }
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(TestWorld()));
    ASSERT_TRUE(mesh.Save(cache_));
    // The generation is noted before the load. It has to differ afterwards, so that code holding
    // on to results of the old mesh can notice the replacement.
    const std::uint32_t generation = empty.generation();
    ASSERT_TRUE(empty.Load(cache_));
    EXPECT_NE(empty.generation(), generation);
    EXPECT_EQ(empty.contentHash(), mesh.contentHash());

    // A failed load keeps the mesh that was there.
    WriteAll(cache_, {1, 2, 3, 4});
    LogCapture log;
    EXPECT_FALSE(empty.Load(cache_));
    EXPECT_EQ(log.ErrorCount(), 1);
    // The query succeeds on the mesh from the earlier load, so the new content must be checked in
    // full before the old mesh is given up.
    EXPECT_TRUE(empty.SamplePosition({30, 0, 50}, 1.0f, 1));
}

TEST_F(NavCacheTest, AnUnbuildableInputLeavesNoMeshAndNoCache) {
    NavBuildInput input = TestWorld();
    // Leaves the area list one entry short of the triangles, which makes the input unbuildable.
    input.areas.pop_back();
    NavMesh mesh;
    // The mesh is filled first so that the later IsLoaded check means something: after a failed
    // LoadOrBuild the old mesh is gone, whereas a failed Load keeps it. A mesh of some other input
    // would give wrong answers for this one.
    ASSERT_TRUE(mesh.Build(TestWorld()));
    LogCapture log;
    EXPECT_EQ(mesh.LoadOrBuild(input, cache_), NavLoadResult::Failed);
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_FALSE(mesh.IsLoaded());
    EXPECT_FALSE(fs::exists(cache_));
}

}  // namespace
}  // namespace engine
