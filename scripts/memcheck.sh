#!/bin/sh
# Runs every test program of the suite under valgrind's memcheck: each program
# that CTest knows, once, with all of its tests (the GUI tests in a virtual X
# server). Only third-party libraries are suppressed (tests/valgrind.supp);
# any report from the project's own code fails the script. Slow (an hour or
# more with the long subtraction tables): an on-demand check, not part of CI.
#
#   scripts/memcheck.sh [PROGRAM-NAME-PATTERN]   e.g. scripts/memcheck.sh core_tests
#
# GTEST_FILTER narrows the tests within each program.
set -eu
cd "$(dirname "$0")/.."

pattern=${1:-.}
build=build/memcheck

scripts/install-deps.sh
if ! command -v valgrind >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get install -y -q --no-install-recommends valgrind
fi

# Debug information for readable reports; no sanitizer, which valgrind
# cannot run beside.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTKV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# One command line per test program: a GoogleTest program runs whole, any
# other test runs as CTest would run it.
ctest --test-dir "$build" --show-only=json-v1 | /usr/bin/python3 -c '
import json, re, sys
seen = set()
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command")
    if not command or command[0] in seen or not re.search(sys.argv[1], command[0]):
        continue
    seen.add(command[0])
    args = [a for a in command[1:] if not a.startswith("--gtest_")]
    print(" ".join([command[0]] + args))
' "$pattern" >"$build/memcheck-programs"

failed=""
while read -r program; do
  echo "== $program"
  # shellcheck disable=SC2086
  if ! xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
      valgrind --tool=memcheck --error-exitcode=1 --track-origins=yes \
      --leak-check=full --errors-for-leak-kinds=definite \
      --suppressions=tests/valgrind.supp --gen-suppressions=all \
      $program </dev/null; then
    failed="$failed $(basename "${program%% *}")"
  fi
done <"$build/memcheck-programs"

if [ -n "$failed" ]; then
  echo "memcheck found errors in:$failed" >&2
  exit 1
fi
echo "memcheck: no errors."
