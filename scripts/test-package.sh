#!/usr/bin/env bash
# The Debian package end to end: builds build/release/talvek_*.deb, installs it with apt into a
# clean Debian root (debootstrap --variant=minbase of this machine's release, from the archive
# its apt already uses) and there runs talvek-cli --version and a scan of a small generated tree,
# and checks the desktop entry, the icon, the man pages and the completion.
#
# Needs root; the clean root comes from scripts/clean-root.sh, which caches it between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/clean-root.sh
clean_root_enter "$0" "$@"
started=$SECONDS
jobs=$(nproc)

cmake --preset release >/dev/null
cmake --build build/release -j "$jobs" --target package >/dev/null
version=$(sed -n 's/^project(talvek VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=build/release/talvek_${version}_$(dpkg --print-architecture).deb
echo "package: $deb"
dpkg-deb -I "$deb" | sed -n 's/^ \(Depends\|Recommends\|Installed-Size\):/  \1:/p'

clean_root_make "$(mktemp -d "$PWD/build/package-test.XXXXXX")"
work=$clean_root_work
cp "$deb" "$root/tmp/"
echo "install: apt-get install ./$(basename "$deb")"
in_root apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" \
  >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; exit 1; }
grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$work/apt.log" | sed 's/^/  /'

failures=0
# check DESCRIPTION COMMAND...: runs the command, reports, counts a failure. The command runs as
# an if condition, where set -e does not act: each step of a check ends in "|| return 1".
check() {
  local what=$1
  shift
  if "$@" >"$work/check.out" 2>&1; then
    echo "  ok: $what"
  else
    echo "  FAILED: $what" >&2
    sed 's/^/    /' "$work/check.out" >&2
    failures=$((failures + 1))
  fi
}

check "talvek-cli --version says $version" \
  bash -c '[ "$(chroot "$1" talvek-cli --version)" = "talvek-cli $2" ]' _ "$root" "$version"

# A scan of a small tree: a directory with 3 KB of its own, one with 1 KB under it, an empty
# one; rows by tree size, the protocol on standard error.
scan_check() {
  in_root bash -c 'set -e
    mkdir -p /tmp/tree/big/small /tmp/tree/empty
    head -c 3072 /dev/zero >/tmp/tree/big/a
    head -c 1024 /dev/zero >/tmp/tree/big/small/b
    talvek-cli --tree --all /tmp/tree >/tmp/rows 2>/tmp/protocol' || return 1
  diff -u - "$root/tmp/rows" <<'ROWS' || return 1
0 KB  4 KB /tmp/tree/
3 KB  4 KB /tmp/tree/big/
1 KB  1 KB /tmp/tree/big/small/
0 KB  0 KB /tmp/tree/empty/
ROWS
  grep -q '^Total bytes:4096 ' "$root/tmp/protocol" || { cat "$root/tmp/protocol"; return 1; }
}
check "talvek-cli scans a generated tree" scan_check

# Every library found, the X platform plugin's included, and the window up for 3 s (offscreen:
# the root has no display) scanning the tree; timeout's 124 says it was still running.
window_check() {
  local plugin=/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so
  in_root ldd /usr/bin/talvek /usr/bin/talvek-cli "$plugin" >"$work/ldd.out" || return 1
  if grep 'not found' "$work/ldd.out"; then return 1; fi
  local status=0
  in_root env QT_QPA_PLATFORM=offscreen timeout 3 talvek /tmp/tree || status=$?
  [ "$status" -eq 124 ]
}
check "talvek's libraries and X plugin are installed, and the window starts" window_check

files_check() {
  local f
  for f in /usr/bin/talvek /usr/bin/talvek-cli /usr/share/applications/talvek.desktop \
    /usr/share/icons/hicolor/scalable/apps/talvek.svg /usr/share/man/man1/talvek.1.gz \
    /usr/share/man/man1/talvek-cli.1.gz /usr/share/bash-completion/completions/talvek-cli; do
    [ -s "$root$f" ] || { echo "missing: $f"; return 1; }
  done
  for f in talvek talvek-cli; do
    zcat "$root/usr/share/man/man1/$f.1.gz" | grep -q "^\.TH ${f^^} 1 " || { echo "not a man page: $f.1.gz"; return 1; }
  done
  grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/talvek.svg" || { echo "icon: not SVG"; return 1; }
}
check "programs, desktop entry, icon, man pages and completion are installed" files_check

desktop_check() {
  local entry=$root/usr/share/applications/talvek.desktop
  desktop-file-validate "$entry" || return 1
  grep -qx 'Icon=talvek' "$entry" || { echo "no Icon=talvek"; return 1; }
  # A handler for inode/directory would be opened by xdg-open on a folder (Explore included).
  if grep '^MimeType=' "$entry"; then return 1; fi
}
check "the desktop entry is valid, shows the icon and claims no file types" desktop_check

# The completion as bash loads it, against the installed talvek-cli's --help.
completion_check() {
  in_root bash -c 'set -e
    mkdir -p /tmp/tree/big
    cd /tmp/tree
    . /usr/share/bash-completion/completions/talvek-cli
    complete_line() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _talvek_cli talvek-cli; echo "${COMPREPLY[*]}"; }
    [ "$(complete_line talvek-cli --t)" = "--threads --trash --tree" ]
    [ "$(complete_line talvek-cli --gr "")" = "" ]
    [ "$(complete_line talvek-cli --all b)" = "big" ]'
}
check "bash completes the options from --help and directories for the argument" completion_check

echo "test-package.sh: $((SECONDS - started)) s, $failures failed"
[ "$failures" -eq 0 ]
