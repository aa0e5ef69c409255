#!/usr/bin/env bash
# The README's recipes for a tree scanned in pieces, run as written on a generated tree: the
# preparation (split, base scan), the pieces through Open MPI's mpirun, a Slurm job array's
# tasks (their SLURM_ARRAY_TASK_ID set one after another, as Slurm would) and ssh to several
# hosts (ssh stood in for by a local shell), then the merge. Each merged save's rows, for every
# view, must be the rows of one scan of the whole tree. Needs the release build (test.sh makes
# it) and openmpi-bin.
set -euo pipefail
cd "$(dirname "$0")/.."
cli="$PWD/build/release/cli/talvek-cli"
[ -x "$cli" ] || { echo "test-cluster.sh: build the release preset first" >&2; exit 2; }
bin=$(mktemp -d)
top=$(mktemp -d)
trap 'rm -rf "$bin" "$top"' EXIT
ln -s "$cli" "$bin/talvek-cli"
export PATH="$bin:$PATH"

# The recipe NAME from the README: the sh block after its marker.
recipe() {
  awk -v name="$1" '
    $0 == "<!-- recipe: " name " -->" { want = 1; next }
    want && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { print }' README.md
}

# A tree of some 1,500 directories: uneven top levels, sparse files of many sizes, equal
# sizes in many places, a name with a blank and a quote.
python3 - "$top/data" <<'EOF'
import os, sys
root = sys.argv[1]
for t in range(12):
    for s in range(t * 6 + 1):
        for d in range(t % 4 + 1):
            path = os.path.join(root, f"top{t}", f"s{s}", f"d{d}")
            os.makedirs(path, exist_ok=True)
            with open(os.path.join(path, "f"), "wb") as f:
                f.truncate(1000 * ((s * 7 + d) % 5 + 1))
os.makedirs(os.path.join(root, "it's a dir"), exist_ok=True)
with open(os.path.join(root, "it's a dir", "g"), "wb") as f:
    f.truncate(12345)
with open(os.path.join(root, "rootfile"), "wb") as f:
    f.truncate(777)
EOF

export DATA="$top/data" N=9
passed=0
failed=0
check() {  # NAME: the merged save against one scan, in every view
  local name=$1 ok=1
  for view in "" "--tree" "--all" "--all --tree"; do
    # shellcheck disable=SC2086
    if ! cmp -s <(talvek-cli $view --open "$WORK/all.tvk" 2>/dev/null) \
                <(talvek-cli $view "$DATA" 2>/dev/null); then
      echo "FAIL $name: the rows of '$view' differ from one scan's"
      ok=0
    fi
  done
  if [ "$ok" = 1 ]; then echo "ok: $name"; passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

run() {  # NAME BODY: prepare, run the pieces with BODY, merge, check
  local name=$1 body=$2
  export WORK="$top/work-$name"
  mkdir -p "$WORK"
  sh -euc "$(recipe prepare)" 2> "$WORK/log"
  [ "$(grep -c . "$WORK/pieces")" -ge 2 ] || { echo "FAIL $name: too few pieces"; failed=$((failed + 1)); return; }
  if ! sh -c "$body" 2>> "$WORK/log"; then
    echo "FAIL $name: the recipe failed"; tail -5 "$WORK/log"; failed=$((failed + 1)); return
  fi
  if ! sh -euc "$(recipe merge)" > /dev/null 2>&1; then
    echo "FAIL $name: the merge failed"; failed=$((failed + 1)); return
  fi
  check "$name"
}

# Open MPI as root, and with more ranks than this machine may have cores.
OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_rmaps_base_oversubscribe=1 \
  run mpi "$(recipe mpi)"

# The job array's script, run once for each task id as the array's tasks would.
recipe slurm > "$top/scan-piece.sh"
run slurm 'i=0; while [ "$i" -lt "$N" ]; do
  SLURM_ARRAY_TASK_ID=$i sh -eu "'"$top/scan-piece.sh"'" || exit 1; i=$((i + 1)); done'

ssh_stand_in='ssh() { shift; sh -c "$*"; }'
run ssh "$ssh_stand_in
$(recipe ssh)"

echo "cluster: $passed passed, $failed failed"
[ "$failed" = 0 ]
