// The placements of a city document: points, areas, vehicles and their zones, pickups, speed cameras,
// ramps, properties, gang areas, the story levels and the side missions.
#include "scenes/city/city_reader.hpp"

#include <cmath>
#include <set>

namespace game::city_reading {

// Fills the lists of placed things in `city`, one section of the document after another. Records
// made of a single point or area go straight through `in.Point` and `in.Area`; larger ones are
// built in a local, checked, then moved into their list. For ramps and story levels the place in
// the list is also the number, so their order in the document matters. The result is void and no
// failure ends the function early, so callers learn of errors from `in.failed()` and must not rely
// on the lists before asking it.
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
        // Built once, on the first vehicle, and reused for the later ones. The match is exact and
        // case-sensitive: "car" passes, "Car" does not.
        static const std::set<std::string, std::less<>> kinds = {"car", "bus", "bike", "heli", "tank", "boat"};
        if (!in.failed() && kinds.count(v.kind) == 0) {
            in.Fail(at + ".kind", "unknown vehicle kind " + Quote(v.kind));
        }
        city.vehicles.push_back(std::move(v));
    });
    in.Each(doc, "vehicleZones", "", false, [&](const json& j, const std::string& at) {
        CityVehicleZone z;
        // When `Get` returns null the area keeps its default. The longer path given to `Area` lets
        // a message point inside the zone rather than at the zone as a whole.
        if (const json* a = in.Get(j, "area", at)) {
            z.area = in.Area(*a, at + ".area");
        }
        in.Each(j, "vehicles", at, true, [&](const json& v, const std::string& vat) {
            // These elements are bare strings, not objects with keys, so the type is tested by
            // hand; `get<std::string>()` throws on any other type. The return leaves only this
            // callback, and the zone is still appended below.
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
        // A missing index reads as -1, which keeps 0 free to be a real index.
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
            // A route point is stored only when all three numbers were read; until then `f` holds
            // nothing usable.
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
            // Checking inside the wedge's own callback makes the message name the wedge, through
            // `wat`, instead of its ramp.
            if (!in.failed() && !(wd.length > 0.f && wd.width > 0.f && wd.height > 0.f)) {
                in.Fail(wat, "a jump needs a length, a width and a height");
            }
            r.wedges.push_back(std::move(wd));
        });
        // The size of the list before the append is the position this ramp will take. With ramps 0
        // and 1 stored the next must be 2; a repeated 1 or a skip to 3 fails. The test has to stay
        // ahead of `push_back`, which raises the size by one. In a city read without failure,
        // `ramps[i].index` therefore equals `i`.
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
        // The cost is a whole number, so 1 is the lowest price accepted.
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
        // A level may lack this key and `delivery`: the false argument makes them optional, and a
        // null result leaves the field at its default without an error. `playerSp`, `carSp` and
        // `target` are asked for without it.
        if (const json* p = in.Get(j, "stealCarSp", at, false)) {
            s.stealCarSp = in.Point(*p, at + ".stealCarSp", "vehicle");
        }
        if (const json* a = in.Get(j, "delivery", at, false)) {
            s.delivery = in.Area(*a, at + ".delivery");
        }
        in.Each(j, "civilians", at, false, [&](const json& c, const std::string& cat) {
            s.civilians.push_back(in.Point(c, cat, "civilian"));
        });
        in.Each(j, "cars", at, false, [&](const json& c, const std::string& cat) {
            CityVehicle v;
            v.name = in.Name(c, cat);
            // The kind is fixed here instead of read, so these cars need no test against the list
            // of vehicle kinds. Their model is mandatory, whereas an entry of `vehicles` may omit
            // it.
            v.kind = "car";
            v.model = in.String(c, "model", cat);
            v.position = in.Vec3(c, "pos", cat);
            v.yaw = in.Number(c, "yaw", cat, 0.f);
            s.cars.push_back(std::move(v));
        });
        // Same rule as for ramps: the level must equal the number of levels already stored. A
        // surplus entry at the end that carries on the numbering passes this test and is caught by
        // the count after the loop.
        if (!in.failed() && s.level != static_cast<int>(city.story.size())) {
            in.Fail(at + ".level", "story levels must be numbered 0 to " + std::to_string(kStoryLevels - 1) +
                                       " in order; found " + std::to_string(s.level));
        }
        if (!in.failed() && s.time <= 0.f) {
            in.Fail(at + ".time", "a mission needs a time limit above 0");
        }
        city.story.push_back(std::move(s));
    });
    // Too few levels can only be noticed once the whole array has been read. Together with the
    // numbering test this means that levels 0 to `kStoryLevels` - 1 each occur exactly once. The
    // cast keeps both sides of the comparison unsigned.
    if (!in.failed() && city.story.size() != static_cast<size_t>(kStoryLevels)) {
        in.Fail("story", "expected " + std::to_string(kStoryLevels) + " levels, found " +
                             std::to_string(city.story.size()));
    }
    in.Each(doc, "sideMissions", "", true, [&](const json& j, const std::string& at) {
        CitySideMission m;
        m.name = in.Name(j, at);
        m.kind = in.String(j, "kind", at);
        m.details = in.String(j, "details", at, "");
        // Left out, these three keys give an untimed mission with a time of 0 and one enemy to
        // kill.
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
        // As with vehicle kinds, the spelling must match exactly, capitals included.
        static const std::set<std::string, std::less<>> kinds = {"KillGangster", "Escort", "DestroyCar",
                                                                 "CollectArtifact"};
        if (!in.failed() && kinds.count(m.kind) == 0) {
            in.Fail(at + ".kind", "unknown side-mission kind " + Quote(m.kind));
        }
        // The limit matters only when `timed` is set. An entry with `timed` true and no `time`
        // reads 0 and fails here, while an untimed one may keep the 0.
        if (!in.failed() && m.timed && m.time <= 0.f) {
            in.Fail(at + ".time", "a timed mission needs a time limit above 0");
        }
        city.sideMissions.push_back(std::move(m));
    });
    // Props are stored as the same record as areas, and a document without this section is
    // accepted.
    in.Each(doc, "props", "", false, [&](const json& j, const std::string& at) {
        city.props.push_back(in.Area(j, at));
    });
}

}  // namespace game::city_reading
