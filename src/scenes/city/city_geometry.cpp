/*
 * Turns the city data into two outputs: flat walkable triangles for navigation and static boxes
 * for physics. Plan vectors hold (x, z), so the `y` of a rectangle corner is world z, while
 * heights are passed separately. SubtractRects serves both builders: it cuts building footprints
 * out of the blocks for walking and water out of the land for collisions. The small helpers append
 * to the caller's soup or return a box by value, and the city itself is only read.
 */
#include "scenes/city/city_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

constexpr float kDeckThickness = 0.4f;
constexpr float kRailHeight = 1.1f;
constexpr float kRailThickness = 0.3f;
constexpr float kWaterAboveSurface = 0.5f;
constexpr float kPlankThickness = 0.5f;
constexpr float kFenceHeight = 6.f;
constexpr float kEdgeWallHeight = 30.f;

// The sign of `up` is that of the y part of (b - a) x (c - a); swapping b and c flips it. With a
// at the origin, b one metre along z and c one metre along x, it is 1 and the order stays.
void AddTriangle(CityTriangleSoup& soup, glm::vec3 a, glm::vec3 b, glm::vec3 c, int area) {
    // Wind upwards whatever order the corners came in.
    const float up = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
    if (up < 0.f) {
        std::swap(b, c);
    }
    // Taken before the insert, so the three indices address the vertices added next. Triangles
    // share no vertices, even inside one quad.
    const int base = static_cast<int>(soup.vertices.size());
    soup.vertices.insert(soup.vertices.end(), {a, b, c});
    soup.indices.insert(soup.indices.end(), {base, base + 1, base + 2});
    soup.areas.push_back(area);
}

// Splits along the diagonal a-c, so the corners must go round the outline of a convex shape.
// Either direction works because AddTriangle fixes the winding.
void AddQuad(CityTriangleSoup& soup, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, int area) {
    AddTriangle(soup, a, b, c, area);
    AddTriangle(soup, a, c, d, area);
}

void AddRect(CityTriangleSoup& soup, const CityRect& r, float y, int area) {
    // Drops slivers up to a tenth of a millimetre wide, and also rectangles whose max lies below
    // their min.
    if (r.max.x - r.min.x <= 1e-4f || r.max.y - r.min.y <= 1e-4f) {
        return;
    }
    AddQuad(soup, {r.min.x, y, r.min.y}, {r.min.x, y, r.max.y}, {r.max.x, y, r.max.y}, {r.max.x, y, r.min.y}, area);
}

// A piece of a road between `s0` and `s1` metres along it, across its whole width.
void AddRoadPiece(CityTriangleSoup& soup, const CityRoad& road, float s0, float s1, float y, int area) {
    // A reversed interval is dropped as well; CityWalkableGeometry relies on this when crossings
    // touch or overlap.
    if (s1 - s0 <= 1e-4f) {
        return;
    }
    const glm::vec2 u = (road.b - road.a) / road.Length();
    // For a road heading along +z, u is (0, 1) and right is (1, 0), so a positive `side` lies east
    // of the centre line.
    const glm::vec2 right{u.y, -u.x};
    const float h = road.width * 0.5f;
    auto at = [&](float s, float side) {
        const glm::vec2 p = road.a + u * s + right * side;
        return glm::vec3(p.x, y, p.y);
    };
    AddQuad(soup, at(s0, -h), at(s1, -h), at(s1, h), at(s0, h), area);
}

// Strict comparisons: rectangles that merely share an edge do not overlap and so cause no cut.
bool Overlaps(const CityRect& a, const CityRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

CityBox Box(std::string name, CityColliderKind kind, glm::vec3 center, glm::vec3 half, float yaw = 0.f) {
    CityBox b;
    b.name = std::move(name);
    b.kind = kind;
    b.center = center;
    b.halfExtents = half;
    b.yaw = yaw;
    return b;
}

// A slab for `r` between heights y0 and y1.
CityBox Slab(std::string name, CityColliderKind kind, const CityRect& r, float y0, float y1) {
    const glm::vec2 c = r.Center();
    const glm::vec2 h = r.Size() * 0.5f;
    return Box(std::move(name), kind, {c.x, (y0 + y1) * 0.5f, c.y}, {h.x, (y1 - y0) * 0.5f, h.y});
}

// A thin upright wall along the segment p-q.
CityBox WallAlong(std::string name, CityColliderKind kind, glm::vec2 p, glm::vec2 q, float y0, float y1,
                  float thickness) {
    const glm::vec2 d = q - p;
    // The box's long side is its local z, so yaw 0 runs along +z and 90 along +x. A wall from (0,
    // 0) to (10, 0) gets yaw 90 and a z half extent of 5.
    const float yaw = glm::degrees(std::atan2(d.x, d.y));
    const glm::vec2 c = (p + q) * 0.5f;
    return Box(std::move(name), kind, {c.x, (y0 + y1) * 0.5f, c.y},
               {thickness * 0.5f, (y1 - y0) * 0.5f, glm::length(d) * 0.5f}, yaw);
}

}  // namespace

// Cuts `outer` into a grid at every hole edge, drops the covered cells and joins the rest along x
// within each row. A 10 m square with a hole from 4 to 6 on both axes gives four pieces: one full
// row below, two beside the hole, one full row above.
std::vector<CityRect> SubtractRects(const CityRect& outer, const std::vector<CityRect>& holes) {
    std::vector<CityRect> cut;
    for (const CityRect& h : holes) {
        if (Overlaps(outer, h)) {
            // Clipping keeps every cut line within `outer`, so the first and last coordinates
            // after sorting are its own edges.
            cut.push_back({glm::max(h.min, outer.min), glm::min(h.max, outer.max)});
        }
    }
    if (cut.empty()) {
        return {outer};
    }
    std::vector<float> xs{outer.min.x, outer.max.x};
    std::vector<float> zs{outer.min.y, outer.max.y};
    for (const CityRect& h : cut) {
        xs.insert(xs.end(), {h.min.x, h.max.x});
        zs.insert(zs.end(), {h.min.y, h.max.y});
    }
    std::sort(xs.begin(), xs.end());
    // Only exactly equal edges merge. Nearly equal ones leave thin cells, which AddRect later
    // drops from the walkable ground.
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(zs.begin(), zs.end());
    zs.erase(std::unique(zs.begin(), zs.end()), zs.end());

    std::vector<CityRect> out;
    for (size_t j = 0; j + 1 < zs.size(); ++j) {
        const float zc = (zs[j] + zs[j + 1]) * 0.5f;
        size_t runStart = 0;
        bool inRun = false;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            const float xc = (xs[i] + xs[i + 1]) * 0.5f;
            bool covered = false;
            for (const CityRect& h : cut) {
                // No hole edge runs through the inside of a cell, so its centre speaks for the
                // whole cell.
                if (h.Contains(xc, zc)) {
                    covered = true;
                    break;
                }
            }
            if (!covered && !inRun) {
                runStart = i;
                inRun = true;
            }
            if (covered && inRun) {
                out.push_back({{xs[runStart], zs[j]}, {xs[i], zs[j + 1]}});
                inRun = false;
            }
        }
        // A run still open at the end of the row reaches the right edge of `outer`.
        if (inRun) {
            out.push_back({{xs[runStart], zs[j]}, {xs.back(), zs[j + 1]}});
        }
    }
    return out;
}

CityTriangleSoup CityWalkableGeometry(const CityData& city) {
    CityTriangleSoup soup;
    const float y = city.groundY;

    for (const CityRoad& road : city.roads) {
        // Each road runs half its width past both junction centres so corners close up; the
        // crossings are cut out of the carriageway and laid as walkable ground.
        const float h = road.width * 0.5f;
        std::vector<glm::vec2> crossings = road.crossings;
        // The sweep below needs the crossings by start; a copy is sorted because the city is
        // const.
        std::sort(crossings.begin(), crossings.end(), [](glm::vec2 p, glm::vec2 q) { return p.x < q.x; });
        float s = -h;
        for (const glm::vec2& c : crossings) {
            AddRoadPiece(soup, road, s, c.x, y, kCityAreaRoad);
            AddRoadPiece(soup, road, c.x, c.y, y, kCityAreaWalkable);
            // A 10 m wide, 100 m long road with a crossing at 20 to 24 gives road -5 to 20,
            // walkable 20 to 24 and road 24 to 105. The max stops a crossing nested in an earlier
            // one from moving the sweep back.
            s = std::max(s, c.y);
        }
        AddRoadPiece(soup, road, s, road.Length() + h, y, kCityAreaRoad);
    }

    for (const CityPavement& p : city.pavements) {
        AddRect(soup, p.rect, y, kCityAreaWalkable);
    }

    std::vector<CityRect> footprints;
    footprints.reserve(city.buildings.size());
    for (const CityBuilding& b : city.buildings) {
        footprints.push_back(b.Bounds());
    }
    for (const CityBlock& block : city.blocks) {
        // The footprints are axis-aligned bounds, so a turned building removes more ground than
        // its own collider box covers.
        for (const CityRect& r : SubtractRects(block.rect, footprints)) {
            AddRect(soup, r, y, kCityAreaWalkable);
        }
    }
    return soup;
}

CityColliderSet CityColliders(const CityData& city) {
    CityColliderSet set;
    set.groundPlaneY = city.seabedY;
    const float ground = city.groundY;

    std::vector<CityRect> water;
    for (const CityWater& w : city.water) {
        water.push_back(w.rect);
    }
    for (const CityLand& l : city.land) {
        // Cutting the water out leaves an open basin down to the sea bed. Land wholly under water
        // yields no box.
        const std::vector<CityRect> pieces = SubtractRects(l.rect, water);
        for (size_t i = 0; i < pieces.size(); ++i) {
            std::string name = pieces.size() == 1 ? l.name : l.name + "/" + std::to_string(i + 1);
            set.boxes.push_back(Slab(std::move(name), CityColliderKind::Ground, pieces[i], city.seabedY, ground));
        }
    }

    for (const CityBuilding& b : city.buildings) {
        set.boxes.push_back(Box(b.name, CityColliderKind::Building, {b.center.x, ground + b.height * 0.5f, b.center.y},
                                {b.size.x * 0.5f, b.height * 0.5f, b.size.y * 0.5f}, b.yaw));
    }

    for (const CityDeck& d : city.decks) {
        set.boxes.push_back(Slab(d.name, CityColliderKind::Deck, d.rect, ground - kDeckThickness, ground));
        // Railings along the two long sides; the short ends stay open for traffic and boarding.
        const CityRect& r = d.rect;
        // A square deck counts as running along z and gets its rails on the west and east sides.
        const bool alongZ = r.Size().y >= r.Size().x;
        const float y1 = ground + kRailHeight;
        // Moving each rail in by half its thickness keeps its outer face flush with the deck's
        // edge.
        const float t = kRailThickness * 0.5f;
        if (alongZ) {
            set.boxes.push_back(WallAlong(d.name + "/RailW", CityColliderKind::Wall, {r.min.x + t, r.min.y},
                                          {r.min.x + t, r.max.y}, ground, y1, kRailThickness));
            set.boxes.push_back(WallAlong(d.name + "/RailE", CityColliderKind::Wall, {r.max.x - t, r.min.y},
                                          {r.max.x - t, r.max.y}, ground, y1, kRailThickness));
        } else {
            set.boxes.push_back(WallAlong(d.name + "/RailS", CityColliderKind::Wall, {r.min.x, r.min.y + t},
                                          {r.max.x, r.min.y + t}, ground, y1, kRailThickness));
            set.boxes.push_back(WallAlong(d.name + "/RailN", CityColliderKind::Wall, {r.min.x, r.max.y - t},
                                          {r.max.x, r.max.y - t}, ground, y1, kRailThickness));
        }
    }

    const std::vector<glm::vec2>& fence = city.island.boundary;
    // The modulo joins the last point back to the first, closing the ring; an empty boundary adds
    // nothing.
    for (size_t i = 0; i < fence.size(); ++i) {
        set.boxes.push_back(WallAlong(city.island.name + "/Boundary" + std::to_string(i + 1),
                                      CityColliderKind::IslandBoundary, fence[i], fence[(i + 1) % fence.size()],
                                      city.seabedY, ground + kFenceHeight, 1.f));
    }

    const CityRect& b = city.bounds;
    // The corners are ordered so that side i runs from corner i to the next one and matches the
    // name sides[i].
    const glm::vec2 corners[4] = {b.min, {b.min.x, b.max.y}, b.max, {b.max.x, b.min.y}};
    const char* sides[4] = {"West", "North", "East", "South"};
    for (int i = 0; i < 4; ++i) {
        set.boxes.push_back(WallAlong(std::string("MapEdge/") + sides[i], CityColliderKind::Wall, corners[i],
                                      corners[(i + 1) % 4], city.seabedY, ground + kEdgeWallHeight, 2.f));
    }

    for (const CityRamp& ramp : city.ramps) {
        for (const CityWedge& w : ramp.wedges) {
            // A plank whose top runs from the ground at the near end up to `height` at the far end.
            const float slope = std::atan2(w.height, w.length);
            // The tilted plank needs the slope's length, not its ground length: a wedge 4 m long
            // and 3 m high has a run of 5.
            const float run = std::sqrt(w.length * w.length + w.height * w.height);
            // The centre is lowered by the vertical share of half the thickness, which puts the
            // middle of the top face at half the wedge's height. In the 4 by 3 case the cosine is
            // 0.8, so the centre drops 0.2 m.
            CityBox plank = Box(w.name, CityColliderKind::Ramp,
                                {w.position.x, ground + w.height * 0.5f - kPlankThickness * 0.5f * std::cos(slope),
                                 w.position.z},
                                {w.width * 0.5f, kPlankThickness * 0.5f, run * 0.5f}, w.yaw);
            plank.pitchUp = glm::degrees(slope);
            set.boxes.push_back(plank);
        }
    }

    for (const CityWater& w : city.water) {
        // The volume reaches above the water level, so a body floating at the surface still
        // overlaps it.
        CityBox volume = Slab(w.name, CityColliderKind::Water, w.rect, city.seabedY, city.waterY + kWaterAboveSurface);
        volume.trigger = true;
        set.boxes.push_back(volume);
    }
    return set;
}

}  // namespace game
