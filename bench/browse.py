#!/usr/bin/env python3
"""The terminal browser beside ncdu and gdu, each in a tmux pane on the same tree, hot cache:

  - time to the first browsable screen: from starting the program until its screen shows the
    browser (the walk is over); the panes are read with capture-pane every 5 ms;
  - peak RSS (/usr/bin/time -f %M) of each browser, quit with q once it shows, and of
    `talvek-cli --all TREE > /dev/null` beside them;
  - key response: Enter on a directory of the tree's root (--enter NAME), from send-keys until
    the pane shows its path on top; the time includes tmux's own round trips (a capture-pane
    is one process start, some milliseconds).

The tools take turns, round after round, under the shared timing lock (--lock). Ratios are to
TALVEK's median.

With --keys (TALVEK alone, --enter NAME needed): what a key costs through the pane against what
the pane's round trip costs. In one browser, round after round: j (the selection moves one
line: two rows redrawn, the round trip's floor), Enter on NAME, h back up; each from send-keys
until the pane shows it, and the bytes the browser wrote for it (tmux pipe-pane).

  bench/browse.py --build build/release --tree DIR [--enter NAME] [--repeat N] [--lock FILE]
  bench/browse.py --build build/release --tree DIR --enter NAME --keys [--repeat N]
"""

import argparse
import contextlib
import fcntl
import os
import statistics
import subprocess
import tempfile
import time

SOCKET = f"talvek-browse-bench-{os.getpid()}"


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null", *args],
                          capture_output=True, text=True, check=True).stdout


def screen(attributes=False):
    return tmux("capture-pane", "-p", *(["-e"] if attributes else []), "-t", ":0")


@contextlib.contextmanager
def lock(path):
    if not path:
        yield
        return
    with open(path, "a") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        try:
            yield
        finally:
            fcntl.flock(f, fcntl.LOCK_UN)


def wait(ready, deadline=600, attributes=False):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        s = screen(attributes)
        if ready(s):
            return s
        time.sleep(0.005)
    raise RuntimeError("deadline passed; last screen:\n" + s)


# How each tool's browser looks once its walk is over.
def talvek_ready(s):
    return "Total " in s.splitlines()[0] if s.strip() else False


def ncdu_ready(s):
    return "Total disk usage:" in s


def gdu_ready(s):
    return "Total disk usage:" in s and "Scanning" not in s


def run(argv, ready, enter=None):
    """Seconds to the first browsable screen, peak RSS KiB, Enter's response in ms (or None)."""
    with tempfile.NamedTemporaryFile(delete=False) as rss:
        path = rss.name
    cmd = ["/usr/bin/time", "-o", path, "-f", "%M", *argv]
    start = time.monotonic()
    tmux("new-session", "-d", "-x", "120", "-y", "40", "--", "env", "LANG=C.UTF-8", *cmd)
    wait(ready)
    seconds = time.monotonic() - start
    response = None
    if enter:
        # Select the directory by its name's line, then Enter.
        tmux("send-keys", "-t", ":0", *enter["select"])
        wait(lambda s: enter["selected"](s))
        t0 = time.monotonic()
        tmux("send-keys", "-t", ":0", "Enter")
        wait(enter["entered"])
        response = (time.monotonic() - t0) * 1000
    tmux("send-keys", "-t", ":0", "q")
    end = time.monotonic() + 60
    while time.monotonic() < end and os.path.getsize(path) == 0:
        time.sleep(0.01)
    with open(path) as f:
        kib = int(f.read().split()[-1])
    os.unlink(path)
    with contextlib.suppress(subprocess.CalledProcessError):
        tmux("kill-server")
    return seconds, kib, response


def cli_peak(build, tree):
    with tempfile.NamedTemporaryFile() as rss:
        start = time.monotonic()
        subprocess.run(["/usr/bin/time", "-o", rss.name, "-f", "%M",
                        os.path.join(build, "cli/talvek-cli"), "--all", tree],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        return time.monotonic() - start, int(open(rss.name).read().split()[-1])


def keys(cli, tree, name, repeat):
    """Medians of j, Enter and h through the pane, with the bytes written for each."""
    out = tempfile.NamedTemporaryFile(delete=False)
    out.close()
    tmux("new-session", "-d", "-x", "120", "-y", "40", "--", "env", "LANG=C.UTF-8", cli,
         "--browse", tree)
    wait(talvek_ready)
    tmux("pipe-pane", "-o", "-t", ":0", f"cat >> {out.name}")
    top = lambda s: s.splitlines()[0] if s.strip() else ""
    row = lambda s, i: s.splitlines()[i] if len(s.splitlines()) > i else ""
    # NAME selected last by name, as for --enter.
    tmux("send-keys", "-t", ":0", "n", "End")
    wait(lambda s: f"{name}" in row(s, 39 - 1) or f"{name}" in s)
    times = {"j": [], "Enter": [], "h": []}
    sizes = {"j": [], "Enter": [], "h": []}

    def key(k, ready, label, attributes=False):
        before = os.path.getsize(out.name)
        t0 = time.monotonic()
        tmux("send-keys", "-t", ":0", k)
        wait(ready, attributes=attributes)
        times[label].append((time.monotonic() - t0) * 1000)
        # The bytes once the pane is still (the frame is written whole before it shows).
        last = -1
        while os.path.getsize(out.name) != last:
            last = os.path.getsize(out.name)
            time.sleep(0.05)
        sizes[label].append(last - before)

    for _ in range(repeat):
        key("Enter", lambda s: f"/{name}/" in top(s), "Enter")
        # The selection's look leaves the first line (read with its attributes).
        first = row(screen(True), 2)
        key("j", lambda s: row(s, 2) != first, "j", attributes=True)
        key("h", lambda s: f"/{name}/" not in top(s), "h")
        # Back on NAME, the last line, for the next round.
        tmux("send-keys", "-t", ":0", "End")
    tmux("send-keys", "-t", ":0", "q")
    with contextlib.suppress(subprocess.CalledProcessError):
        tmux("kill-server")
    os.unlink(out.name)
    print("| key | median ms | runs ms | bytes written |")
    print("|---|---|---|---|")
    for k in times:
        print(f"| {k} | {statistics.median(times[k]):.1f} | "
              f"{', '.join(f'{t:.0f}' for t in times[k])} | {statistics.median(sizes[k]):.0f} |")
    print(f"\nload average: {os.getloadavg()[0]:.1f}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--tree", required=True)
    ap.add_argument("--enter", help="a directory of the tree's root to enter")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--lock", default="/tmp/talvek-bench.lock")
    ap.add_argument("--tools", default="talvek,ncdu,gdu", help="which browsers, by name")
    ap.add_argument("--keys", action="store_true", help="j, Enter and h through the pane")
    a = ap.parse_args()
    tree = os.path.abspath(a.tree)
    cli = os.path.join(a.build, "cli/talvek-cli")
    if a.keys:
        with lock(a.lock):
            keys(cli, tree, a.enter, a.repeat)
        return
    name = a.enter
    enters = {}
    if name:
        # TALVEK: by name, then the last line (the name sorts after the others: the caller's
        # choice); ncdu and gdu: the same by their name sort keys.
        top = lambda s: s.splitlines()[0] if s.strip() else ""
        enters["talvek"] = {"select": ["n", "End"],
                            "selected": lambda s: True,
                            "entered": lambda s: f"/{name}/" in top(s)}
        enters["ncdu"] = {"select": ["n", "End"],
                          "selected": lambda s: True,
                          "entered": lambda s: f"/{name}" in s.splitlines()[1]}
        enters["gdu"] = {"select": ["n", "G"],
                         "selected": lambda s: True,
                         "entered": lambda s: f"/{name}" in "".join(s.splitlines()[:3])}
    tools = {
        "talvek": ([cli, "--browse", tree], talvek_ready),
        "ncdu": (["ncdu", tree], ncdu_ready),
        "gdu": (["gdu", "--no-mouse", tree], gdu_ready),
    }
    tools = {k: v for k, v in tools.items() if k in a.tools.split(",")}
    results = {k: [] for k in tools}
    cli_runs = []
    for key, (argv, ready) in tools.items():  # one warm-up each, not counted
        with lock(a.lock):
            run(argv, ready)
    for _ in range(a.repeat):
        for key, (argv, ready) in tools.items():
            with lock(a.lock):
                results[key].append(run(argv, ready, enters.get(key)))
        with lock(a.lock):
            cli_runs.append(cli_peak(a.build, tree))
    base = statistics.median(r[0] for r in results["talvek"])
    base_rss = statistics.median(r[1] for r in results["talvek"])
    print("| command | first screen median s | × TALVEK | runs s | peak RSS MiB | Enter ms |")
    print("|---|---|---|---|---|---|")
    for key, (argv, _) in tools.items():
        runs = results[key]
        med = statistics.median(r[0] for r in runs)
        rss = statistics.median(r[1] for r in runs) / 1024
        enter = [r[2] for r in runs if r[2] is not None]
        print(f"| `{' '.join(os.path.basename(x) if i == 0 else x for i, x in enumerate(argv))}` "
              f"| {med:.2f} | {med / base:.2f} | {', '.join(f'{r[0]:.2f}' for r in runs)} "
              f"| {rss:.1f} | {', '.join(f'{e:.0f}' for e in enter) or '-'} |")
    cli_rss = statistics.median(r[1] for r in cli_runs) / 1024
    cli_s = statistics.median(r[0] for r in cli_runs)
    print(f"| `talvek-cli --all {tree} > /dev/null` | {cli_s:.2f} | {cli_s / base:.2f} "
          f"| {', '.join(f'{r[0]:.2f}' for r in cli_runs)} | {cli_rss:.1f} | - |")
    print(f"\nTALVEK's browser peak RSS / talvek-cli --all: {base_rss / 1024 / cli_rss:.3f}")


if __name__ == "__main__":
    main()
