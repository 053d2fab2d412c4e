#pragma once

#include <glm/glm.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// The city of the gameplay scene as plain data, read from assets/city.json.
// Coordinates are metres with y up, x east and z north; the ground is at y = 0. A yaw is in degrees
// about +y: 0 faces north (+z) and 90 faces east (+x), the same as a transform's Euler y angle.

/// An axis-aligned rectangle on the ground, x and z in metres.
struct CityRect {
    glm::vec2 min{0.f};  ///< (x, z) of the south-west corner
    glm::vec2 max{0.f};  ///< (x, z) of the north-east corner

    [[nodiscard]] bool Contains(float x, float z) const {
        return x >= min.x && x <= max.x && z >= min.y && z <= max.y;
    }
    [[nodiscard]] glm::vec2 Center() const { return (min + max) * 0.5f; }
    [[nodiscard]] glm::vec2 Size() const { return max - min; }
    [[nodiscard]] float Area() const { return (max.x - min.x) * (max.y - min.y); }
};

/// What a point's position is measured from.
enum class CityFrame {
    World,   ///< world coordinates
    Player,  ///< an offset in the player character's own frame (x right, z forward)
};

/// A named placement: a spawn point, a camera point, a vehicle's parking spot, a pickup.
struct CityPoint {
    std::string name;
    std::string kind;  ///< a loose category for designers and the map: "spawn", "camera", "vehicle", ...
    glm::vec3 position{0.f};
    float yaw = 0.f;
    CityFrame frame = CityFrame::World;
};

/// A named box-shaped volume, usually a trigger: a mission target, a gang area, a tutorial step.
struct CityArea {
    std::string name;
    std::string kind;
    glm::vec3 center{0.f};
    glm::vec3 size{0.f};  ///< full edge lengths before the yaw is applied
    float yaw = 0.f;

    /// True when `p` lies inside the box (edges included).
    [[nodiscard]] bool Contains(glm::vec3 p) const;
};

struct CityLand {
    std::string name;
    CityRect rect;
};

struct CityWater {
    std::string name;
    std::string kind;  ///< "sea" or "river"
    CityRect rect;
};

/// The island in the sea: its land, the fence a tutorial may raise around it (a closed polygon of
/// (x, z) corners, a few metres offshore) and the name of the boat landing's area.
struct CityIsland {
    std::string name;
    CityRect rect;
    std::vector<glm::vec2> boundary;
    std::string landing;
};

/// A city block: the ground between the roads, inside its pavement ring.
struct CityBlock {
    std::string name;
    std::string kind;  ///< "residential", "downtown", "commercial", "industrial", "park", "plaza", "open", ...
    CityRect rect;
};

struct CityPavement {
    std::string name;
    CityRect rect;
};

/// A stretch of road between two junctions, from `a` to `b` (a one-way road is driven from a to b).
struct CityRoad {
    std::string name;
    glm::vec2 a{0.f};
    glm::vec2 b{0.f};
    float width = 10.f;
    bool oneWay = false;
    bool bridge = false;
    /// Zebra crossings as [from, to] distances in metres from `a` along the road.
    std::vector<glm::vec2> crossings;

    [[nodiscard]] float Length() const { return glm::length(b - a); }
};

/// A deck over water that cars and people cross: a bridge span or a pier.
struct CityDeck {
    std::string name;
    std::string kind;  ///< "bridge" or "pier"
    CityRect rect;
};

struct CityBuilding {
    std::string name;
    std::string kind;
    std::string block;
    glm::vec2 center{0.f};  ///< (x, z) of the footprint's centre
    glm::vec2 size{0.f};    ///< footprint edge lengths along the building's own x and z
    float height = 0.f;
    float yaw = 0.f;

    /// The footprint's axis-aligned bounds after the yaw is applied.
    [[nodiscard]] CityRect Bounds() const;
};

/// What a waypoint's previous or next neighbour is: another waypoint, a junction, or nothing.
struct CityLink {
    enum class Kind { None, Node, Junction };
    Kind kind = Kind::None;
    int index = -1;  ///< into `CityTraffic::nodes` or `CityTraffic::junctions`

    [[nodiscard]] bool IsNode() const { return kind == Kind::Node; }
    [[nodiscard]] bool IsJunction() const { return kind == Kind::Junction; }
};

/// One traffic waypoint. Its name within its path is its 1-based number in decimal ("1" is the
/// first), which is what junctions use to tell a path's start from its end.
struct CityNode {
    int path = -1;
    int number = 0;
    glm::vec3 position{0.f};
    CityLink previous;
    CityLink next;
    float widthDistance = 5.f;  ///< the lane offset bound at this node (the path's width)

    [[nodiscard]] std::string Name() const { return std::to_string(number); }
};

/// A chain of waypoints along one road; `from` and `to` are the junctions at its first and last node.
/// A two-way path carries traffic both ways (cars keep right of the waypoints); a one-way path only
/// from its first node to its last.
struct CityPath {
    std::string name;
    std::string road;
    bool twoWay = true;
    float widthDistance = 5.f;
    std::vector<int> nodes;  ///< into `CityTraffic::nodes`, in order
    int from = -1;
    int to = -1;
};

/// One way of a junction: the end node of a path that touches it.
struct CityJunctionSlot {
    int path = -1;
    int node = -1;  ///< into `CityTraffic::nodes`
    int mode = 1;   ///< 1 = the way's road is two-way, 0 = one-way
};

/// A junction. Cars pick among the first `ways` slots; slots past `ways` are one-way roads that end
/// here, listed only so the lights can stop them. With `lights`, the phases cycle: phase i gives
/// green to the slots whose bit is set in `phases[i]` for `greenTime` seconds.
struct CityJunction {
    std::string name;
    glm::vec3 position{0.f};
    int ways = 1;
    std::vector<CityJunctionSlot> slots;
    bool lights = false;
    std::vector<int> phases;
    float greenTime = 0.f;
};

/// A traffic-light post showing the phase of one junction slot.
struct CityLightPost {
    std::string name;
    int junction = -1;
    int slot = 0;
    glm::vec3 position{0.f};
    float yaw = 0.f;
};

struct CityTraffic {
    std::vector<CityPath> paths;
    std::vector<CityNode> nodes;
    std::vector<CityJunction> junctions;
    std::vector<CityLightPost> lights;
};

/// A parked vehicle of the scene. `kind` is "car", "bus", "bike", "heli", "tank" or "boat".
struct CityVehicle {
    std::string name;
    std::string kind;
    std::string model;
    glm::vec3 position{0.f};
    float yaw = 0.f;
};

/// A volume that brings its parked vehicles into the scene while the player is inside it.
struct CityVehicleZone {
    CityArea area;
    std::vector<std::string> vehicles;
};

/// A pickup. `kind` is the pickup's tag or item: "Cash", "Cash2", "Fuel", "Nos", "Gold", "AR",
/// "Shotgun", "RPG"; `index` is a gold bar's entry in the controller's list (-1 otherwise).
struct CityPickup {
    std::string name;
    std::string kind;
    glm::vec3 position{0.f};
    int index = -1;
};

/// A speed camera: the post and the trigger across the road. `reqSpeed` is in displayed units.
struct CitySpeedCamera {
    std::string name;
    glm::vec3 position{0.f};
    float yaw = 0.f;
    int reqSpeed = 0;
    int reward = 0;
    CityArea trigger;
};

/// A jump: a wedge that rises from the ground at its near end to `height` at its far end, along
/// its yaw. `position` is the centre of its footprint.
struct CityWedge {
    std::string name;
    glm::vec3 position{0.f};
    float yaw = 0.f;
    float length = 0.f;
    float width = 0.f;
    float height = 0.f;
};

/// A ramp challenge: the start trigger, the start line a vehicle is put on, the end trigger, the
/// route its effect shows and its jumps.
struct CityRamp {
    int index = 0;
    std::string name;
    CityArea start;
    CityPoint startLine;
    CityArea end;
    std::vector<glm::vec3> route;
    std::vector<CityWedge> wedges;
};

/// A building the player can buy. `name` is its persistent key; `countdown` the starting income
/// countdown in seconds.
struct CityProperty {
    std::string name;
    std::string title;
    std::string building;
    int cost = 0;
    float countdown = 0.f;
    CityArea trigger;
};

/// A roaming gang's area: the trigger that wakes its gangsters, the radius of its enemy range, the
/// distance past which its gangsters are put away, and where they stand.
struct CityGangArea {
    CityArea area;
    float range = 0.f;
    float distanceToOff = 0.f;
    std::vector<CityPoint> enemies;
};

/// One story mission. `vehicle` names the mission vehicle's model; `time` is its limit in seconds.
/// Level 3 also has the car to steal and its delivery point; the civilian level has civilians to kill and
/// the vehicle level parked cars to wreck, in its district near its start point.
struct CityStoryLevel {
    int level = 0;
    std::string name;
    float time = 0.f;
    std::string vehicle;
    CityPoint playerSp;
    CityPoint carSp;
    CityArea target;
    std::vector<CityPoint> enemies;
    std::optional<CityPoint> stealCarSp;
    std::optional<CityArea> delivery;
    std::vector<CityPoint> civilians;
    std::vector<CityVehicle> cars;
};

/// One side mission. `name` is its persistent key; `kind` is "KillGangster", "Escort", "DestroyCar"
/// or "CollectArtifact".
struct CitySideMission {
    std::string name;
    std::string kind;
    std::string details;
    float time = 0.f;
    bool timed = false;
    int enemiesToKill = 1;
    CityPoint location;
    std::vector<CityPoint> enemies;
    std::optional<CityPoint> escortTarget;
    std::optional<CityPoint> startPosition;
};

/// The whole city. Every named placement of the records below is also in `points` and every named
/// volume in `areas`, so a scene builder finds them by name.
struct CityData {
    std::string name;
    CityRect bounds;
    float groundY = 0.f;
    float waterY = -1.f;   ///< the water surface
    float seabedY = -6.f;  ///< the bottom of the sea and the river

    std::vector<CityLand> land;
    std::vector<CityWater> water;
    CityIsland island;
    std::vector<CityBlock> blocks;
    std::vector<CityPavement> pavements;
    std::vector<CityRoad> roads;
    std::vector<CityDeck> decks;
    std::vector<CityBuilding> buildings;
    CityTraffic traffic;
    std::vector<CityVehicle> vehicles;
    std::vector<CityVehicleZone> vehicleZones;
    std::vector<CityPickup> pickups;
    std::vector<CitySpeedCamera> speedCameras;
    std::vector<CityRamp> ramps;
    std::vector<CityProperty> properties;
    std::vector<CityGangArea> gangAreas;
    std::vector<CityStoryLevel> story;
    std::vector<CitySideMission> sideMissions;

    std::vector<CityPoint> points;
    std::vector<CityArea> areas;

    /// The placement named `name`, or null. The pointer lives as long as this object's `points`.
    [[nodiscard]] const CityPoint* FindPoint(std::string_view name) const;
    /// The volume named `name`, or null. The pointer lives as long as this object's `areas`.
    [[nodiscard]] const CityArea* FindArea(std::string_view name) const;
    [[nodiscard]] const CityBuilding* FindBuilding(std::string_view name) const;
    [[nodiscard]] const CityJunction* FindJunction(std::string_view name) const;
    [[nodiscard]] const CityPath* FindPath(std::string_view name) const;
    [[nodiscard]] const CityVehicle* FindVehicle(std::string_view name) const;

    /// True when (x, z) is on land: on a land rectangle and not in the water.
    [[nodiscard]] bool OnLand(float x, float z) const;
    /// True when (x, z) is in the water (a bridge or pier above it does not count).
    [[nodiscard]] bool InWater(float x, float z) const;

    /// Rebuilds the name indexes; the loader calls it, code that edits the lists calls it again.
    void Reindex();

private:
    std::map<std::string, int, std::less<>> pointIndex_;
    std::map<std::string, int, std::less<>> areaIndex_;
    std::map<std::string, int, std::less<>> buildingIndex_;
    std::map<std::string, int, std::less<>> junctionIndex_;
    std::map<std::string, int, std::less<>> pathIndex_;
    std::map<std::string, int, std::less<>> vehicleIndex_;
};

/// The outcome of reading a city file: `ok` with the city, or a readable `error` naming the file
/// and the place in it.
struct CityLoadResult {
    bool ok = false;
    std::string error;
    CityData city;
};

/// Reads and checks the city file at `path`. Never throws: a missing or unreadable file, text that
/// is not JSON, a missing section or a broken reference gives `ok` false, the error text, and one
/// error line in the log.
[[nodiscard]] CityLoadResult LoadCity(const std::filesystem::path& path);

/// The same for text already in memory; `origin` names it in error messages.
[[nodiscard]] CityLoadResult ParseCity(std::string_view text, std::string_view origin = "city");

/// A traffic-only city (a network to drive, without the gameplay's places): the geography and the
/// traffic sections, read and checked as `LoadCity` does.
[[nodiscard]] CityLoadResult LoadTrafficCity(const std::filesystem::path& path);
[[nodiscard]] CityLoadResult ParseTrafficCity(std::string_view text, std::string_view origin = "city");
/// `LoadCity` or, with `trafficOnly`, `LoadTrafficCity`.
[[nodiscard]] CityLoadResult LoadCityFile(const std::filesystem::path& path, bool trafficOnly);

/// The committed city file, assets/city.json.
[[nodiscard]] std::filesystem::path DefaultCityPath();

/// The unit vector a yaw (degrees) faces, on the ground: (sin yaw, 0, cos yaw).
[[nodiscard]] glm::vec3 YawForward(float yawDegrees);

}  // namespace game
