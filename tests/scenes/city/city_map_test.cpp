/*
 * Checks the drawn city map, its PNG file form and the PNG writer against the committed city. The
 * drawing tests call DrawCityMap and look up single pixels by converting a world position with
 * CityMapPixel and reading MapImage::At, so they compare colours at places and need no stored
 * reference picture. The file tests write through RenderCityMap, read the bytes back with ReadFile
 * and decode them with libpng, an independent reader, before comparing them with the drawn
 * picture. The city is loaded once and shared by the tests as a const reference, while each file
 * test works in its own temporary folder.
 */
#include "scenes/city/city_map.hpp"

#include "platform/log.hpp"
#include "scenes/city/png_writer.hpp"

#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "committed_city.hpp"

namespace game {
namespace {

// Outcome of a decode. The flag ok stays false until both stages of the libpng read have
// succeeded; on failure problem holds libpng's own message, which the tests print. Width and
// height may already be set when the second stage fails, so check ok before using the rest.
struct DecodedPng {
    bool ok = false;
    std::string problem;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Reads a PNG file image back to 8-bit RGB with libpng.
DecodedPng Decode(const std::vector<std::uint8_t>& png) {
    DecodedPng d;
    png_image image;
    // libpng's simplified API needs a zeroed structure with the version filled in before the first
    // call; otherwise it rejects the structure or reads a garbage internal pointer.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        d.problem = image.message;
        return d;
    }
    // The format must be set between the two read calls. The first call fills in the file's own
    // format, and replacing it makes libpng convert the pixels to three bytes each. PNG_IMAGE_SIZE
    // below depends on this format too: a 3 x 2 picture needs 3 * 2 * 3 = 18 bytes.
    image.format = PNG_FORMAT_RGB;
    d.width = static_cast<int>(image.width);
    d.height = static_cast<int>(image.height);
    d.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first, which is what makes the buffer
    // directly comparable with the bytes handed to the writer.
    if (!png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr)) {
        d.problem = image.message;
        png_image_free(&image);
        return d;
    }
    d.ok = true;
    return d;
}

// Reads the whole file unchanged; binary mode prevents newline translation where the platform does
// it. A file that cannot be opened gives an empty vector, which Decode then reports as a failure
// instead of this function.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Gives each test a folder named after the test itself, so tests of this fixture that run at the
// same time in separate processes do not overwrite or delete each other's files.
class CityMapFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("gc_city_map_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Succeeds as well when the folder is left over from an interrupted run, so stale files
        // may be present at the start.
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(CityMapFile, WritesAPngHoldingExactlyTheDrawnPicture) {
    MapOverlay overlay;
    overlay.player = MapOverlay::Item{MapOverlay::Kind::Car, {0.f, 0.f, 0.f}, 30.f};
    // One round size and one odd size, so an error in row length or rounding cannot hide behind a
    // convenient width.
    for (int pixels : {512, 777}) {
        SCOPED_TRACE(pixels);
        const std::filesystem::path path = dir_ / ("map" + std::to_string(pixels) + ".png");
        ASSERT_TRUE(RenderCityMap(CommittedCity(), overlay, path.string(), pixels));
        const DecodedPng png = Decode(ReadFile(path));
        ASSERT_TRUE(png.ok) << png.problem;
        const MapImage drawn = DrawCityMap(CommittedCity(), overlay, pixels);
        // The requested size is that of the city's square, not of the picture. The picture is
        // compared with drawn.width and drawn.height because the margin and the legend add to it.
        EXPECT_EQ(drawn.layout.citySize, pixels);
        EXPECT_EQ(png.width, drawn.width);
        EXPECT_EQ(png.height, drawn.height);
        EXPECT_EQ(png.rgb, drawn.rgb) << "the file holds exactly the drawn picture";
    }
}

// Fixes the orientation of the map: world x grows to the right, and world z grows upwards while
// pixel rows grow downwards. Known places of the committed city are then compared by colour, so
// moving its coast, river or roads can require new coordinates here.
TEST(CityMap, NorthIsUpEastIsRightAndTheCityShows) {
    const CityData& city = CommittedCity();
    constexpr int kPixels = 600;
    const MapImage map = DrawCityMap(city, {}, kPixels);
    ASSERT_FALSE(map.Empty());
    // Takes world x and z in metres and returns the packed colour of the pixel that covers this
    // place.
    auto at = [&](float x, float z) {
        const glm::ivec2 p = CityMapPixel(city, kPixels, {x, 0.f, z});
        return map.At(p.x, p.y);
    };
    // The city's north-west corner is the city square's top-left, its south-east the bottom-right.
    const glm::ivec2 corner{map.layout.cityLeft, map.layout.cityTop};
    // The bounds are two-dimensional, so their y is the world's z. At 600 pixels for 1200 m a
    // pixel covers 2 m, and stepping 0.1 m inwards stays in the outermost pixel: 0.1 / 2 falls in
    // column 0 and 1199.9 / 2 = 599.95 in column 599.
    EXPECT_EQ(CityMapPixel(city, kPixels, {city.bounds.min.x + 0.1f, 0.f, city.bounds.max.y - 0.1f}), corner);
    EXPECT_EQ(CityMapPixel(city, kPixels, {city.bounds.max.x - 0.1f, 0.f, city.bounds.min.y + 0.1f}),
              corner + glm::ivec2(kPixels - 1, kPixels - 1));
    // The south-east...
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
    // Two places on the river far apart have the same colour, so the river is filled evenly and
    // one sample can stand for it below.
    EXPECT_EQ(river, at(-300.f, -215.f));
    // A road, a park and a building differ from one another and from the water.
    const CityRoad& road = city.roads.front();
    // Samples 2.5 m east of the road's midpoint, a little over one pixel at this scale, instead of
    // the midpoint itself. The city must hold at least one road for front() to be valid.
    const glm::vec2 mid = (road.a + road.b) * 0.5f + glm::vec2(2.5f, 0.f);
    // The tallest building gives a choice that does not depend on the order of the list.
    // Dereferencing the result requires at least one building.
    const CityBuilding& tower = *std::max_element(city.buildings.begin(), city.buildings.end(),
                                                  [](const auto& a, const auto& b) { return a.height < b.height; });
    const std::uint32_t roadPx = at(mid.x, mid.y);
    const std::uint32_t buildingPx = at(tower.center.x, tower.center.y);
    const auto park = std::find_if(city.blocks.begin(), city.blocks.end(), [](const CityBlock& b) { return b.kind == "park"; });
    ASSERT_NE(park, city.blocks.end());
    // One metre in from the park's corner, so that the sample lies inside the block and not on its
    // edge.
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

// Draws the same city with and without an overlay and compares single pixels, so the test does not
// depend on the exact colours of the markers.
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
    // The control sample: a place without any item must look the same in both pictures, which
    // shows that the overlay changes the map locally and does not shift or recolour it.
    const glm::ivec2 far = CityMapPixel(city, kPixels, {-500.f, 0.f, 500.f});
    EXPECT_EQ(plain.At(far.x, far.y), over.At(far.x, far.y));
}

// Checks the layout numbers and the recorded label boxes instead of pixels. The sizes start at
// 512, the smallest one used successfully here, where the text has the least room.
TEST(CityMap, TitleAndLegendSitInAMarginAndNoLabelIsCutAtAnySize) {
    const CityData& city = CommittedCity();
    for (int pixels : {512, 700, 1024, 1536, 2048}) {
        SCOPED_TRACE(pixels);
        const MapImage map = DrawCityMap(city, {}, pixels);
        ASSERT_FALSE(map.Empty());
        const MapLayout& l = map.layout;
        EXPECT_EQ(l.width, map.width);
        EXPECT_EQ(l.height, map.height);
        // The legend lies beside the city's square, wholly inside the picture.
        EXPECT_GE(l.legendLeft, l.cityLeft + l.citySize);
        EXPECT_LE(l.legendLeft + l.legendWidth, l.width);
        EXPECT_LE(l.legendTop + l.legendHeight, l.height);
        EXPECT_LE(l.cityTop + l.citySize, l.height);
        // Every legend line is written, and every text lies whole inside the picture; the city's own
        // labels stay inside the city's square and the legend's inside the legend.
        std::set<std::string> written;
        for (const MapLabel& t : map.labels) {
            SCOPED_TRACE(t.text);
            written.insert(t.text);
            EXPECT_GE(t.x, 0.f);
            EXPECT_GE(t.y, 0.f);
            EXPECT_LE(t.x + t.width, static_cast<float>(map.width));
            EXPECT_LE(t.y + t.height, static_cast<float>(map.height));
            // A text belongs to the legend by its left edge alone, to the city if its whole box
            // fits in the square, or to the coordinates if it ends before the square's top or left
            // edge. A text that straddles the border matches none of them: were cityLeft 40, a
            // label from x 30 to 50 beside the city would start too early and end too late, and
            // fail.
            const bool inLegend = t.x >= l.legendLeft;
            const bool inCity = t.x >= l.cityLeft && t.x + t.width <= l.cityLeft + l.citySize && t.y >= l.cityTop &&
                                t.y + t.height <= l.cityTop + l.citySize;
            const bool coordinate = t.y + t.height <= l.cityTop || t.x + t.width <= l.cityLeft;
            EXPECT_TRUE(inLegend || inCity || coordinate);
            if (inLegend) {
                EXPECT_LE(t.x + t.width, static_cast<float>(l.legendLeft + l.legendWidth));
            }
        }
        // Looks up the texts gathered above, so a legend line left out for lack of room fails here
        // even though each drawn label fits.
        for (const MapLegendEntry& e : MapLegend()) EXPECT_TRUE(written.count(e.text)) << e.text;
        // The margin above the city shows the grid's x coordinates every 100 m.
        for (const char* x : {"-600", "-100", "0", "100", "600"}) EXPECT_TRUE(written.count(x)) << x;
    }
}

TEST(CityMap, EveryKindHasItsOwnColourAndShapeAndEveryMovingKindIsListed) {
    // Shape and colour count as a pair: two entries may share one of them but not both. Inserting
    // a pair that is already present returns false in second, which fails the check.
    std::set<std::pair<int, std::uint32_t>> styles;
    std::set<std::string> texts;
    for (const MapLegendEntry& e : MapLegend()) {
        EXPECT_TRUE(styles.emplace(static_cast<int>(e.shape), e.color).second) << e.text << " looks like another kind";
        EXPECT_TRUE(texts.insert(e.text).second) << e.text;
    }
    // Listed by hand, so a kind added to the enum is tested only after it is added here as well.
    const MapOverlay::Kind kinds[] = {MapOverlay::Kind::Car,  MapOverlay::Kind::TrafficCar, MapOverlay::Kind::PoliceCar,
                                      MapOverlay::Kind::Bike, MapOverlay::Kind::Heli,       MapOverlay::Kind::Tank,
                                      MapOverlay::Kind::Boat, MapOverlay::Kind::Pedestrian, MapOverlay::Kind::Police,
                                      MapOverlay::Kind::Gangster};
    std::set<std::string> moving;
    for (MapOverlay::Kind k : kinds) EXPECT_TRUE(moving.insert(MapLegendOf(k).text).second) << MapLegendOf(k).text;
    EXPECT_STREQ(MapLegendOfPlayer().text, "PLAYER");

    // Drawn alone on open water, each moving kind shows its own colour where it is.
    const CityData& city = CommittedCity();
    constexpr int kPixels = 1024;
    // At 1024 pixels for 1200 m this lands near column and row 989, far enough from the edge for
    // the search two pixels around it.
    const glm::vec3 at{560.f, 0.f, -560.f};
    const glm::ivec2 px = CityMapPixel(city, kPixels, at);
    for (MapOverlay::Kind k : kinds) {
        SCOPED_TRACE(MapLegendOf(k).text);
        MapOverlay overlay;
        // People go into the pedestrian list and the other kinds into the vehicle list.
        const bool person = k == MapOverlay::Kind::Pedestrian || k == MapOverlay::Kind::Police || k == MapOverlay::Kind::Gangster;
        (person ? overlay.pedestrians : overlay.vehicles).push_back({k, at, 0.f});
        const MapImage map = DrawCityMap(city, overlay, kPixels);
        bool seen = false;
        // Looks through the 5 x 5 pixels around the position, because the exact centre may carry
        // another colour than the legend's, such as a detail of the marker. The search stops at
        // the first match.
        for (int dy = -2; dy <= 2 && !seen; ++dy)
            for (int dx = -2; dx <= 2 && !seen; ++dx) seen = map.At(px.x + dx, px.y + dy) == MapLegendOf(k).color;
        EXPECT_TRUE(seen);
    }
}

TEST(CityMap, ALightGridMarksEveryHundredMetres) {
    const CityData& city = CommittedCity();
    constexpr int kPixels = 1200;  // one pixel a metre
    const MapImage map = DrawCityMap(city, {}, kPixels);
    // In the open sea of the south-east, a grid line is lighter than the water beside it.
    for (float x : {300.f, 400.f, 500.f}) {
        SCOPED_TRACE(x);
        // The line is a pixel wide; it falls on one of the pixels next to the metre.
        const glm::ivec2 on = CityMapPixel(city, kPixels, {x, 0.f, -550.f});
        // With lines every 100 m, a place 40 m further on, such as 340 between 300 and 400, is
        // plain water.
        const glm::ivec2 off = CityMapPixel(city, kPixels, {x + 40.f, 0.f, -550.f});
        const std::uint32_t sea = map.At(off.x, off.y);
        std::uint32_t line = sea;
        // Starting from the sea colour, this keeps the largest packed value of three neighbouring
        // columns. If no line is there, the result equals the sea and the strict comparison below
        // fails.
        for (int dx = -1; dx <= 1; ++dx) line = std::max(line, map.At(on.x + dx, on.y));
        EXPECT_GT(line & 0xFF, sea & 0xFF) << "lighter";
    }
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
    // Colours are packed with red in bits 16 to 23, green in 8 to 15 and blue lowest. Red is
    // compared without a mask, so the bits above 23 must be zero too.
    EXPECT_EQ(at(red) >> 16, 0xFFu) << "a red lamp";
    EXPECT_EQ((at(green) >> 8) & 0xFFu, 0xFFu) << "a green lamp";
    EXPECT_NE(at(red), at(green));
}

// Bad input must give false or an empty picture, exactly one logged error and no file.
TEST_F(CityMapFile, RefusesBadSizesAndUnwritablePaths) {
    // 511 lies just below the accepted 512, 100000 is far too large, and the others cover zero,
    // negative and tiny sizes.
    for (int pixels : {0, 10, -5, 511, 100000}) {
        engine::LogCapture log;
        EXPECT_FALSE(RenderCityMap(CommittedCity(), {}, (dir_ / "bad.png").string(), pixels)) << pixels;
        // The count is read before DrawCityMap is called with the same bad size, since that call
        // may log an error of its own.
        EXPECT_EQ(log.ErrorCount(), 1) << pixels;
        EXPECT_TRUE(DrawCityMap(CommittedCity(), {}, pixels).Empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.png"));
    {
        engine::LogCapture log;
        // The parent folders are not created on demand; the system's reason has to appear in the
        // message together with the path.
        const std::string path = (dir_ / "no" / "such" / "folder" / "map.png").string();
        EXPECT_FALSE(RenderCityMap(CommittedCity(), {}, path, 512));
        EXPECT_EQ(log.ErrorCount(), 1);
        EXPECT_TRUE(log.Contains("cannot write '" + path + "': No such file or directory")) << log.Text();
    }
    {
        engine::LogCapture log;
        EXPECT_TRUE(DrawCityMap(CityData{}, {}, 512).Empty()) << "a city without bounds has nothing to draw";
        EXPECT_EQ(log.ErrorCount(), 1);
    }
}

// Tests the encoder by a round trip through libpng, then the refusals of EncodePng and WritePng.
TEST(PngWriter, EncodesPicturesExactlyAndRejectsBadInput) {
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    const DecodedPng png = Decode(EncodePng(3, 2, rgb));
    ASSERT_TRUE(png.ok) << png.problem;
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.height, 2);
    EXPECT_EQ(png.rgb, rgb);
    std::vector<std::uint8_t> big(200 * 150 * 3);
    for (size_t i = 0; i < big.size(); ++i) {
        // Row r starts with the value 4201 * r modulo 256, which is 105 * r modulo 256 because a
        // row has 600 bytes. As 105 is odd, no two of the 150 rows start alike, so swapped or
        // repeated rows would be noticed.
        big[i] = static_cast<std::uint8_t>(i * 7 + i / 600);
    }
    const DecodedPng large = Decode(EncodePng(200, 150, big));
    ASSERT_TRUE(large.ok) << large.problem;
    EXPECT_EQ(large.rgb, big);

    EXPECT_TRUE(EncodePng(0, 2, rgb).empty());
    EXPECT_TRUE(EncodePng(3, -1, rgb).empty());
    // A 4 x 2 picture needs 24 bytes and the buffer holds 18.
    EXPECT_TRUE(EncodePng(4, 2, rgb).empty()) << "the buffer is too small for 4 x 2";
    std::string error;
    EXPECT_FALSE(WritePng(std::filesystem::temp_directory_path() / "gc_city_never.png", 4, 2, rgb, &error));
    EXPECT_FALSE(error.empty());
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    // The error string still holds the previous message here; the exact comparison below shows
    // that it is replaced and not appended to.
    EXPECT_FALSE(WritePng(folder, 3, 2, rgb, &error)) << "a folder is not a file to write";
    EXPECT_EQ(error, "cannot write '" + folder.string() + "': Is a directory");
}

}  // namespace
}  // namespace game
