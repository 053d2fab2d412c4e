#!/usr/bin/env bash
# Runs bench_traffic beside the SUMO peer (../shared/peers/sumo/run.sh) for N = 40, 400 and 2000 cars
# and prints both rates, their ratio, both real-time factors and our cost per step against N = 40, by
# wall time and by the processor time of our loop (a busy machine inflates the first, not the second).
#
# usage: bench/traffic/compare.sh [SECONDS]      (default 300 s of simulated time per run)
# env:   BENCH_TRAFFIC (default build/release/bench/traffic/bench_traffic)
#        PEER (default ../shared/peers/sumo/run.sh beside the repository)   COUNTS (default "40 400 2000")
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
seconds="${1:-300}"
ours="${BENCH_TRAFFIC:-$repo/build/release/bench/traffic/bench_traffic}"
peer="${PEER:-}"
if [ -z "$peer" ]; then
    for candidate in "$repo/../shared/peers/sumo/run.sh" "$repo/../../shared/peers/sumo/run.sh"; do
        [ -x "$candidate" ] || [ -f "$candidate" ] && { peer="$candidate"; break; }
    done
fi
counts="${COUNTS:-40 400 2000}"
[ -x "$ours" ] || { echo "compare.sh: no $ours (build the release preset first)" >&2; exit 1; }
[ -n "$peer" ] && [ -f "$peer" ] || { echo "compare.sh: the peer's run.sh was not found (set PEER)" >&2; exit 1; }

field() { sed -n "s/.*[ ]$1=\([^ ]*\).*/\1/p" <<<"$2"; }

declare -A our_line peer_line
for n in $counts; do
    # The two run in turn for each N, so a change in the machine's load touches both alike.
    our_line[$n]="$("$ours" "$n" "$seconds" 2>/dev/null | grep '^traffic ' | tail -n 1)"
    peer_line[$n]="$(bash "$peer" "$n" "$seconds" 2>/dev/null | grep '^sumo ' | tail -n 1)"
    echo "${our_line[$n]}"
    echo "${peer_line[$n]}"
done

first="${counts%% *}"
base_cost="$(python3 -c "print($(field wall_s "${our_line[$first]}") / $(field steps "${our_line[$first]}"))")"
echo
base_cpu="$(python3 -c "print($(field cpu_s "${our_line[$first]}") / $(field steps "${our_line[$first]}"))")"
printf '%6s %14s %14s %8s %10s %10s %14s %12s %14s %12s\n' N ours_ups sumo_ups ratio ours_rtf sumo_rtf ours_ms_step \
    cost_vs_$first cpu_ms_step cpu_vs_$first
for n in $counts; do
    o="${our_line[$n]}"; p="${peer_line[$n]}"
    python3 - "$n" "$o" "$p" "$base_cost" "$base_cpu" <<'PY'
import sys
n, o, p, base, base_cpu = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]), float(sys.argv[5])
def f(line, key):
    for w in line.split():
        if w.startswith(key + "="):
            return float(w.split("=", 1)[1])
    return float("nan")
ou, pu = f(o, "updates_per_s"), f(p, "updates_per_s")
cost = f(o, "wall_s") / f(o, "steps")
cpu = f(o, "cpu_s") / f(o, "steps")
print(f"{n:>6} {ou:>14.0f} {pu:>14.0f} {ou / pu:>8.3f} {f(o, 'realtime_factor'):>10.3f} {f(p, 'realtime_factor'):>10.3f} "
      f"{cost * 1000:>14.3f} {cost / base:>12.2f} {cpu * 1000:>14.3f} {cpu / base_cpu:>12.2f}")
PY
done
