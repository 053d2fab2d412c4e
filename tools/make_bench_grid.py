#!/usr/bin/env python3
"""Generates assets/bench-grid.json, the traffic-only city of the traffic benchmark.

A square grid of 6 x 6 junctions 200 m apart (1 km x 1 km), joined by 60 two-way roads with two
3.2 m lanes each way and nothing beyond the border. The 4 corner junctions (2 roads) have no lights;
the 16 border junctions (3 roads) and the 16 inner junctions (4 roads) run two fixed-time phases, one
per crossing road: 42 s green, then the 3 s amber every lit junction adds. Waypoints lie every ~9 m
on the centre line of each road. The file uses the city format of assets/city.json (geography and
traffic only) and is written the same way: deterministic, run with no arguments.
"""

import json
import math
import os

COUNT = 6
SPACING = 200.0
ORIGIN = -(COUNT - 1) * SPACING / 2.0     # x and z of the south-west junction
LANE = 3.2
LANES_EACH_WAY = 2
WIDTH_DISTANCE = LANE * LANES_EACH_WAY    # the lane offset bound of a waypoint: both lanes of one side
ROAD_WIDTH = 2 * WIDTH_DISTANCE
NODE_Y = 1.0
NODE_END_OFFSET = 12.0
NODE_SPACING = 9.0
GREEN_TIME = 42.0


def r2(v):
    return round(v, 2)


def junction_name(c, r):
    return "J%d_%d" % (c, r)


def junction_pos(c, r):
    return (ORIGIN + c * SPACING, ORIGIN + r * SPACING)


def main():
    junctions = {}
    for c in range(COUNT):
        for r in range(COUNT):
            x, z = junction_pos(c, r)
            junctions[(c, r)] = {"name": junction_name(c, r), "pos": [r2(x), NODE_Y, r2(z)], "arms": {}}

    roads, paths = [], []

    def add_road(a, b, name):
        (xa, za), (xb, zb) = junction_pos(*a), junction_pos(*b)
        roads.append({"name": name, "a": [r2(xa), r2(za)], "b": [r2(xb), r2(zb)], "width": ROAD_WIDTH,
                      "oneWay": False, "bridge": False})
        length = math.hypot(xb - xa, zb - za)
        ux, uz = (xb - xa) / length, (zb - za) / length
        span = length - 2 * NODE_END_OFFSET
        segments = max(1, round(span / NODE_SPACING))
        nodes = []
        for k in range(segments + 1):
            d = NODE_END_OFFSET + span * k / segments
            nodes.append([r2(xa + ux * d), NODE_Y, r2(za + uz * d)])
        paths.append({"name": name, "road": name, "mode": "TwoWay", "width": WIDTH_DISTANCE,
                      "from": junction_name(*a), "to": junction_name(*b), "nodes": nodes})
        return len(nodes)

    # Streets run east (the arm "E" of their west junction), avenues north.
    for r in range(COUNT):
        for c in range(COUNT - 1):
            name = "St%d/%d-%d" % (r, c, c + 1)
            n = add_road((c, r), (c + 1, r), name)
            junctions[(c, r)]["arms"]["E"] = (name, 1)
            junctions[(c + 1, r)]["arms"]["W"] = (name, n)
    for c in range(COUNT):
        for r in range(COUNT - 1):
            name = "Ave%d/%d-%d" % (c, r, r + 1)
            n = add_road((c, r), (c, r + 1), name)
            junctions[(c, r)]["arms"]["N"] = (name, 1)
            junctions[(c, r + 1)]["arms"]["S"] = (name, n)

    out_junctions, lights = [], []
    for key in sorted(junctions, key=lambda k: (k[0], k[1])):
        j = junctions[key]
        order = [arm for arm in "NESW" if arm in j["arms"]]
        slots = [{"path": j["arms"][arm][0], "node": j["arms"][arm][1], "mode": 1} for arm in order]
        lit = len(slots) > 2
        phases = []
        if lit:
            north_south = sum(1 << i for i, arm in enumerate(order) if arm in "NS")
            east_west = sum(1 << i for i, arm in enumerate(order) if arm in "EW")
            phases = [north_south, east_west]
            x, _, z = j["pos"]
            for i, arm in enumerate(order):
                dx, dz = {"N": (-7.0, 11.0), "E": (11.0, 7.0), "S": (7.0, -11.0), "W": (-11.0, -7.0)}[arm]
                yaw = {"N": 0.0, "E": 90.0, "S": 180.0, "W": 270.0}[arm]
                lights.append({"name": "%s/Light%d" % (j["name"], i + 1), "junction": j["name"], "slot": i,
                               "pos": [r2(x + dx), 0.0, r2(z + dz)], "yaw": yaw})
        out_junctions.append({"name": j["name"], "pos": j["pos"], "ways": len(slots), "slots": slots,
                              "lights": lit, "phases": phases, "greenTime": GREEN_TIME if lit else 0.0})

    half = (COUNT - 1) * SPACING / 2.0 + 100.0
    city = {
        "format": "gangcity.city",
        "version": 1,
        "name": "BenchGrid",
        "bounds": [-half, -half, half, half],
        "levels": {"ground": 0.0, "water": -1.0, "seabed": -6.0},
        "land": [{"name": "Grid", "rect": [-half, -half, half, half]}],
        "water": [],
        "blocks": [],
        "pavements": [],
        "roads": roads,
        "buildings": [],
        "traffic": {"paths": paths, "junctions": out_junctions, "lights": lights},
    }
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "assets", "bench-grid.json")
    with open(target, "w") as f:
        json.dump(city, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
