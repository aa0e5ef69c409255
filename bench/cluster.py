#!/usr/bin/env python3
"""Figures of other tools' file lists and of merged pieces (bench/cluster_bench makes the data).

Lists: SIZE<TAB>PATH lines of --files files in --dirs directories, plain and gzip-compressed;
`talvek-cli --open LIST` against `cat LIST` and `zcat LIST.gz` (medians of --repeat hot runs
taken in turn), and its peak RSS less that of opening a list of one directory, a directory.
Pieces: a base and --pieces saves of --piece-dirs directories each, merged in process: the
seconds to open them all against the seconds to merge (and to write the result).

  bench/cluster.py [--build DIR] [--out DIR] [--dirs N] [--files N] [--pieces N]
                   [--piece-dirs N] [--repeat N]
"""

import argparse
import os
import statistics
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(argv, stdout=subprocess.DEVNULL):
    """Seconds and peak RSS (KiB) of one run."""
    t = time.monotonic()
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=stdout,
                       stderr=subprocess.PIPE, text=True, check=True)
    return time.monotonic() - t, int(r.stderr.strip().splitlines()[-1])


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build", "release"))
    p.add_argument("--out", default="/tmp/talvek-cluster-bench")
    p.add_argument("--dirs", type=int, default=1000000)
    p.add_argument("--files", type=int, default=10)
    p.add_argument("--pieces", type=int, default=1000)
    p.add_argument("--piece-dirs", type=int, default=10000)
    p.add_argument("--repeat", type=int, default=3)
    a = p.parse_args()
    cli = os.path.join(a.build, "cli", "talvek-cli")
    tool = os.path.join(a.build, "bench", "cluster_bench")
    os.makedirs(a.out, exist_ok=True)
    plain, packed, one = (os.path.join(a.out, n) for n in ("list.txt", "list.gz", "one.txt"))
    for path, extra in ((plain, []), (packed, ["gzip"])):
        if not os.path.exists(path):
            subprocess.run([tool, "list", path, str(a.dirs), str(a.files)] + extra, check=True)
    subprocess.run([tool, "list", one, "1", "10"], check=True)
    print(f"list: {a.dirs:,} directories, {a.dirs * a.files:,} files, "
          f"{os.path.getsize(plain) / 1e6:,.0f} MB plain, {os.path.getsize(packed) / 1e6:,.0f} MB gzip")
    runs = {"cat": [], "talvek plain": [], "zcat": [], "talvek gzip": []}
    rss = []
    for _ in range(a.repeat):
        runs["cat"].append(timed(["cat", plain])[0])
        s, m = timed([cli, "--open", plain])
        runs["talvek plain"].append(s)
        rss.append(m)
        runs["zcat"].append(timed(["zcat", packed])[0])
        runs["talvek gzip"].append(timed([cli, "--open", packed])[0])
    base = timed([cli, "--open", one])[1]
    med = {k: statistics.median(v) for k, v in runs.items()}
    for k, v in med.items():
        print(f"  {k:14} {v:7.2f} s")
    print(f"  talvek / cat  {med['talvek plain'] / med['cat']:.2f}x; "
          f"talvek / zcat {med['talvek gzip'] / med['zcat']:.2f}x")
    print(f"  peak RSS {max(rss):,} KiB, {(max(rss) - base) * 1024 / a.dirs:.1f} bytes a directory")

    pieces = os.path.join(a.out, f"pieces-{a.pieces}x{a.piece_dirs}")
    if not os.path.isdir(pieces):
        os.makedirs(pieces)
        subprocess.run([tool, "pieces", pieces, str(a.pieces), str(a.piece_dirs)], check=True)
    files = [os.path.join(pieces, "base.tvk")] + [
        os.path.join(pieces, f"piece-{i}.tvk") for i in range(a.pieces)]
    out = [subprocess.run([tool, "merge", os.path.join(a.out, "merged.tvk")] + files,
                          check=True, stdout=subprocess.PIPE, text=True).stdout.split()
           for _ in range(a.repeat)]
    opened = statistics.median(float(o[3]) for o in out)
    merged = statistics.median(float(o[6]) for o in out)
    written = statistics.median(float(o[9]) for o in out)
    print(f"merge: {a.pieces:,} pieces, {int(out[0][1]):,} records: open {opened:.2f} s, "
          f"merge {merged:.2f} s ({merged / opened:.2f}x the opening), write {written:.2f} s, "
          f"peak {int(out[0][12]):,} KiB")


if __name__ == "__main__":
    main()
