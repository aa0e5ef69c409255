# Sourced by the scripts that need a clean Debian system to install into (test-package.sh,
# measure-setup.sh). Needs root. clean_root_enter re-runs the calling script in a mount
# namespace of its own, so the root's /proc goes when the script ends, however it ends;
# clean_root_make makes $root, a fresh debootstrap --variant=minbase of this machine's release
# from the archive its apt already uses, and removes it on exit.
#
# The fresh root is kept as a tarball, and the packages apt fetched into roots are kept beside
# it, in $TALVEK_PACKAGE_CACHE (default /var/cache/talvek-package-test), so later runs on the
# same machine start from a copy; a root older than 30 days is made again.

clean_root_enter() {  # clean_root_enter "$0" "$@"
  if [ "$(id -u)" -ne 0 ]; then
    echo "$(basename "$1"): needs root (debootstrap and chroot)" >&2
    exit 1
  fi
  if [ -z "${TALVEK_IN_NAMESPACE:-}" ]; then
    TALVEK_IN_NAMESPACE=1 exec unshare --mount --propagation private bash "$@"
  fi
}

# The "deb" entries of this machine's apt sources (one-line lists and deb822 files) for its
# release, its updates and its security fixes, as "URI SUITE COMPONENTS".
clean_root_apt_entries() {
  local codename=$1 f
  {
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" |
        awk '$1 == "deb" { printf "%s %s", $2, $3; for (i = 4; i <= NF; i++) printf " %s", $i; print "" }'
    done
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'function flush() {
             if (types ~ /(^| )deb( |$)/ && enabled != "no") {
               n = split(uris, u, " "); m = split(suites, s, " ")
               for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print u[i], s[j], comps
             }
             types = uris = suites = comps = enabled = ""
           }
           /^[[:space:]]*#/ { next }
           /^[[:space:]]*$/ { flush(); next }
           { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "") }
           key == "types" { types = $0 } key == "uris" { uris = $0 } key == "suites" { suites = $0 }
           key == "components" { comps = $0 } key == "enabled" { enabled = tolower($0) }
           END { flush() }' "$f"
    done
  } | awk -v c="$codename" '$2 == c || $2 == c "-updates" || $2 == c "-security"' | sort -u
}

clean_root_make() {  # clean_root_make WORKDIR: sets root=WORKDIR/root
  local work=$1 codename entries mirror cache tarball
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mapfile -t entries < <(clean_root_apt_entries "$codename")
  mirror=$(printf '%s\n' "${entries[@]}" | awk -v c="$codename" '$2 == c { print $1; exit }')
  if [ -z "$mirror" ]; then
    echo "clean-root.sh: no apt source for $codename found in /etc/apt" >&2
    return 1
  fi
  cache=${TALVEK_PACKAGE_CACHE:-/var/cache/talvek-package-test}
  mkdir -p "$cache/archives"
  clean_root_cache=$cache/archives
  tarball=$cache/$codename-minbase.tar
  root=$work/root
  clean_root_work=$work
  trap clean_root_remove EXIT
  if [ -f "$tarball" ] && [ -z "$(find "$tarball" -mtime +30)" ]; then
    echo "clean root: from $tarball"
  else
    echo "clean root: debootstrap --variant=minbase $codename from $mirror"
    local fresh=$work/fresh
    debootstrap --variant=minbase "$codename" "$fresh" "$mirror" >"$work/debootstrap.log" 2>&1 ||
      { tail -n 20 "$work/debootstrap.log" >&2; return 1; }
    chroot "$fresh" apt-get clean
    tar -C "$fresh" --numeric-owner -cf "$tarball.$$" . && mv "$tarball.$$" "$tarball"
    rm -rf "$fresh"
  fi
  mkdir "$root"
  tar -C "$root" --numeric-owner -xf "$tarball"
  printf 'deb %s\n' "${entries[@]}" >"$root/etc/apt/sources.list"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc"
  # Packages fetched by earlier runs: hard links when the cache and the root share a file
  # system, else copies.
  find "$cache/archives" -name '*.deb' -exec cp -l -n -t "$root/var/cache/apt/archives/" {} + 2>/dev/null ||
    find "$cache/archives" -name '*.deb' -exec cp -n -t "$root/var/cache/apt/archives/" {} +
}

in_root() {  # in_root COMMAND...: runs it in $root as root, in a plain environment
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"
}

clean_root_remove() {
  local f
  # Packages the root fetched, for the next run; each appears in the cache whole or not at all.
  for f in "$root"/var/cache/apt/archives/*.deb; do
    [ -e "$f" ] && [ ! -e "$clean_root_cache/${f##*/}" ] || continue
    cp "$f" "$clean_root_cache/.${f##*/}.$$" && mv "$clean_root_cache/.${f##*/}.$$" "$clean_root_cache/${f##*/}"
  done
  umount "$root/proc" 2>/dev/null || true
  # Nothing but the root's own files may be under it when it goes.
  if findmnt -rn -o TARGET | grep -q "^$root"; then
    echo "clean-root.sh: $root still has mounts; left in place" >&2
  else
    rm -rf "$clean_root_work"
  fi
}
