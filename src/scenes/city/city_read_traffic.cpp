// The traffic section of a city document: its junctions, the paths between them and the traffic lights.
#include "scenes/city/city_reader.hpp"

#include <cmath>
#include <set>

namespace game::city_reading {

// Turns the named junctions and paths of the document into a graph linked by indices into
// `t.junctions`, `t.paths` and `t.nodes`. Paths name junctions and junctions name paths, so it
// works in passes: collect both, chain the waypoints, resolve each junction's slots, check that
// path ends are listed, then attach the light posts. Two name-to-index maps and the `raw` list
// carry data between passes. The order is fixed, as each pass reads what earlier ones completed.
// Without a traffic section it returns with `city.traffic` untouched.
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
        // One `emplace` both records the name and detects a duplicate, since `.second` is false
        // when the key exists. The stored index is the size before the append, so the third
        // junction gets 2.
        if (!in.failed() && !junctionByName.emplace(jn.name, static_cast<int>(t.junctions.size())).second) {
            in.Fail(at, "a second junction named " + Quote(jn.name));
        }
        t.junctions.push_back(std::move(jn));
    });
    // What a path says before its names can become indices. `where` keeps its place in the
    // document, so the linking pass can still report it after the callback's `at` is gone.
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
        // Any text but "TwoWay" gives false, which is why the mode is checked first.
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
        // Two waypoints also ensure that the first and last node differ; the check of path ends
        // further down tells them apart by comparing with the front one.
        if (!in.failed() && r.nodes.size() < 2) {
            in.Fail(at + ".nodes", "a path needs at least 2 waypoints");
        }
        if (!in.failed() && !pathByName.emplace(p.name, static_cast<int>(t.paths.size())).second) {
            in.Fail(at, "a second path named " + Quote(p.name));
        }
        // These two appends belong together: the linking pass pairs `t.paths[pi]` with `raw[pi]`
        // by index alone.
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
        // Nodes of all paths share one list, so a path's waypoints begin at its current size. With
        // 10 nodes stored, a path of 3 gets indices 10, 11 and 12 and numbers 1, 2 and 3. Node 10
        // has junction `p.from` before it and node 11 after it; node 12 has node 11 before it and
        // junction `p.to` after it. The size must be taken before the loop, which makes the list
        // grow.
        const int first = static_cast<int>(t.nodes.size());
        const int count = static_cast<int>(r.nodes.size());
        for (int k = 0; k < count; ++k) {
            CityNode n;
            n.path = static_cast<int>(pi);
            n.number = k + 1;
            n.position = r.nodes[k];
            n.widthDistance = p.widthDistance;
            // The number in a link is an index into the junctions or into the nodes depending on
            // its kind, so readers must look at the kind first.
            n.previous = k == 0 ? CityLink{CityLink::Kind::Junction, p.from}
                                : CityLink{CityLink::Kind::Node, first + k - 1};
            n.next = k == count - 1 ? CityLink{CityLink::Kind::Junction, p.to}
                                    : CityLink{CityLink::Kind::Node, first + k + 1};
            p.nodes.push_back(first + k);
            t.nodes.push_back(n);
        }
    }

    // The junctions are visited a second time because their slots name paths, which were unknown
    // during the first visit. The first pass appended one junction per entry, so `ji` selects the
    // same junction in the document and in `t.junctions`.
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
            // Stops before the lookup, so a name or number that could not be read is not reported
            // again as an unknown path.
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
            // Waypoint numbers count from 1, and only an end that touches this junction is
            // accepted. For a path of 5 waypoints from junction 0 to junction 2, junction 0 may
            // list number 1 and junction 2 number 5; number 3 fails at both. Passing this test
            // also proves that `number` lies within 1 to `last`, so the `number - 1` below is a
            // valid position.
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
            // The elements are bare numbers, so they are tested by hand. The fit must be known
            // before the cast, which would otherwise cut a 64-bit value down to a different mask.
            if (!m.is_number_integer() || !Reader::FitsInt(m)) {
                in.Fail(mat, "expected a whole number (a bit mask of slots)");
                return;
            }
            jn.phases.push_back(static_cast<int>(m.get<std::int64_t>()));
        });
        if (in.failed()) {
            return;
        }
        const int slots = static_cast<int>(jn.slots.size());
        // With 3 slots, `ways` may be 1, 2 or 3. A junction without slots always fails, as no
        // number is both at least 1 and at most 0. This applies with or without lights.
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
                // Bit i stands for slot i. With 3 slots, `1 << 3` is 8, so masks 1 to 7 are valid
                // and 5 means slots 0 and 2; a mask of 0 would select none. The limit of 4 slots
                // tested above keeps the shift small.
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
            // Slots hold indices into `t.nodes`, the same numbering as `end`, so plain equality is
            // enough. The slot pass showed that every slot is a path end; this is the reverse
            // direction.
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

    // Posts come last because checking their slot needs the finished slot list of the junction.
    in.Each(*traffic, "lights", "traffic", false, [&](const json& j, const std::string& at) {
        CityLightPost post;
        post.name = in.Name(j, at);
        const std::string junction = in.String(j, "junction", at);
        post.slot = in.Int(j, "slot", at);
        post.position = in.Vec3(j, "pos", at);
        post.yaw = in.Number(j, "yaw", at, 0.f);
        // Leaving here, or at a failed lookup below, means a faulty post is not added to
        // `t.lights`.
        if (in.failed()) {
            return;
        }
        auto it = junctionByName.find(junction);
        if (it == junctionByName.end()) {
            in.Fail(at + ".junction", "no junction named " + Quote(junction));
            return;
        }
        post.junction = it->second;
        // Slots count from 0, unlike waypoint numbers: a junction with 3 slots accepts 0, 1 and 2.
        if (post.slot < 0 || post.slot >= static_cast<int>(t.junctions[it->second].slots.size())) {
            in.Fail(at + ".slot", "junction " + Quote(junction) + " has no slot " + std::to_string(post.slot));
            return;
        }
        t.lights.push_back(std::move(post));
    });
}

}  // namespace game::city_reading
