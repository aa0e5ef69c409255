#!/usr/bin/env python3
"""Thousands of --exclude patterns: what they cost talvek-cli and du on one generated tree.

Times talvek-cli and `du -s` on the benchmark tree (bench/make_tree) without patterns and with the
same --count patterns (names that occur nowhere, so both walk the whole tree; --globs of them
with a wildcard, the rest plain names), medians of --repeat hot runs taken in turn, and prints
each program's ratio with the patterns to without. A pattern without wildcards is one hash-set
key in talvek-cli, so its ratio should be close to du's.

  bench/exclude.py [--build DIR] [--tree DIR] [--repeat N] [--count N] [--globs N]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run import run_once  # noqa: E402


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build", "release"))
    p.add_argument("--tree", default=os.path.join(tempfile.gettempdir(), "talvek-bench-tree"))
    p.add_argument("--repeat", type=int, default=5)
    p.add_argument("--count", type=int, default=10000)
    p.add_argument("--globs", type=int, default=0)
    a = p.parse_args()
    cli = os.path.join(a.build, "cli", "talvek-cli")
    if not os.path.isdir(a.tree):
        subprocess.run([os.path.join(a.build, "bench", "make_tree"), a.tree], check=True)
    plain = a.count - a.globs
    patterns = [f"no-such-name-{i}" for i in range(plain)]
    patterns += [f"*.no-such-suffix-{i}" for i in range(a.globs)]
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as listing:
        listing.write("\n".join(patterns) + "\n")
        listing.flush()
        commands = {
            "talvek-cli": [cli, a.tree],
            "talvek-cli, patterns": [cli] + [w for x in patterns for w in ("--exclude", x)]
            + [a.tree],
            "du -s": ["du", "-s", a.tree],
            "du -s, patterns": ["du", "-s", f"--exclude-from={listing.name}", a.tree],
        }
        times = {name: [] for name in commands}
        for argv in commands.values():
            run_once(argv, False)  # warm
        for _ in range(a.repeat):
            for name, argv in commands.items():
                times[name].append(run_once(argv, False)[0])
    m = {name: statistics.median(t) for name, t in times.items()}
    print(f"{a.count} patterns ({a.globs} with a wildcard) on {a.tree}, median of {a.repeat}:")
    for name, t in m.items():
        print(f"  {name:22s} {t:7.3f} s")
    print(f"  talvek-cli with/without: {m['talvek-cli, patterns'] / m['talvek-cli']:.2f} x")
    print(f"  du -s with/without:      {m['du -s, patterns'] / m['du -s']:.2f} x")


if __name__ == "__main__":
    main()
