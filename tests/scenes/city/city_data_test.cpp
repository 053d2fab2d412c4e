/*
 * Checks a city description for the things play depends on, then checks that damaged descriptions
 * are refused with useful messages. The data tests take the city from CommittedCity() and read it
 * through const references: places by name, buildings and roads by geometry, and traffic as a
 * graph whose links are indexes into node, path and junction lists. Successors turns the junctions
 * into a directed graph and Reach walks it, which together show whether one-way streets cut
 * anything off. The bad-file tests go through ParseCity with edited copies of the real text and
 * through LoadCity with small files written to a temporary folder. Rectangles lie flat on the
 * ground, so their y component is world z throughout.
 */
#include "scenes/city/city_data.hpp"

#include "platform/log.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <queue>
#include <set>
#include <sstream>

#include "committed_city.hpp"

namespace game {
namespace {

using nlohmann::json;

std::string CommittedText() {
    // A file that cannot be opened gives an empty string here rather than an error, and the
    // failure then shows up when the caller parses the text as JSON.
    std::ifstream f(DefaultCityPath());
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool OnDeck(const CityData& city, float x, float z) {
    // Decks are kept apart from land, so a place on a bridge or pier may fail OnLand and still be
    // valid ground. Callers therefore accept either answer.
    return std::any_of(city.decks.begin(), city.decks.end(), [&](const CityDeck& d) { return d.rect.Contains(x, z); });
}

const CityBuilding* BuildingAt(const CityData& city, float x, float z) {
    for (const CityBuilding& b : city.buildings) {
        const CityRect r = b.Bounds();
        // The comparisons are strict, so a point exactly on a wall is outside. A door point placed
        // on the building's edge does not count as being inside it.
        if (x > r.min.x && x < r.max.x && z > r.min.y && z < r.max.y) {
            return &b;
        }
    }
    // Null means open ground. The tests use it as the passing answer, and the pointer otherwise
    // names the building that is in the way.
    return nullptr;
}

// Height is dropped on purpose: volume centres sit above the ground while spawn points sit on it,
// and that difference should not use up the allowed distance.
float Distance2D(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

TEST(CityFile, LoadsTheCommittedCity) {
    const CityData& city = CommittedCity();
    EXPECT_FALSE(city.name.empty());
    // These are floors rather than exact counts, so the city can grow without touching the test,
    // while a load that silently loses a large part of a list still fails.
    EXPECT_GE(city.bounds.Size().x, 1000.f);
    EXPECT_GE(city.bounds.Size().y, 1000.f);
    EXPECT_GE(city.buildings.size(), 100u);
    EXPECT_GE(city.roads.size(), 50u);
    EXPECT_GE(city.pavements.size(), 100u);
    EXPECT_FALSE(city.water.empty());
    EXPECT_FALSE(city.traffic.lights.empty());
    EXPECT_GE(city.speedCameras.size(), 3u);
    EXPECT_GE(city.ramps.size(), 2u);
    EXPECT_GE(city.properties.size(), 3u);
    EXPECT_GE(city.gangAreas.size(), 2u);
    EXPECT_GE(city.sideMissions.size(), 4u);
    // Lookups keep working in a copy, and point into the copy.
    const CityData copy = city;
    ASSERT_NE(copy.FindPoint("Hospital"), nullptr);
    // The address must fall inside the copy's own array. A lookup table that stored pointers would
    // still find the name after copying, but would answer with an address in the source city,
    // which dangles once that city is gone.
    EXPECT_GE(copy.FindPoint("Hospital"), copy.points.data());
    EXPECT_LT(copy.FindPoint("Hospital"), copy.points.data() + copy.points.size());
    // The fixed indexes need at least four junctions and six paths in the city. Any entry would
    // do, since only its name is used for the lookup in the copy.
    EXPECT_NE(copy.FindJunction(city.traffic.junctions[3].name), nullptr);
    EXPECT_NE(copy.FindPath(city.traffic.paths[5].name), nullptr);
    const auto size = std::filesystem::file_size(DefaultCityPath());
    EXPECT_LT(size, 4u * 1024u * 1024u) << "keep the city file compact";
}

TEST(CityFile, HasEveryNamedPlaceTheSceneNeeds) {
    const CityData& city = CommittedCity();
    // The frame is part of the expectation: a point that exists but is declared relative to the
    // wrong thing would put its user in the wrong place.
    struct Case {
        const char* name;
        CityFrame frame;
    };
    const Case points[] = {
        {"PlayerSpawn", CityFrame::World},
        {"PlayerHouse", CityFrame::World},
        {"PlayerCarHouseSp", CityFrame::World},
        {"PlayerEnterCarSp", CityFrame::World},
        {"CamHouseSp", CityFrame::World},
        {"DogSp", CityFrame::World},
        {"Hospital", CityFrame::World},
        {"CharacterHospitalSp", CityFrame::World},
        {"CameraHospitalSp", CityFrame::World},
        {"Garage", CityFrame::World},
        {"Garage/Stage", CityFrame::World},
        {"Garage/Camera", CityFrame::World},
        {"HeliPad", CityFrame::World},
        {"tnkPstn", CityFrame::World},
        {"PoliceStation", CityFrame::World},
        {"PoliceStation/CarSp1", CityFrame::World},
        {"Harbour", CityFrame::World},
        {"BoatDock", CityFrame::World},
        {"Island", CityFrame::World},
        {"Island/Jetty", CityFrame::World},
        {"Lvl4SCarSp", CityFrame::World},
        {"Tank", CityFrame::World},
        {"Heli1", CityFrame::World},
        {"Boat1", CityFrame::World},
        {"Boat3", CityFrame::World},
        {"Mission0/PlayerSp", CityFrame::World},
        {"Mission16/CarSp", CityFrame::World},
        {"SpeedCam1", CityFrame::World},
        {"Ramp0/StartLine", CityFrame::World},
        {"transformToInstantiateProduct", CityFrame::Player},
        {"transformToInstantiateProductHeli", CityFrame::Player},
    };
    for (const Case& c : points) {
        const CityPoint* p = city.FindPoint(c.name);
        // This has to be an ASSERT, because the next check reads through the pointer. It also ends
        // the test at the first missing name.
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->frame, c.frame) << c.name;
    }
    const char* areas[] = {"Island/Landing", "Tutorial/PickBoat", "Tutorial/IslandBoundary", "Tutorial/Parachute",
                           "Lvl4EndP", "Mission3/Target", "GangArea/Docks", "Ramp0/Start", "Ramp0/End",
                           "Building_Motel/Trigger", "EnvVehicles/Downtown"};
    for (const char* name : areas) {
        EXPECT_NE(city.FindArea(name), nullptr) << name;
    }
    EXPECT_EQ(city.FindPoint("NoSuchPlace"), nullptr);
    EXPECT_EQ(city.FindArea("Hospital"), nullptr) << "points and volumes are looked up separately";
}

TEST(CityFile, NamedPlacesSitWhereTheirRoleNeedsThem) {
    const CityData& city = CommittedCity();
    // The lookup result is dereferenced without a null check, so a name used with this helper must
    // exist as a point in the city file. Add new names to the file before using them here.
    auto at = [&](const char* name) { return city.FindPoint(name)->position; };
    struct Near {
        const char* a;
        const char* b;
        float within;
    };
    // Each limit is a flat distance in world units. The tight ones tie two names to practically
    // one spot, such as Tank within 1 of tnkPstn, while the loose ones only ask for the same
    // neighbourhood.
    const Near pairs[] = {
        {"CharacterHospitalSp", "Hospital", 15.f}, {"CameraHospitalSp", "CharacterHospitalSp", 8.f},
        {"PlayerCarHouseSp", "PlayerHouse", 30.f}, {"PlayerEnterCarSp", "PlayerCarHouseSp", 5.f},
        {"PlayerSpawn", "PlayerHouse", 10.f},      {"Tank", "tnkPstn", 1.f},
        {"Heli1", "HeliPad", 5.f},                 {"Garage/Stage", "Garage", 40.f},
        {"Boat1", "BoatDock", 20.f},               {"Boat3", "Island/Jetty", 20.f},
    };
    for (const Near& n : pairs) {
        EXPECT_LE(Distance2D(at(n.a), at(n.b)), n.within) << n.a << " to " << n.b;
    }
    // The hospital point is at the hospital building's door.
    const CityBuilding* hospital = city.FindBuilding("Hospital");
    ASSERT_NE(hospital, nullptr);
    const CityRect h = hospital->Bounds();
    // The bounds' min.y is the building's low-z face, so the door is expected on that side.
    // Turning the hospital or moving its door to another side means changing this check too.
    EXPECT_LE(std::abs(at("Hospital").z - h.min.y), 3.f);

    // Boats float in the water; the island point is on the island.
    for (const char* boat : {"Boat1", "Boat2", "Boat3"}) {
        const glm::vec3 p = at(boat);
        EXPECT_TRUE(city.InWater(p.x, p.z)) << boat;
        // Float equality works as the rule here because boats are meant to be placed at exactly
        // the water level, not merely near it.
        EXPECT_FLOAT_EQ(p.y, city.waterY) << boat;
    }
    EXPECT_TRUE(city.island.rect.Contains(at("Island").x, at("Island").z));
    // The landing volume reaches from the water up past the jetty's deck, next to the island.
    const CityArea* landing = city.FindArea(city.island.landing);
    ASSERT_NE(landing, nullptr);
    // Size is the full extent, so half of it on either side of the centre gives bottom and top.
    // With water at -2, a centre at 1 and a height of 8 span -3 to 5, which includes the surface.
    EXPECT_LE(landing->center.y - landing->size.y * 0.5f, city.waterY);
    EXPECT_GE(landing->center.y + landing->size.y * 0.5f, city.waterY);
    EXPECT_LE(Distance2D(landing->center, at("Island/Jetty")), 30.f);
}

TEST(CityFile, GroundPlacesAreOnLandAndOutsideBuildings) {
    const CityData& city = CommittedCity();
    for (const CityPoint& p : city.points) {
        // Points in the player's frame are not positions in the city, so testing them against land
        // or buildings would mean nothing. Points of kind "stage" are exempt from the ground rules
        // as well.
        if (p.frame == CityFrame::Player || p.kind == "stage") {
            continue;
        }
        // Boats follow the opposite rule, water instead of land. The continue keeps them away from
        // the land check below, which would contradict this one.
        if (p.kind == "vehicle/boat") {
            EXPECT_TRUE(city.InWater(p.position.x, p.position.z)) << p.name;
            continue;
        }
        EXPECT_TRUE(city.OnLand(p.position.x, p.position.z) || OnDeck(city, p.position.x, p.position.z))
            << p.name << " at " << p.position.x << ", " << p.position.z;
        const CityBuilding* b = BuildingAt(city, p.position.x, p.position.z);
        EXPECT_EQ(b, nullptr) << p.name << " is inside " << (b ? b->name : "");
        EXPECT_TRUE(city.bounds.Contains(p.position.x, p.position.z)) << p.name;
    }
}

TEST(CityFile, BuildingsStandApartInsideTheirBlocksAndOffTheRoads) {
    const CityData& city = CommittedCity();
    for (size_t i = 0; i < city.buildings.size(); ++i) {
        const CityBuilding& b = city.buildings[i];
        const CityRect r = b.Bounds();
        const auto block = std::find_if(city.blocks.begin(), city.blocks.end(),
                                        [&](const CityBlock& k) { return k.name == b.block; });
        // The block is found by name, and the iterator is dereferenced on the next line, so a
        // building naming an unknown block must stop the test here.
        ASSERT_NE(block, city.blocks.end()) << b.name;
        // Two opposite corners are enough, because both rectangles are aligned to the axes: if the
        // minimum and maximum corners are inside, so is the rest.
        EXPECT_TRUE(block->rect.Contains(r.min.x, r.min.y) && block->rect.Contains(r.max.x, r.max.y)) << b.name;
        // Starting at i + 1 compares each pair once and never a building with itself, which would
        // always overlap.
        for (size_t j = i + 1; j < city.buildings.size(); ++j) {
            const CityRect q = city.buildings[j].Bounds();
            // Two rectangles overlap only if their ranges cross on both axes. The strict signs let
            // neighbours share a wall: x ranges 0 to 10 and 10 to 20 fail 10 < 10, so they stand
            // apart.
            const bool overlap = r.min.x < q.max.x && q.min.x < r.max.x && r.min.y < q.max.y && q.min.y < r.max.y;
            EXPECT_FALSE(overlap) << b.name << " overlaps " << city.buildings[j].name;
        }
    }
    for (const CityRoad& road : city.roads) {
        // Samples 51 points including both ends, so the spacing grows with the road: a road 200
        // long is tested every 4 units. Only the centre line is tested, not the road's width.
        for (int k = 0; k <= 50; ++k) {
            const glm::vec2 p = road.a + (road.b - road.a) * (k / 50.f);
            EXPECT_EQ(BuildingAt(city, p.x, p.y), nullptr) << road.name;
            // Roads stay on land or on a bridge: no road reaches the island over the sea.
            EXPECT_TRUE(city.OnLand(p.x, p.y) || OnDeck(city, p.x, p.y)) << road.name;
        }
    }
}

TEST(CityFile, HasSeventeenStoryLevels) {
    const CityData& city = CommittedCity();
    // Stopping here on a wrong count also protects the fixed indexes into the story list further
    // down.
    ASSERT_EQ(city.story.size(), 17u);
    for (const CityStoryLevel& s : city.story) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.name, "Mission" + std::to_string(s.level));
        EXPECT_GT(s.time, 0.f);
        EXPECT_FALSE(s.vehicle.empty());
        // Compares addresses, not positions: looking up the name built from the level and the name
        // stored in the level must lead to the same entry. A level that borrowed another level's
        // spawn point would fail even if both stood on one spot.
        EXPECT_EQ(city.FindPoint(s.name + "/PlayerSp"), city.FindPoint(s.playerSp.name));
        EXPECT_NE(city.FindArea(s.name + "/Target"), nullptr);
        // The mission vehicle waits next to where the player is put.
        EXPECT_LE(Distance2D(s.playerSp.position, s.carSp.position), 15.f);
        // Destinations are reached by vehicle: never on the island.
        EXPECT_FALSE(city.island.rect.Contains(s.target.center.x, s.target.center.z));
        // These three levels are excused only from the guard count and guard placement below; the
        // checks above still apply to them.
        const bool special = s.level == 4 || s.level == 5 || s.level == 6;
        if (!special) {
            // Five kills finish a gangster level, so at least five gangsters stand guard at the target.
            EXPECT_GE(s.enemies.size(), 5u);
            CityArea reach = s.target;
            // Size is a full extent, so this widens the target by 10 on each horizontal side and 5
            // up and down. Guards may stand a little outside the target and still count as
            // guarding it.
            reach.size += glm::vec3(20.f, 10.f, 20.f);
            for (const CityPoint& e : s.enemies) {
                // The volume test includes height, but guards stand on the ground. Adding the
                // centre's height lifts a point at y 0 to the middle of the volume, so the answer
                // depends on x and z alone. The same lift is used in the later volume checks.
                EXPECT_TRUE(reach.Contains(e.position + glm::vec3(0.f, reach.center.y, 0.f))) << e.name;
            }
        }
    }
    EXPECT_EQ(city.story[2].vehicle, "Tank");
    EXPECT_FLOAT_EQ(city.story[4].time, 20.f) << "the speed objective is 0 to 200 in 20 s";
    // Both optionals are read with -> below, so their presence is asserted first.
    ASSERT_TRUE(city.story[3].stealCarSp.has_value());
    ASSERT_TRUE(city.story[3].delivery.has_value());
    EXPECT_TRUE(city.story[3].target.Contains(city.story[3].stealCarSp->position +
                                              glm::vec3(0.f, city.story[3].target.center.y, 0.f)))
        << "the car to steal stands in the guarded area";
    // The delivery has to be a real drive away; a delivery volume close to the target would end
    // the level almost as soon as the car is taken.
    EXPECT_GT(Distance2D(city.story[3].delivery->center, city.story[3].target.center), 200.f);
    for (size_t i = 0; i < city.story.size(); ++i) {
        // The car to steal belongs to this one level, so a stray one elsewhere is an error in the
        // data rather than something to ignore.
        if (i != 3) {
            EXPECT_FALSE(city.story[i].stealCarSp.has_value()) << i;
        }
    }
}

TEST(CityFile, EconomyAndChallengeRecordsAreUsable) {
    const CityData& city = CommittedCity();
    // One set collects property names and, further down, side mission names. A property and a
    // mission sharing a name therefore fail just as two properties would.
    std::set<std::string> keys;
    for (const CityProperty& p : city.properties) {
        EXPECT_TRUE(keys.insert(p.name).second) << "store keys must be unique: " << p.name;
        EXPECT_GT(p.cost, 0) << p.name;
        EXPECT_GT(p.countdown, 0.f) << p.name;
        const CityBuilding* b = city.FindBuilding(p.building);
        ASSERT_NE(b, nullptr) << p.name;
        // Walking up to the building's door enters its trigger.
        EXPECT_LE(Distance2D(p.trigger.center, glm::vec3(b->center.x, 0.f, b->center.y)),
                  std::max(b->size.x, b->size.y));
    }
    for (const CitySideMission& m : city.sideMissions) {
        EXPECT_TRUE(keys.insert(m.name).second) << "store keys must be unique: " << m.name;
    }
    for (const CitySpeedCamera& s : city.speedCameras) {
        EXPECT_GT(s.reqSpeed, 0) << s.name;
        EXPECT_GT(s.reward, 0) << s.name;
        // The trigger spans a road.
        const bool onRoad = std::any_of(city.roads.begin(), city.roads.end(), [&](const CityRoad& r) {
            // Unit direction of the road; the road must not have zero length. The dot product then
            // gives the distance travelled along it and the cross product the distance to the
            // side. For a road from (0, 0) to (100, 0) and a trigger at (40, 0.5), these are 40
            // and 0.5, so the trigger is on the road.
            const glm::vec2 u = (r.b - r.a) / r.Length();
            const glm::vec2 d = glm::vec2(s.trigger.center.x, s.trigger.center.z) - r.a;
            const float along = glm::dot(d, u);
            return along > 0.f && along < r.Length() && std::abs(u.x * d.y - u.y * d.x) < 1.f;
        });
        EXPECT_TRUE(onRoad) << s.name;
    }
    for (size_t i = 0; i < city.ramps.size(); ++i) {
        const CityRamp& r = city.ramps[i];
        // A ramp's stored index must equal its place in the list, so reordering or removing ramps
        // means renumbering them.
        EXPECT_EQ(r.index, static_cast<int>(i));
        EXPECT_FALSE(r.wedges.empty()) << r.name;
        EXPECT_GE(r.route.size(), 2u) << r.name;
        // Either condition is enough: the start line lies within the start volume, or it is less
        // than 15 from the volume's centre on the ground.
        EXPECT_TRUE(r.start.Contains(r.startLine.position + glm::vec3(0.f, r.start.center.y, 0.f)) ||
                    Distance2D(r.start.center, r.startLine.position) < 15.f)
            << r.name;
        EXPECT_GT(Distance2D(r.start.center, r.end.center), 80.f) << r.name;
    }
    for (const CityVehicleZone& z : city.vehicleZones) {
        EXPECT_FALSE(z.vehicles.empty()) << z.area.name;
        for (const std::string& v : z.vehicles) {
            const CityVehicle* vehicle = city.FindVehicle(v);
            // Zones refer to vehicles by name, so a renamed vehicle is caught here before its
            // position is read.
            ASSERT_NE(vehicle, nullptr) << v;
            EXPECT_TRUE(z.area.Contains(vehicle->position + glm::vec3(0.f, z.area.center.y, 0.f)))
                << v << " outside " << z.area.name;
        }
    }
    std::set<int> gold;
    for (const CityPickup& p : city.pickups) {
        if (p.kind == "Gold") {
            // A repeated index would be dropped by the set, so the insert result is checked; the
            // range check below relies on the indexes being distinct.
            EXPECT_TRUE(gold.insert(p.index).second) << p.name;
        }
    }
    // An empty set has no first or last element to dereference, so the test must stop here in that
    // case.
    ASSERT_FALSE(gold.empty());
    EXPECT_EQ(*gold.begin(), 0);
    // Distinct whole numbers that start at 0 and end at n - 1 cannot have a gap. Indexes 0, 1, 3
    // give a size of 3 and a largest value of 3, not 2, and fail.
    EXPECT_EQ(*gold.rbegin(), static_cast<int>(gold.size()) - 1) << "gold indexes run 0 to n - 1";
    for (const char* kind : {"Cash", "Cash2", "Fuel", "Nos", "AR", "Shotgun", "RPG"}) {
        EXPECT_TRUE(std::any_of(city.pickups.begin(), city.pickups.end(),
                                [&](const CityPickup& p) { return p.kind == kind; }))
            << kind;
    }
}

// ---- traffic --------------------------------------------------------------------------------

TEST(CityTraffic, EveryWaypointHasNeighboursBothWays) {
    const CityTraffic& t = CommittedCity().traffic;
    ASSERT_FALSE(t.nodes.empty());
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        const CityNode& n = t.nodes[i];
        // A waypoint holds the index of its path, and the path holds the indexes of its junctions.
        // A link's index counts in the node list or the junction list depending on the link's
        // kind, so the kind must be tested before the index is used.
        const CityPath& path = t.paths[n.path];
        SCOPED_TRACE(path.name + " node " + n.Name());
        ASSERT_NE(n.previous.kind, CityLink::Kind::None);
        ASSERT_NE(n.next.kind, CityLink::Kind::None);
        if (n.next.IsNode()) {
            const CityNode& m = t.nodes[n.next.index];
            // The list is doubly linked: if this waypoint's next is m, then m's previous must lead
            // back here. Inserting a waypoint means updating both neighbours and the numbers after
            // it.
            EXPECT_TRUE(m.previous.IsNode() && m.previous.index == static_cast<int>(i));
            EXPECT_EQ(m.number, n.number + 1);
            const float gap = glm::length(m.position - n.position);
            // Waypoints within a path keep an even spacing of 6 to 10 units, measured in three
            // dimensions.
            EXPECT_GE(gap, 6.f);
            EXPECT_LE(gap, 10.f);
        } else {
            // None was ruled out above, so the link leads to a junction, and it must be the one
            // where the path ends. Numbers start at 1, which makes the last waypoint's number
            // equal to the path's node count.
            EXPECT_EQ(n.next.index, path.to);
            EXPECT_EQ(n.number, static_cast<int>(path.nodes.size()));
        }
        if (n.previous.IsJunction()) {
            EXPECT_EQ(n.previous.index, path.from);
            EXPECT_EQ(n.number, 1);
        }
        // Waypoints float above the road, so a ray cast down from one finds the ground.
        EXPECT_GT(n.position.y, CommittedCity().groundY);
    }
}

TEST(CityTraffic, JunctionsOfferOnlyTheWaysCarsMayTake) {
    const CityTraffic& t = CommittedCity().traffic;
    for (size_t j = 0; j < t.junctions.size(); ++j) {
        const CityJunction& jn = t.junctions[j];
        SCOPED_TRACE(jn.name);
        EXPECT_GE(jn.ways, 2) << "a junction with one way is a dead end where cars stop for good";
        EXPECT_LE(jn.slots.size(), 4u);
        for (size_t k = 0; k < jn.slots.size(); ++k) {
            const CityJunctionSlot& s = jn.slots[k];
            const CityPath& p = t.paths[s.path];
            const CityNode& n = t.nodes[s.node];
            // Number 1 marks the first waypoint of the path, so the slot sits where the path
            // starts; any other number is taken as the far end. That decides which of the path's
            // two junctions must be this one.
            const bool atStart = n.number == 1;
            EXPECT_EQ(atStart ? p.from : p.to, static_cast<int>(j));
            EXPECT_EQ(s.mode, p.twoWay ? 1 : 0);
            EXPECT_LE(glm::length(n.position - jn.position), 15.f);
            if (!p.twoWay) {
                // Cars may enter a one-way path at its first waypoint only.
                EXPECT_EQ(static_cast<int>(k) < jn.ways, atStart) << p.name;
            } else {
                // A two-way path can be entered from either end, so its slot must be among the
                // ways out at both of its junctions.
                EXPECT_LT(static_cast<int>(k), jn.ways) << p.name;
            }
        }
    }
    // Both ends of every path are slots of their junctions.
    for (const CityPath& p : t.paths) {
        for (int end : {p.nodes.front(), p.nodes.back()}) {
            // The first waypoint belongs to the path's `from` junction and the last to its `to`
            // junction. The loop above starts from slots and cannot notice a path end that has no
            // slot, so this one starts from paths.
            const CityJunction& jn = t.junctions[end == p.nodes.front() ? p.from : p.to];
            EXPECT_TRUE(std::any_of(jn.slots.begin(), jn.slots.end(), [&](const auto& s) { return s.node == end; }))
                << p.name;
        }
    }
}

// Junction k can be reached from junction j when a car leaving j by one of its ways arrives at k.
std::vector<std::vector<int>> Successors(const CityTraffic& t) {
    std::vector<std::vector<int>> next(t.junctions.size());
    for (size_t j = 0; j < t.junctions.size(); ++j) {
        const CityJunction& jn = t.junctions[j];
        // Stops at `ways` rather than at the slot count, because the remaining slots are ends of
        // one-way paths that cars cannot enter.
        for (int k = 0; k < jn.ways; ++k) {
            const CityPath& p = t.paths[jn.slots[k].path];
            // Leaving leads to the path's other end. For a path from 2 to 5, junction 2 gains
            // successor 5 and, if the path is two-way, junction 5 gains 2. Parallel paths add
            // duplicates, which do no harm in Reach.
            next[j].push_back(p.from == static_cast<int>(j) ? p.to : p.from);
        }
    }
    return next;
}

std::vector<bool> Reach(const std::vector<std::vector<int>>& next, int from) {
    // Breadth-first search. The result has one flag for each junction, and `from` must be a valid
    // index because its flag is set straight away.
    std::vector<bool> seen(next.size(), false);
    std::queue<int> q;
    q.push(from);
    seen[from] = true;
    while (!q.empty()) {
        const int j = q.front();
        q.pop();
        for (int k : next[j]) {
            if (!seen[k]) {
                // Marked when queued rather than when taken out, so a junction enters the queue at
                // most once and loops in the road network cannot keep the search running.
                seen[k] = true;
                q.push(k);
            }
        }
    }
    return seen;
}

TEST(CityTraffic, EveryMainlandJunctionReachesEveryOther) {
    const CityData& city = CommittedCity();
    const CityTraffic& t = city.traffic;
    const auto next = Successors(t);
    // The same graph with its edges turned round. Searching it from one junction finds the
    // junctions that can reach that junction, which saves a search from each of them.
    std::vector<std::vector<int>> back(next.size());
    for (size_t j = 0; j < next.size(); ++j) {
        for (int k : next[j]) {
            back[k].push_back(static_cast<int>(j));
        }
    }
    int first = -1;
    for (size_t j = 0; j < t.junctions.size(); ++j) {
        // Any mainland junction serves as the starting point. One on a bridge is not picked, but
        // it is still checked in the last loop.
        if (city.OnLand(t.junctions[j].position.x, t.junctions[j].position.z) &&
            !city.island.rect.Contains(t.junctions[j].position.x, t.junctions[j].position.z)) {
            first = static_cast<int>(j);
            break;
        }
    }
    // Reach indexes with this value, so -1 must not get past this point.
    ASSERT_GE(first, 0);
    const auto forward = Reach(next, first);
    const auto backward = Reach(back, first);
    for (size_t j = 0; j < t.junctions.size(); ++j) {
        if (city.island.rect.Contains(t.junctions[j].position.x, t.junctions[j].position.z)) {
            continue;
        }
        // Both directions are needed. If a junction can reach the start and the start can reach
        // another, there is a route between the two through the start, so passing for all of them
        // proves that any pair is connected.
        EXPECT_TRUE(forward[j] && backward[j]) << t.junctions[j].name << " is cut off by one-way streets";
    }
}

TEST(CityTraffic, IslandIsNotConnectedToTheMainlandByRoad) {
    const CityData& city = CommittedCity();
    const CityTraffic& t = city.traffic;
    auto onIsland = [&](int j) {
        return city.island.rect.Contains(t.junctions[j].position.x, t.junctions[j].position.z);
    };
    int islandJunctions = 0;
    for (const CityPath& p : t.paths) {
        EXPECT_EQ(onIsland(p.from), onIsland(p.to)) << p.name << " links the island with the mainland";
        // Adds one for each path that starts on the island, so a junction with several such paths
        // counts more than once. Only whether the total is zero matters.
        islandJunctions += onIsland(p.from) ? 1 : 0;
    }
    EXPECT_GT(islandJunctions, 0) << "the island has roads of its own";
    // Nor by any walkway: the island's land touches no other land.
    for (const CityLand& l : city.land) {
        if (l.name == city.island.name) {
            continue;
        }
        const CityRect& a = l.rect;
        const CityRect& b = city.island.rect;
        // The strict signs demand a real gap on at least one axis: land that merely shares an edge
        // with the island counts as connected and fails.
        EXPECT_TRUE(a.max.x < b.min.x || b.max.x < a.min.x || a.max.y < b.min.y || b.max.y < a.min.y) << l.name;
    }
    for (const CityDeck& d : city.decks) {
        // Here contact at an edge counts as touching, since a deck ending exactly at the shore can
        // be walked onto.
        const bool touchesIsland = d.rect.max.x >= city.island.rect.min.x && d.rect.min.x <= city.island.rect.max.x &&
                                   d.rect.max.y >= city.island.rect.min.y && d.rect.min.y <= city.island.rect.max.y;
        const bool touchesMainland = std::any_of(city.land.begin(), city.land.end(), [&](const CityLand& l) {
            return l.name != city.island.name && d.rect.max.x >= l.rect.min.x && d.rect.min.x <= l.rect.max.x &&
                   d.rect.max.y >= l.rect.min.y && d.rect.min.y <= l.rect.max.y;
        });
        // A deck may touch the island, as a jetty does, or the mainland. Only one that touches
        // both would make a crossing.
        EXPECT_FALSE(touchesIsland && touchesMainland) << d.name << " bridges the sea to the island";
    }
}

TEST(CityTraffic, LightsCoverEveryWayOfTheirJunction) {
    const CityTraffic& t = CommittedCity().traffic;
    int withLights = 0;
    for (size_t j = 0; j < t.junctions.size(); ++j) {
        const CityJunction& jn = t.junctions[j];
        if (!jn.lights) {
            // A junction without lights must have no posts either, otherwise there would be
            // signals with no phases behind them.
            EXPECT_TRUE(std::none_of(t.lights.begin(), t.lights.end(),
                                     [&](const CityLightPost& l) { return l.junction == static_cast<int>(j); }))
                << jn.name;
            continue;
        }
        ++withLights;
        SCOPED_TRACE(jn.name);
        EXPECT_GE(jn.phases.size(), 2u);
        EXPECT_GT(jn.greenTime, 0.f);
        int covered = 0;
        // A phase is a bit mask in which bit k stands for slot k. For three slots, phases 1 and 6
        // build up 1 and then 7, which equals (1 << 3) - 1. Phases 3 and 6 share bit 1 and fail
        // the overlap check.
        for (int mask : jn.phases) {
            EXPECT_EQ(covered & mask, 0) << "a way green in two phases";
            covered |= mask;
        }
        EXPECT_EQ(covered, (1 << jn.slots.size()) - 1) << "every way has a phase";
        for (size_t k = 0; k < jn.slots.size(); ++k) {
            const auto post = std::find_if(t.lights.begin(), t.lights.end(), [&](const CityLightPost& l) {
                return l.junction == static_cast<int>(j) && l.slot == static_cast<int>(k);
            });
            // The post is read on the next line, so a slot without one must stop the test. The
            // search needs both junction and slot to match, because slot numbers repeat from
            // junction to junction.
            ASSERT_NE(post, t.lights.end()) << "slot " << k;
            EXPECT_LE(glm::length(glm::vec2(post->position.x - jn.position.x, post->position.z - jn.position.z)),
                      20.f);
        }
    }
    EXPECT_GE(withLights, 10);
}

// ---- bad files --------------------------------------------------------------------------------

TEST(CityFile, BadFilesGiveReadableErrors) {
    const json good = json::parse(CommittedText());
    // Each case makes one edit to a good document and names a piece of text the error must
    // contain, so messages can be reworded around that piece.
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        const char* expected;
    };
    // The whole numbers beyond an int are chosen to look valid if they were cut to 32 bits:
    // 4294967297 would become 1, and 4294967298 and -4294967294 would both become 2. They prove
    // that the range is checked before narrowing. Likewise 1e39 is a fine double but above the
    // largest float, about 3.4e38.
    const Case cases[] = {
        {"wrong format", [](json& j) { j["format"] = "something.else"; }, "format"},
        {"newer version", [](json& j) { j["version"] = 2; }, "version 2"},
        {"no story", [](json& j) { j.erase("story"); }, "story: is missing"},
        {"16 levels", [](json& j) { j["story"].erase(16); }, "expected 17 levels"},
        {"levels out of order", [](json& j) { std::swap(j["story"][3], j["story"][4]); }, "in order"},
        {"no traffic", [](json& j) { j.erase("traffic"); }, "traffic: is missing"},
        {"no points", [](json& j) { j.erase("points"); }, "points: is missing"},
        {"bounds not numbers", [](json& j) { j["bounds"] = "big"; }, "bounds: expected an array of 4 numbers"},
        {"empty bounds", [](json& j) { j["bounds"] = {10, 10, 10, 20}; }, "minimum below its maximum"},
        {"short position", [](json& j) { j["points"][0]["pos"] = {1, 2}; }, "points[0].pos: expected an array of 3"},
        {"text for a number", [](json& j) { j["buildings"][0]["height"] = "tall"; },
         "buildings[0].height: expected a number"},
        {"flat area", [](json& j) { j["areas"][0]["size"] = {4, 0, 4}; }, "longer than 0"},
        {"unknown junction",
         [](json& j) { j["traffic"]["paths"][0]["from"] = "Nowhere"; }, "'Nowhere'"},
        {"unknown slot path",
         [](json& j) { j["traffic"]["junctions"][0]["slots"][0]["path"] = "Lost"; }, "no path named 'Lost'"},
        {"slot not at a path end",
         [](json& j) { j["traffic"]["junctions"][0]["slots"][0]["node"] = 2; }, "is not an end of that path"},
        {"too many ways",
         [](json& j) { j["traffic"]["junctions"][0]["ways"] = 9; }, "ways"},
        {"light for a missing slot", [](json& j) { j["traffic"]["lights"][0]["slot"] = 7; }, "has no slot 7"},
        {"duplicate name", [](json& j) { j["points"][1]["name"] = j["points"][0]["name"]; }, "used twice"},
        {"required point missing",
         [](json& j) {
             auto& p = j["points"];
             // remove_if only moves the kept entries forward and returns the new end; the erase is
             // what actually shortens the JSON array.
             p.erase(std::remove_if(p.begin(), p.end(), [](const json& x) { return x["name"] == "Hospital"; }),
                     p.end());
         },
         "required point 'Hospital'"},
        {"zone lists a ghost", [](json& j) { j["vehicleZones"][0]["vehicles"].push_back("Ghost"); }, "'Ghost'"},
        {"unknown vehicle kind", [](json& j) { j["vehicles"][0]["kind"] = "hovercraft"; }, "hovercraft"},
        {"bad frame", [](json& j) { j["points"][0]["frame"] = "camera"; }, "frame"},
        {"no landing", [](json& j) { j["island"]["landing"] = "Nowhere/Landing"; }, "island.landing"},
        // Numbers that fit a JSON document but not the field they are read into.
        {"version beyond an int", [](json& j) { j["version"] = 4294967297ll; }, "version: is out of the range"},
        {"ways beyond an int", [](json& j) { j["traffic"]["junctions"][0]["ways"] = 4294967298ll; },
         "ways: is out of the range"},
        {"negative ways beyond an int", [](json& j) { j["traffic"]["junctions"][0]["ways"] = -4294967294ll; },
         "ways: is out of the range"},
        {"phase beyond an int", [](json& j) { j["traffic"]["junctions"][0]["phases"] = {8589934593ll}; },
         "phases[0]: expected a whole number"},
        {"height beyond a float", [](json& j) { j["buildings"][0]["height"] = 1e300; },
         "buildings[0].height: is out of the range of a float"},
        {"position beyond a float", [](json& j) { j["points"][0]["pos"] = {1.0, -1e39, 0.0}; },
         "points[0].pos[1]: is out of the range of a float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps edits from piling up, so an error can come only from
        // the edit being tested.
        json doc = good;
        c.edit(doc);
        // Created inside the loop and before the parse, so the count below covers this case alone.
        engine::LogCapture log;
        const CityLoadResult r = ParseCity(doc.dump(), "edited.json");
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" test: the message must open with the name given to ParseCity.
        EXPECT_EQ(r.error.rfind("edited.json: ", 0), 0u) << r.error;
        // Exactly one, so a failure that is logged both where it is found and again by a caller
        // would be caught.
        EXPECT_EQ(log.ErrorCount(), 1);
        EXPECT_TRUE(r.city.points.empty()) << "a failed load hands back no half-read city";
    }
    // The unedited document still loads, so every failure above came from its edit.
    EXPECT_TRUE(ParseCity(good.dump(), "good.json").ok);
}

TEST(CityFile, UnreadableFilesGiveReadableErrors) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "gc_city_test_files";
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& text) {
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // flushed and closed before its path is handed to a case.
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    };
    struct Case {
        std::filesystem::path path;
        const char* expected;
    };
    // The files are written while this array is being built, so they exist before the loop starts.
    // missing.json is deliberately never written, and the folder itself serves as a path that
    // exists without being a file.
    const Case cases[] = {
        {dir / "missing.json", "cannot open"},
        {dir, "is not a file"},
        {write("empty.json", ""), "not valid JSON"},
        {write("broken.json", "{\"format\": \"gangcity.city\", "), "not valid JSON"},
        {write("garbage.json", "\x89PNG not a city"), "not valid JSON"},
        {write("array.json", "[1, 2, 3]"), "expected a JSON object"},
        {write("bare.json", "{}"), "format: is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        engine::LogCapture log;
        const CityLoadResult r = LoadCity(c.path);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
        // The whole path is looked for, not just the file name, so a message can be traced to the
        // right folder.
        EXPECT_NE(r.error.find(c.path.string()), std::string::npos) << "the error names the file: " << r.error;
        EXPECT_EQ(log.ErrorCount(), 1);
    }
    // Reached even when a check fails, because the loop uses only EXPECT; an ASSERT there would
    // return early and leave the folder behind.
    std::filesystem::remove_all(dir);
}

TEST(CityArea, ContainsFollowsTheYaw) {
    CityArea a;
    a.center = {10.f, 0.f, 20.f};
    a.size = {2.f, 2.f, 10.f};  // long along its own z
    a.yaw = 90.f;               // which now runs east-west
    // Half of the long side is 5, and at 90 degrees it lies along x, so an offset of 4 in x is
    // inside. The same offset in z now meets the short side, whose half is 1, and is outside.
    EXPECT_TRUE(a.Contains({14.f, 0.f, 20.f}));
    EXPECT_FALSE(a.Contains({10.f, 0.f, 24.f}));
    // Yaw turns the volume only around the vertical axis, so height is unaffected: 1.5 is above
    // the half height of 1.
    EXPECT_FALSE(a.Contains({14.f, 1.5f, 20.f}));
    // Turning back to 0 swaps both answers, which shows that the yaw and not the size alone
    // decided them.
    a.yaw = 0.f;
    EXPECT_FALSE(a.Contains({14.f, 0.f, 20.f}));
    EXPECT_TRUE(a.Contains({10.f, 0.f, 24.f}));

    CityBuilding b;
    b.center = {0.f, 0.f};
    b.size = {10.f, 2.f};
    b.yaw = 90.f;
    const CityRect r = b.Bounds();
    // Bounds is the box aligned to the axes around the turned building: 10 by 2 at 90 degrees
    // reaches 1 in x and 5 in z. The tolerance is there because the sine and cosine of 90 degrees
    // in floats are not exactly 1 and 0.
    EXPECT_NEAR(r.max.x, 1.f, 1e-4f);
    EXPECT_NEAR(r.max.y, 5.f, 1e-4f);
    // Fixes the direction of the convention: a yaw of 90 faces +x. A flipped sign would pass the
    // symmetric checks above but fail here.
    EXPECT_NEAR(glm::length(YawForward(90.f) - glm::vec3(1.f, 0.f, 0.f)), 0.f, 1e-5f);
}

}  // namespace
}  // namespace game
