#!/usr/bin/env python3
"""How the walk scales: every command of bench/run.py on a small and a large generated tree in one
run, and the ratio of the large tree's time and peak RSS to the small one's.

By default the small tree is bench/make_tree's 100,000 directories and 1,000,000 files, the large
one ten times that (1,000,000 and 10,000,000): made where missing, under --where. The kernel keeps
the inodes of a hot tree in memory (about 1.4 KiB each on ext4, under 1 KiB on tmpfs), so a hot
large tree needs room for 11,000,000 of them; where the machine lacks it, put --where on a tmpfs
for the hot figures and on a disk file system for the cold ones (--cold-repeat 0 skips them).
A large tree needs 11,000,000 free inodes: an ext4 image made with mkfs.ext4 -N 12000000 and
mounted by loop, or a tmpfs mounted with nr_inodes=12300000, has them. Keep both trees on one
kind of file system and both present while either is timed: the kernel's cost an entry follows
how many dentries the machine holds and where they lie, and the small tree's short runs are the
sensitive side of the ratio (bench/walk_probe times a bare walk's knobs on both).

  bench/scale.py [--build DIR] [--where DIR] [--small DIRS] [--factor N] [--repeat N]
                 [--cold-repeat N] [--cpus N] [--trees SMALL LARGE]
"""

import argparse
import os
import subprocess

import run


def tree(build, where, dirs):
    path = os.path.join(where, f"tree-{dirs}")
    if not os.path.isdir(path):
        print(f"generating {path} ...", flush=True)
        subprocess.run([os.path.join(build, "bench", "make_tree"), path, str(dirs),
                        str(10 * dirs)], check=True, stdout=subprocess.DEVNULL)
    return path


def compare(build, small, large, repeat, cold, cpus):
    kind = "cold" if cold else "hot"
    print(f"\n{kind}: {small} against {large}, median of {repeat}, "
          f"load {os.getloadavg()[0]:.1f}")
    print("| command | small s | large s | time × | small MiB | large MiB | RSS × |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    names = [name for name, _ in run.commands(build, small, cpus)]
    argvs = [argv for _, argv in run.commands(build, small, cpus)]
    argvs += [argv for _, argv in run.commands(build, large, cpus)]
    results = run.measure_all(argvs, repeat, cold)
    half = len(names)
    for i, name in enumerate(names):
        (ws, ms), (wl, ml) = results[i][:2], results[half + i][:2]
        if ws != ws or wl != wl:
            print(f"| {name} | failed | | | | | |", flush=True)
            continue
        print(f"| {name} | {ws:.3f} | {wl:.3f} | {wl / ws:.1f} | {ms / 1024:.1f} |"
              f" {ml / 1024:.1f} | {ml / ms:.1f} |", flush=True)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("--build", default=os.path.join(run.ROOT, "build", "release"))
    p.add_argument("--where", default="/tmp")
    p.add_argument("--small", type=int, default=100000)
    p.add_argument("--factor", type=int, default=10)
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--cold-repeat", type=int, default=1)
    p.add_argument("--cpus", type=int, default=0)
    p.add_argument("--trees", nargs=2, metavar=("SMALL", "LARGE"),
                   help="two trees made before, instead of those under --where")
    a = p.parse_args()
    if a.trees:
        small, large = a.trees
    else:
        small = tree(a.build, a.where, a.small)
        large = tree(a.build, a.where, a.small * a.factor)
    compare(a.build, small, large, a.repeat, False, a.cpus)
    if a.cold_repeat > 0:
        if not run.can_drop_caches():
            print("\ncold: skipped, /proc/sys/vm/drop_caches is not writable")
            return
        compare(a.build, small, large, a.cold_repeat, True, a.cpus)


if __name__ == "__main__":
    main()
