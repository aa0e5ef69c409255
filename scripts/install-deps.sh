#!/usr/bin/env bash
# Installs the Debian packages of the lists named (scripts/packages/NAME.txt; default: run) that
# are missing:   bash scripts/install-deps.sh [run] [test] [windows]
# Root is used for apt alone: as root it runs apt-get itself, otherwise through sudo when there
# is one; without sudo it prints the command for root to run and fails. All output goes to
# standard error, so that callers keep standard output for the program's own.
set -euo pipefail
exec 1>&2
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 0 ] && set -- run
wanted=()
for list in "$@"; do
  file="$here/packages/$list.txt"
  if [ ! -f "$file" ]; then
    echo "install-deps.sh: no package list '$list' (have: $(cd "$here/packages" && ls *.txt | sed 's/\.txt$//' | tr '\n' ' '))"
    exit 2
  fi
  mapfile -t -O "${#wanted[@]}" wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$file")
done
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: ${#missing[@]} packages are missing and installing them needs root."
    echo "Run this once as root (for example after 'su -'), then this script again as yourself:"
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
  fi
  apt=(sudo "${apt[@]}")
fi
echo "install-deps.sh: installing ${#missing[@]} packages: ${missing[*]}"
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
