/*
 * Turns parsed JSON into checked city values and reports one problem with its place. The keyed
 * accessors look their key up through Get, check the JSON type and only then convert; Point, Area
 * and Rect are put together from the simpler ones. Callers pass `where`, the path walked so far,
 * and Join and Each extend it for the message. The shared state is the error text: once it is set,
 * Get gives null and Numbers gives false, so later reads fall through to defaults. Those defaults
 * look like real values, so ask `failed()` before using a result.
 */
#pragma once

// The reading of a city document, shared by the readers of its sections (one source file each):
// the Reader that keeps the first problem found, and the limits every section checks against.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "scenes/city/city_data.hpp"

namespace game::city_reading {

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
    // The origin is copied, so the caller's text need not outlive the reader. It opens the error
    // message.
    explicit Reader(std::string_view origin) : origin_(origin) {}

    // An empty text stands for "no problem". Fail keeps this sound, because its separators make
    // the message non-empty even when the origin and the place are empty.
    [[nodiscard]] bool failed() const { return !error_.empty(); }
    [[nodiscard]] const std::string& error() const { return error_; }

    // Later problems are dropped, as they may only follow from the defaults handed out after the
    // first one.
    void Fail(const std::string& where, const std::string& what) {
        if (error_.empty()) {
            error_ = origin_ + ": " + where + ": " + what;
        }
    }

    // Null means an earlier problem, a parent that is not an object, or an absent key; only an
    // absent optional key leaves `failed()` false. A key holding JSON null counts as present, so
    // the type check of the caller refuses it. The pointer leads into the document and is good
    // only while that lives unchanged.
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

    // Leaving out `fallback` makes the key required. The fallback covers an absent key, not a
    // wrong one: a text where a number belongs is recorded as a problem and gives 0.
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
        // The test is on how the number is stored, so 3 passes while 3.0, held as floating point,
        // is refused.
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
        // Numbers do not stand in for booleans: 0 and 1 are refused.
        if (!v->is_boolean()) {
            Fail(Join(where, key), "expected true or false");
            return false;
        }
        return v->get<bool>();
    }

    // An empty fallback still makes the key optional, since what counts is that a fallback was
    // given; Area reads its `kind` this way.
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
        // A failed read gives an empty text too, so the check on `failed()` singles out a name
        // that is present but empty.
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
        // `out` needs room for `n` floats and is filled as the loop goes. With [1, 2, "x"] the
        // first two are already written when the third fails, so callers use it only after a true
        // result.
        for (size_t i = 0; i < n; ++i) {
            if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) {
                Fail(where, "expected an array of " + std::to_string(n) + " numbers");
                return false;
            }
            out[i] = static_cast<float>(v[i].get<double>());
        }
        return true;
    }

    // The key is required, and the result stays at zero unless all three numbers are good.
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
        // The second number of each pair is a Z in the document but lands in `y`: [0, 10, 50, 40]
        // gives min (0, 10) and max (50, 40).
        if (Numbers(v, where, 4, f)) {
            r.min = {f[0], f[1]};
            r.max = {f[2], f[3]};
            // Equal edges are refused as well, so a rectangle that passes has an area; [0, 0, 0,
            // 5] fails on X.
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
        // An absent optional array behaves like an empty one: `fn` is not called and no problem is
        // recorded.
        const json* v = Get(j, key, where, required);
        if (v == nullptr) {
            return;
        }
        const std::string here = Join(where, key);
        if (!v->is_array()) {
            Fail(here, "expected an array");
            return;
        }
        // The check in the loop condition stops at the first bad entry, so `fn` need not test for
        // problems left by the entries before it.
        for (size_t i = 0; i < v->size() && !failed(); ++i) {
            fn((*v)[i], here + "[" + std::to_string(i) + "]");
        }
    }

    CityPoint Point(const json& j, const std::string& where, std::string_view kind = {}) {
        CityPoint p;
        p.name = Name(j, where);
        // An empty `kind` argument makes the document's key required; a non-empty one becomes the
        // default for entries that leave it out.
        p.kind = String(j, "kind", where, kind.empty() ? std::optional<std::string_view>{} : kind);
        p.position = Vec3(j, "pos", where);
        p.yaw = Number(j, "yaw", where, 0.f);
        // After an earlier problem this gives "world", which passes the checks below quietly.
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
        // Skipped after a problem, when `size` may be just the zero default. A flat box such as
        // (4, 0, 4) is refused.
        if (!failed() && !(a.size.x > 0.f && a.size.y > 0.f && a.size.z > 0.f)) {
            Fail(Join(where, "size"), "every edge must be longer than 0");
        }
        return a;
    }

    // An empty `where` is the top of the document and adds no dot: "" with "areas" gives "areas",
    // and "areas[2]" with "size" gives "areas[2].size".
    static std::string Join(const std::string& where, std::string_view key) {
        return where.empty() ? std::string(key) : where + "." + std::string(key);
    }

private:
    std::string origin_;
    std::string error_;
};

inline std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

/// The sections of a document, read in this order into `city`; each stops at the first problem.
void ReadGeography(Reader& in, const json& doc, CityData& city, bool trafficOnly = false);
void ReadTraffic(Reader& in, const json& doc, CityData& city);
void ReadPlaces(Reader& in, const json& doc, CityData& city);

}  // namespace game::city_reading
