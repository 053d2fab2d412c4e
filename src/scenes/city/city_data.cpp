/*
 * Turns the JSON text of a city into a CityData and answers name and position queries on it.
 * Loading goes from LoadCityFile, which reads the file, into Parse, where the section readers fill
 * the records, Flatten copies the placements and volumes into two common lists, Reindex maps names
 * to positions and CheckNames tests the references. That order matters, since the checks use the
 * Find methods and these see only what has been indexed. One Reader is passed through the reading
 * and checking steps and holds the failure that stops the later ones.
 */
#include "scenes/city/city_data.hpp"

#include "platform/assets.hpp"
#include "platform/log.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "scenes/city/city_reader.hpp"

namespace game {

namespace {

using namespace city_reading;

// Gathers every named placement and volume of the structured records into `points` and `areas`.
void Flatten(CityData& city) {
    // The kind gets a prefix here, so a vehicle of kind "bus" becomes a point of kind
    // "vehicle/bus". Flatten only appends and never clears, so a second run on the same city would
    // enter each name again and the duplicate check would reject it.
    for (const CityVehicle& v : city.vehicles) {
        city.points.push_back({v.name, "vehicle/" + v.kind, v.position, v.yaw, CityFrame::World});
    }
    // Pickups have no yaw of their own, so their points face north with 0.
    for (const CityPickup& p : city.pickups) {
        city.points.push_back({p.name, "pickup/" + p.kind, p.position, 0.f, CityFrame::World});
    }
    for (const CitySpeedCamera& s : city.speedCameras) {
        city.points.push_back({s.name, "speedcam", s.position, s.yaw, CityFrame::World});
        city.areas.push_back(s.trigger);
    }
    for (const CityRamp& r : city.ramps) {
        city.points.push_back(r.startLine);
        city.areas.push_back(r.start);
        city.areas.push_back(r.end);
    }
    for (const CityVehicleZone& z : city.vehicleZones) {
        city.areas.push_back(z.area);
    }
    for (const CityProperty& p : city.properties) {
        city.areas.push_back(p.trigger);
    }
    for (const CityGangArea& g : city.gangAreas) {
        city.areas.push_back(g.area);
        city.points.insert(city.points.end(), g.enemies.begin(), g.enemies.end());
    }
    // The optional car and delivery area are copied only when the level has them; a level without
    // them adds no placeholder entry.
    for (const CityStoryLevel& s : city.story) {
        city.points.push_back(s.playerSp);
        city.points.push_back(s.carSp);
        city.points.insert(city.points.end(), s.enemies.begin(), s.enemies.end());
        city.points.insert(city.points.end(), s.civilians.begin(), s.civilians.end());
        city.areas.push_back(s.target);
        if (s.stealCarSp) {
            city.points.push_back(*s.stealCarSp);
        }
        if (s.delivery) {
            city.areas.push_back(*s.delivery);
        }
    }
    for (const CitySideMission& m : city.sideMissions) {
        city.points.push_back(m.location);
        city.points.insert(city.points.end(), m.enemies.begin(), m.enemies.end());
        if (m.escortTarget) {
            city.points.push_back(*m.escortTarget);
        }
        if (m.startPosition) {
            city.points.push_back(*m.startPosition);
        }
    }
    city.areas.insert(city.areas.end(), city.props.begin(), city.props.end());
}

// Reports the first broken rule and returns, so one run gives one error. Needs the indexes built
// beforehand, because the reference checks go through FindBuilding, FindVehicle, FindArea and
// FindPoint.
void CheckNames(Reader& in, const CityData& city) {
    // One set serves points and areas together, so a point and an area may not share a name
    // either. Vehicles are covered too, as Flatten has already copied each of them into the
    // points.
    std::set<std::string, std::less<>> seen;
    for (const CityPoint& p : city.points) {
        if (!seen.insert(p.name).second) {
            in.Fail("points", "the name " + Quote(p.name) + " is used twice");
            return;
        }
    }
    for (const CityArea& a : city.areas) {
        if (!seen.insert(a.name).second) {
            in.Fail("areas", "the name " + Quote(a.name) + " is used twice");
            return;
        }
    }
    // Buildings have a set of their own: a building may carry the same name as a point or an area.
    std::set<std::string, std::less<>> buildings;
    for (const CityBuilding& b : city.buildings) {
        if (!buildings.insert(b.name).second) {
            in.Fail("buildings", "the name " + Quote(b.name) + " is used twice");
            return;
        }
    }
    // Properties and side missions draw their keys from one set, so a mission named like a
    // property is refused as well.
    std::set<std::string, std::less<>> keys;
    for (const CityProperty& p : city.properties) {
        if (!keys.insert(p.name).second) {
            in.Fail("properties", "the key " + Quote(p.name) + " is used by two buildings");
            return;
        }
        if (city.FindBuilding(p.building) == nullptr) {
            in.Fail("properties", Quote(p.name) + " names no building: " + Quote(p.building));
            return;
        }
    }
    for (const CitySideMission& m : city.sideMissions) {
        if (!keys.insert(m.name).second) {
            in.Fail("sideMissions", "the key " + Quote(m.name) + " is used twice");
            return;
        }
    }
    for (const CityVehicleZone& z : city.vehicleZones) {
        for (const std::string& v : z.vehicles) {
            if (city.FindVehicle(v) == nullptr) {
                in.Fail("vehicleZones", Quote(z.area.name) + " lists no such vehicle: " + Quote(v));
                return;
            }
        }
    }
    // The landing is looked up among all areas, including those Flatten took from other records.
    if (city.FindArea(city.island.landing) == nullptr) {
        in.Fail("island.landing", "no area named " + Quote(city.island.landing));
        return;
    }
    for (std::string_view name : kRequiredPoints) {
        if (city.FindPoint(name) == nullptr) {
            in.Fail("points", "the required point " + Quote(name) + " is missing");
            return;
        }
    }
    for (std::string_view name : kRequiredAreas) {
        if (city.FindArea(name) == nullptr) {
            in.Fail("areas", "the required area " + Quote(name) + " is missing");
            return;
        }
    }
    for (std::string_view name : kRequiredVehicles) {
        if (city.FindVehicle(name) == nullptr) {
            in.Fail("vehicles", "the required vehicle " + Quote(name) + " is missing");
            return;
        }
    }
}

// Maps each name to its position in the list. emplace leaves an existing key alone, so the first
// of two equal names wins: "a", "b", "a" gives a=0 and b=1. Positions rather than pointers are
// stored, so the index stays right when the city is copied or moved or the vector reallocates.
template <typename T>
void IndexByName(const std::vector<T>& items, std::map<std::string, int, std::less<>>& index) {
    index.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        index.emplace(items[i].name, static_cast<int>(i));
    }
}

// The transparent std::less<> lets the map be searched with a string_view without building a
// string. The position found is used without a range check, so the index must be rebuilt after
// items are removed or reordered. The returned pointer goes into the vector and may dangle once
// that grows.
template <typename T>
const T* Lookup(const std::vector<T>& items, const std::map<std::string, int, std::less<>>& index,
                std::string_view name) {
    auto it = index.find(name);
    return it == index.end() ? nullptr : &items[it->second];
}

}  // namespace

// Tests in the box's own axes, where it is a plain half-size comparison. With yaw 90 and a point 3
// m east of the center, localX is 0 and localZ is 3, so the point is inside only if size.z is at
// least 6. Height needs no turning, as the yaw is about y.
bool CityArea::Contains(glm::vec3 p) const {
    const float r = glm::radians(yaw);
    const glm::vec3 d = p - center;
    // Into the box's own frame: undo the yaw (forward = (sin, 0, cos), right = (cos, 0, -sin)).
    const float localX = d.x * std::cos(r) - d.z * std::sin(r);
    const float localZ = d.x * std::sin(r) + d.z * std::cos(r);
    return std::abs(localX) <= size.x * 0.5f && std::abs(d.y) <= size.y * 0.5f && std::abs(localZ) <= size.z * 0.5f;
}

// Each half extent sums what both edges project onto that axis; the absolute values keep it
// positive in every quadrant. A 20 by 10 footprint at yaw 90 gives half extents 5 and 10, at yaw
// 45 about 10.6 both ways.
CityRect CityBuilding::Bounds() const {
    const float r = glm::radians(yaw);
    const float c = std::abs(std::cos(r));
    const float s = std::abs(std::sin(r));
    const glm::vec2 half{(size.x * c + size.y * s) * 0.5f, (size.x * s + size.y * c) * 0.5f};
    return {center - half, center + half};
}

const CityPoint* CityData::FindPoint(std::string_view n) const { return Lookup(points, pointIndex_, n); }
const CityArea* CityData::FindArea(std::string_view n) const { return Lookup(areas, areaIndex_, n); }
const CityBuilding* CityData::FindBuilding(std::string_view n) const { return Lookup(buildings, buildingIndex_, n); }
const CityJunction* CityData::FindJunction(std::string_view n) const {
    return Lookup(traffic.junctions, junctionIndex_, n);
}
const CityPath* CityData::FindPath(std::string_view n) const { return Lookup(traffic.paths, pathIndex_, n); }
const CityVehicle* CityData::FindVehicle(std::string_view n) const { return Lookup(vehicles, vehicleIndex_, n); }

bool CityData::InWater(float x, float z) const {
    for (const CityWater& w : water) {
        if (w.rect.Contains(x, z)) {
            return true;
        }
    }
    return false;
}

// The first land rectangle that holds the point settles the answer, since the water test depends
// only on the point and another rectangle could not change it.
bool CityData::OnLand(float x, float z) const {
    for (const CityLand& l : land) {
        if (l.rect.Contains(x, z)) {
            return !InWater(x, z);
        }
    }
    return false;
}

void CityData::Reindex() {
    IndexByName(points, pointIndex_);
    IndexByName(areas, areaIndex_);
    IndexByName(buildings, buildingIndex_);
    IndexByName(traffic.junctions, junctionIndex_);
    IndexByName(traffic.paths, pathIndex_);
    IndexByName(vehicles, vehicleIndex_);
}

namespace {

// Each stage runs only while the reader has no failure, so later stages can rely on what earlier
// ones filled in.
CityLoadResult Parse(std::string_view text, std::string_view origin, bool trafficOnly) {
    CityLoadResult result;
    Reader in(origin);
    try {
        const json doc = json::parse(text.begin(), text.end());
        if (!doc.is_object()) {
            in.Fail("document", "expected a JSON object at the top");
        }
        if (!in.failed()) {
            ReadGeography(in, doc, result.city, trafficOnly);
        }
        if (!in.failed()) {
            ReadTraffic(in, doc, result.city);
        }
        // A traffic-only city skips the places, and with them CheckNames below, whose required
        // points, areas and vehicles it would not have.
        if (!in.failed()) {
            if (!trafficOnly) ReadPlaces(in, doc, result.city);
        }
        if (!in.failed()) {
            // Flatten must come before Reindex, or the copied points and areas would not be found
            // by name.
            Flatten(result.city);
            result.city.Reindex();
            if (!trafficOnly) CheckNames(in, result.city);
        }
    } catch (const json::parse_error& e) {
        // This handler has to precede the general one, because parse_error derives from
        // std::exception and would otherwise be caught there.
        in.Fail("not valid JSON", e.what());
    } catch (const std::exception& e) {
        in.Fail("unreadable", e.what());
    }
    if (in.failed()) {
        engine::Log::Error("city: {}", in.error());
        result.error = in.error();
        // Drops whatever was read before the failure, so a caller never gets a half-filled city.
        result.city = CityData{};
        return result;
    }
    result.ok = true;
    engine::Log::Info("city: {} loaded from {}: {} buildings, {} roads, {} waypoints, {} junctions, {} points",
                      result.city.name, origin, result.city.buildings.size(), result.city.roads.size(),
                      result.city.traffic.nodes.size(), result.city.traffic.junctions.size(),
                      result.city.points.size());
    return result;
}

}  // namespace

CityLoadResult ParseCity(std::string_view text, std::string_view origin) { return Parse(text, origin, false); }

CityLoadResult ParseTrafficCity(std::string_view text, std::string_view origin) { return Parse(text, origin, true); }

CityLoadResult LoadCity(const std::filesystem::path& path) { return LoadCityFile(path, false); }

CityLoadResult LoadTrafficCity(const std::filesystem::path& path) { return LoadCityFile(path, true); }

CityLoadResult LoadCityFile(const std::filesystem::path& path, bool trafficOnly) {
    std::error_code ec;
    // Turns away a directory or other special file with its own message, as opening one as a
    // stream can succeed on some platforms. A missing path passes this test and is reported by the
    // open below. The error_code overloads report trouble without throwing.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
        CityLoadResult result;
        result.error = path.string() + ": is not a file";
        engine::Log::Error("city: {}", result.error);
        return result;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        CityLoadResult result;
        result.error = path.string() + ": cannot open the city file";
        engine::Log::Error("city: {}", result.error);
        return result;
    }
    // Takes the whole file into memory. An empty file yields empty text, which the JSON parser
    // rejects, so it ends as a "not valid JSON" error.
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        CityLoadResult result;
        result.error = path.string() + ": cannot read the city file";
        engine::Log::Error("city: {}", result.error);
        return result;
    }
    return Parse(text.str(), path.string(), trafficOnly);
}

std::filesystem::path DefaultCityPath() { return engine::AssetsFolder() / "city.json"; }

// Yaw 0 gives (0, 0, 1) and yaw 90 gives (1, 0, 0), up to rounding. CityArea::Contains uses the
// same convention, so this direction is the local z axis of a box with that yaw.
glm::vec3 YawForward(float yawDegrees) {
    const float r = glm::radians(yawDegrees);
    return {std::sin(r), 0.f, std::cos(r)};
}

}  // namespace game
