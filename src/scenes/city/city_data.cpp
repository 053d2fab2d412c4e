#include "scenes/city/city_data.hpp"

#include "platform/log.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace game {

namespace {

using nlohmann::json;

constexpr std::string_view kFormat = "gangcity.city";
constexpr int kVersion = 1;
constexpr int kStoryLevels = 17;

// Placements and volumes a gameplay scene cannot be built without.
constexpr std::string_view kRequiredPoints[] = {
    "PlayerSpawn",      "PlayerHouse",         "PlayerCarHouseSp", "PlayerEnterCarSp",
    "CamHouseSp",       "CharacterHospitalSp", "CameraHospitalSp", "Hospital",
    "Garage",           "Garage/Stage",        "Garage/Camera",    "HeliPad",
    "tnkPstn",          "transformToInstantiateProduct",           "transformToInstantiateProductHeli",
    "PoliceStation",    "BoatDock",            "Island",           "Lvl4SCarSp",
};
constexpr std::string_view kRequiredAreas[] = {"Island/Landing", "Lvl4EndP"};
constexpr std::string_view kRequiredVehicles[] = {"Tank", "Heli1", "Boat1"};

// Reads one document, keeping the first problem found with the place where it was found. Every
// accessor returns a harmless default once a problem is recorded, so reading code stays linear and
// checks `failed()` between sections.
class Reader {
public:
    explicit Reader(std::string_view origin) : origin_(origin) {}

    [[nodiscard]] bool failed() const { return !error_.empty(); }
    [[nodiscard]] const std::string& error() const { return error_; }

    void Fail(const std::string& where, const std::string& what) {
        if (error_.empty()) {
            error_ = origin_ + ": " + where + ": " + what;
        }
    }

    const json* Get(const json& j, std::string_view key, const std::string& where, bool required = true) {
        if (failed()) {
            return nullptr;
        }
        if (!j.is_object()) {
            Fail(where, "expected an object");
            return nullptr;
        }
        auto it = j.find(key);
        if (it == j.end()) {
            if (required) {
                Fail(Join(where, key), "is missing");
            }
            return nullptr;
        }
        return &*it;
    }

    float Number(const json& j, std::string_view key, const std::string& where, std::optional<float> fallback = {}) {
        const json* v = Get(j, key, where, !fallback.has_value());
        if (v == nullptr) {
            return fallback.value_or(0.f);
        }
        if (!v->is_number()) {
            Fail(Join(where, key), "expected a number");
            return 0.f;
        }
        const double d = v->get<double>();
        if (!std::isfinite(d)) {
            Fail(Join(where, key), "is not a finite number");
            return 0.f;
        }
        return static_cast<float>(d);
    }

    int Int(const json& j, std::string_view key, const std::string& where, std::optional<int> fallback = {}) {
        const json* v = Get(j, key, where, !fallback.has_value());
        if (v == nullptr) {
            return fallback.value_or(0);
        }
        if (!v->is_number_integer()) {
            Fail(Join(where, key), "expected a whole number");
            return 0;
        }
        return v->get<int>();
    }

    bool Bool(const json& j, std::string_view key, const std::string& where, std::optional<bool> fallback = {}) {
        const json* v = Get(j, key, where, !fallback.has_value());
        if (v == nullptr) {
            return fallback.value_or(false);
        }
        if (!v->is_boolean()) {
            Fail(Join(where, key), "expected true or false");
            return false;
        }
        return v->get<bool>();
    }

    std::string String(const json& j, std::string_view key, const std::string& where,
                       std::optional<std::string_view> fallback = {}) {
        const json* v = Get(j, key, where, !fallback.has_value());
        if (v == nullptr) {
            return std::string(fallback.value_or(""));
        }
        if (!v->is_string()) {
            Fail(Join(where, key), "expected a text");
            return {};
        }
        return v->get<std::string>();
    }

    std::string Name(const json& j, const std::string& where) {
        std::string name = String(j, "name", where);
        if (!failed() && name.empty()) {
            Fail(Join(where, "name"), "is empty");
        }
        return name;
    }

    // An array of exactly `n` finite numbers.
    bool Numbers(const json& v, const std::string& where, size_t n, float* out) {
        if (failed()) {
            return false;
        }
        if (!v.is_array() || v.size() != n) {
            Fail(where, "expected an array of " + std::to_string(n) + " numbers");
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) {
                Fail(where, "expected an array of " + std::to_string(n) + " numbers");
                return false;
            }
            out[i] = static_cast<float>(v[i].get<double>());
        }
        return true;
    }

    glm::vec3 Vec3(const json& j, std::string_view key, const std::string& where) {
        glm::vec3 out{0.f};
        if (const json* v = Get(j, key, where)) {
            float f[3];
            if (Numbers(*v, Join(where, key), 3, f)) {
                out = {f[0], f[1], f[2]};
            }
        }
        return out;
    }

    glm::vec2 Vec2(const json& j, std::string_view key, const std::string& where) {
        glm::vec2 out{0.f};
        if (const json* v = Get(j, key, where)) {
            float f[2];
            if (Numbers(*v, Join(where, key), 2, f)) {
                out = {f[0], f[1]};
            }
        }
        return out;
    }

    // [minX, minZ, maxX, maxZ] with min below max.
    CityRect RectOf(const json& v, const std::string& where) {
        CityRect r;
        float f[4];
        if (Numbers(v, where, 4, f)) {
            r.min = {f[0], f[1]};
            r.max = {f[2], f[3]};
            if (!(r.min.x < r.max.x && r.min.y < r.max.y)) {
                Fail(where, "expected [minX, minZ, maxX, maxZ] with each minimum below its maximum");
            }
        }
        return r;
    }

    CityRect Rect(const json& j, std::string_view key, const std::string& where) {
        const json* v = Get(j, key, where);
        return v != nullptr ? RectOf(*v, Join(where, key)) : CityRect{};
    }

    // Calls `fn(item, itemWhere)` for each entry of the array `key`.
    template <typename Fn>
    void Each(const json& j, std::string_view key, const std::string& where, bool required, Fn&& fn) {
        const json* v = Get(j, key, where, required);
        if (v == nullptr) {
            return;
        }
        const std::string here = Join(where, key);
        if (!v->is_array()) {
            Fail(here, "expected an array");
            return;
        }
        for (size_t i = 0; i < v->size() && !failed(); ++i) {
            fn((*v)[i], here + "[" + std::to_string(i) + "]");
        }
    }

    CityPoint Point(const json& j, const std::string& where, std::string_view kind = {}) {
        CityPoint p;
        p.name = Name(j, where);
        p.kind = String(j, "kind", where, kind.empty() ? std::optional<std::string_view>{} : kind);
        p.position = Vec3(j, "pos", where);
        p.yaw = Number(j, "yaw", where, 0.f);
        const std::string frame = String(j, "frame", where, "world");
        if (frame == "player") {
            p.frame = CityFrame::Player;
        } else if (frame != "world") {
            Fail(Join(where, "frame"), "expected \"world\" or \"player\", not \"" + frame + "\"");
        }
        return p;
    }

    CityArea Area(const json& j, const std::string& where) {
        CityArea a;
        a.name = Name(j, where);
        a.kind = String(j, "kind", where, "");
        a.center = Vec3(j, "center", where);
        a.size = Vec3(j, "size", where);
        a.yaw = Number(j, "yaw", where, 0.f);
        if (!failed() && !(a.size.x > 0.f && a.size.y > 0.f && a.size.z > 0.f)) {
            Fail(Join(where, "size"), "every edge must be longer than 0");
        }
        return a;
    }

    static std::string Join(const std::string& where, std::string_view key) {
        return where.empty() ? std::string(key) : where + "." + std::string(key);
    }

private:
    std::string origin_;
    std::string error_;
};

std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

void ReadGeography(Reader& in, const json& doc, CityData& city, bool trafficOnly) {
    const std::string format = in.String(doc, "format", "");
    if (!in.failed() && format != kFormat) {
        in.Fail("format", "expected " + Quote(kFormat) + ", found " + Quote(format));
    }
    const int version = in.Int(doc, "version", "");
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
        if (!in.failed() && !(city.seabedY < city.waterY && city.waterY <= city.groundY)) {
            in.Fail("levels", "expected seabed < water <= ground");
        }
    }
    in.Each(doc, "land", "", true, [&](const json& j, const std::string& at) {
        city.land.push_back({in.Name(j, at), in.Rect(j, "rect", at)});
    });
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
            float f[2];
            if (in.Numbers(j, at, 2, f)) {
                city.island.boundary.push_back({f[0], f[1]});
            }
        });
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
        b.kind = in.String(j, "kind", at, "");
        b.block = in.String(j, "block", at, "");
        b.center = in.Vec2(j, "center", at);
        b.size = in.Vec2(j, "size", at);
        b.height = in.Number(j, "height", at);
        b.yaw = in.Number(j, "yaw", at, 0.f);
        if (!in.failed() && !(b.size.x > 0.f && b.size.y > 0.f && b.height > 0.f)) {
            in.Fail(at, "a building needs a footprint and a height");
        }
        city.buildings.push_back(std::move(b));
    });
}

void ReadTraffic(Reader& in, const json& doc, CityData& city) {
    const json* traffic = in.Get(doc, "traffic", "");
    if (traffic == nullptr) {
        return;
    }
    CityTraffic& t = city.traffic;
    std::map<std::string, int, std::less<>> junctionByName;
    std::map<std::string, int, std::less<>> pathByName;

    in.Each(*traffic, "junctions", "traffic", true, [&](const json& j, const std::string& at) {
        CityJunction jn;
        jn.name = in.Name(j, at);
        jn.position = in.Vec3(j, "pos", at);
        if (!in.failed() && !junctionByName.emplace(jn.name, static_cast<int>(t.junctions.size())).second) {
            in.Fail(at, "a second junction named " + Quote(jn.name));
        }
        t.junctions.push_back(std::move(jn));
    });
    struct RawPath {
        std::string from, to;
        std::vector<glm::vec3> nodes;
        std::string where;
    };
    std::vector<RawPath> raw;
    in.Each(*traffic, "paths", "traffic", true, [&](const json& j, const std::string& at) {
        CityPath p;
        RawPath r;
        r.where = at;
        p.name = in.Name(j, at);
        p.road = in.String(j, "road", at, "");
        const std::string mode = in.String(j, "mode", at);
        if (!in.failed() && mode != "TwoWay" && mode != "OneWay") {
            in.Fail(at + ".mode", "expected \"TwoWay\" or \"OneWay\", not " + Quote(mode));
        }
        p.twoWay = mode == "TwoWay";
        p.widthDistance = in.Number(j, "width", at);
        r.from = in.String(j, "from", at);
        r.to = in.String(j, "to", at);
        in.Each(j, "nodes", at, true, [&](const json& n, const std::string& nat) {
            float f[3];
            if (in.Numbers(n, nat, 3, f)) {
                r.nodes.push_back({f[0], f[1], f[2]});
            }
        });
        if (!in.failed() && r.nodes.size() < 2) {
            in.Fail(at + ".nodes", "a path needs at least 2 waypoints");
        }
        if (!in.failed() && !pathByName.emplace(p.name, static_cast<int>(t.paths.size())).second) {
            in.Fail(at, "a second path named " + Quote(p.name));
        }
        t.paths.push_back(std::move(p));
        raw.push_back(std::move(r));
    });
    if (in.failed()) {
        return;
    }

    // Chain the waypoints: inner neighbours are waypoints, the two ends touch their junctions.
    for (size_t pi = 0; pi < t.paths.size() && !in.failed(); ++pi) {
        CityPath& p = t.paths[pi];
        const RawPath& r = raw[pi];
        auto from = junctionByName.find(r.from);
        auto to = junctionByName.find(r.to);
        if (from == junctionByName.end() || to == junctionByName.end()) {
            in.Fail(r.where, "path " + Quote(p.name) + " names a junction that does not exist: " +
                                 Quote(from == junctionByName.end() ? r.from : r.to));
            return;
        }
        if (from->second == to->second) {
            in.Fail(r.where, "path " + Quote(p.name) + " starts and ends at the same junction");
            return;
        }
        p.from = from->second;
        p.to = to->second;
        const int first = static_cast<int>(t.nodes.size());
        const int count = static_cast<int>(r.nodes.size());
        for (int k = 0; k < count; ++k) {
            CityNode n;
            n.path = static_cast<int>(pi);
            n.number = k + 1;
            n.position = r.nodes[k];
            n.widthDistance = p.widthDistance;
            n.previous = k == 0 ? CityLink{CityLink::Kind::Junction, p.from}
                                : CityLink{CityLink::Kind::Node, first + k - 1};
            n.next = k == count - 1 ? CityLink{CityLink::Kind::Junction, p.to}
                                    : CityLink{CityLink::Kind::Node, first + k + 1};
            p.nodes.push_back(first + k);
            t.nodes.push_back(n);
        }
    }

    const json* junctions = in.Get(*traffic, "junctions", "traffic");
    for (size_t ji = 0; ji < t.junctions.size() && !in.failed(); ++ji) {
        const json& j = (*junctions)[ji];
        const std::string at = "traffic.junctions[" + std::to_string(ji) + "] (" + t.junctions[ji].name + ")";
        CityJunction& jn = t.junctions[ji];
        jn.ways = in.Int(j, "ways", at);
        jn.lights = in.Bool(j, "lights", at, false);
        jn.greenTime = in.Number(j, "greenTime", at, 0.f);
        in.Each(j, "slots", at, true, [&](const json& s, const std::string& sat) {
            CityJunctionSlot slot;
            const std::string pathName = in.String(s, "path", sat);
            const int number = in.Int(s, "node", sat);
            slot.mode = in.Int(s, "mode", sat, 1);
            if (in.failed()) {
                return;
            }
            auto p = pathByName.find(pathName);
            if (p == pathByName.end()) {
                in.Fail(sat + ".path", "no path named " + Quote(pathName));
                return;
            }
            const CityPath& path = t.paths[p->second];
            const int last = static_cast<int>(path.nodes.size());
            const bool startsHere = number == 1 && path.from == static_cast<int>(ji);
            const bool endsHere = number == last && path.to == static_cast<int>(ji);
            if (!startsHere && !endsHere) {
                in.Fail(sat, "waypoint " + std::to_string(number) + " of path " + Quote(pathName) +
                                 " is not an end of that path at this junction");
                return;
            }
            slot.path = p->second;
            slot.node = path.nodes[number - 1];
            jn.slots.push_back(slot);
        });
        in.Each(j, "phases", at, false, [&](const json& m, const std::string& mat) {
            if (!m.is_number_integer()) {
                in.Fail(mat, "expected a whole number (a bit mask of slots)");
                return;
            }
            jn.phases.push_back(m.get<int>());
        });
        if (in.failed()) {
            return;
        }
        const int slots = static_cast<int>(jn.slots.size());
        if (slots > 4 || jn.ways < 1 || jn.ways > slots) {
            in.Fail(at, "expected 1 to 4 slots and 1 <= ways <= slots; found " + std::to_string(slots) +
                            " slots and ways = " + std::to_string(jn.ways));
            return;
        }
        if (jn.lights) {
            if (jn.phases.size() < 2 || jn.greenTime <= 0.f) {
                in.Fail(at, "a junction with lights needs at least 2 phases and a green time above 0");
                return;
            }
            for (int mask : jn.phases) {
                if (mask <= 0 || mask >= (1 << slots)) {
                    in.Fail(at + ".phases", "phase mask " + std::to_string(mask) + " names a slot the junction lacks");
                    return;
                }
            }
        }
    }

    // Every path end must be one of its junction's slots, or no car could ever leave or enter it.
    for (size_t pi = 0; pi < t.paths.size() && !in.failed(); ++pi) {
        const CityPath& p = t.paths[pi];
        for (int end : {p.nodes.front(), p.nodes.back()}) {
            const int junction = end == p.nodes.front() ? p.from : p.to;
            bool listed = false;
            for (const CityJunctionSlot& s : t.junctions[junction].slots) {
                listed = listed || s.node == end;
            }
            if (!listed) {
                in.Fail("traffic.paths[" + std::to_string(pi) + "] (" + p.name + ")",
                        "junction " + Quote(t.junctions[junction].name) + " does not list waypoint " +
                            t.nodes[end].Name() + " among its slots");
            }
        }
    }

    in.Each(*traffic, "lights", "traffic", false, [&](const json& j, const std::string& at) {
        CityLightPost post;
        post.name = in.Name(j, at);
        const std::string junction = in.String(j, "junction", at);
        post.slot = in.Int(j, "slot", at);
        post.position = in.Vec3(j, "pos", at);
        post.yaw = in.Number(j, "yaw", at, 0.f);
        if (in.failed()) {
            return;
        }
        auto it = junctionByName.find(junction);
        if (it == junctionByName.end()) {
            in.Fail(at + ".junction", "no junction named " + Quote(junction));
            return;
        }
        post.junction = it->second;
        if (post.slot < 0 || post.slot >= static_cast<int>(t.junctions[it->second].slots.size())) {
            in.Fail(at + ".slot", "junction " + Quote(junction) + " has no slot " + std::to_string(post.slot));
            return;
        }
        t.lights.push_back(std::move(post));
    });
}

void ReadPlaces(Reader& in, const json& doc, CityData& city) {
    in.Each(doc, "points", "", true, [&](const json& j, const std::string& at) {
        city.points.push_back(in.Point(j, at));
    });
    in.Each(doc, "areas", "", true, [&](const json& j, const std::string& at) {
        city.areas.push_back(in.Area(j, at));
    });
    in.Each(doc, "vehicles", "", true, [&](const json& j, const std::string& at) {
        CityVehicle v;
        v.name = in.Name(j, at);
        v.kind = in.String(j, "kind", at);
        v.model = in.String(j, "model", at, "");
        v.position = in.Vec3(j, "pos", at);
        v.yaw = in.Number(j, "yaw", at, 0.f);
        static const std::set<std::string, std::less<>> kinds = {"car", "bus", "bike", "heli", "tank", "boat"};
        if (!in.failed() && kinds.count(v.kind) == 0) {
            in.Fail(at + ".kind", "unknown vehicle kind " + Quote(v.kind));
        }
        city.vehicles.push_back(std::move(v));
    });
    in.Each(doc, "vehicleZones", "", false, [&](const json& j, const std::string& at) {
        CityVehicleZone z;
        if (const json* a = in.Get(j, "area", at)) {
            z.area = in.Area(*a, at + ".area");
        }
        in.Each(j, "vehicles", at, true, [&](const json& v, const std::string& vat) {
            if (!v.is_string()) {
                in.Fail(vat, "expected a vehicle name");
                return;
            }
            z.vehicles.push_back(v.get<std::string>());
        });
        city.vehicleZones.push_back(std::move(z));
    });
    in.Each(doc, "pickups", "", true, [&](const json& j, const std::string& at) {
        CityPickup p;
        p.name = in.Name(j, at);
        p.kind = in.String(j, "kind", at);
        p.position = in.Vec3(j, "pos", at);
        p.index = in.Int(j, "index", at, -1);
        city.pickups.push_back(std::move(p));
    });
    in.Each(doc, "speedCameras", "", true, [&](const json& j, const std::string& at) {
        CitySpeedCamera s;
        s.name = in.Name(j, at);
        s.position = in.Vec3(j, "pos", at);
        s.yaw = in.Number(j, "yaw", at, 0.f);
        s.reqSpeed = in.Int(j, "reqSpeed", at);
        s.reward = in.Int(j, "reward", at);
        if (const json* a = in.Get(j, "trigger", at)) {
            s.trigger = in.Area(*a, at + ".trigger");
        }
        city.speedCameras.push_back(std::move(s));
    });
    in.Each(doc, "ramps", "", true, [&](const json& j, const std::string& at) {
        CityRamp r;
        r.index = in.Int(j, "index", at);
        r.name = in.Name(j, at);
        if (const json* a = in.Get(j, "start", at)) {
            r.start = in.Area(*a, at + ".start");
        }
        if (const json* p = in.Get(j, "startLine", at)) {
            r.startLine = in.Point(*p, at + ".startLine", "ramp");
        }
        if (const json* a = in.Get(j, "end", at)) {
            r.end = in.Area(*a, at + ".end");
        }
        in.Each(j, "route", at, false, [&](const json& p, const std::string& pat) {
            float f[3];
            if (in.Numbers(p, pat, 3, f)) {
                r.route.push_back({f[0], f[1], f[2]});
            }
        });
        in.Each(j, "wedges", at, false, [&](const json& w, const std::string& wat) {
            CityWedge wd;
            wd.name = in.Name(w, wat);
            wd.position = in.Vec3(w, "pos", wat);
            wd.yaw = in.Number(w, "yaw", wat, 0.f);
            wd.length = in.Number(w, "length", wat);
            wd.width = in.Number(w, "width", wat);
            wd.height = in.Number(w, "height", wat);
            if (!in.failed() && !(wd.length > 0.f && wd.width > 0.f && wd.height > 0.f)) {
                in.Fail(wat, "a jump needs a length, a width and a height");
            }
            r.wedges.push_back(std::move(wd));
        });
        if (!in.failed() && r.index != static_cast<int>(city.ramps.size())) {
            in.Fail(at + ".index", "ramp challenges must be numbered 0, 1, 2, ... in order");
        }
        city.ramps.push_back(std::move(r));
    });
    in.Each(doc, "properties", "", true, [&](const json& j, const std::string& at) {
        CityProperty p;
        p.name = in.Name(j, at);
        p.title = in.String(j, "title", at, "");
        p.building = in.String(j, "building", at);
        p.cost = in.Int(j, "cost", at);
        p.countdown = in.Number(j, "countdown", at);
        if (const json* a = in.Get(j, "trigger", at)) {
            p.trigger = in.Area(*a, at + ".trigger");
        }
        if (!in.failed() && p.cost <= 0) {
            in.Fail(at + ".cost", "a building for sale needs a price above 0");
        }
        city.properties.push_back(std::move(p));
    });
    in.Each(doc, "gangAreas", "", true, [&](const json& j, const std::string& at) {
        CityGangArea g;
        if (const json* a = in.Get(j, "area", at)) {
            g.area = in.Area(*a, at + ".area");
        }
        g.range = in.Number(j, "range", at);
        g.distanceToOff = in.Number(j, "distanceToOff", at);
        in.Each(j, "enemies", at, true, [&](const json& e, const std::string& eat) {
            g.enemies.push_back(in.Point(e, eat, "enemy"));
        });
        city.gangAreas.push_back(std::move(g));
    });
    in.Each(doc, "story", "", true, [&](const json& j, const std::string& at) {
        CityStoryLevel s;
        s.level = in.Int(j, "level", at);
        s.name = in.Name(j, at);
        s.time = in.Number(j, "time", at);
        s.vehicle = in.String(j, "vehicle", at);
        if (const json* p = in.Get(j, "playerSp", at)) {
            s.playerSp = in.Point(*p, at + ".playerSp", "spawn");
        }
        if (const json* p = in.Get(j, "carSp", at)) {
            s.carSp = in.Point(*p, at + ".carSp", "vehicle");
        }
        if (const json* a = in.Get(j, "target", at)) {
            s.target = in.Area(*a, at + ".target");
        }
        in.Each(j, "enemies", at, true, [&](const json& e, const std::string& eat) {
            s.enemies.push_back(in.Point(e, eat, "enemy"));
        });
        if (const json* p = in.Get(j, "stealCarSp", at, false)) {
            s.stealCarSp = in.Point(*p, at + ".stealCarSp", "vehicle");
        }
        if (const json* a = in.Get(j, "delivery", at, false)) {
            s.delivery = in.Area(*a, at + ".delivery");
        }
        if (!in.failed() && s.level != static_cast<int>(city.story.size())) {
            in.Fail(at + ".level", "story levels must be numbered 0 to " + std::to_string(kStoryLevels - 1) +
                                       " in order; found " + std::to_string(s.level));
        }
        if (!in.failed() && s.time <= 0.f) {
            in.Fail(at + ".time", "a mission needs a time limit above 0");
        }
        city.story.push_back(std::move(s));
    });
    if (!in.failed() && city.story.size() != static_cast<size_t>(kStoryLevels)) {
        in.Fail("story", "expected " + std::to_string(kStoryLevels) + " levels, found " +
                             std::to_string(city.story.size()));
    }
    in.Each(doc, "sideMissions", "", true, [&](const json& j, const std::string& at) {
        CitySideMission m;
        m.name = in.Name(j, at);
        m.kind = in.String(j, "kind", at);
        m.details = in.String(j, "details", at, "");
        m.time = in.Number(j, "time", at, 0.f);
        m.timed = in.Bool(j, "timed", at, false);
        m.enemiesToKill = in.Int(j, "enemiesToKill", at, 1);
        if (const json* p = in.Get(j, "location", at)) {
            m.location = in.Point(*p, at + ".location", "mission");
        }
        in.Each(j, "enemies", at, false, [&](const json& e, const std::string& eat) {
            m.enemies.push_back(in.Point(e, eat, "enemy"));
        });
        if (const json* p = in.Get(j, "escortTarget", at, false)) {
            m.escortTarget = in.Point(*p, at + ".escortTarget", "mission");
        }
        if (const json* p = in.Get(j, "startPosition", at, false)) {
            m.startPosition = in.Point(*p, at + ".startPosition", "vehicle");
        }
        static const std::set<std::string, std::less<>> kinds = {"KillGangster", "Escort", "DestroyCar",
                                                                 "CollectArtifact"};
        if (!in.failed() && kinds.count(m.kind) == 0) {
            in.Fail(at + ".kind", "unknown side-mission kind " + Quote(m.kind));
        }
        if (!in.failed() && m.timed && m.time <= 0.f) {
            in.Fail(at + ".time", "a timed mission needs a time limit above 0");
        }
        city.sideMissions.push_back(std::move(m));
    });
}

// Gathers every named placement and volume of the structured records into `points` and `areas`.
void Flatten(CityData& city) {
    for (const CityVehicle& v : city.vehicles) {
        city.points.push_back({v.name, "vehicle/" + v.kind, v.position, v.yaw, CityFrame::World});
    }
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
    for (const CityStoryLevel& s : city.story) {
        city.points.push_back(s.playerSp);
        city.points.push_back(s.carSp);
        city.points.insert(city.points.end(), s.enemies.begin(), s.enemies.end());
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
}

void CheckNames(Reader& in, const CityData& city) {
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
    std::set<std::string, std::less<>> buildings;
    for (const CityBuilding& b : city.buildings) {
        if (!buildings.insert(b.name).second) {
            in.Fail("buildings", "the name " + Quote(b.name) + " is used twice");
            return;
        }
    }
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

template <typename T>
void IndexByName(const std::vector<T>& items, std::map<std::string, int, std::less<>>& index) {
    index.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        index.emplace(items[i].name, static_cast<int>(i));
    }
}

template <typename T>
const T* Lookup(const std::vector<T>& items, const std::map<std::string, int, std::less<>>& index,
                std::string_view name) {
    auto it = index.find(name);
    return it == index.end() ? nullptr : &items[it->second];
}

}  // namespace

bool CityArea::Contains(glm::vec3 p) const {
    const float r = glm::radians(yaw);
    const glm::vec3 d = p - center;
    // Into the box's own frame: undo the yaw (forward = (sin, 0, cos), right = (cos, 0, -sin)).
    const float localX = d.x * std::cos(r) - d.z * std::sin(r);
    const float localZ = d.x * std::sin(r) + d.z * std::cos(r);
    return std::abs(localX) <= size.x * 0.5f && std::abs(d.y) <= size.y * 0.5f && std::abs(localZ) <= size.z * 0.5f;
}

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
        if (!in.failed() && !trafficOnly) {
            ReadPlaces(in, doc, result.city);
        }
        if (!in.failed()) {
            Flatten(result.city);
            result.city.Reindex();
            if (!trafficOnly) CheckNames(in, result.city);
        }
    } catch (const json::parse_error& e) {
        in.Fail("not valid JSON", e.what());
    } catch (const std::exception& e) {
        in.Fail("unreadable", e.what());
    }
    if (in.failed()) {
        engine::Log::Error("city: {}", in.error());
        result.error = in.error();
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

std::filesystem::path DefaultCityPath() { return std::filesystem::path(GANGCITY_ASSETS_DIR) / "city.json"; }

glm::vec3 YawForward(float yawDegrees) {
    const float r = glm::radians(yawDegrees);
    return {std::sin(r), 0.f, std::cos(r)};
}

}  // namespace game
