#!/usr/bin/env bash
# Measures the README's set-up on a clean Debian system: in a fresh minbase root (see
# clean-root.sh; every package is downloaded again), with the committed sources in the home of
# an ordinary user, it times
#   1. scripts/run.sh as that user without sudo (it must stop and say what to run as root),
#   2. `sudo bash scripts/run.sh DIR >rows.txt` (packages as root, build as the user),
#   3. the same run again without sudo,
#   4. the further packages of scripts/test.sh (install-deps.sh run test windows),
# and reports, for each step, the packages it added and their installed size.
# Builds use CMAKE_BUILD_PARALLEL_LEVEL (default here: 6). Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/clean-root.sh
clean_root_enter "$0" "$@"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-6}
clean_root_make "$(mktemp -d "$PWD/build/setup-measure.XXXXXX")"
rm -f "$root"/var/cache/apt/archives/*.deb

packages() {  # count and MiB of the installed packages
  in_root dpkg-query -W -f='${db:Status-Abbrev} ${Installed-Size}\n' |
    awk '$1 == "ii" { n++; kb += $2 } END { printf "%d %.0f\n", n, kb / 1024 }'
}
read -r count0 mib0 < <(packages)
report() {  # report STEP SECONDS
  read -r count mib < <(packages)
  printf '%-44s %5d s  +%4d packages  +%5d MiB\n' "$1" "$2" $((count - count0)) $((mib - mib0))
  count0=$count mib0=$mib
}
echo "clean root: $count0 packages, $mib0 MiB"

in_root useradd -m -s /bin/bash newcomer
git archive --prefix=talvek/ HEAD | tar -C "$root/home/newcomer" -x
in_root chown -R newcomer: /home/newcomer/talvek
as_user() {  # as_user COMMAND: a login-like shell of newcomer in the sources
  in_root runuser -u newcomer -- env HOME=/home/newcomer \
    CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL" bash -c "cd ~/talvek && $1"
}

t=$SECONDS
if as_user 'bash scripts/run.sh /usr/share >rows.txt 2>err.txt'; then
  echo "run.sh without root or sudo went on" >&2
  exit 1
fi
grep -q 'apt-get install' "$root/home/newcomer/talvek/err.txt"
[ ! -s "$root/home/newcomer/talvek/rows.txt" ]
report "run.sh, no root, no sudo (stops, says how)" $((SECONDS - t))

in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends sudo >/dev/null
echo 'newcomer ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/newcomer"
echo 'Defaults env_keep += "CMAKE_BUILD_PARALLEL_LEVEL"' >>"$root/etc/sudoers.d/newcomer"
report "(sudo itself)" 0

t=$SECONDS
as_user 'sudo bash scripts/run.sh /usr/share >rows.txt 2>err.txt' ||
  { tail -n 20 "$root/home/newcomer/talvek/err.txt" >&2; exit 1; }
report "sudo bash scripts/run.sh /usr/share" $((SECONDS - t))
owner=$(in_root stat -c %U /home/newcomer/talvek/build/run)
rows=$(wc -l <"$root/home/newcomer/talvek/rows.txt")
other=$(grep -cvE '^ *[0-9]+ KB +[0-9]+ KB /' "$root/home/newcomer/talvek/rows.txt" || true)
echo "  build/run belongs to $owner; rows.txt: $rows rows, $other other lines"
[ "$owner" = newcomer ] && [ "$other" -eq 0 ] && [ "$rows" -gt 0 ]

t=$SECONDS
as_user 'bash scripts/run.sh /usr/share >rows.txt 2>err.txt'
report "bash scripts/run.sh /usr/share (again)" $((SECONDS - t))

t=$SECONDS
in_root bash /home/newcomer/talvek/scripts/install-deps.sh run test windows 2>/dev/null
report "install-deps.sh run test windows (test.sh)" $((SECONDS - t))
