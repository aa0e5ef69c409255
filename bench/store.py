#!/usr/bin/env python3
"""Figures of saved scans on the benchmark tree (bench/make_tree, 100,000 directories).

Writes a TALVEK save and ncdu, gdu and TALVEK exports of the tree, then prints: the save's bytes
per directory; opening and writing a save and opening an ncdu export, in process
(bench/store_stats); talvek-cli --open of the ncdu export with its peak RSS; and the wall time of
talvek-cli --export-ncdu against `ncdu -o` (and `gdu -o`) writing their own, medians of --repeat
hot runs taken in turn, with the ratio to ncdu's; and --diff of a chain of --depth directories
(an export made here) against itself and against a copy with one more directory, beside
--open of it: the diff matches by the tree, so it should cost what the open costs.

  bench/store.py [--build DIR] [--tree DIR] [--repeat N] [--depth N]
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


def chain_export(path, depth, extra):
    """An ncdu export of one chain of `depth` directories, each with a file."""
    with open(path, "w") as f:
        f.write('[1,2,{"timestamp":0},[{"name":"/r"},{"name":"f","asize":100}')
        if extra:
            f.write(',[{"name":"new"},{"name":"f","asize":4096}]')
        for i in range(depth):
            f.write(',[{"name":"d%d"},{"name":"f","asize":7}' % (i % 10))
        f.write("]" * depth + "]]")


def deep_chain(cli, out, depth):
    old, new = os.path.join(out, "chain.json"), os.path.join(out, "chain2.json")
    chain_export(old, depth, False)
    chain_export(new, depth, True)
    for name, argv in (("--open", [cli, "--open", old]),
                       ("--diff itself", [cli, "--diff", old, old]),
                       ("--diff one more", [cli, "--diff", old, new])):
        wall, rss = run_once(argv, False)
        print(f"chain of {depth}: talvek-cli {name:16s} {wall:6.2f} s, peak {rss / 1024:.1f} MiB")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build", "release"))
    p.add_argument("--tree", default=os.path.join(tempfile.gettempdir(), "talvek-bench-tree"))
    p.add_argument("--repeat", type=int, default=5)
    p.add_argument("--depth", type=int, default=30000)
    a = p.parse_args()
    cli = os.path.join(a.build, "cli", "talvek-cli")
    if not os.path.isdir(a.tree):
        subprocess.run([os.path.join(a.build, "bench", "make_tree"), a.tree], check=True)
    with tempfile.TemporaryDirectory() as out:
        save, ncdu_json = os.path.join(out, "t.tvk"), os.path.join(out, "n.json")
        subprocess.run([cli, "--save", save, a.tree], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run(["ncdu", "-0", "-o", ncdu_json, a.tree], check=True)
        subprocess.run([os.path.join(a.build, "bench", "store_stats"), save, ncdu_json, a.tree],
                       check=True)
        wall, rss = run_once([cli, "--all", "--open", ncdu_json], False)
        print(f"talvek-cli --all --open of ncdu's export: {wall:.2f} s, peak {rss / 1024:.1f} MiB")
        wall, rss = run_once([cli, "--all", "--open", save], False)
        print(f"talvek-cli --all --open of the save: {wall:.2f} s, peak {rss / 1024:.1f} MiB")
        exports = {
            "talvek-cli --export-ncdu": [cli, "--export-ncdu", os.path.join(out, "x1"), a.tree],
            "ncdu -o": ["ncdu", "-0", "-o", os.path.join(out, "x2"), a.tree],
            "gdu -o": ["gdu", "-n", "-p", "-o", os.path.join(out, "x3"), a.tree],
        }
        times = {name: [] for name in exports}
        for name, argv in exports.items():
            run_once(argv, False)  # warm
        for _ in range(a.repeat):
            for name, argv in exports.items():
                times[name].append(run_once(argv, False)[0])
        base = statistics.median(times["ncdu -o"])
        for name, t in times.items():
            m = statistics.median(t)
            print(f"{name:26s} {m:6.2f} s  ({m / base:.2f} x ncdu)")
        deep_chain(cli, out, a.depth)


if __name__ == "__main__":
    main()
