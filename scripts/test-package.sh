#!/usr/bin/env bash
# The Debian package end to end: builds build/release/talvek_*.deb, installs it with apt into a
# clean Debian root (debootstrap --variant=minbase of this machine's release, from the archive
# its apt already uses) and there runs talvek-cli --version and a scan of a small generated tree,
# and checks the desktop entry, the icon, the man pages and the completion.
#
# Needs root (debootstrap, chroot). The fresh root is kept as a tarball, and the packages apt
# fetched into it are kept beside it, in $TALVEK_PACKAGE_CACHE (default
# /var/cache/talvek-package-test), so later runs on the same machine start from a copy; a root
# older than 30 days is made again. Everything runs in a mount namespace of its own, so /proc of
# the root is gone when the script ends, however it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "test-package.sh: needs root (debootstrap and chroot)" >&2
  exit 1
fi
if [ -z "${TALVEK_IN_NAMESPACE:-}" ]; then
  TALVEK_IN_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
started=$SECONDS
jobs=$(nproc)
cache=${TALVEK_PACKAGE_CACHE:-/var/cache/talvek-package-test}
. /etc/os-release
codename=$VERSION_CODENAME

# The package, and the desktop entry as it went into it.
cmake --preset release >/dev/null
cmake --build build/release -j "$jobs" --target package >/dev/null
deb=$(ls build/release/talvek_*_amd64.deb)
echo "package: $deb"
dpkg-deb -I "$deb" | sed -n 's/^ \(Depends\|Recommends\|Installed-Size\):/  \1:/p'

work=$(mktemp -d "$PWD/build/package-test.XXXXXX")
root=$work/root
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  # Nothing but the root's own files may be under it when it goes.
  if findmnt -rn -o TARGET | grep -q "^$root"; then
    echo "test-package.sh: $root still has mounts; left in place" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

# The archive this machine installs from: the "deb" entries of its apt sources (one-line lists
# and deb822 files) for this release, its updates and its security fixes, as "URI SUITE COMPS".
apt_entries() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" { printf "%s %s", $2, $3; for (i = 4; i <= NF; i++) printf " %s", $i; print "" }'
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'function flush() { if (types ~ /(^| )deb( |$)/ && enabled != "no") { n = split(uris, u, " "); m = split(suites, s, " "); for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print u[i], s[j], comps } types = uris = suites = comps = enabled = "" }
         /^[[:space:]]*#/ { next }
         /^[[:space:]]*$/ { flush(); next }
         { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "") }
         key == "types" { types = $0 } key == "uris" { uris = $0 } key == "suites" { suites = $0 }
         key == "components" { comps = $0 } key == "enabled" { enabled = tolower($0) }
         END { flush() }' "$f"
  done
}
mapfile -t entries < <(apt_entries | awk -v c="$codename" '$2 == c || $2 == c "-updates" || $2 == c "-security"' | sort -u)
mirror=$(printf '%s\n' "${entries[@]}" | awk -v c="$codename" '$2 == c { print $1; exit }')
if [ -z "$mirror" ]; then
  echo "test-package.sh: no apt source for $codename found in /etc/apt" >&2
  exit 1
fi

mkdir -p "$cache/archives"
tarball=$cache/$codename-minbase.tar
if [ -f "$tarball" ] && [ -z "$(find "$tarball" -mtime +30)" ]; then
  echo "clean root: from $tarball"
else
  echo "clean root: debootstrap --variant=minbase $codename from $mirror"
  fresh=$work/fresh
  debootstrap --variant=minbase "$codename" "$fresh" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
  chroot "$fresh" apt-get clean
  tar -C "$fresh" --numeric-owner -cf "$tarball.$$" . && mv "$tarball.$$" "$tarball"
  rm -rf "$fresh"
fi
mkdir "$root"
tar -C "$root" --numeric-owner -xf "$tarball"
printf 'deb %s\n' "${entries[@]}" >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
mount -t proc proc "$root/proc"
# Packages fetched by earlier runs (hard links: the cache and the root share a file system, or
# copies when they do not).
find "$cache/archives" -name '*.deb' -exec cp -l -n {} "$root/var/cache/apt/archives/" \; 2>/dev/null ||
  find "$cache/archives" -name '*.deb' -exec cp -n {} "$root/var/cache/apt/archives/" \;

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }
echo "install: apt-get install ./$(basename "$deb")"
in_root apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" \
  >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; exit 1; }
grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$work/apt.log" | sed 's/^/  /'
for f in "$root"/var/cache/apt/archives/*.deb; do
  [ -e "$cache/archives/${f##*/}" ] || { cp "$f" "$cache/archives/.${f##*/}.$$" &&
    mv "$cache/archives/.${f##*/}.$$" "$cache/archives/${f##*/}"; }
done

failures=0
check() {  # check DESCRIPTION COMMAND...: runs the command, reports, counts a failure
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

version=$(sed -n 's/^project(talvek VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
check "talvek-cli --version says $version" \
  bash -c '[ "$(chroot "$1" talvek-cli --version)" = "talvek-cli $2" ]' _ "$root" "$version"

# A scan of a small tree: a directory with 3 KB of its own, one with 1 KB under it, an empty
# one; rows by tree size, the protocol on standard error.
scan_check() {
  in_root bash -c 'set -e
    mkdir -p /tmp/tree/big/small /tmp/tree/empty
    head -c 3072 /dev/zero >/tmp/tree/big/a
    head -c 1024 /dev/zero >/tmp/tree/big/small/b
    talvek-cli --tree --all /tmp/tree >/tmp/rows 2>/tmp/protocol'
  cat "$root/tmp/rows"
  diff -u - "$root/tmp/rows" <<'ROWS'
0 KB  4 KB /tmp/tree/
3 KB  4 KB /tmp/tree/big/
1 KB  1 KB /tmp/tree/big/small/
0 KB  0 KB /tmp/tree/empty/
ROWS
  grep -q '^Total bytes:4096 ' "$root/tmp/protocol"
}
check "talvek-cli scans a generated tree" scan_check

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
  grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/talvek.svg"
}
check "programs, desktop entry, icon, man pages and completion are installed" files_check

desktop_check() {
  local entry=$root/usr/share/applications/talvek.desktop
  desktop-file-validate "$entry"
  grep -qx 'Icon=talvek' "$entry"
  # A handler for inode/directory would be opened by xdg-open on a folder (Explore included).
  ! grep -q '^MimeType=' "$entry"
}
check "the desktop entry is valid, shows the icon and claims no file types" desktop_check

# The completion as bash loads it, against the installed talvek-cli's --help.
completion_check() {
  in_root bash -c 'set -e
    mkdir -p /tmp/tree/big
    cd /tmp/tree
    . /usr/share/bash-completion/completions/talvek-cli
    complete_line() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _talvek_cli talvek-cli; echo "${COMPREPLY[*]}"; }
    [ "$(complete_line talvek-cli --t)" = "--threads --tree" ]
    [ "$(complete_line talvek-cli --gr "")" = "" ]
    [ "$(complete_line talvek-cli --all b)" = "big" ]'
}
check "bash completes the options from --help and directories for the argument" completion_check

echo "test-package.sh: $((SECONDS - started)) s, $failures failed"
[ "$failures" -eq 0 ]
