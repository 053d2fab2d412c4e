#include "scenes/city/city_map.hpp"

#include "platform/log.hpp"
#include "scenes/city/png_writer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#ifdef GANGCITY_HAVE_ZLIB
#include <zlib.h>
#endif

#include "committed_city.hpp"

namespace game {
namespace {

std::uint32_t U32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Inflates a zlib stream: zlib when the build has it, otherwise the stored blocks the encoder
// writes without it. Empty on any fault.
std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& z, size_t expected) {
    std::vector<std::uint8_t> out;
#ifdef GANGCITY_HAVE_ZLIB
    out.resize(expected);
    uLongf size = static_cast<uLongf>(expected);
    if (uncompress(out.data(), &size, z.data(), static_cast<uLong>(z.size())) != Z_OK || size != expected) {
        return {};
    }
#else
    size_t at = 2;
    bool last = false;
    while (!last && at + 5 <= z.size()) {
        last = z[at] & 1;
        if ((z[at] >> 1) != 0) {
            return {};
        }
        const size_t n = z[at + 1] | (z[at + 2] << 8);
        at += 5;
        out.insert(out.end(), z.begin() + at, z.begin() + at + n);
        at += n;
    }
    if (out.size() != expected) {
        return {};
    }
#endif
    return out;
}

struct DecodedPng {
    bool ok = false;
    std::string problem;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Reads back what the encoder writes: signature, chunk CRCs, the header, the filtered rows.
DecodedPng Decode(const std::vector<std::uint8_t>& png) {
    DecodedPng d;
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) {
        d.problem = "no PNG signature";
        return d;
    }
    std::vector<std::uint8_t> idat;
    bool ended = false;
    size_t at = 8;
    while (at + 12 <= png.size() && !ended) {
        const std::uint32_t length = U32(&png[at]);
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        if (at + 12 + length > png.size()) {
            d.problem = "chunk " + type + " runs past the end";
            return d;
        }
        const std::uint8_t* data = &png[at + 8];
        if (PngCrc32(&png[at + 4], length + 4) != U32(data + length)) {
            d.problem = "bad CRC in " + type;
            return d;
        }
        if (type == "IHDR") {
            d.width = static_cast<int>(U32(data));
            d.height = static_cast<int>(U32(data + 4));
            if (data[8] != 8 || data[9] != 2 || data[12] != 0) {
                d.problem = "not 8-bit truecolour without interlace";
                return d;
            }
        } else if (type == "IDAT") {
            idat.insert(idat.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!ended || at != png.size()) {
        d.problem = "no IEND at the end";
        return d;
    }
    const size_t stride = static_cast<size_t>(d.width) * 3;
    const std::vector<std::uint8_t> raw = Inflate(idat, (stride + 1) * static_cast<size_t>(d.height));
    if (raw.empty()) {
        d.problem = "the picture data does not inflate to its size";
        return d;
    }
    d.rgb.resize(stride * static_cast<size_t>(d.height));
    for (int row = 0; row < d.height; ++row) {
        const std::uint8_t filter = raw[row * (stride + 1)];
        const std::uint8_t* in = &raw[row * (stride + 1) + 1];
        std::uint8_t* out = &d.rgb[row * stride];
        for (size_t i = 0; i < stride; ++i) {
            if (filter == 0) {
                out[i] = in[i];
            } else if (filter == 2 && row > 0) {
                out[i] = static_cast<std::uint8_t>(in[i] + out[i - stride]);
            } else {
                d.problem = "unexpected filter " + std::to_string(filter);
                return d;
            }
        }
    }
    d.ok = true;
    return d;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class CityMapFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("gc_city_map_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(CityMapFile, WritesAPngOfTheAskedSizeHoldingTheDrawnPicture) {
    MapOverlay overlay;
    overlay.player = MapOverlay::Item{MapOverlay::Kind::Car, {0.f, 0.f, 0.f}, 30.f};
    for (int pixels : {64, 300, 512}) {
        SCOPED_TRACE(pixels);
        const std::filesystem::path path = dir_ / ("map" + std::to_string(pixels) + ".png");
        ASSERT_TRUE(RenderCityMap(CommittedCity(), overlay, path.string(), pixels));
        const DecodedPng png = Decode(ReadFile(path));
        ASSERT_TRUE(png.ok) << png.problem;
        EXPECT_EQ(png.width, pixels);
        EXPECT_EQ(png.height, pixels);
        const MapImage drawn = DrawCityMap(CommittedCity(), overlay, pixels);
        EXPECT_EQ(png.rgb, drawn.rgb) << "the file holds exactly the drawn picture";
    }
}

TEST(CityMap, NorthIsUpEastIsRightAndTheCityShows) {
    const CityData& city = CommittedCity();
    constexpr int kPixels = 600;
    const MapImage map = DrawCityMap(city, {}, kPixels);
    ASSERT_FALSE(map.Empty());
    auto at = [&](float x, float z) {
        const glm::ivec2 p = CityMapPixel(city, kPixels, {x, 0.f, z});
        return map.At(p.x, p.y);
    };
    // The city's north-west corner is the picture's top-left, its south-east the bottom-right.
    EXPECT_EQ(CityMapPixel(city, kPixels, {city.bounds.min.x + 0.1f, 0.f, city.bounds.max.y - 0.1f}),
              glm::ivec2(0, 0));
    EXPECT_EQ(CityMapPixel(city, kPixels, {city.bounds.max.x - 0.1f, 0.f, city.bounds.min.y + 0.1f}),
              glm::ivec2(kPixels - 1, kPixels - 1));
    const std::uint32_t sea = at(590.f, 590.f);
    // The island lies in the sea's north: its beach shows there, and only sea at the mirror image.
    EXPECT_NE(at(445.f, 300.f), sea);
    EXPECT_EQ(at(445.f, 100.f), sea);
    // Land in the west, sea in the east.
    EXPECT_NE(at(-590.f, 300.f), sea);
    EXPECT_EQ(at(590.f, 300.f), sea);
    // The river crosses the mainland in the south; it is water but not the sea's colour.
    const std::uint32_t river = at(-590.f, -210.f);
    EXPECT_NE(river, at(-590.f, -100.f));
    EXPECT_EQ(river, at(-300.f, -215.f));
    // A road, a park and a building differ from one another and from the water.
    const CityRoad& road = city.roads.front();
    const glm::vec2 mid = (road.a + road.b) * 0.5f + glm::vec2(2.5f, 0.f);
    const CityBuilding& tower = *std::max_element(city.buildings.begin(), city.buildings.end(),
                                                  [](const auto& a, const auto& b) { return a.height < b.height; });
    const std::uint32_t roadPx = at(mid.x, mid.y);
    const std::uint32_t buildingPx = at(tower.center.x, tower.center.y);
    const auto park = std::find_if(city.blocks.begin(), city.blocks.end(), [](const CityBlock& b) { return b.kind == "park"; });
    ASSERT_NE(park, city.blocks.end());
    const std::uint32_t parkPx = at(park->rect.min.x + 1.f, park->rect.min.y + 1.f);
    for (std::uint32_t c : {roadPx, buildingPx, parkPx}) {
        EXPECT_NE(c, sea);
        EXPECT_NE(c, river);
    }
    EXPECT_NE(roadPx, buildingPx);
    EXPECT_NE(roadPx, parkPx);
    EXPECT_NE(buildingPx, parkPx);
    // The same city draws the same picture.
    EXPECT_EQ(DrawCityMap(city, {}, kPixels).rgb, map.rgb);
}

TEST(CityMap, OverlayDrawsThePlayerAndTrafficWhereTheyAre) {
    const CityData& city = CommittedCity();
    constexpr int kPixels = 512;
    const glm::vec3 player{-200.f, 0.f, -260.f};  // the riverside park, away from every marker
    const glm::vec3 car{-200.f, 0.f, 420.f};
    const glm::vec3 walker{-60.f, 0.f, -255.f};
    MapOverlay overlay;
    overlay.player = MapOverlay::Item{MapOverlay::Kind::Car, player, 0.f};
    overlay.vehicles.push_back({MapOverlay::Kind::PoliceCar, car, 90.f});
    overlay.pedestrians.push_back({MapOverlay::Kind::Pedestrian, walker, 0.f});
    const MapImage plain = DrawCityMap(city, {}, kPixels);
    const MapImage over = DrawCityMap(city, overlay, kPixels);
    for (glm::vec3 p : {player, car, walker}) {
        const glm::ivec2 px = CityMapPixel(city, kPixels, p);
        EXPECT_NE(plain.At(px.x, px.y), over.At(px.x, px.y)) << p.x << ", " << p.z;
    }
    const glm::ivec2 far = CityMapPixel(city, kPixels, {-500.f, 0.f, 500.f});
    EXPECT_EQ(plain.At(far.x, far.y), over.At(far.x, far.y));
}

TEST(CityMap, TrafficCarsHaveTheirOwnColourAndLitLampsShowTheirLight) {
    const CityData& city = CommittedCity();
    constexpr int kPixels = 1024;
    const glm::vec3 traffic{-200.f, 0.f, 420.f};
    const glm::vec3 parked{-200.f, 0.f, -260.f};
    const glm::vec3 red{-60.f, 0.f, -255.f};
    const glm::vec3 green{-500.f, 0.f, 500.f};
    MapOverlay overlay;
    overlay.vehicles.push_back({MapOverlay::Kind::TrafficCar, traffic, 0.f});
    overlay.vehicles.push_back({MapOverlay::Kind::Car, parked, 0.f});
    overlay.lamps.push_back({MapOverlay::Lamp::Colour::Red, red});
    overlay.lamps.push_back({MapOverlay::Lamp::Colour::Green, green});
    const MapImage over = DrawCityMap(city, overlay, kPixels);
    auto at = [&](glm::vec3 p) {
        const glm::ivec2 px = CityMapPixel(city, kPixels, p);
        return over.At(px.x, px.y);
    };
    EXPECT_NE(at(traffic), at(parked)) << "traffic cars are told from other cars";
    EXPECT_EQ(at(red) >> 16, 0xFFu) << "a red lamp";
    EXPECT_EQ((at(green) >> 8) & 0xFFu, 0xFFu) << "a green lamp";
    EXPECT_NE(at(red), at(green));
}

TEST_F(CityMapFile, RefusesBadSizesAndUnwritablePaths) {
    for (int pixels : {0, 10, -5, 100000}) {
        engine::LogCapture log;
        EXPECT_FALSE(RenderCityMap(CommittedCity(), {}, (dir_ / "bad.png").string(), pixels)) << pixels;
        EXPECT_EQ(log.ErrorCount(), 1) << pixels;
        EXPECT_TRUE(DrawCityMap(CommittedCity(), {}, pixels).Empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.png"));
    {
        engine::LogCapture log;
        EXPECT_FALSE(RenderCityMap(CommittedCity(), {}, (dir_ / "no" / "such" / "folder" / "map.png").string(), 64));
        EXPECT_EQ(log.ErrorCount(), 1);
        EXPECT_TRUE(log.Contains("cannot write"));
    }
    {
        engine::LogCapture log;
        EXPECT_TRUE(DrawCityMap(CityData{}, {}, 64).Empty()) << "a city without bounds has nothing to draw";
        EXPECT_EQ(log.ErrorCount(), 1);
    }
}

TEST(PngWriter, EncodesSmallPicturesExactlyAndRejectsBadInput) {
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    const DecodedPng png = Decode(EncodePng(3, 2, rgb));
    ASSERT_TRUE(png.ok) << png.problem;
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.height, 2);
    EXPECT_EQ(png.rgb, rgb);
    // A picture larger than one stored block (64 KiB) survives too.
    std::vector<std::uint8_t> big(200 * 150 * 3);
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<std::uint8_t>(i * 7 + i / 600);
    }
    const DecodedPng large = Decode(EncodePng(200, 150, big));
    ASSERT_TRUE(large.ok) << large.problem;
    EXPECT_EQ(large.rgb, big);

    EXPECT_TRUE(EncodePng(0, 2, rgb).empty());
    EXPECT_TRUE(EncodePng(3, -1, rgb).empty());
    EXPECT_TRUE(EncodePng(4, 2, rgb).empty()) << "the buffer is too small for 4 x 2";
    std::string error;
    EXPECT_FALSE(WritePng(std::filesystem::temp_directory_path() / "gc_city_never.png", 4, 2, rgb, &error));
    EXPECT_FALSE(error.empty());
    // The CRC of the text "IEND" is fixed by the format.
    const std::uint8_t iend[4] = {'I', 'E', 'N', 'D'};
    EXPECT_EQ(PngCrc32(iend, 4), 0xAE426082u);
}

}  // namespace
}  // namespace game
