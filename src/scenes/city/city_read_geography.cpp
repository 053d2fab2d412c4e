// The header of a city document (format, version, name, bounds, levels) and its ground: land, water,
// the island, blocks, pavements, roads, decks and buildings.
#include "scenes/city/city_reader.hpp"

#include <cmath>
#include <set>

namespace game::city_reading {

// Fills the header and ground lists of `city` from a parsed document, section by section, with
// `in` carrying the failure state between them. The checks written here run only while
// `in.failed()` is false, so a value that could not be read does not draw a second complaint about
// its content. Nothing returns early and entries are appended even after their check failed, so
// `city` can be left partly filled: look at `in.failed()` before using it. `trafficOnly` affects
// just the island.
void ReadGeography(Reader& in, const json& doc, CityData& city, bool trafficOnly) {
    const std::string format = in.String(doc, "format", "");
    if (!in.failed() && format != kFormat) {
        in.Fail("format", "expected " + Quote(kFormat) + ", found " + Quote(format));
    }
    const int version = in.Int(doc, "version", "");
    // Only an exact match passes; a file one version older or newer is refused alike.
    if (!in.failed() && version != kVersion) {
        in.Fail("version", "this build reads version " + std::to_string(kVersion) + ", the file is version " +
                               std::to_string(version));
    }
    city.name = in.String(doc, "name", "", "");
    city.bounds = in.Rect(doc, "bounds", "");
    if (const json* levels = in.Get(doc, "levels", "")) {
        city.groundY = in.Number(*levels, "ground", "levels");
        city.waterY = in.Number(*levels, "water", "levels");
        city.seabedY = in.Number(*levels, "seabed", "levels");
        // Strict below the water, loose above it: seabed -5, water 0, ground 0 passes, but seabed
        // 0 with water 0 fails.
        if (!in.failed() && !(city.seabedY < city.waterY && city.waterY <= city.groundY)) {
            in.Fail("levels", "expected seabed < water <= ground");
        }
    }
    in.Each(doc, "land", "", true, [&](const json& j, const std::string& at) {
        city.land.push_back({in.Name(j, at), in.Rect(j, "rect", at)});
    });
    // An array with no entries runs the callback zero times, so emptiness needs its own test after
    // the loop.
    if (!in.failed() && city.land.empty()) {
        in.Fail("land", "the city has no land");
    }
    in.Each(doc, "water", "", true, [&](const json& j, const std::string& at) {
        CityWater w;
        w.name = in.Name(j, at);
        w.kind = in.String(j, "kind", at);
        w.rect = in.Rect(j, "rect", at);
        city.water.push_back(std::move(w));
    });
    // A traffic-only city may have no island.
    if (const json* island = in.Get(doc, "island", "", !trafficOnly)) {
        city.island.name = in.Name(*island, "island");
        city.island.rect = in.Rect(*island, "rect", "island");
        city.island.landing = in.String(*island, "landing", "island");
        in.Each(*island, "boundary", "island", true, [&](const json& j, const std::string& at) {
            // `f` starts uninitialised, so its values may be used only when `Numbers` returned
            // true.
            float f[2];
            if (in.Numbers(j, at, 2, f)) {
                city.island.boundary.push_back({f[0], f[1]});
            }
        });
        // Tested inside the island branch, so a city without an island is not asked for a fence.
        if (!in.failed() && city.island.boundary.size() < 3) {
            in.Fail("island.boundary", "a closed fence needs at least 3 corners");
        }
    }
    in.Each(doc, "blocks", "", true, [&](const json& j, const std::string& at) {
        CityBlock b;
        b.name = in.Name(j, at);
        b.kind = in.String(j, "kind", at);
        b.rect = in.Rect(j, "rect", at);
        city.blocks.push_back(std::move(b));
    });
    in.Each(doc, "pavements", "", true, [&](const json& j, const std::string& at) {
        city.pavements.push_back({in.Name(j, at), in.Rect(j, "rect", at)});
    });
    in.Each(doc, "roads", "", true, [&](const json& j, const std::string& at) {
        CityRoad r;
        r.name = in.Name(j, at);
        r.a = in.Vec2(j, "a", at);
        r.b = in.Vec2(j, "b", at);
        r.width = in.Number(j, "width", at);
        r.oneWay = in.Bool(j, "oneWay", at, false);
        r.bridge = in.Bool(j, "bridge", at, false);
        in.Each(j, "crossings", at, false, [&](const json& c, const std::string& cat) {
            float f[2];
            if (in.Numbers(c, cat, 2, f)) {
                r.crossings.push_back({f[0], f[1]});
            }
        });
        if (!in.failed() && (r.width <= 0.f || r.Length() <= 0.f)) {
            in.Fail(at, "a road needs a width and two distinct ends");
        }
        // For a road whose `Length()` is 50, [20, 24] passes, while [24, 20] and [-1, 3] fail. The
        // 0.01 of slack lets an end such as 50.005 through, so rounding does not reject a crossing
        // that reaches the end of the road. This has to follow the reading of `a` and `b`, which
        // the length depends on.
        for (const glm::vec2& c : r.crossings) {
            if (!in.failed() && !(c.x >= 0.f && c.x < c.y && c.y <= r.Length() + 0.01f)) {
                in.Fail(at + ".crossings", "each crossing must be [from, to] within the road's length");
            }
        }
        city.roads.push_back(std::move(r));
    });
    in.Each(doc, "decks", "", false, [&](const json& j, const std::string& at) {
        CityDeck d;
        d.name = in.Name(j, at);
        d.kind = in.String(j, "kind", at);
        d.rect = in.Rect(j, "rect", at);
        city.decks.push_back(std::move(d));
    });
    in.Each(doc, "buildings", "", true, [&](const json& j, const std::string& at) {
        CityBuilding b;
        b.name = in.Name(j, at);
        // `kind` and `block` may be left out and then read as empty text; the centre, size and
        // height have no such fallback.
        b.kind = in.String(j, "kind", at, "");
        b.block = in.String(j, "block", at, "");
        b.center = in.Vec2(j, "center", at);
        b.size = in.Vec2(j, "size", at);
        b.height = in.Number(j, "height", at);
        b.yaw = in.Number(j, "yaw", at, 0.f);
        // All three measures must be above 0, so a 12 by 0 footprint is refused whatever the
        // height.
        if (!in.failed() && !(b.size.x > 0.f && b.size.y > 0.f && b.height > 0.f)) {
            in.Fail(at, "a building needs a footprint and a height");
        }
        city.buildings.push_back(std::move(b));
    });
}

}  // namespace game::city_reading
