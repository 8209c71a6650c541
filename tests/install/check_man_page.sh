#!/bin/sh
# Checks that the manual page of tkvtool documents every command and every
# option that the built tkvtool offers (as its --help lists them), so that a
# new command or option cannot ship undocumented.
#   check_man_page.sh TKVTOOL MAN_PAGE
set -eu
tool=$1
page=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The page's text with roff's escaped hyphens as plain ones.
text=$(sed 's/\\-/-/g' "$page")

# Commands: the lines under "Subcommands:" in the tool's help.
commands=$("$tool" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || fail "$tool --help lists no commands"
for command in $commands; do
  # Each command has its own entry in the COMMANDS section: a line ".B NAME".
  echo "$text" | sed -n '/^\.SH COMMANDS/,/^\.SH /p' | grep -qx "\.B $command" ||
    fail "the COMMANDS section of $page has no entry for '$command'"
  for option in $("$tool" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    echo "$text" | grep -q -- "$option" || fail "$page does not mention '$command $option'"
  done
done
for option in $("$tool" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  echo "$text" | grep -q -- "$option" || fail "$page does not mention '$option'"
done

[ "$failures" -eq 0 ] || exit 1
echo "manual page covers: $(echo "$commands" | tr '\n' ' ')"
