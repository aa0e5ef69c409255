#!/usr/bin/env python3
"""The default walk's crew against a bare walk of many threads, in one run.

The commands take turns round after round (so that a change in the machine's load falls on all
of them alike): bench/walk_probe --threads N (64 by default: a crew of that size from the first
directory on, sharing one stack, nothing kept), talvek-cli --all with its default threads and,
with --against CLI, another talvek-cli (a build before a change). Cold (the default where the
caches may be dropped): sync and drop_caches before every run, the program then loaded once on an
empty directory so that only the tree is cold. Hot: each run follows an untimed one of the same
command under the same lock (other people's cold runs drop the caches meanwhile). Prints each
run's seconds, then the medians, the peak RSS and each command's ratio to the bare walk.
--lock FILE takes bench/run.py's flock around each run; --cpus N pins every command to N cores
(the bare walk then gets --bare-threads, and talvek-cli the thread count its default gives there).

  bench/crew.py [--build DIR] [--tree DIR] [--rounds N] [--hot] [--bare-threads N]
                [--cpus N] [--against CLI] [--lock FILE]
"""

import argparse
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402


def crew_commands(a):
    cli = os.path.join(a.build, "cli", "talvek-cli")
    default = ["--threads", str(min(max(4 * a.cpus, 8), 64))] if a.cpus else []
    out = [(f"walk_probe --threads {a.bare_threads}",
            [os.path.join(a.build, "bench", "walk_probe"), "--threads", str(a.bare_threads),
             a.tree]),
           ("talvek-cli --all", [cli, "--all"] + default + [a.tree])]
    if a.against:
        out.append(("before: talvek-cli --all", [a.against, "--all"] + default + [a.tree]))
    if a.cpus:
        pin = ["taskset", "-c", f"0-{a.cpus - 1}"]
        out = [(name, pin + argv) for name, argv in out]
    return out


def timed(argv, cold):
    """One run's wall seconds and peak RSS. Hot, the command first runs once untimed under the
    same lock: other people's cold runs drop the caches between two runs of this script."""
    with run.bench_lock():
        if not cold:
            run.timed_run(argv, False)
        return run.timed_run(argv, cold)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("--build", default=os.path.join(run.ROOT, "build", "release"))
    p.add_argument("--tree", default=os.path.join(tempfile.gettempdir(), "talvek-bench-tree"))
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--hot", action="store_true", help="hot cache instead of cold")
    p.add_argument("--bare-threads", type=int, default=64)
    p.add_argument("--cpus", type=int, default=0)
    p.add_argument("--against", help="another talvek-cli to time in the same rounds")
    p.add_argument("--lock", help="flock this file around each run")
    a = p.parse_args()
    run.OPTIONS.update(lock=a.lock)
    cold = not a.hot
    if cold and not run.can_drop_caches():
        sys.exit("cannot drop the caches (root only); --hot times a hot cache")
    cmds = crew_commands(a)
    kind = "cold" if cold else "hot"
    print(f"{kind}: {a.tree}, {a.rounds} rounds, {os.cpu_count()} cores"
          f"{f' ({a.cpus} used)' if a.cpus else ''}, load {os.getloadavg()[0]:.1f}", flush=True)
    runs = [[] for _ in cmds]
    for r in range(a.rounds):
        for i, (_, argv) in enumerate(cmds):
            runs[i].append(timed(argv, cold))
        print(f"round {r + 1}: " + ", ".join(f"{w:.3f}" for w in (x[-1][0] for x in runs)) +
              f" s (load {os.getloadavg()[0]:.1f})", flush=True)
    print("| command | median s | runs s | × bare | peak RSS MiB |")
    print("|---|---:|---:|---:|---:|")
    bare = statistics.median(w for w, _ in runs[0])
    for (name, _), r in zip(cmds, runs):
        walls = [w for w, _ in r]
        median = statistics.median(walls)
        print(f"| {name} | {median:.3f} | {min(walls):.2f}–{max(walls):.2f} | "
              f"{median / bare:.2f} | {max(m for _, m in r) / 1024:.1f} |", flush=True)


if __name__ == "__main__":
    main()
