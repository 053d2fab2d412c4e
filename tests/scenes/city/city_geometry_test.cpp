/*
 * Checks ground triangles and collider boxes derived from one committed city, plus the rectangle
 * subtraction helper on small hand-made cases. The triangle soup is built once and shared; a grid
 * over it answers which areas cover a ground point, and a second grid answers whether a point lies
 * in a building. The ground tests compare these answers with the city data, by dense sampling and
 * at chosen spots. The collider tests instead build a fresh box set each time and compare names,
 * sizes and heights. All horizontal work is in x and z, with a vec2's y holding the world z.
 */
#include "scenes/city/city_geometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "committed_city.hpp"

namespace game {
namespace {

// The soup is built on the first call and then kept, so the tests that use it read the same data
// and must not depend on running order.
const CityTriangleSoup& Soup() {
    static const CityTriangleSoup soup = CityWalkableGeometry(CommittedCity());
    return soup;
}

// Finds the triangles under a ground point quickly: triangles bucketed by the 10 m cells they touch.
class TriangleGrid {
public:
    // Files each triangle under every cell its x/z bounding box touches. For example, a triangle
    // spanning x 8 to 12 and z 3 to 4 goes into cells (0, 0) and (1, 0). The box can touch cells
    // the triangle misses, so a bucket only lists candidates and Inside decides.
    explicit TriangleGrid(const CityTriangleSoup& soup) : soup_(soup) {
        for (size_t t = 0; t < soup.TriangleCount(); ++t) {
            // Starts as an inverted box, so the first vertex sets both corners.
            glm::vec2 lo{1e9f}, hi{-1e9f};
            for (int k = 0; k < 3; ++k) {
                const glm::vec3 v = soup.vertices[soup.indices[t * 3 + k]];
                lo = glm::min(lo, glm::vec2(v.x, v.z));
                hi = glm::max(hi, glm::vec2(v.x, v.z));
            }
            for (int cx = Cell(lo.x); cx <= Cell(hi.x); ++cx) {
                for (int cz = Cell(lo.y); cz <= Cell(hi.y); ++cz) {
                    cells_[{cx, cz}].push_back(static_cast<int>(t));
                }
            }
        }
    }

    // The areas of every triangle covering (x, z).
    [[nodiscard]] std::vector<int> AreasAt(float x, float z) const {
        std::vector<int> out;
        // One bucket is enough: a triangle covering the point has a bounding box that reaches the
        // point's cell, so the constructor has filed it there.
        auto it = cells_.find({Cell(x), Cell(z)});
        if (it == cells_.end()) {
            return out;
        }
        for (int t : it->second) {
            if (Inside(t, x, z)) {
                out.push_back(soup_.areas[t]);
            }
        }
        return out;
    }

private:
    // Rounds down instead of towards zero, so -3 falls in cell -1. A bare cast would give 0 and
    // merge the cells on both sides of the origin.
    static int Cell(float v) { return static_cast<int>(std::floor(v / 10.f)); }

    // The point is inside when it lies on the same side of all three edges. Both sign patterns are
    // accepted, so winding does not matter here, and a zero counts as inside, so a point on a
    // shared edge reports both triangles.
    [[nodiscard]] bool Inside(int t, float x, float z) const {
        const glm::vec3 a = soup_.vertices[soup_.indices[t * 3]];
        const glm::vec3 b = soup_.vertices[soup_.indices[t * 3 + 1]];
        const glm::vec3 c = soup_.vertices[soup_.indices[t * 3 + 2]];
        // The y part of a cross product, whose sign tells the side of the line from p to q. With p
        // at (0, 0), q at (1, 0) and the point at (0, 1), it gives 1.
        auto side = [&](glm::vec3 p, glm::vec3 q) { return (q.x - p.x) * (z - p.z) - (q.z - p.z) * (x - p.x); };
        const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    }

    // Held by reference, so the soup must outlive the grid and keep its contents unchanged.
    const CityTriangleSoup& soup_;
    std::map<std::pair<int, int>, std::vector<int>> cells_;
};

const TriangleGrid& Grid() {
    // Calling Soup() while the grid is being constructed makes the soup finish first, and since
    // statics are destroyed in reverse order, it also outlives the grid.
    static const TriangleGrid grid(Soup());
    return grid;
}

// Building footprints bucketed by 20 m cells, for the many point tests of the sampling.
class FootprintGrid {
public:
    explicit FootprintGrid(const CityData& city) {
        for (const CityBuilding& b : city.buildings) {
            const CityRect r = b.Bounds();
            for (int cx = Cell(r.min.x); cx <= Cell(r.max.x); ++cx) {
                for (int cz = Cell(r.min.y); cz <= Cell(r.max.y); ++cz) {
                    // Stores a copy of the rectangle in every cell it touches, so a lookup needs
                    // only the point's own cell.
                    cells_[{cx, cz}].push_back(r);
                }
            }
        }
    }
    [[nodiscard]] bool Inside(float x, float z) const {
        auto it = cells_.find({Cell(x), Cell(z)});
        return it != cells_.end() && std::any_of(it->second.begin(), it->second.end(), [&](const CityRect& r) {
                   // Strict comparisons: a point exactly on a footprint's edge counts as outside.
                   return x > r.min.x && x < r.max.x && z > r.min.y && z < r.max.y;
               });
    }

private:
    static int Cell(float v) { return static_cast<int>(std::floor(v / 20.f)); }
    std::map<std::pair<int, int>, std::vector<CityRect>> cells_;
};

bool InBuilding(const CityData& city, float x, float z) {
    // The grid is built from the city given on the first call and reused afterwards, so callers
    // must all pass the same city, as the tests here do.
    static const FootprintGrid grid(city);
    return grid.Inside(x, z);
}

bool OnDeck(const CityData& city, float x, float z) {
    return std::any_of(city.decks.begin(), city.decks.end(), [&](const CityDeck& d) { return d.rect.Contains(x, z); });
}

TEST(CityWalkableGeometry, IsAWellFormedSoupWithBothAreas) {
    const CityTriangleSoup& soup = Soup();
    ASSERT_GT(soup.TriangleCount(), 100u);
    // Exactly three indices per triangle keep the reads at t * 3 + k within the array. It is an
    // assertion so that the loop does not start otherwise.
    ASSERT_EQ(soup.indices.size(), soup.TriangleCount() * 3);
    std::map<int, int> perArea;
    for (size_t t = 0; t < soup.TriangleCount(); ++t) {
        ++perArea[soup.areas[t]];
        glm::vec3 v[3];
        for (int k = 0; k < 3; ++k) {
            const int i = soup.indices[t * 3 + k];
            ASSERT_GE(i, 0);
            ASSERT_LT(i, static_cast<int>(soup.vertices.size()));
            v[k] = soup.vertices[i];
            EXPECT_FLOAT_EQ(v[k].y, CommittedCity().groundY);
        }
        // The winding must make the normal point up: vertices (0, 0, 0), (0, 0, 1), (1, 0, 0) give
        // y = 1. A triangle with no area gives 0 and fails as well.
        const glm::vec3 n = glm::cross(v[1] - v[0], v[2] - v[0]);
        EXPECT_GT(n.y, 0.f) << "triangle " << t << " faces down";
    }
    EXPECT_GT(perArea[kCityAreaWalkable], 0);
    EXPECT_GT(perArea[kCityAreaRoad], 0);
    // The two lookups above insert their keys even when absent, so a size of 2 means that no third
    // area was counted.
    EXPECT_EQ(perArea.size(), 2u) << "only the walkable and road areas";
}

// Sampling the whole map: land outside the buildings is covered, buildings and water are not, and
// where triangles overlap (road ends at junctions) they agree on the area.
TEST(CityWalkableGeometry, CoversTheLandAndLeavesOutBuildingsAndWater) {
    const CityData& city = CommittedCity();
    const TriangleGrid& grid = Grid();
    int land = 0, holes = 0, leaks = 0, conflicts = 0;
    constexpr float kStep = 2.5f;
    // Offset from whole metres so no sample sits exactly on an edge of the layout.
    for (float x = city.bounds.min.x + 0.37f; x < city.bounds.max.x; x += kStep) {
        for (float z = city.bounds.min.y + 0.41f; z < city.bounds.max.y; z += kStep) {
            const std::vector<int> areas = grid.AreasAt(x, z);
            // A deck counts as ground even where there is no land beneath it, and a building
            // overrides both.
            const bool walkable = (city.OnLand(x, z) || OnDeck(city, x, z)) && !InBuilding(city, x, z);
            if (walkable) {
                ++land;
                if (areas.empty()) {
                    // Only the first five points of each kind are printed, but counting goes on,
                    // so the checks at the end show the full totals.
                    if (++holes <= 5) {
                        ADD_FAILURE() << "no ground at " << x << ", " << z;
                    }
                } else if (std::any_of(areas.begin(), areas.end(), [&](int a) { return a != areas[0]; })) {
                    if (++conflicts <= 5) {
                        ADD_FAILURE() << "road and walkable ground overlap at " << x << ", " << z;
                    }
                }
            } else if (!areas.empty()) {
                if (++leaks <= 5) {
                    ADD_FAILURE() << "ground inside a building or on the water at " << x << ", " << z;
                }
            }
        }
    }
    // Guards against passing with hardly any samples. Each one stands for 2.5 by 2.5 m, so 100000
    // of them are 625000 square metres.
    EXPECT_GT(land, 100000);
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(leaks, 0);
    EXPECT_EQ(conflicts, 0);
}

TEST(CityWalkableGeometry, RoadsAreRoadAndCrossingsPavementsAndYardsWalkable) {
    const CityData& city = CommittedCity();
    const TriangleGrid& grid = Grid();
    // Gives -1 where no triangle covers the point, otherwise the first triangle's area. The first
    // is enough because the sampling test checks that overlapping triangles agree.
    auto areaAt = [&](glm::vec2 p) {
        const std::vector<int> a = grid.AreasAt(p.x, p.y);
        return a.empty() ? -1 : a[0];
    };
    for (const CityRoad& road : city.roads) {
        SCOPED_TRACE(road.name);
        const glm::vec2 u = (road.b - road.a) / road.Length();
        // Perpendicular to the road in the x/z plane: a direction of (0, 1) gives (1, 0).
        const glm::vec2 right{u.y, -u.x};
        // The middle of the road, off its centre line, in each lane.
        for (float side : {-2.5f, 2.5f}) {
            EXPECT_EQ(areaAt(road.a + u * (road.Length() * 0.5f) + right * side), kCityAreaRoad);
        }
        for (const glm::vec2& c : road.crossings) {
            // A crossing holds its start and end as distances from road.a, so one from 20 to 24 is
            // probed 22 m along.
            EXPECT_EQ(areaAt(road.a + u * ((c.x + c.y) * 0.5f) + right * 1.3f), kCityAreaWalkable);
        }
    }
    for (const CityPavement& p : city.pavements) {
        const glm::vec2 c = p.rect.Center();
        // Buildings are cut out of the ground, so a pavement whose centre lies under one has
        // nothing to probe there.
        if (!InBuilding(city, c.x, c.y)) {
            EXPECT_EQ(areaAt(c), kCityAreaWalkable) << p.name;
        }
    }
    for (const CityStoryLevel& s : city.story) {
        EXPECT_EQ(areaAt({s.playerSp.position.x, s.playerSp.position.z}), kCityAreaWalkable) << s.playerSp.name;
    }
}

// The checks work together: pieces that stay within the outer rectangle, avoid the holes and do
// not overlap each other can only reach the expected area by covering everything that is left.
TEST(SubtractRects, LeavesTheOuterRectangleMinusTheHoles) {
    struct Case {
        const char* what;
        std::vector<CityRect> holes;
        float area;
        size_t maxPieces;
    };
    const CityRect outer{{0.f, 0.f}, {10.f, 10.f}};
    // Expected areas count only what is really removed. The hole over the edge is clipped to 3 by
    // 2, leaving 94, and the overlapping holes remove 16 + 16 - 4 = 28. The last number is an
    // upper limit, so a split into fewer pieces also passes.
    const Case cases[] = {
        {"no holes", {}, 100.f, 1},
        {"hole outside", {{{20.f, 20.f}, {30.f, 30.f}}}, 100.f, 1},
        {"hole in the middle", {{{4.f, 4.f}, {6.f, 6.f}}}, 96.f, 4},
        {"hole over an edge", {{{-5.f, 2.f}, {3.f, 4.f}}}, 94.f, 3},
        {"overlapping holes", {{{1.f, 1.f}, {5.f, 5.f}}, {{3.f, 3.f}, {7.f, 7.f}}}, 100.f - 28.f, 9},
        {"hole covering all", {{{-1.f, -1.f}, {11.f, 11.f}}}, 0.f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CityRect> pieces = SubtractRects(outer, c.holes);
        float sum = 0.f;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const CityRect& p = pieces[i];
            sum += p.Area();
            // Empty slivers would not change the sum, so they are ruled out separately.
            EXPECT_GT(p.Area(), 0.f);
            EXPECT_TRUE(outer.Contains(p.min.x, p.min.y) && outer.Contains(p.max.x, p.max.y));
            for (const CityRect& h : c.holes) {
                // Rectangles overlap when their ranges cross on both axes. The strict comparisons
                // let a piece share an edge with a hole.
                const bool overlap = p.min.x < h.max.x && h.min.x < p.max.x && p.min.y < h.max.y && h.min.y < p.max.y;
                EXPECT_FALSE(overlap);
            }
            for (size_t j = i + 1; j < pieces.size(); ++j) {
                const CityRect& q = pieces[j];
                EXPECT_FALSE(p.min.x < q.max.x && q.min.x < p.max.x && p.min.y < q.max.y && q.min.y < p.max.y);
            }
        }
        EXPECT_NEAR(sum, c.area, 1e-3f);
        EXPECT_LE(pieces.size(), c.maxPieces);
    }
}

// ---- colliders ----------------------------------------------------------------------------------

TEST(CityColliders, HoldOneBoxPerBuildingAndTheStaticWorld) {
    const CityData& city = CommittedCity();
    const CityColliderSet set = CityColliders(city);
    EXPECT_FLOAT_EQ(set.groundPlaneY, city.seabedY);

    std::map<std::string, const CityBox*> byName;
    std::map<CityColliderKind, int> perKind;
    for (const CityBox& b : set.boxes) {
        // emplace reports false for a name already present. Names must be unique because boxes are
        // matched to buildings, and to ramp planks in the next test, by name alone.
        EXPECT_TRUE(byName.emplace(b.name, &b).second) << "two colliders named " << b.name;
        ++perKind[b.kind];
        EXPECT_GT(b.halfExtents.x, 0.f) << b.name;
        EXPECT_GT(b.halfExtents.y, 0.f) << b.name;
        EXPECT_GT(b.halfExtents.z, 0.f) << b.name;
        // Checked both ways: water must be a trigger, and no other kind may be one.
        EXPECT_EQ(b.trigger, b.kind == CityColliderKind::Water) << b.name;
    }
    for (const CityBuilding& b : city.buildings) {
        // Must stop the test here, since operator[] on a missing name would insert a null pointer
        // that the next line dereferences.
        ASSERT_TRUE(byName.count(b.name)) << b.name;
        const CityBox& box = *byName[b.name];
        EXPECT_EQ(box.kind, CityColliderKind::Building);
        EXPECT_FLOAT_EQ(box.center.y - box.halfExtents.y, city.groundY) << b.name << " stands on the ground";
        EXPECT_FLOAT_EQ(box.halfExtents.y * 2.f, b.height);
        EXPECT_FLOAT_EQ(box.halfExtents.x * 2.f, b.size.x);
        EXPECT_FLOAT_EQ(box.halfExtents.z * 2.f, b.size.y);
        EXPECT_FLOAT_EQ(box.yaw, b.yaw);
    }
    EXPECT_EQ(perKind[CityColliderKind::Building], static_cast<int>(city.buildings.size()));
    EXPECT_EQ(perKind[CityColliderKind::Water], static_cast<int>(city.water.size()));
    EXPECT_EQ(perKind[CityColliderKind::IslandBoundary], static_cast<int>(city.island.boundary.size()));
    // Only a lower limit, so one land entry may be made up of several boxes.
    EXPECT_GE(perKind[CityColliderKind::Ground], static_cast<int>(city.land.size()));
    EXPECT_EQ(perKind[CityColliderKind::Deck], static_cast<int>(city.decks.size()));
    // Two walls per deck plus four more, so three decks would need ten.
    EXPECT_EQ(perKind[CityColliderKind::Wall], static_cast<int>(city.decks.size()) * 2 + 4);

    for (const CityBox& b : set.boxes) {
        const float top = b.center.y + b.halfExtents.y;
        const float bottom = b.center.y - b.halfExtents.y;
        switch (b.kind) {
            case CityColliderKind::Ground:
                EXPECT_FLOAT_EQ(top, city.groundY) << b.name;
                EXPECT_FLOAT_EQ(bottom, city.seabedY) << b.name;
                break;
            case CityColliderKind::Deck:
                EXPECT_FLOAT_EQ(top, city.groundY) << b.name;
                // A deck must not reach down into the water volume, or cars on it would count as sinking.
                for (const CityBox& w : set.boxes) {
                    if (w.kind == CityColliderKind::Water) {
                        // Compared with every water box wherever it lies, so the deck's underside
                        // must clear the highest water volume.
                        EXPECT_LT(w.center.y + w.halfExtents.y, bottom) << b.name << " dips into " << w.name;
                    }
                }
                break;
            case CityColliderKind::Water:
                EXPECT_FLOAT_EQ(bottom, city.seabedY) << b.name;
                // The trigger's top must lie between the water level and the ground level, both
                // excluded.
                EXPECT_GT(top, city.waterY) << b.name;
                EXPECT_LT(top, city.groundY) << b.name << " would swallow cars on the quay";
                break;
            default:
                break;
        }
    }
}

TEST(CityColliders, RampPlanksRiseFromTheGroundToTheirHeight) {
    const CityData& city = CommittedCity();
    const CityColliderSet set = CityColliders(city);
    int planks = 0;
    for (const CityRamp& r : city.ramps) {
        for (const CityWedge& w : r.wedges) {
            const auto it = std::find_if(set.boxes.begin(), set.boxes.end(),
                                         [&](const CityBox& b) { return b.name == w.name; });
            // Asserted because the iterator is dereferenced below.
            ASSERT_NE(it, set.boxes.end()) << w.name;
            ++planks;
            EXPECT_EQ(it->kind, CityColliderKind::Ramp);
            // The top face along the plank's centre line, at its two ends.
            const float p = glm::radians(it->pitchUp);
            const float along = it->halfExtents.z;
            const float up = it->halfExtents.y;
            // Tilting the box by p moves the ends of its top face to center.y plus or minus along
            // * sin(p), raised by up * cos(p). With a half length of 5 and a pitch of 30 degrees,
            // the ends differ by 5 in height.
            const float nearTop = it->center.y - along * std::sin(p) + up * std::cos(p);
            const float farTop = it->center.y + along * std::sin(p) + up * std::cos(p);
            EXPECT_NEAR(nearTop, city.groundY, 0.05f) << w.name;
            EXPECT_NEAR(farTop, city.groundY + w.height, 0.05f) << w.name;
            // The wedge's length is measured along the ground, not along the slope: a 10 m plank
            // at 30 degrees covers about 8.66 m.
            EXPECT_NEAR(along * 2.f * std::cos(p), w.length, 0.05f) << w.name;
        }
    }
    // Without this, a city with no ramps would pass with nothing checked.
    EXPECT_GT(planks, 0);
}

}  // namespace
}  // namespace game
