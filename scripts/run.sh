#!/usr/bin/env bash
# Installs what building and running needs (scripts/packages/run.txt), builds talvek and
# talvek-cli in build/run, and opens the window on the directory given (default: the current
# one); the scan starts by itself two seconds later. Without a display it runs talvek-cli on the
# directory instead, so `run.sh DIR > rows.txt` keeps the rows: standard output is the program's
# alone, package and build messages go to standard error and build/run-build.log.
#
# Root is for the packages only. Through sudo (SUDO_USER set) the packages are installed as root
# and the build and the program run as the user who called sudo, so build/ stays theirs.
set -euo pipefail
dir=${1:-$PWD}
[[ $dir = /* ]] || dir=$(realpath -m -- "$dir")  # against the caller's directory, before the cd
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run

if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  echo "run.sh: building and running as $SUDO_USER" >&2
  exec runuser -u "$SUDO_USER" -- bash scripts/run.sh "$dir"
fi

for d in . build build/run; do
  if [ -e "$d" ] && [ ! -w "$d" ]; then
    echo "run.sh: $PWD/$d belongs to $(stat -c %U "$d"), not to you ($(id -un)); an earlier" \
      "run as root left it. Remove it as root (rm -rf '$PWD/build') and run this again." >&2
    exit 1
  fi
done
mkdir -p build
log=build/run-build.log
echo "run.sh: building in build/run (the first time takes a few minutes; log: $log)" >&2
# A user's build does not stop at a compiler warning; the test builds do (TALVEK_WERROR).
if ! { cmake --preset release -B build/run -DTALVEK_BUILD_TESTS=OFF -DTALVEK_WERROR=OFF &&
  cmake --build build/run --target talvek talvek-cli; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "run.sh: the build failed; the whole log is $log" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display; running talvek-cli instead of the window" >&2
  exec build/run/cli/talvek-cli "$dir"
fi
exec build/run/app/talvek "$dir"
