#!/usr/bin/env python3
"""Times talvek-cli against its peers on one generated tree (and on /usr), in one run.

Hot cache: every command runs once to warm up, then the commands take turns for --repeat rounds;
the median wall time and the peak RSS (/usr/bin/time -f %M) of each are printed with the ratio to
TALVEK's. Cold cache: when this user may write /proc/sys/vm/drop_caches, the caches are dropped
before every run, for --cold-repeat rounds; then the command runs once untimed on an empty
directory, so that only the tree is cold, not the program, its libraries and locale files
(--cold-programs leaves them cold too, as the method before did). --lock FILE takes an flock on
FILE around each run (and its drop), so that timings of several people take turns by run. --sweep times talvek-cli for a list of thread counts
instead; --cpus N pins every command to N cores, as on a smaller machine. --shapes also times
the trees that stress one part of the walk each (made by bench/make_tree --shape under
--shape-dir): chains of 10,000 and 50,000 nested directories, a comb of 50,000 levels, the same
with every leaf listed after the branch below it (late-comb), one directory of 300,000 files and
one of 500,000 empty subdirectories.

--files times the largest-files listing instead: talvek-cli --files 100 (and --kinds, --ages) against
find DIR -type f -printf '%s %p\n' | sort -n | tail -100 and du -a DIR | sort -n | tail, with the
plain walk (talvek-cli --all) beside them, hot and cold; bench/files_bench then times the walk alone
with and without the file tally.

--target DIR (repeatable) times those trees only; --talvek-only leaves the peers out;
--against CLI adds another talvek-cli (say, a copy from the build before a change) to every table,
so that before and after take turns in the same rounds.

  bench/run.py [--build DIR] [--tree DIR] [--repeat N] [--cold-repeat N] [--no-usr]
               [--cpus N] [--sweep 1,2,4,...] [--shapes] [--shape-dir DIR] [--shape-repeat N]
               [--target DIR]... [--talvek-only] [--against CLI] [--no-hot] [--no-cold]
               [--cold-programs] [--lock FILE] [--files]
"""

import argparse
import contextlib
import fcntl
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def can_drop_caches():
    return os.access("/proc/sys/vm/drop_caches", os.W_OK)


def drop_caches():
    try:
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


# How cold runs are taken and serialised; set once by main().
OPTIONS = {"cold_programs": False, "lock": None}


@contextlib.contextmanager
def bench_lock():
    """Holds the shared timing lock, when one is given, for the length of one run."""
    if not OPTIONS["lock"]:
        yield
        return
    with open(OPTIONS["lock"], "a") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        try:
            yield
        finally:
            fcntl.flock(f, fcntl.LOCK_UN)


def load_program(argv):
    """Runs argv once on an empty directory (the tree is its last argument): the dropped cache
    then no longer holds the program, its shared libraries and whatever it reads at start-up,
    so a cold run times the tree being read, not the binaries."""
    with tempfile.TemporaryDirectory() as empty:
        subprocess.run(argv[:-1] + [empty], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_once(argv, cold):
    with bench_lock():
        return timed_run(argv, cold)


def timed_run(argv, cold):
    """Wall seconds and peak RSS in KiB of one run, output discarded."""
    if cold:
        drop_caches()
        if not OPTIONS["cold_programs"]:
            load_program(["/usr/bin/time", "-o", os.devnull, "-f", "%M"] + argv)
    with tempfile.NamedTemporaryFile("r") as rss:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-o", rss.name, "-f", "%M"] + argv,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        lines = rss.read().split()
    if proc.returncode not in (0, 1):  # 1: the walk logged an error line (talvek-cli, du)
        if "talvek-cli" in " ".join(argv):
            sys.exit(f"{argv[0]} failed with status {proc.returncode}")
        wall = float("nan")  # a peer that crashes on a shape (a deep chain) is shown as failed
    return wall, int(lines[-1]) if lines else 0


def measure_all(argvs, repeat, cold):
    """Median wall time and peak RSS per command. The commands take turns, round after round,
    so that a change in the machine's load falls on all of them alike."""
    if not cold:
        for argv in argvs:
            run_once(argv, False)
    runs = [[] for _ in argvs]
    for _ in range(repeat):
        for i, argv in enumerate(argvs):
            runs[i].append(run_once(argv, cold))
    return [(statistics.median(w for w, _ in r) if all(w == w for w, _ in r) else float("nan"),
             max(m for _, m in r), min(w for w, _ in r), max(w for w, _ in r)) for r in runs]


def file_commands(build, target, cpus, talvek_only=False, against=None):
    """The largest files of `target` by TALVEK and by the peers' usual pipelines."""
    cli = os.path.join(build, "cli", "talvek-cli")
    out = [
        ("talvek-cli --files 100", [cli, "--files", "100", target]),
        ("talvek-cli --files 100 --threads 1", [cli, "--files", "100", "--threads", "1", target]),
        ("talvek-cli --kinds", [cli, "--kinds", target]),
        ("talvek-cli --ages", [cli, "--ages", target]),
        ("talvek-cli --all (the rows)", [cli, "--all", target]),
    ]
    if against:
        out.append(("before: talvek-cli --all", [against, "--all", target]))
    if not talvek_only:
        # The tree is the script's argument, the last one, as for every command (cold runs load
        # the programs on an empty directory first).
        out += [
            ("find -printf | sort -n | tail -100",
             ["sh", "-c", "find \"$1\" -type f -printf '%s %p\\n' | sort -n | tail -100", "sh",
              target]),
            ("du -a | sort -n | tail", ["sh", "-c", "du -a \"$1\" | sort -n | tail", "sh", target]),
        ]
    if cpus:
        pin = ["taskset", "-c", f"0-{cpus - 1}"]
        out = [(name, pin + argv) for name, argv in out]
    return out


def commands(build, target, cpus, talvek_only=False, against=None):
    if OPTIONS.get("files"):
        return file_commands(build, target, cpus, talvek_only, against)
    cli = os.path.join(build, "cli", "talvek-cli")
    # On fewer cores talvek-cli is told the thread count its default gives there.
    default = ["--threads", str(min(max(4 * cpus, 8), 64))] if cpus else []
    out = [
        ("talvek-cli --all", [cli, "--all"] + default + [target]),
        ("talvek-cli --all --threads 1", [cli, "--all", "--threads", "1", target]),
    ]
    if against:
        out += [
            ("before: talvek-cli --all", [against, "--all"] + default + [target]),
            ("before: talvek-cli --all --threads 1", [against, "--all", "--threads", "1", target]),
        ]
    if not talvek_only:
        out += [
            ("bare_walk (1 thread)", [os.path.join(build, "bench", "bare_walk"), target]),
            ("du -s --apparent-size -b", ["du", "-s", "--apparent-size", "-b", target]),
        ]
        if shutil.which("gdu"):
            out.append(("gdu -n -p", ["gdu", "-n", "-p", target]))
        if shutil.which("ncdu"):
            out.append(("ncdu -o /dev/null", ["ncdu", "-o", "/dev/null", target]))
    if cpus:
        pin = ["taskset", "-c", f"0-{cpus - 1}"]
        out = [(name, pin + argv) for name, argv in out]
    return out


SHAPES = [("chain", 10000), ("chain", 50000), ("comb", 50000), ("late-comb", 50000),
          ("wide", 300000), ("siblings", 500000)]


def shape_trees(build, where):
    """The shape trees, made where missing."""
    os.makedirs(where, exist_ok=True)
    out = []
    for shape, n in SHAPES:
        path = os.path.join(where, f"{shape}-{n}")
        if not os.path.isdir(path):
            print(f"generating {path} ...", flush=True)
            subprocess.run([os.path.join(build, "bench", "make_tree"), "--shape", shape, path,
                            str(n)], check=True, stdout=subprocess.DEVNULL)
        out.append(path)
    return out


def table(title, target, build, repeat, cold, cpus, talvek_only=False, against=None):
    print(f"\n{title}: {target}, median of {repeat}, load {os.getloadavg()[0]:.1f}")
    print("| command | median s | × TALVEK | runs s | peak RSS MiB | RSS × TALVEK |")
    print("|---|---:|---:|---:|---:|---:|")
    cmds = commands(build, target, cpus, talvek_only, against)
    results = measure_all([argv for _, argv in cmds], repeat, cold)
    base = results[0]
    for (name, _), (wall, rss, low, high) in zip(cmds, results):
        if wall != wall:
            print(f"| {name} | failed | | | | |", flush=True)
            continue
        print(f"| {name} | {wall:.3f} | {wall / base[0]:.2f} | {low:.2f}–{high:.2f} |"
              f" {rss / 1024:.1f} | {rss / base[1]:.1f} |", flush=True)


def sweep(build, target, counts, repeat, cold):
    cli = os.path.join(build, "cli", "talvek-cli")
    kind = "cold" if cold else "hot"
    print(f"\nthread sweep, {kind}: {target}, median of {repeat}, load {os.getloadavg()[0]:.1f}")
    print("| threads | median s | peak RSS MiB |")
    print("|---:|---:|---:|")
    argvs = [[cli, "--all", "--threads", str(n), target] for n in counts]
    for n, (wall, rss, _, _) in zip(counts, measure_all(argvs, repeat, cold)):
        print(f"| {n} | {wall:.3f} | {rss / 1024:.1f} |", flush=True)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    p.add_argument("--tree", default=os.path.join(tempfile.gettempdir(), "talvek-bench-tree"))
    p.add_argument("--repeat", type=int, default=7)
    p.add_argument("--cold-repeat", type=int, default=3)
    p.add_argument("--no-usr", action="store_true", help="leave out /usr")
    p.add_argument("--sweep", help="comma-separated thread counts to time instead")
    p.add_argument("--cpus", type=int, default=0,
                   help="pin every command to the first N cores (taskset), as on a smaller machine")
    p.add_argument("--shapes", action="store_true", help="also time the shape trees")
    p.add_argument("--shape-dir",
                   default=os.path.join(tempfile.gettempdir(), "talvek-bench-shapes"))
    p.add_argument("--shape-repeat", type=int, default=3)
    p.add_argument("--target", action="append", help="time this tree only (repeatable)")
    p.add_argument("--talvek-only", action="store_true", help="leave the peers out")
    p.add_argument("--against", help="another talvek-cli to time beside this build's")
    p.add_argument("--no-hot", action="store_true", help="leave the hot cache runs out")
    p.add_argument("--no-cold", action="store_true", help="leave the cold cache runs out")
    p.add_argument("--cold-programs", action="store_true",
                   help="cold runs also load the programs from a dropped cache")
    p.add_argument("--lock", help="flock this file around each run")
    p.add_argument("--files", action="store_true",
                   help="time the largest-files listing against find | sort and du -a | sort")
    a = p.parse_args()
    OPTIONS.update(cold_programs=a.cold_programs, lock=a.lock, files=a.files)

    if not a.target and not os.path.isdir(a.tree):
        print(f"generating {a.tree} ...", flush=True)
        subprocess.run([os.path.join(a.build, "bench", "make_tree"), a.tree], check=True)
    cores = f"{a.cpus} of {os.cpu_count()}" if a.cpus else f"{os.cpu_count()}"
    print(f"machine: {cores} cores, "
          f"{os.sysconf('SC_PAGE_SIZE') * os.sysconf('SC_PHYS_PAGES') / 2**30:.1f} GiB memory, "
          f"load {os.getloadavg()[0]:.1f}")
    cold = not a.no_cold and can_drop_caches()
    if a.sweep:
        counts = [int(n) for n in a.sweep.split(",")]
        if not a.no_hot:
            sweep(a.build, a.tree, counts, a.repeat, False)
        if cold:
            sweep(a.build, a.tree, counts, a.cold_repeat, True)
        return
    if a.target:
        targets = [(t, a.repeat) for t in a.target]
    else:
        targets = [(t, a.repeat) for t in [a.tree] + ([] if a.no_usr else ["/usr"])]
        if a.shapes:
            targets += [(t, a.shape_repeat) for t in shape_trees(a.build, a.shape_dir)]
    extra = (a.talvek_only, a.against)
    if not a.no_hot:
        for t, repeat in targets:
            table("hot cache", t, a.build, repeat, False, a.cpus, *extra)
    if cold:
        for t, _ in targets:
            table("cold cache (caches dropped before each run)", t, a.build, a.cold_repeat, True,
                  a.cpus, *extra)
    elif not a.no_cold:
        print("\ncold cache: not measured (cannot write /proc/sys/vm/drop_caches)")
    if a.files and not a.no_hot:
        for t, repeat in targets:
            print(f"\nthe walk alone, with and without the file tally: {t}", flush=True)
            subprocess.run([os.path.join(a.build, "bench", "files_bench"), "--rounds",
                            str(repeat), t], check=True)


if __name__ == "__main__":
    main()
