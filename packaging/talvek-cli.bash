# bash completion for talvek-cli: its options and, for the argument, directories.
#
# The options are read from `talvek-cli --help` of the program being completed, so an option
# added there completes without a change here: every "--name" in the text is an option, and one
# that the usage lines show as "[--name VALUE]" takes a value, which is not completed.

_talvek_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local help
  help=$("$1" --help 2>/dev/null) || help=""

  # The usage: its first line and the indented lines that continue it.
  local usage
  usage=$(awk 'NR == 1 || (go && /^ /) { go = 1; print; next } { exit }' <<<"$help")
  local with_value
  with_value=" $(grep -oE '\[--[[:alnum:]-]+ [A-Z]+\]' <<<"$usage" | grep -oE -- '--[[:alnum:]-]+' | tr '\n' ' ')"
  if [[ -n $prev && $with_value == *" $prev "* ]]; then
    COMPREPLY=()
    return
  fi

  # After "--" the word is the directory even when it starts with a dash.
  local i after_dashes=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && after_dashes=1
  done
  if [[ $cur == -* ]] && ((!after_dashes)); then
    local options
    options=$(grep -oE -- '--[[:alnum:]-]+' <<<"$help" | sort -u)
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  compopt -o filenames 2>/dev/null || true  # not in a completion (a test calling this)
  mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}
complete -F _talvek_cli talvek-cli
