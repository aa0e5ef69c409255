#!/usr/bin/env bash
# The desktop entry and the man pages as they go into the package:
#   files_test.sh DESKTOP_FILE BUILT_PACKAGING_DIR
set -euo pipefail
entry=$1
built=$2
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
grep -qx 'Icon=talvek' "$entry" || fail "the entry does not show TALVEK's icon"
# With a MIME type of inode/directory, xdg-open on any folder (Explore's included) would start
# TALVEK where no file manager is installed.
if grep -q '^MimeType=' "$entry"; then fail "the entry claims file types: $(grep '^MimeType=' "$entry")"; fi

for page in "$built"/*.1; do
  [ -f "$page.gz" ] || fail "$page.gz was not made"
  cmp -s "$page" <(zcat "$page.gz") || fail "$page.gz is not $page"
  # The header of gzip -n holds no time stamp (bytes 4-7).
  [ "$(od -An -tx1 -j4 -N4 "$page.gz" | tr -d ' ')" = 00000000 ] || fail "$page.gz carries a time"
  grep -q '@[A-Z_]*@' "$page" && fail "$page has an unfilled @VARIABLE@"
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff on $page: $warnings"
done
[ -n "$(ls "$built"/*.1 2>/dev/null)" ] || fail "no man pages in $built"

[ "$failures" -eq 0 ] && echo "desktop entry and man pages: all checks pass"
[ "$failures" -eq 0 ]
