#!/usr/bin/env bash
# talvek-cli's bash completion against the built program's --help, in a small generated tree:
#   completion_test.sh COMPLETION_FILE DIR_OF_TALVEK_CLI
set -euo pipefail
completion=$1
export PATH="$2:$PATH"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/big" "$tree/bin" "$tree/my dir" "$tree/-dash"
touch "$tree/bfile" "$tree/my file"
cd "$tree"
# shellcheck source=/dev/null
source "$completion"

failures=0
# expect "WORDS..." "COMPLETIONS": the completions of the last word, sorted, one space apart.
expect() {
  local -a words
  read -r -a words <<<"$1"
  [[ $1 == *" " ]] && words+=("")
  COMP_WORDS=(talvek-cli "${words[@]}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _talvek_cli talvek-cli
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd ' ')
  if [ "$got" != "$2" ]; then
    echo "FAILED: talvek-cli $1<TAB>: got '$got', want '$2'"
    failures=$((failures + 1))
  fi
}

# Every option of --help, and those only.
options=$(talvek-cli --help | grep -oE -- '--[[:alnum:]-]+' | sort -u | paste -sd ' ')
expect "--" "$options"
expect "--t" "--threads --trash --tree"
expect "--all --g" "--gr --groups"
expect "--all --gro" "--groups"
# A value is not completed, whatever its option.
expect "--gr " ""
expect "--less " ""
expect "--threads " ""
expect "--exclude " ""
expect "--disk-usage --exclude x b" "big bin"
expect "-x b" "big bin"
# The argument: directories only, also after a value and after "--".
expect "b" "big bin"
expect "--threads 4 b" "big bin"
expect "--tree my" "my dir"
expect "-- -d" "-dash"
expect "-- --t" ""

[ "$failures" -eq 0 ] && echo "completion: all cases pass"
[ "$failures" -eq 0 ]
