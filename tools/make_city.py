#!/usr/bin/env python3
"""Generates assets/city.json, the layout of the gameplay city.

The city is laid out on a grid of two-lane avenues (north-south) and streets (east-west) on a
1200 m x 1200 m map: a mainland with a river across it and a harbour on its east coast, the sea
beyond, and an island in the sea that only a boat reaches. Everything is deterministic: the same
script always writes the same file (run it with no arguments from anywhere).

Coordinates are metres, y up, x east, z north, ground at y = 0. Yaw is in degrees about +y:
0 faces north (+z), 90 faces east (+x).
"""

import json
import math
import os
import sys

# ---------------------------------------------------------------------------------------------
# Layout constants
# ---------------------------------------------------------------------------------------------

MAP_MIN, MAP_MAX = -600.0, 600.0
AVENUES = [-560.0, -420.0, -280.0, -140.0, 0.0, 140.0, 280.0]       # x of the north-south roads
STREETS = [-560.0, -420.0, -280.0, -140.0, 0.0, 140.0, 280.0, 420.0, 560.0]  # z of east-west roads
ROAD_HALF = 5.0          # two lanes of 5 m
PAVEMENT = 4.0           # pavement ring inside every block
COAST_X = 340.0          # the mainland ends here; the sea lies east of it
RIVER = (-235.0, -185.0)  # z range of the river, from the west edge into the sea
RIVER_ROW = 2            # the block row between streets 2 and 3 holds the river
BRIDGED_AVENUES = {0, 2, 4, 6}
ONE_WAY_STREETS = {1: "west", 7: "east"}  # street index -> direction of travel
ISLAND = (440.0, 160.0, 580.0, 440.0)
ISLAND_LOOP_X = (470.0, 550.0)
ISLAND_LOOP_Z = (200.0, 400.0)
PIER = (340.0, 296.0, 372.0, 304.0)    # mainland boat pier
JETTY = (414.0, 296.0, 440.0, 304.0)   # island jetty
WATER_Y = -1.0
SEABED_Y = -6.0
NODE_Y = 1.0             # traffic waypoints float 1 m above the road so a downward ray finds it
NODE_END_OFFSET = 12.0   # first and last waypoint of a path, measured from the junction centre
NODE_SPACING = 9.5       # the most room between two waypoints
TWO_WAY_WIDTH = 3.5      # lane offset bound of two-way waypoints (cars keep 3 to 3.5 m right)
ONE_WAY_WIDTH = 3.0      # lane offset bound of one-way waypoints (either lane)
CROSSING = (6.0, 10.0)   # zebra crossing, metres from the junction centre along each road

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "city.json")


class Rng:
    """xorshift32: stable across Python versions, unlike the random module's helpers."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x & 0xFFFFFFFF
        return self.state

    def uniform(self, a, b):
        return a + (b - a) * (self.next() / 4294967296.0)

    def integer(self, a, b):
        """Uniform integer from a to b, both included."""
        return a + self.next() % (b - a + 1)


rng = Rng(20261223)


def r2(v):
    return round(v, 2)


def v3(x, y, z):
    return [r2(x), r2(y), r2(z)]


def rect(x0, z0, x1, z1):
    return [r2(x0), r2(z0), r2(x1), r2(z1)]


def inside(r, x, z, margin=0.0):
    return r[0] + margin <= x <= r[2] - margin and r[1] + margin <= z <= r[3] - margin


def yaw_of(dx, dz):
    return (math.degrees(math.atan2(dx, dz)) + 360.0) % 360.0


# ---------------------------------------------------------------------------------------------
# The city being built
# ---------------------------------------------------------------------------------------------

city = {
    "format": "gangcity.city",
    "version": 1,
    "name": "Port Harlan",
    "bounds": rect(MAP_MIN, MAP_MIN, MAP_MAX, MAP_MAX),
    "levels": {"ground": 0.0, "water": WATER_Y, "seabed": SEABED_Y},
    "land": [],
    "water": [],
    "island": None,
    "blocks": [],
    "pavements": [],
    "roads": [],
    "decks": [],
    "buildings": [],
    "traffic": {"paths": [], "junctions": [], "lights": []},
    "points": [],
    "areas": [],
    "vehicles": [],
    "vehicleZones": [],
    "pickups": [],
    "speedCameras": [],
    "ramps": [],
    "properties": [],
    "gangAreas": [],
    "story": [],
    "sideMissions": [],
}


def point(name, kind, x, y, z, yaw=0.0, frame=None):
    p = {"name": name, "kind": kind, "pos": v3(x, y, z), "yaw": r2(yaw % 360.0)}
    if frame:
        p["frame"] = frame
    return p


def area(name, kind, x, y, z, sx, sy, sz, yaw=0.0):
    return {"name": name, "kind": kind, "center": v3(x, y, z), "size": v3(sx, sy, sz), "yaw": r2(yaw % 360.0)}


def add_point(*args, **kw):
    p = point(*args, **kw)
    city["points"].append(p)
    return p


def add_area(*args, **kw):
    a = area(*args, **kw)
    city["areas"].append(a)
    return a


# ---------------------------------------------------------------------------------------------
# Land and water
# ---------------------------------------------------------------------------------------------

city["land"] = [
    {"name": "Mainland/South", "rect": rect(MAP_MIN, MAP_MIN, COAST_X, RIVER[0])},
    {"name": "Mainland/North", "rect": rect(MAP_MIN, RIVER[1], COAST_X, MAP_MAX)},
    {"name": "Island", "rect": rect(*ISLAND)},
]
city["water"] = [
    {"name": "River", "kind": "river", "rect": rect(MAP_MIN, RIVER[0], COAST_X, RIVER[1])},
    {"name": "Sea/West", "kind": "sea", "rect": rect(COAST_X, ISLAND[1], ISLAND[0], ISLAND[3])},
    {"name": "Sea/East", "kind": "sea", "rect": rect(ISLAND[2], ISLAND[1], MAP_MAX, ISLAND[3])},
    {"name": "Sea/South", "kind": "sea", "rect": rect(COAST_X, MAP_MIN, MAP_MAX, ISLAND[1])},
    {"name": "Sea/North", "kind": "sea", "rect": rect(COAST_X, ISLAND[3], MAP_MAX, MAP_MAX)},
]

# ---------------------------------------------------------------------------------------------
# Roads and junctions
# ---------------------------------------------------------------------------------------------

junctions = {}   # name -> {"pos": (x, z), "roads": [(road, end)]}
roads = []       # dicts as written, plus private keys starting with "_"


def junction_name(i, j):
    return f"J{i}_{j}"


def ensure_junction(name, x, z, kind):
    if name not in junctions:
        junctions[name] = {"pos": (x, z), "roads": [], "kind": kind}
    return junctions[name]


def add_road(name, ja, jb, one_way=False, bridge=False):
    """A road from junction ja to jb; a one-way road is travelled from ja to jb."""
    ax, az = junctions[ja]["pos"]
    bx, bz = junctions[jb]["pos"]
    length = math.hypot(bx - ax, bz - az)
    road = {
        "name": name,
        "a": [r2(ax), r2(az)],
        "b": [r2(bx), r2(bz)],
        "width": 2 * ROAD_HALF,
        "oneWay": one_way,
        "bridge": bridge,
        "from": ja,
        "to": jb,
        "crossings": [[CROSSING[0], CROSSING[1]], [r2(length - CROSSING[1]), r2(length - CROSSING[0])]],
    }
    roads.append(road)
    junctions[ja]["roads"].append((road, "a"))
    junctions[jb]["roads"].append((road, "b"))
    return road


def perimeter_junction(i, j):
    return i in (0, len(AVENUES) - 1) or j in (0, len(STREETS) - 1)


for i, x in enumerate(AVENUES):
    for j, z in enumerate(STREETS):
        ensure_junction(junction_name(i, j), x, z, "mainland")

for i, x in enumerate(AVENUES):
    for j in range(len(STREETS) - 1):
        if j == RIVER_ROW and i not in BRIDGED_AVENUES:
            continue
        add_road(f"Ave{i}/{j}-{j + 1}", junction_name(i, j), junction_name(i, j + 1),
                 bridge=(j == RIVER_ROW))

for j, z in enumerate(STREETS):
    for i in range(len(AVENUES) - 1):
        direction = ONE_WAY_STREETS.get(j)
        if direction == "west":
            add_road(f"St{j}/{i + 1}-{i}", junction_name(i + 1, j), junction_name(i, j), one_way=True)
        elif direction == "east":
            add_road(f"St{j}/{i}-{i + 1}", junction_name(i, j), junction_name(i + 1, j), one_way=True)
        else:
            add_road(f"St{j}/{i}-{i + 1}", junction_name(i, j), junction_name(i + 1, j))

# The island's own loop road: four corners, four two-way roads, no link to the mainland.
island_corners = {
    "IJ0": (ISLAND_LOOP_X[0], ISLAND_LOOP_Z[0]),
    "IJ1": (ISLAND_LOOP_X[1], ISLAND_LOOP_Z[0]),
    "IJ2": (ISLAND_LOOP_X[1], ISLAND_LOOP_Z[1]),
    "IJ3": (ISLAND_LOOP_X[0], ISLAND_LOOP_Z[1]),
}
for name, (x, z) in island_corners.items():
    ensure_junction(name, x, z, "island")
add_road("IslandLoop/South", "IJ0", "IJ1")
add_road("IslandLoop/East", "IJ1", "IJ2")
add_road("IslandLoop/West", "IJ0", "IJ3")
add_road("IslandLoop/North", "IJ3", "IJ2")


def road_dir(road):
    ax, az = road["a"]
    bx, bz = road["b"]
    length = math.hypot(bx - ax, bz - az)
    return (bx - ax) / length, (bz - az) / length, length


# ---------------------------------------------------------------------------------------------
# Traffic paths: one per road, waypoints every NODE_SPACING metres at most
# ---------------------------------------------------------------------------------------------

paths = {}
for road in roads:
    ux, uz, length = road_dir(road)
    ax, az = road["a"]
    usable = length - 2 * NODE_END_OFFSET
    intervals = max(1, math.ceil(usable / NODE_SPACING))
    step = usable / intervals
    nodes = []
    for k in range(intervals + 1):
        d = NODE_END_OFFSET + k * step
        nodes.append(v3(ax + ux * d, NODE_Y, az + uz * d))
    path = {
        "name": road["name"],
        "road": road["name"],
        "mode": "OneWay" if road["oneWay"] else "TwoWay",
        "width": ONE_WAY_WIDTH if road["oneWay"] else TWO_WAY_WIDTH,
        "from": road["from"],
        "to": road["to"],
        "nodes": nodes,
    }
    paths[road["name"]] = path
    city["traffic"]["paths"].append(path)


def slot_order(road, end):
    """Compass order N, E, S, W of the road's direction away from the junction."""
    ux, uz, _ = road_dir(road)
    if end == "b":
        ux, uz = -ux, -uz
    heading = yaw_of(ux, uz)
    return int(((heading + 45.0) % 360.0) // 90.0), (ux, uz)


for name, j in sorted(junctions.items()):
    drawable, light_only = [], []
    for road, end in j["roads"]:
        order, away = slot_order(road, end)
        path = paths[road["name"]]
        node = 1 if end == "a" else len(path["nodes"])
        slot = {"path": path["name"], "node": node, "mode": 0 if road["oneWay"] else 1,
                "_order": order, "_away": away}
        if road["oneWay"] and end == "b":
            light_only.append(slot)      # cars leave the one-way road here but never enter it
        else:
            drawable.append(slot)
    drawable.sort(key=lambda s: s["_order"])
    light_only.sort(key=lambda s: s["_order"])
    slots = drawable + light_only
    assert 2 <= len(drawable) and len(slots) <= 4, name
    x, z = j["pos"]
    axes = {0: [], 1: []}
    for k, s in enumerate(slots):
        axes[s["_order"] % 2].append(k)
    interior = j["kind"] == "mainland" and not perimeter_junction(*map(int, name[1:].split("_")))
    lights = interior and len(slots) >= 3 and axes[0] and axes[1]
    record = {
        "name": name,
        "pos": v3(x, NODE_Y, z),
        "ways": len(drawable),
        "slots": [{k: v for k, v in s.items() if not k.startswith("_")} for s in slots],
        "lights": bool(lights),
        "phases": [],
        "greenTime": 0.0,
    }
    if lights:
        record["phases"] = [sum(1 << k for k in axes[0]), sum(1 << k for k in axes[1])]
        record["greenTime"] = float(10 + (len(city["traffic"]["junctions"]) * 7) % 9)
        for k, s in enumerate(slots):
            ax_, az_ = s["_away"]
            # Cars approaching along this way drive towards the junction (-away); the post stands
            # on their right, before the crossing, facing them.
            fx, fz = -ax_, -az_
            rx, rz = fz, -fx
            px = x + ax_ * 11.0 + rx * 7.0
            pz = z + az_ * 11.0 + rz * 7.0
            city["traffic"]["lights"].append({
                "name": f"{name}/Light{k + 1}", "junction": name, "slot": k,
                "pos": v3(px, 0.0, pz), "yaw": r2(yaw_of(ax_, az_)),
            })
    city["traffic"]["junctions"].append(record)

city["roads"] = [{k: v for k, v in r.items() if k not in ("from", "to")} for r in roads]

# ---------------------------------------------------------------------------------------------
# Blocks, pavements and decks
# ---------------------------------------------------------------------------------------------

blocks = {}


def add_block(name, kind, r, pavement_sides="NESW"):
    """A block: `r` is its full extent; a pavement ring runs along the given sides inside it and
    the block's own record holds what is left (its interior)."""
    x0, z0, x1, z1 = r
    inner = [x0, z0, x1, z1]
    p = PAVEMENT
    if "S" in pavement_sides:
        city["pavements"].append({"name": f"{name}/PavementS", "rect": rect(x0, z0, x1, z0 + p)})
        inner[1] = z0 + p
    if "N" in pavement_sides:
        city["pavements"].append({"name": f"{name}/PavementN", "rect": rect(x0, z1 - p, x1, z1)})
        inner[3] = z1 - p
    if "W" in pavement_sides:
        city["pavements"].append({"name": f"{name}/PavementW", "rect": rect(x0, inner[1], x0 + p, inner[3])})
        inner[0] = x0 + p
    if "E" in pavement_sides:
        city["pavements"].append({"name": f"{name}/PavementE", "rect": rect(x1 - p, inner[1], x1, inner[3])})
        inner[2] = x1 - p
    block = {"name": name, "kind": kind, "rect": rect(*inner)}
    blocks[name] = block
    city["blocks"].append(block)
    return block


DISTRICTS = {}
for c in range(len(AVENUES) - 1):
    for r in range(len(STREETS) - 1):
        if r in (0, 1):
            kind = "industrial" if c <= 2 else "residential"
        elif r in (3, 4):
            kind = "residential" if c <= 1 else ("downtown" if c <= 4 else "commercial")
        elif r in (5, 6):
            kind = "residential" if c <= 1 else "commercial"
        else:
            kind = "residential"
        DISTRICTS[(c, r)] = kind

SPECIAL_BLOCKS = {
    (0, 0): "depot",        # army depot with the tank
    (1, 0): "stuntyard",    # open yard of the third ramp challenge
    (2, 3): "police",
    (3, 4): "park",         # central park
    (3, 5): "hospital",
    (5, 4): "garage",
    (5, 6): "plaza",        # helicopter pad
    (4, 7): "park",
}


def block_name(c, r):
    return f"Block/{c}_{r}"


for c in range(len(AVENUES) - 1):
    for r in range(len(STREETS) - 1):
        if r == RIVER_ROW:
            continue
        kind = SPECIAL_BLOCKS.get((c, r), DISTRICTS[(c, r)])
        add_block(block_name(c, r), kind,
                  (AVENUES[c] + ROAD_HALF, STREETS[r] + ROAD_HALF, AVENUES[c + 1] - ROAD_HALF,
                   STREETS[r + 1] - ROAD_HALF))

# River banks: between the bridged avenues, one park strip on each side of the water.
bridged = sorted(BRIDGED_AVENUES)
for k in range(len(bridged) - 1):
    xa, xb = AVENUES[bridged[k]] + ROAD_HALF, AVENUES[bridged[k + 1]] - ROAD_HALF
    add_block(f"Riverside/South{k}", "park", (xa, STREETS[RIVER_ROW] + ROAD_HALF, xb, RIVER[0]))
    add_block(f"Riverside/North{k}", "park", (xa, RIVER[1], xb, STREETS[RIVER_ROW + 1] - ROAD_HALF))

# Outskirts beyond the ring road, and the west bank of the river where it leaves the map.
edge = AVENUES[0] - ROAD_HALF
add_block("Outskirts/South", "open", (MAP_MIN, MAP_MIN, COAST_X, STREETS[0] - ROAD_HALF), "")
add_block("Outskirts/North", "open", (MAP_MIN, STREETS[-1] + ROAD_HALF, COAST_X, MAP_MAX), "")
add_block("Outskirts/WestSouth", "open", (MAP_MIN, STREETS[0] - ROAD_HALF, edge, RIVER[0]), "")
add_block("Outskirts/WestNorth", "open", (MAP_MIN, RIVER[1], edge, STREETS[-1] + ROAD_HALF), "")

# The harbour between the coast road and the sea, cut by the river mouth.
hx = AVENUES[-1] + ROAD_HALF
add_block("Harbour/South", "harbour", (hx, STREETS[0] - ROAD_HALF, COAST_X, RIVER[0]), "W")
add_block("Harbour/North", "harbour", (hx, RIVER[1], COAST_X, STREETS[-1] + ROAD_HALF), "W")

# Bridge walkways beside every bridged avenue.
for i in bridged:
    x = AVENUES[i]
    city["pavements"].append({"name": f"Bridge{i}/WalkW",
                              "rect": rect(x - ROAD_HALF - PAVEMENT, RIVER[0], x - ROAD_HALF, RIVER[1])})
    city["pavements"].append({"name": f"Bridge{i}/WalkE",
                              "rect": rect(x + ROAD_HALF, RIVER[0], x + ROAD_HALF + PAVEMENT, RIVER[1])})
    city["decks"].append({"name": f"Bridge{i}", "kind": "bridge",
                          "rect": rect(x - ROAD_HALF - PAVEMENT, RIVER[0], x + ROAD_HALF + PAVEMENT, RIVER[1])})

# Island: the loop's inner block with a pavement ring, a beach all around, the jetty.
ix0, iz0, ix1, iz1 = ISLAND
lx0, lx1 = ISLAND_LOOP_X
lz0, lz1 = ISLAND_LOOP_Z
add_block("Island/Inner", "estate", (lx0 + ROAD_HALF, lz0 + ROAD_HALF, lx1 - ROAD_HALF, lz1 - ROAD_HALF))
add_block("Island/BeachW", "beach", (ix0, iz0, lx0 - ROAD_HALF, iz1), "")
add_block("Island/BeachE", "beach", (lx1 + ROAD_HALF, iz0, ix1, iz1), "")
add_block("Island/BeachS", "beach", (lx0 - ROAD_HALF, iz0, lx1 + ROAD_HALF, lz0 - ROAD_HALF), "")
add_block("Island/BeachN", "beach", (lx0 - ROAD_HALF, lz1 + ROAD_HALF, lx1 + ROAD_HALF, iz1), "")

city["pavements"].append({"name": "Harbour/Pier", "rect": rect(*PIER)})
city["pavements"].append({"name": "Island/Jetty", "rect": rect(*JETTY)})
city["decks"].append({"name": "Harbour/Pier", "kind": "pier", "rect": rect(*PIER)})
city["decks"].append({"name": "Island/Jetty", "kind": "pier", "rect": rect(*JETTY)})

city["island"] = {
    "name": "Island",
    "rect": rect(*ISLAND),
    # Four metres offshore, around the jetty's end, so a tutorial can fence the player in.
    "boundary": [[436, 156], [584, 156], [584, 444], [436, 444], [436, 308], [410, 308], [410, 292],
                 [436, 292]],
    "landing": "Island/Landing",
}

# ---------------------------------------------------------------------------------------------
# Buildings
# ---------------------------------------------------------------------------------------------

LOT_GRID = {"industrial": 2, "downtown": 2, "commercial": 3, "residential": 4}
HEIGHTS = {"industrial": (8, 16), "downtown": (40, 110), "commercial": (10, 32), "residential": (6, 12)}
ALLEY = 4.0
reserved = {}    # (block name, i, j) -> purpose; reserved lots stay open (yards, car parks)
lot_rects = {}   # (block name, i, j) -> rect


def lots_of(block):
    n = LOT_GRID[block["kind"]]
    x0, z0, x1, z1 = block["rect"]
    s = (x1 - x0 - ALLEY * (n - 1)) / n
    t = (z1 - z0 - ALLEY * (n - 1)) / n
    for i in range(n):
        for j in range(n):
            yield i, j, (x0 + i * (s + ALLEY), z0 + j * (t + ALLEY), x0 + i * (s + ALLEY) + s,
                         z0 + j * (t + ALLEY) + t)


def lot(c, r, i, j):
    return lot_rects[(block_name(c, r), i, j)]


def lot_center(c, r, i, j):
    x0, z0, x1, z1 = lot(c, r, i, j)
    return (x0 + x1) / 2, (z0 + z1) / 2


def add_building(name, kind, block, cx, cz, w, d, h, yaw=0.0):
    b = {"name": name, "kind": kind, "block": block, "center": [r2(cx), r2(cz)], "size": [r2(w), r2(d)],
         "height": r2(h), "yaw": r2(yaw)}
    city["buildings"].append(b)
    return b


for block in list(blocks.values()):
    if block["kind"] in LOT_GRID:
        for i, j, lr in lots_of(block):
            lot_rects[(block["name"], i, j)] = lr

# Lots kept open for mission destinations, gang hide-outs and car parks.
YARDS = {
    (1, 1, 1, 1): "Mission0", (4, 0, 2, 1): "Mission1", (2, 0, 0, 1): "Mission2",
    (2, 5, 1, 1): "Mission7", (0, 3, 1, 2): "Mission8", (5, 1, 1, 2): "Mission9",
    (4, 6, 2, 1): "Mission10", (0, 7, 1, 1): "Mission11", (3, 7, 2, 2): "Mission12",
    (5, 7, 2, 1): "Mission13", (2, 1, 1, 0): "Mission14", (0, 5, 2, 2): "Mission15",
    (1, 3, 2, 1): "Mission16",
    (0, 1, 1, 0): "GangArea/Industrial", (5, 5, 1, 1): "GangArea/Uptown",
    (0, 4, 1, 1): "SideMission_KillGangsters", (4, 5, 0, 0): "SideMission_DestroyCar",
    (4, 3, 1, 0): "Parking/Downtown", (1, 6, 3, 1): "Parking/Residential",
}
for (c, r, i, j), purpose in YARDS.items():
    assert block_name(c, r) in blocks and (block_name(c, r), i, j) in lot_rects, purpose
    reserved[(block_name(c, r), i, j)] = purpose

# The player's house sits on the south row of a residential block; its lot is built by hand.
HOUSE_LOT = (1, 6, 1, 0)
reserved[(block_name(HOUSE_LOT[0], HOUSE_LOT[1]), HOUSE_LOT[2], HOUSE_LOT[3])] = "PlayerHouse"

# Purchasable buildings stand on lots of the south row, so their doors face a pavement.
PROPERTY_LOTS = {
    (0, 5, 2, 0): ("Building_Motel", "Motel", 1000),
    (5, 5, 0, 0): ("Building_Diner", "Diner", 8000),
    (3, 3, 0, 0): ("Building_Nightclub", "Nightclub", 25000),
    (2, 0, 1, 0): ("Building_Warehouse", "Warehouse", 15000),
}
for (c, r, i, j), (key, _, _) in PROPERTY_LOTS.items():
    reserved[(block_name(c, r), i, j)] = key

property_buildings = {}
for block in city["blocks"][:]:
    kind = block["kind"]
    if kind not in LOT_GRID:
        continue
    k = 0
    for i, j, lr in lots_of(block):
        purpose = reserved.get((block["name"], i, j))
        x0, z0, x1, z1 = lr
        s = x1 - x0
        if purpose and not purpose.startswith("Building_"):
            continue
        k += 1
        w = s * rng.uniform(0.6, 0.9)
        d = (z1 - z0) * rng.uniform(0.6, 0.9)
        h = rng.uniform(*HEIGHTS[kind])
        if purpose:
            # Set back to the lot's north edge, leaving a forecourt on the south side.
            d = min(d, (z1 - z0) - 10.0)
            cx, cz = (x0 + x1) / 2, z1 - d / 2 - 1.0
            b = add_building(purpose.replace("Building_", "Property/"), "property", block["name"], cx, cz, w, d,
                             min(h, 14.0))
            property_buildings[purpose] = b
        else:
            cx = (x0 + x1) / 2 + rng.uniform(-1, 1) * (s - w) / 2
            cz = (z0 + z1) / 2 + rng.uniform(-1, 1) * ((z1 - z0) - d) / 2
            add_building(f"Bldg/{block['name'][6:]}/{k}", kind, block["name"], cx, cz, w, d, h)

# Player's house and its driveway.
hx0, hz0, hx1, hz1 = lot(*HOUSE_LOT)
house_cx = (hx0 + hx1) / 2
add_building("PlayerHouse", "house", block_name(*HOUSE_LOT[:2]), house_cx, hz1 - 7.0, 16.0, 11.0, 8.0)

# Special blocks.
def blk(c, r):
    return blocks[block_name(c, r)]


def interior(c, r):
    return blk(c, r)["rect"]


# Hospital: the main wing with a forecourt to the south, a car park to the east.
hb = interior(3, 5)
hosp_cx = (hb[0] + hb[2]) / 2 - 12.0
add_building("Hospital", "hospital", blk(3, 5)["name"], hosp_cx, 228.0, 70.0, 50.0, 28.0)
add_building("Hospital/Annex", "hospital", blk(3, 5)["name"], hosp_cx - 20.0, 262.0, 30.0, 14.0, 12.0)

# Police station.
pb = interior(2, 3)
pol_cx = (pb[0] + pb[2]) / 2
add_building("PoliceStation", "police", blk(2, 3)["name"], pol_cx, -95.0, 52.0, 36.0, 18.0)
add_building("PoliceStation/Garage", "police", blk(2, 3)["name"], pol_cx + 40.0, -40.0, 24.0, 20.0, 7.0)

# Garage with its showroom stage, and the fuel station beside it.
gb = interior(5, 4)
add_building("Garage", "garage", blk(5, 4)["name"], 185.0, 100.0, 44.0, 30.0, 10.0)
add_building("GasStation", "shop", blk(5, 4)["name"], 245.0, 45.0, 22.0, 14.0, 6.0)
add_building("Garage/Workshop", "industrial", blk(5, 4)["name"], 250.0, 110.0, 26.0, 30.0, 9.0)

# Army depot: two hangars, the tank stands between them.
add_building("Depot/HangarA", "industrial", blk(0, 0)["name"], -515.0, -520.0, 40.0, 26.0, 12.0)
add_building("Depot/HangarB", "industrial", blk(0, 0)["name"], -465.0, -520.0, 40.0, 26.0, 12.0)
add_building("Depot/Barracks", "industrial", blk(0, 0)["name"], -500.0, -440.0, 60.0, 14.0, 8.0)

# Helicopter plaza: a control tower at its north-east corner.
add_building("HeliPad/Tower", "commercial", blk(5, 6)["name"], 255.0, 395.0, 14.0, 14.0, 22.0)

# Central park pavilion.
add_building("CentralPark/Pavilion", "park", blk(3, 4)["name"], -70.0, 115.0, 20.0, 10.0, 5.0)

# Harbour: warehouses along the quay, clear of the ramp route at x = 305.
for k, (zc, d) in enumerate([(500.0, 40.0), (440.0, 30.0), (120.0, 50.0), (-40.0, 40.0), (-330.0, 36.0),
                             (-470.0, 24.0), (-530.0, 24.0)]):
    add_building(f"Harbour/Warehouse{k + 1}", "industrial",
                 "Harbour/North" if zc > RIVER[1] else "Harbour/South", 330.0, zc, 16.0, d, 11.0)

# Island: the mansion, two villas (the east one is for sale).
add_building("Island/Mansion", "house", "Island/Inner", 510.0, 350.0, 40.0, 30.0, 14.0)
add_building("Island/VillaWest", "house", "Island/Inner", 495.0, 258.0, 16.0, 14.0, 8.0)
villa = add_building("Property/Villa", "property", "Island/Inner", 528.0, 230.0, 14.0, 12.0, 8.0)
property_buildings["Building_Villa"] = villa

# ---------------------------------------------------------------------------------------------
# Placement helpers and checks
# ---------------------------------------------------------------------------------------------


def building_rects():
    for b in city["buildings"]:
        cx, cz = b["center"]
        w, d = b["size"]
        if round(b["yaw"]) % 180 == 90:
            w, d = d, w
        yield b["name"], (cx - w / 2, cz - d / 2, cx + w / 2, cz + d / 2)


def clear_of_buildings(x, z, margin=1.0):
    for _, r in building_rects():
        if r[0] - margin < x < r[2] + margin and r[1] - margin < z < r[3] + margin:
            return False
    return True


def on_land(x, z):
    if any(inside(l["rect"], x, z) for l in city["land"]):
        return not any(inside(w["rect"], x, z) for w in city["water"])
    return False


def on_deck(x, z):
    return any(inside(d["rect"], x, z) for d in city["decks"])


def road_spot(road_name, t, offset=3.5):
    """A kerbside spot on the right of travel (a to b) at fraction t, and the pavement beside it."""
    road = next(r for r in roads if r["name"] == road_name)
    ux, uz, length = road_dir(road)
    ax, az = road["a"]
    rx, rz = uz, -ux
    px, pz = ax + ux * length * t, az + uz * length * t
    yaw = yaw_of(ux, uz)
    car = (px + rx * offset, pz + rz * offset, yaw)
    walker = (px + rx * (ROAD_HALF + PAVEMENT / 2), pz + rz * (ROAD_HALF + PAVEMENT / 2), (yaw + 270.0) % 360)
    return car, walker


def ring(cx, cz, radius, count, phase=0.0):
    for k in range(count):
        a = phase + 2 * math.pi * k / count
        yield cx + radius * math.cos(a), cz + radius * math.sin(a), yaw_of(cx - (cx + radius * math.cos(a)),
                                                                            cz - (cz + radius * math.sin(a)))


def enemies_around(prefix, cx, cz, count, radius=9.0):
    out = []
    for k, (x, z, yaw) in enumerate(ring(cx, cz, radius, count, rng.uniform(0, 1))):
        # Facing outwards: gangsters guard their spot.
        out.append(point(f"{prefix}/Enemy{k}", "enemy", x, 0.0, z, (yaw + 180.0) % 360))
    return out


# ---------------------------------------------------------------------------------------------
# Named points of the gameplay scene
# ---------------------------------------------------------------------------------------------

# Player's home: the character starts at the door, the car waits on the driveway facing the street.
door_z = hz1 - 7.0 - 5.5
add_point("PlayerHouse", "house", house_cx, 0.0, door_z - 1.0, 180.0)
add_point("PlayerSpawn", "spawn", house_cx - 2.0, 0.0, door_z - 3.0, 180.0)
add_point("PlayerCarHouseSp", "vehicle", house_cx + 4.0, 0.0, hz0 + 8.0, 180.0)
add_point("PlayerEnterCarSp", "spawn", house_cx + 1.5, 0.0, hz0 + 8.0, 90.0)
add_point("CamHouseSp", "camera", house_cx - 4.0, 3.0, hz0 + 1.5, 30.0)
add_point("DogSp", "spawn", house_cx - 4.0, 0.0, door_z - 3.0, 180.0)

# Offered and summoned vehicles appear next to the player: these two are in the player's frame.
add_point("transformToInstantiateProduct", "delivery", 3.5, 0.0, 4.0, 0.0, frame="player")
add_point("transformToInstantiateProductHeli", "delivery", 8.0, 0.0, 14.0, 0.0, frame="player")

# Hospital: the character wakes at the entrance, the camera rig stands behind.
add_point("Hospital", "hospital", hosp_cx, 0.0, 201.0, 180.0)
add_point("CharacterHospitalSp", "spawn", hosp_cx, 0.0, 196.0, 180.0)
add_point("CameraHospitalSp", "camera", hosp_cx, 0.0, 199.5, 180.0)

add_point("Garage", "garage", 185.0, 0.0, 83.0, 180.0)
add_point("Garage/Stage", "stage", 185.0, 0.0, 104.0, 200.0)
add_point("Garage/Camera", "stage", 185.0, 2.5, 92.0, 0.0)

add_point("HeliPad", "helipad", 210.0, 0.0, 350.0, 0.0)
add_point("tnkPstn", "vehicle", -490.0, 0.0, -480.0, 90.0)
add_point("ArmyDepot", "landmark", -490.0, 0.0, -465.0, 0.0)

add_point("PoliceStation", "police", pol_cx, 0.0, -115.0, 180.0)
add_point("PoliceStation/CarSp1", "vehicle", pol_cx - 10.0, 0.0, -60.0, 0.0)
add_point("PoliceStation/CarSp2", "vehicle", pol_cx - 4.0, 0.0, -60.0, 0.0)

add_point("Harbour", "landmark", 305.0, 0.0, 300.0, 90.0)
add_point("BoatDock", "dock", 368.0, 0.0, 300.0, 90.0)
add_point("Island", "landmark", 510.0, 0.0, 300.0, 0.0)
add_point("Island/Jetty", "dock", 418.0, 0.0, 300.0, 270.0)
add_point("CentralPark", "landmark", -70.0, 0.0, 70.0, 0.0)
add_point("Downtown", "landmark", 0.0, 0.0, 0.0, 0.0)

# Tutorial triggers: taking the boat, landing on the island, the island fence, the parachute.
add_area("Tutorial/PickBoat", "tutorial", 366.0, 1.0, 300.0, 8.0, 4.0, 8.0)
add_area("Island/Landing", "landing", 405.0, -1.0, 300.0, 14.0, 6.0, 24.0)
add_area("Tutorial/IslandBoundary", "tutorial", 436.0, 1.0, 300.0, 8.0, 4.0, 8.0)
add_area("Tutorial/Parachute", "tutorial", 210.0, 60.0, 350.0, 24.0, 6.0, 24.0)
add_area("Tutorial/Marker1", "tutorial", house_cx, 1.0, hz0 - 7.0, 4.0, 3.0, 4.0)
add_area("Tutorial/Marker2", "tutorial", -200.0, 1.0, 287.0, 4.0, 3.0, 4.0)

# ---------------------------------------------------------------------------------------------
# Vehicles
# ---------------------------------------------------------------------------------------------

vehicle_names = []


def add_vehicle(name, kind, model, x, y, z, yaw):
    v = {"name": name, "kind": kind, "model": model, "pos": v3(x, y, z), "yaw": r2(yaw % 360.0)}
    city["vehicles"].append(v)
    vehicle_names.append(name)
    return v


CAR_MODELS = ["Sedan", "Hatchback", "Pickup", "SportsCar", "Van", "Taxi", "Muscle", "Suv"]
BIKE_MODELS = ["Scooter", "Chopper", "SportBike"]


def park_rows(prefix, lr, cars, bikes):
    """Fills a car park lot: cars in rows facing north, motorbikes along its west edge."""
    x0, z0, x1, z1 = lr
    names = []
    k = 0
    for row in range(2):
        z = z0 + 6.0 + row * 9.0
        x = x0 + 5.0
        while x < x1 - 3.0 and k < cars:
            names.append(add_vehicle(f"{prefix}/Car{k + 1}", "car", CAR_MODELS[rng.integer(0, 7)], x, 0.0, z,
                                     0.0 if row == 0 else 180.0)["name"])
            x += 4.0
            k += 1
    for b in range(bikes):
        names.append(add_vehicle(f"{prefix}/Bike{b + 1}", "bike", BIKE_MODELS[b % 3], x0 + 3.0 + 2.0 * b, 0.0,
                                 z1 - 3.0, 90.0)["name"])
    return names


zones = []
zones.append(("EnvVehicles/Downtown", lot(4, 3, 1, 0), park_rows("Parking/Downtown", lot(4, 3, 1, 0), 10, 2)))
zones.append(("EnvVehicles/Residential", lot(1, 6, 3, 1),
              park_rows("Parking/Residential", lot(1, 6, 3, 1), 6, 2)))
hosp_lot = (hb[2] - 26.0, hb[1] + 4.0, hb[2] - 2.0, hb[1] + 40.0)
zones.append(("EnvVehicles/Hospital", hosp_lot, park_rows("Parking/Hospital", hosp_lot, 10, 0)))
harb_names = []
for k, z in enumerate([360.0, 368.0, 376.0, 230.0, 238.0]):
    harb_names.append(add_vehicle(f"Parking/Harbour/Car{k + 1}", "car", CAR_MODELS[(k * 3) % 8],
                                  327.0, 0.0, z, 270.0)["name"])
harb_names.append(add_vehicle("Parking/Harbour/Bus1", "bus", "CityBus", 327.0, 0.0, 260.0, 180.0)["name"])
harb_names.append(add_vehicle("Parking/Harbour/Bike1", "bike", "Chopper", 327.0, 0.0, 300.0, 270.0)["name"])
zones.append(("EnvVehicles/Harbour", (289.0, 200.0, 340.0, 400.0), harb_names))

for name, lr, names in zones:
    x0, z0, x1, z1 = lr
    # The zone volume reaches 40 m past its car park so vehicles appear before the player arrives.
    city["vehicleZones"].append({"area": area(name, "vehicles", (x0 + x1) / 2, 5.0, (z0 + z1) / 2,
                                             x1 - x0 + 80.0, 10.0, z1 - z0 + 80.0),
                                 "vehicles": names})

add_vehicle("Tank", "tank", "Tank", -490.0, 0.0, -480.0, 90.0)
add_vehicle("Heli1", "heli", "Helicopter", 210.0, 0.0, 350.0, 0.0)
add_vehicle("Boat1", "boat", "SpeedBoat", 379.0, WATER_Y, 292.0, 90.0)
add_vehicle("Boat2", "boat", "SpeedBoat", 379.0, WATER_Y, 308.0, 90.0)
add_vehicle("Boat3", "boat", "SpeedBoat", 407.0, WATER_Y, 290.0, 270.0)
add_vehicle("PlayerGarage/Bike", "bike", "SportBike", house_cx + 8.0, 0.0, hz0 + 8.0, 180.0)

# ---------------------------------------------------------------------------------------------
# Pickups
# ---------------------------------------------------------------------------------------------


def pavement_spot():
    while True:
        pv = city["pavements"][rng.integer(0, len(city["pavements"]) - 1)]
        if not pv["name"].startswith("Block/"):
            continue
        x0, z0, x1, z1 = pv["rect"]
        x, z = rng.uniform(x0 + 1.5, x1 - 1.5), rng.uniform(z0 + 1.5, z1 - 1.5)
        if clear_of_buildings(x, z):
            return x, z


def add_pickup(name, kind, x, z, index=None):
    p = {"name": name, "kind": kind, "pos": v3(x, 0.5, z)}
    if index is not None:
        p["index"] = index
    city["pickups"].append(p)


for k in range(24):
    add_pickup(f"Cash{k + 1}", "Cash", *pavement_spot())
for k, (x, z) in enumerate([(-70.0, 40.0), (-140.0, -160.0), (305.0, 520.0), (-350.0, -490.0), (210.0, 320.0)]):
    add_pickup(f"BigCash{k + 1}", "Cash2", x, z)
for k, (x, z) in enumerate([(232.0, 36.0), (258.0, 36.0), (232.0, 54.0), (258.0, 54.0), (305.0, -100.0),
                            (-480.0, -455.0), (-287.0, 500.0), (100.0, -415.0)]):
    add_pickup(f"Fuel{k + 1}", "Fuel", x, z)
for k in range(8):
    add_pickup(f"Nos{k + 1}", "Nos", *pavement_spot())
for k, (x, z) in enumerate([(560.0, 180.0), (-20.0, -255.0), (-300.0, -540.0), (-120.0, 20.0), (150.0, 290.0),
                            (-580.0, 590.0)]):
    add_pickup(f"Gold{k}", "Gold", x, z, index=k)
add_pickup("Weapon/AR", "AR", -200.0, -165.0)
add_pickup("Weapon/Shotgun", "Shotgun", 300.0, -250.0)
add_pickup("Weapon/RPG", "RPG", -470.0, -455.0)
# The phone lies on the path in front of the player's house.
add_pickup("Mobile", "Mobile", house_cx + 2.0, door_z - 3.0)

# ---------------------------------------------------------------------------------------------
# Speed cameras and ramp challenges
# ---------------------------------------------------------------------------------------------

for k, (x, z, yaw, req, reward) in enumerate([(0.0, 350.0, 0.0, 120, 300), (-350.0, 0.0, 90.0, 150, 500),
                                              (280.0, -350.0, 0.0, 180, 750), (210.0, 140.0, 90.0, 200, 1000)]):
    name = f"SpeedCam{k + 1}"
    rx, rz = math.cos(math.radians(yaw)), -math.sin(math.radians(yaw))
    city["speedCameras"].append({
        "name": name, "pos": v3(x + rx * (ROAD_HALF + 1.0), 0.0, z + rz * (ROAD_HALF + 1.0)), "yaw": r2(yaw),
        "reqSpeed": req, "reward": reward,
        "trigger": area(f"{name}/Trigger", "speedcam", x, 2.0, z, 2 * ROAD_HALF, 4.0, 3.0, yaw),
    })


def wedge(name, x, z, yaw, length=12.0, width=7.0, height=2.5):
    return {"name": name, "pos": v3(x, 0.0, z), "yaw": r2(yaw), "length": length, "width": width,
            "height": height}


# Each start line lies at least 6 m beyond its start volume, so a bus (11 m) put on it stands clear of
# the volume and does not offer the challenge again.
city["ramps"] = [
    {"index": 0, "name": "Ramp0",
     "start": area("Ramp0/Start", "ramp", 305.0, 1.5, 545.0, 14.0, 4.0, 10.0),
     "startLine": point("Ramp0/StartLine", "ramp", 305.0, 0.0, 534.0, 180.0),
     "end": area("Ramp0/End", "ramp", 305.0, 1.5, 60.0, 20.0, 4.0, 14.0),
     "route": [v3(305.0, 0.5, z) for z in (534.0, 470.0, 380.0, 290.0, 200.0, 130.0, 60.0)],
     "wedges": [wedge("Ramp0/Jump1", 305.0, 470.0, 180.0), wedge("Ramp0/Jump2", 305.0, 380.0, 180.0),
                wedge("Ramp0/Jump3", 305.0, 200.0, 180.0, 14.0, 7.0, 3.0)]},
    {"index": 1, "name": "Ramp1",
     "start": area("Ramp1/Start", "ramp", -118.0, 1.5, 70.0, 10.0, 4.0, 14.0),
     "startLine": point("Ramp1/StartLine", "ramp", -107.0, 0.0, 70.0, 90.0),
     "end": area("Ramp1/End", "ramp", 200.0, 1.5, 320.0, 20.0, 4.0, 20.0),
     "route": [v3(x, 0.5, z) for x, z in ((-107.0, 70.0), (-70.0, 70.0), (-15.0, 70.0), (2.5, 100.0),
                                           (2.5, 277.5), (100.0, 277.5), (200.0, 300.0), (200.0, 320.0))],
     "wedges": [wedge("Ramp1/Jump1", -70.0, 70.0, 90.0)]},
    {"index": 2, "name": "Ramp2",
     "start": area("Ramp2/Start", "ramp", -402.0, 1.5, -490.0, 10.0, 4.0, 14.0),
     "startLine": point("Ramp2/StartLine", "ramp", -391.0, 0.0, -490.0, 90.0),
     "end": area("Ramp2/End", "ramp", -300.0, 1.5, -490.0, 14.0, 4.0, 20.0),
     "route": [v3(x, 0.5, -490.0) for x in (-391.0, -370.0, -340.0, -300.0)],
     "wedges": [wedge("Ramp2/Jump1", -370.0, -490.0, 90.0), wedge("Ramp2/Jump2", -335.0, -490.0, 90.0, 14.0, 7.0,
                                                                   3.0)]},
]

# ---------------------------------------------------------------------------------------------
# Purchasable buildings
# ---------------------------------------------------------------------------------------------

for key, title, cost in list(PROPERTY_LOTS.values()) + [("Building_Villa", "Villa", 50000)]:
    b = property_buildings[key]
    cx, cz = b["center"]
    w, d = b["size"]
    city["properties"].append({
        "name": key, "title": title, "building": b["name"], "cost": cost, "countdown": 10800.0,
        "trigger": area(f"{key}/Trigger", "property", cx, 1.5, cz - d / 2 - 3.0, 8.0, 3.0, 4.0),
    })

# ---------------------------------------------------------------------------------------------
# Gang areas
# ---------------------------------------------------------------------------------------------


def gang(name, cx, cz, sx, sz, count=5, radius=9.0):
    city["gangAreas"].append({
        "area": area(name, "gang", cx, 2.0, cz, sx, 4.0, sz),
        "range": 60.0, "distanceToOff": 150.0,
        "enemies": enemies_around(name, cx, cz, count, radius),
    })


gang("GangArea/Docks", 310.0, -420.0, 50.0, 60.0, 6, 12.0)
gang("GangArea/Industrial", *lot_center(0, 1, 1, 0), 40.0, 40.0)
gang("GangArea/Uptown", *lot_center(5, 5, 1, 1), 30.0, 30.0)
gang("GangArea/Island", 510.0, 300.0, 40.0, 40.0)

# ---------------------------------------------------------------------------------------------
# Story missions: 17 levels, 0 to 16
# ---------------------------------------------------------------------------------------------

# (start road, fraction along it, mission vehicle model, time limit)
STARTS = {
    0: ("St6/1-2", 0.5, "Sedan", 240.0), 1: ("Ave4/1-2", 0.4, "Pickup", 240.0),
    2: (None, 0.0, "Tank", 300.0), 3: ("Ave6/4-5", 0.5, "Van", 300.0),
    4: ("St4/0-1", 0.3, "SportsCar", 20.0), 5: ("Ave3/5-6", 0.5, "Sedan", 180.0),
    6: ("St5/4-5", 0.5, "Muscle", 180.0), 7: ("Ave2/6-7", 0.5, "Sedan", 240.0),
    8: ("St3/1-2", 0.5, "Pickup", 240.0), 9: ("Ave5/3-4", 0.4, "Suv", 240.0),
    10: ("St4/3-4", 0.5, "SportsCar", 240.0), 11: ("Ave1/5-6", 0.5, "Sedan", 240.0),
    12: ("St6/4-5", 0.5, "Muscle", 240.0), 13: ("Ave4/6-7", 0.6, "Van", 240.0),
    14: ("St2/3-4", 0.5, "Pickup", 240.0), 15: ("Ave2/4-5", 0.5, "Suv", 240.0),
    16: ("St5/0-1", 0.5, "Sedan", 240.0),
}

yard_of = {purpose: key for key, purpose in reserved.items()}


def yard_center(purpose):
    b, i, j = yard_of[purpose]
    x0, z0, x1, z1 = lot_rects[(b, i, j)]
    return (x0 + x1) / 2, (z0 + z1) / 2, x1 - x0, z1 - z0


TARGET_MODELS = ["Sedan", "Hatchback", "Suv", "Van", "Sedan", "Pickup", "Muscle", "Sedan"]


def level_targets(name, start, district, cars):
    """Eight spots in the level's district within 80 m of its start point: civilians to kill on the
    civilian level, parked cars (with models) to wreck on the vehicle level. Scanned on a 2 m grid,
    nearest first, at least 6 m apart, so the result is the same on every run."""
    sx, _, sz = start
    cx, _, cz = district["center"]
    hx, hz = district["size"][0] / 2, district["size"][2] / 2
    candidates = []
    for i in range(-40, 41):
        for j in range(-40, 41):
            x, z = sx + 2.0 * i, sz + 2.0 * j
            d = math.hypot(x - sx, z - sz)
            if d > 78.0 or not (cx - hx + 2 <= x <= cx + hx - 2 and cz - hz + 2 <= z <= cz + hz - 2):
                continue
            if on_land(x, z) and clear_of_buildings(x, z, 3.0 if cars else 1.5):
                candidates.append((round(d, 3), x, z))
    candidates.sort()
    spots = []
    for _, x, z in candidates:
        if all(math.hypot(x - px, z - pz) >= 6.0 for px, pz in spots):
            spots.append((x, z))
        if len(spots) == 8:
            break
    assert len(spots) == 8, name + " has too few target spots"
    if cars:
        return {"cars": [{"name": f"{name}/Car{k}", "kind": "car", "model": TARGET_MODELS[k],
                          "pos": v3(x, 0.0, z), "yaw": r2(yaw_of(sx - x, sz - z))}
                         for k, (x, z) in enumerate(spots)]}
    return {"civilians": [point(f"{name}/Civilian{k}", "civilian", x, 0.0, z, yaw_of(sx - x, sz - z))
                          for k, (x, z) in enumerate(spots)]}


for level in range(17):
    name = f"Mission{level}"
    road_name, t, model, limit = STARTS[level]
    entry = {"level": level, "name": name, "time": limit, "vehicle": model}
    if road_name:
        (cx, cz, cyaw), (px, pz, pyaw) = road_spot(road_name, t)
        entry["playerSp"] = point(f"{name}/PlayerSp", "spawn", px, 0.0, pz, pyaw)
        entry["carSp"] = point(f"{name}/CarSp", "vehicle", cx, 0.0, cz, cyaw)
    else:
        entry["playerSp"] = point(f"{name}/PlayerSp", "spawn", -470.0, 0.0, -495.0, 90.0)
        entry["carSp"] = point(f"{name}/CarSp", "vehicle", -465.0, 0.0, -500.0, 90.0)
    if name in yard_of:
        x, z, sx, sz = yard_center(name)
        entry["target"] = area(f"{name}/Target", "target", x, 2.0, z, sx, 4.0, sz)
        entry["enemies"] = enemies_around(name, x, z, 6, 9.0)
    elif level == 3:
        entry["target"] = area(f"{name}/Target", "target", 312.0, 2.0, -500.0, 50.0, 4.0, 60.0)
        entry["enemies"] = enemies_around(name, 312.0, -500.0, 6, 14.0)
        entry["stealCarSp"] = point("Lvl4SCarSp", "vehicle", 305.0, 0.0, -500.0, 0.0)
        entry["delivery"] = area("Lvl4EndP", "delivery", 185.0, 2.0, 70.0, 16.0, 4.0, 16.0)
    elif level == 4:
        entry["target"] = area(f"{name}/Target", "target", -140.0, 2.0, 0.0, 60.0, 4.0, 20.0)
        entry["enemies"] = []
    elif level == 5:
        entry["target"] = area(f"{name}/Target", "district", -70.0, 2.0, 0.0, 410.0, 4.0, 280.0)
        entry["enemies"] = []
    elif level == 6:
        entry["target"] = area(f"{name}/Target", "district", 210.0, 2.0, 140.0, 140.0, 4.0, 560.0)
        entry["enemies"] = []
    if level in (5, 6):
        entry.update(level_targets(name, entry["playerSp"]["pos"], entry["target"], level == 6))
    city["story"].append(entry)

# ---------------------------------------------------------------------------------------------
# Side missions
# ---------------------------------------------------------------------------------------------

kx, kz, _, _ = yard_center("SideMission_KillGangsters")
dx, dz, _, _ = yard_center("SideMission_DestroyCar")
city["sideMissions"] = [
    {"name": "SideMission_KillGangsters", "kind": "KillGangster", "details": "A crew is dealing in the west end. "
     "Take them out before they scatter.", "time": 150.0, "timed": True, "enemiesToKill": 4,
     "location": point("SideMission_KillGangsters/Location", "mission", kx, 0.0, kz, 0.0),
     "enemies": enemies_around("SideMission_KillGangsters", kx, kz, 4, 8.0)},
    {"name": "SideMission_Escort", "kind": "Escort", "details": "Walk the witness from the hospital to the "
     "police station. Stay close.", "time": 180.0, "timed": True, "enemiesToKill": 1,
     "location": point("SideMission_Escort/Location", "mission", hosp_cx + 6.0, 0.0, 196.0, 180.0),
     "enemies": [],
     "escortTarget": point("SideMission_Escort/Target", "mission", pol_cx + 4.0, 0.0, -116.0, 0.0)},
    {"name": "SideMission_DestroyCar", "kind": "DestroyCar", "details": "A rival's car is parked uptown. "
     "Wreck it.", "time": 120.0, "timed": True, "enemiesToKill": 1,
     "location": point("SideMission_DestroyCar/Location", "mission", dx, 0.0, dz, 0.0),
     "enemies": [],
     "startPosition": point("SideMission_DestroyCar/CarSp", "vehicle", dx, 0.0, dz + 4.0, 90.0)},
    {"name": "SideMission_Artifact", "kind": "CollectArtifact", "details": "Something was buried on the "
     "island beach. Find it.", "time": 0.0, "timed": False, "enemiesToKill": 1,
     "location": point("SideMission_Artifact/Location", "mission", 566.0, 0.0, 420.0, 0.0),
     "enemies": []},
]

# ---------------------------------------------------------------------------------------------
# Props: car camera zones, the slow-motion jump, knock-down cones
# ---------------------------------------------------------------------------------------------

city["props"] = []
# Up zones span the decks of two bridges: the car camera drops low and close while crossing.
for i in (2, 4):
    x = AVENUES[i]
    city["props"].append(area(f"CamZoneUp{i}", "cameraUp", x, 4.0, (RIVER[0] + RIVER[1]) / 2, 2 * ROAD_HALF + 2.0,
                              8.0, RIVER[1] - RIVER[0]))
# Down zones stand over two junctions: the car camera rises high and steep through the crossing.
for name, (i, j) in (("CamZoneDown0", (4, 4)), ("CamZoneDown1", (3, 5))):
    city["props"].append(area(name, "cameraDown", AVENUES[i], 5.0, STREETS[j], 2 * ROAD_HALF + 8.0, 10.0,
                              2 * ROAD_HALF + 8.0))
# Ramp0's last jump: slow motion from the lip of the wedge until the car is down again.
_jump = next(w for w in city["ramps"][0]["wedges"] if w["name"] == "Ramp0/Jump3")
_jx, _, _jz = _jump["pos"]
city["props"].append(area("SlowMoStart", "slowMotionStart", _jx, 4.5, _jz - _jump["length"] / 2 + 1.0, 10.0, 6.0,
                          2.0))
city["props"].append(area("SlowMoEnd", "slowMotionEnd", _jx, 2.0, _jz - _jump["length"] / 2 - 40.0, 12.0, 6.0, 3.0))
# Cones along the kerb of the avenue north of the plaza crossing.
for k in range(6):
    city["props"].append(area(f"Cone{k}", "cone", AVENUES[4] + ROAD_HALF - 0.6, 0.4, STREETS[4] + 30.0 + 8.0 * k,
                              0.6, 0.8, 0.6))

# ---------------------------------------------------------------------------------------------
# Self-checks: names unique, every ground point on land and out of the buildings
# ---------------------------------------------------------------------------------------------


def all_points():
    yield from city["points"]
    for v in city["vehicles"]:
        yield {"name": v["name"], "pos": v["pos"], "kind": "vehicle/" + v["kind"]}
    for p in city["pickups"]:
        yield {"name": p["name"], "pos": p["pos"], "kind": "pickup"}
    for s in city["speedCameras"]:
        yield {"name": s["name"], "pos": s["pos"], "kind": "speedcam"}
    for r in city["ramps"]:
        yield r["startLine"]
    for g in city["gangAreas"]:
        yield from g["enemies"]
    for s in city["story"]:
        yield s["playerSp"]
        yield s["carSp"]
        yield from s["enemies"]
        yield from s.get("civilians", [])
        for c in s.get("cars", []):
            yield {"name": c["name"], "pos": c["pos"], "kind": "vehicle/car"}
        if "stealCarSp" in s:
            yield s["stealCarSp"]
    for m in city["sideMissions"]:
        yield m["location"]
        yield from m["enemies"]
        for key in ("escortTarget", "startPosition"):
            if key in m:
                yield m[key]


def all_areas():
    yield from city["areas"]
    for z in city["vehicleZones"]:
        yield z["area"]
    for s in city["speedCameras"]:
        yield s["trigger"]
    for r in city["ramps"]:
        yield r["start"]
        yield r["end"]
    for p in city["properties"]:
        yield p["trigger"]
    for g in city["gangAreas"]:
        yield g["area"]
    for s in city["story"]:
        yield s["target"]
        if "delivery" in s:
            yield s["delivery"]
    yield from city["props"]


def check():
    problems = []
    names = {}
    for p in list(all_points()) + list(all_areas()):
        assert p["name"] not in names, "duplicate name " + p["name"]
        names[p["name"]] = p
    for p in all_points():
        # Points in the player's frame are offsets; the showroom stage is inside the garage on purpose.
        if p.get("frame") == "player" or p["kind"] == "stage":
            continue
        x, _, z = p["pos"]
        if p["kind"] == "vehicle/boat":
            assert not on_land(x, z), p["name"] + " is a boat on land"
            continue
        if not (on_land(x, z) or on_deck(x, z)):
            problems.append(p["name"] + " is not on land")
        if not clear_of_buildings(x, z, 0.5):
            problems.append(p["name"] + " is inside a building")
    for name, r in building_rects():
        for other, q in building_rects():
            if other <= name:
                continue
            assert not (r[0] < q[2] and q[0] < r[2] and r[1] < q[3] and q[1] < r[3]), name + " overlaps " + other
        owner = next(b for b in city["buildings"] if b["name"] == name)["block"]
        br = blocks[owner]["rect"]
        if not (br[0] <= r[0] and r[2] <= br[2] and br[1] <= r[1] and r[3] <= br[3]):
            problems.append(name + " leaves its block " + owner)
        assert any(inside(l["rect"], (r[0] + r[2]) / 2, (r[1] + r[3]) / 2) for l in city["land"]), name
    for road in roads:
        ax, az = road["a"]
        bx, bz = road["b"]
        for k in range(0, 101):
            x, z = ax + (bx - ax) * k / 100, az + (bz - az) * k / 100
            if not clear_of_buildings(x, z, ROAD_HALF):
                problems.append(road["name"] + " runs through a building")
                break
    if problems:
        sys.exit("make_city: " + "\n  ".join(sorted(set(problems))))


check()


# ---------------------------------------------------------------------------------------------
# Writing: one record per line, so a designer can grep and diff the file
# ---------------------------------------------------------------------------------------------


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def write(path):
    lines = ["{"]
    keys = list(city.keys())
    for n, key in enumerate(keys):
        value = city[key]
        comma = "," if n + 1 < len(keys) else ""
        if isinstance(value, list) and not all(isinstance(v, (int, float)) for v in value):
            lines.append(f"  {json.dumps(key)}: [")
            for m, item in enumerate(value):
                lines.append("    " + compact(item) + ("," if m + 1 < len(value) else ""))
            lines.append("  ]" + comma)
        elif isinstance(value, dict) and key == "traffic":
            lines.append(f"  {json.dumps(key)}: {{")
            sub = list(value.keys())
            for s, sk in enumerate(sub):
                lines.append(f"    {json.dumps(sk)}: [")
                for m, item in enumerate(value[sk]):
                    lines.append("      " + compact(item) + ("," if m + 1 < len(value[sk]) else ""))
                lines.append("    ]" + ("," if s + 1 < len(sub) else ""))
            lines.append("  }" + comma)
        else:
            lines.append(f"  {json.dumps(key)}: {compact(value)}{comma}")
    lines.append("}")
    text = "\n".join(lines) + "\n"
    json.loads(text)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return len(text)


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else OUT
    size = write(os.path.normpath(target))
    print(f"{os.path.normpath(target)}: {size} bytes, {len(city['buildings'])} buildings, "
          f"{len(city['roads'])} roads, {sum(len(p['nodes']) for p in city['traffic']['paths'])} waypoints, "
          f"{len(city['traffic']['junctions'])} junctions")
