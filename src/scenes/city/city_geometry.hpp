#pragma once

#include "scenes/city/city_data.hpp"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace game {

/// Navigation areas of the walkable geometry; the same indices as the navigation mesh's area table.
inline constexpr int kCityAreaWalkable = 0;  ///< pavements, parks, yards, open ground, crossings
inline constexpr int kCityAreaRoad = 1;      ///< carriageways and junctions

/// Triangles with one navigation area each, in world space (metres, y up). Every face is wound so
/// that (b - a) x (c - a) points up, as the navigation mesh builder expects.
struct CityTriangleSoup {
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;  ///< three per triangle
    std::vector<int> areas;    ///< one per triangle

    [[nodiscard]] size_t TriangleCount() const { return areas.size(); }
};

/// The ground people and cars move on: roads (area `kCityAreaRoad`) and pavements, crossings,
/// block grounds, bridge walkways and piers (area `kCityAreaWalkable`), all at ground level.
/// Building footprints (their axis-aligned bounds) and water are left out, so nothing walkable lies
/// inside a building or on the water. The result is built anew on each call and owns its data.
[[nodiscard]] CityTriangleSoup CityWalkableGeometry(const CityData& city);

enum class CityColliderKind {
    Ground,          ///< a land slab from the sea bed up to the ground
    Building,        ///< a building's box
    Deck,            ///< a bridge span or a pier, its top at ground level
    Wall,            ///< bridge and pier railings, the map's edge
    IslandBoundary,  ///< the fence around the island; off unless a tutorial raises it
    Ramp,            ///< a jump's plank
    Water,           ///< a water volume (a trigger)
};

/// One static box. The box is turned by `yaw` about +y, then tilted by `pitchUp` degrees about its
/// own x axis so that its forward (+z) end rises (a transform's Euler x angle is -pitchUp).
struct CityBox {
    std::string name;
    CityColliderKind kind = CityColliderKind::Building;
    glm::vec3 center{0.f};
    glm::vec3 halfExtents{0.f};
    float yaw = 0.f;
    float pitchUp = 0.f;
    bool trigger = false;
};

/// The static world for the physics: an infinite plane at the sea bed, the land slabs above it,
/// buildings, decks, walls, jumps and the water volumes (triggers from the sea bed to half a metre
/// above the surface).
struct CityColliderSet {
    std::string groundPlaneName = "Seabed";
    float groundPlaneY = 0.f;
    std::vector<CityBox> boxes;
};

/// Builds the static colliders of `city`; the result owns its data.
[[nodiscard]] CityColliderSet CityColliders(const CityData& city);

/// `outer` minus the union of `holes`, as non-overlapping rectangles (rows of merged cells).
[[nodiscard]] std::vector<CityRect> SubtractRects(const CityRect& outer, const std::vector<CityRect>& holes);

}  // namespace game
