#!/usr/bin/env bash
# The series of runs that feeds docs/performance.md, in order, each run's output in its own file:
#
#   bench/series.sh [--quick] [--dry-run] [--build DIR] [--tree DIR] [--skip NAME,...]
#                   [--only NAME,...] OUT
#
# Runs, on the benchmark tree (bench/run.py makes it when missing), each under the flock of
# /tmp/talvek-bench.lock (run.py and crew.py take it around each timed run; the others hold it
# for the whole run), so that no timing overlaps another person's:
#
#   tree      bench/run.py                       the tree and /usr, hot and cold, with the peers
#   cpus2     bench/run.py --cpus 2 --no-usr     the same pinned to two cores
#   crew      bench/crew.py --rounds 7           cold, the default walk against 64 bare threads
#   crewusr   bench/crew.py --tree /usr          the same on /usr
#   crew2     bench/crew.py --cpus 2 --bare-threads 8
#   engine    bench/walk_stats TREE, then --rounds 5 TREE
#   store     bench/store.py                     saves, exports, --diff
#   files     bench/run.py --files --no-usr      largest files, kinds and ages
#   map       bench/map_bench                    the map (Qt offscreen)
#   window    bench/window_bench TREE            the window on the tree (Qt offscreen)
#   browse    bench/browse.py                    only when /tmp/tui-bench/tree exists
#
# --quick cuts the repeats (for a series that must end sooner; the figures say so by their
# counts); --dry-run prints each step's command instead of running it. The load average is printed before and after each run and kept in OUT/loads.txt.
# The ten-million-file tree is not run here: it takes longer than the rest together.
set -euo pipefail
cd "$(dirname "$0")/.."

lock=/tmp/talvek-bench.lock
build=build/release
tree=/tmp/talvek-bench-tree
quick=0
dry=0
skip=,
only=
while [ $# -gt 1 ]; do
  case $1 in
    --quick) quick=1; shift ;;
    --dry-run) dry=1; shift ;;
    --build) build=$2; shift 2 ;;
    --tree) tree=$2; shift 2 ;;
    --skip) skip=",$2,"; shift 2 ;;
    --only) only=",$2,"; shift 2 ;;
    *) echo "bench/series.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ $# -ne 1 ] || [ "${1#-}" != "$1" ]; then
  sed -n '2,5p' "$0" >&2
  exit 2
fi
out=$1
mkdir -p "$out"
bench=$build/bench

if [ $quick = 1 ]; then
  hot=3 cold=1 crew=3 crew2=3 rounds=3
else
  hot=5 cold=2 crew=7 crew2=5 rounds=5
fi

load() { cut -d' ' -f1-3 /proc/loadavg; }

# step NAME COMMAND...: runs COMMAND into OUT/NAME.txt, with the load before and after.
step() {
  local name=$1
  shift
  case $skip in *",$name,"*) return 0 ;; esac
  if [ -n "$only" ]; then case $only in *",$name,"*) ;; *) return 0 ;; esac; fi
  if [ $dry = 1 ]; then echo "$name: $*"; return 0; fi
  local before after start
  before=$(load)
  start=$(date -u +%H:%M:%S)
  echo "== $name ($start UTC, load before: $before): $*"
  {
    echo "# $* (started $start UTC, load before: $before)"
    "$@"
  } >"$out/$name.txt" 2>&1 || echo "   $name failed: see $out/$name.txt"
  after=$(load)
  echo "   $name done at $(date -u +%H:%M:%S) UTC, load after: $after"
  echo "$name start $start before $before after $after" >>"$out/loads.txt"
}

# Runs of several commands take the lock once, through sh -c with the paths as arguments.
locked() { flock "$lock" "$@"; }

if [ $quick = 1 ]; then
  step tree python3 bench/run.py --build "$build" --tree "$tree" --repeat 3 --cold-repeat 1 \
    --lock "$lock"
else
  step tree python3 bench/run.py --build "$build" --tree "$tree" --lock "$lock"
fi
step cpus2 python3 bench/run.py --build "$build" --tree "$tree" --cpus 2 --no-usr --repeat $hot \
  --cold-repeat $cold --lock "$lock"
step crew python3 bench/crew.py --build "$build" --tree "$tree" --rounds $crew --lock "$lock"
step crewusr python3 bench/crew.py --build "$build" --tree /usr --rounds $crew2 --lock "$lock"
step crew2 python3 bench/crew.py --build "$build" --tree "$tree" --cpus 2 --bare-threads 8 \
  --rounds $crew2 --lock "$lock"
# shellcheck disable=SC2016
step engine locked sh -c '"$1" "$2" && "$1" "$2" && "$1" --rounds "$3" "$2"' engine \
  "$bench/walk_stats" "$tree" $rounds
step store locked python3 bench/store.py --build "$build" --tree "$tree" --repeat $hot
step files python3 bench/run.py --build "$build" --tree "$tree" --files --no-usr --repeat $hot \
  --cold-repeat $cold --lock "$lock"
step map locked "$bench/map_bench"
# shellcheck disable=SC2016
step window locked sh -c '"$1" "$2" && "$1" "$2" && "$1" "$2"' window "$bench/window_bench" "$tree"
if [ -d /tmp/tui-bench/tree ] && [ $quick = 0 ]; then
  step browse python3 bench/browse.py --build "$build" --tree /tmp/tui-bench/tree \
    --enter wide100k --repeat 3 --lock "$lock"
fi
echo "series done: $out"
