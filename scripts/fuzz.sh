#!/bin/sh
# Builds the libFuzzer programs (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60) on its
# corpus in fuzz/corpus/<target>. New inputs that widen the coverage are
# merged into the corpus; an input that fails is written to
# fuzz/crashers/<target>/ and the script fails. Keep the crasher: the test
# suite replays it.
#
#   scripts/fuzz.sh [SECONDS]
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=build/fuzz
targets="tkv_reader text_to_integer photon_subtraction region_file image_import work_file"

scripts/install-deps.sh
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTKV_FUZZ=ON \
  -DTKV_BUILD_UI=OFF -DTKV_BUILD_TESTS=OFF -DTKV_BUILD_BENCH=OFF >/dev/null
for target in $targets; do
  cmake --build "$build" -j "$(nproc)" --target "fuzz_$target"
done

failed=""
for target in $targets; do
  corpus=fuzz/corpus/$target
  crashers=fuzz/crashers/$target
  fresh=$(mktemp -d)
  mkdir -p "$corpus" "$crashers"
  dict=""
  [ -f "fuzz/$target.dict" ] && dict="-dict=fuzz/$target.dict"
  # Image files hold a 640 x 480 image only past a few kilobytes, even
  # compressed.
  # CFITSIO asks for absurd sizes from damaged headers and copes with the null
  # that malloc then gives in a real run; AddressSanitizer would stop instead.
  max_len=4096
  sanitizer_options=${ASAN_OPTIONS:-}
  if [ "$target" = image_import ]; then
    max_len=65536
    sanitizer_options="allocator_may_return_null=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  fi
  echo "== $target: $seconds s"
  # New inputs go to a scratch folder first and are merged into the kept
  # corpus only if they add coverage, which keeps it small.
  # shellcheck disable=SC2086
  if ! ASAN_OPTIONS="$sanitizer_options" "$build/fuzz/fuzz_$target" "$fresh" "$corpus" $dict \
      -max_total_time="$seconds" \
      -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$crashers/"; then
    failed="$failed $target"
  fi
  # shellcheck disable=SC2086
  ASAN_OPTIONS="$sanitizer_options" "$build/fuzz/fuzz_$target" -merge=1 "$corpus" "$fresh" $dict \
    2>/dev/null || true
  rm -rf "$fresh"
done

if [ -n "$failed" ]; then
  echo "Fuzzing found failures in:$failed (inputs kept in fuzz/crashers/)" >&2
  exit 1
fi
echo "Fuzzing found nothing."
