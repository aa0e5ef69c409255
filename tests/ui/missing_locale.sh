#!/usr/bin/env bash
# The window under a locale that is named but not generated on this machine: it must start,
# scan its argument after the auto-start and keep running (it falls back to the C locale).
#   missing_locale.sh TALVEK
set -euo pipefail
talvek=$1
tree=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$tree"' EXIT
mkdir -p "$tree/a/b"
truncate -s 5000000 "$tree/a/f"
LC_ALL=xx_XX.UTF-8 LANG=xx_XX.UTF-8 QT_QPA_PLATFORM=offscreen "$talvek" "$tree" >"$tree.log" 2>&1 &
pid=$!
sleep 4  # the auto-start comes after two seconds; the scan of three directories is instant
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" && status=0 || status=$?
  echo "talvek ended with status $status under a missing locale"
  cat "$tree.log"
  rm -f "$tree.log"
  exit 1
fi
rm -f "$tree.log"
echo "talvek runs under a missing locale"
