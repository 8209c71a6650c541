#!/bin/sh
# Builds everything and runs every test: once in a release build, once more
# under AddressSanitizer and UndefinedBehaviorSanitizer. The GUI tests run in a
# virtual X server. Then builds the Debian packages and tries them on a clean
# Debian 12.
#   scripts/test.sh           everything (what CI runs)
#   scripts/test.sh --quick   the release build and its tests only: the loop
#                             while working
set -eu
cd "$(dirname "$0")/.."

quick=no
case "${1:-}" in
  --quick) quick=yes ;;
  "") ;;
  *) echo "test.sh: unknown option '$1' (--quick)" >&2; exit 2 ;;
esac

scripts/install-deps.sh
scripts/check-sources.sh
jobs=$(nproc)

run_suite() {
  build=$1
  shift
  cmake -S . -B "$build" "$@"
  cmake --build "$build" -j "$jobs"
  # -noreset: the server would otherwise reset whenever its last client
  # leaves, and a test starting at that moment could not connect.
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
}

run_suite build/release -DCMAKE_BUILD_TYPE=Release
if [ "$quick" = yes ]; then
  echo "Quick tests passed (no sanitizers, fuzzing or packages)."
  exit 0
fi

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTKV_SANITIZE=ON -DTKV_BUILD_BENCH=OFF

# A short fuzzing round on the kept corpus (the suites above replay it).
scripts/fuzz.sh 20

# The Debian packages: built and checked by lintian, then installed, tried
# and removed in a clean Debian 12 root made from Debian's mirror.
scripts/package.sh
scripts/package-test.sh

echo "All tests passed."
