#!/bin/sh
# Checks that each program's --version prints "NAME VERSION", VERSION being the
# version of the sources as cmake/ProjectVersion.cmake reads it now (so a
# program built before the last commit fails), that it starts with the
# project version and names the checked-out commit, and that --version
# needs no display and fails when its line cannot be written.
#   check_version.sh SOURCE_DIR PROJECT_VERSION FIXED_VERSION PROGRAM...
# FIXED_VERSION is the build's TKV_VERSION ("" when not set).
set -eu
source_dir=$1
project_version=$2
fixed_version=$3
shift 3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

expected=$(cmake "-DSOURCE_DIR=$source_dir" "-DFIXED_VERSION=$fixed_version" \
  -P "$source_dir/cmake/ProjectVersion.cmake")
echo "version of the sources: $expected"

if [ -z "$fixed_version" ]; then
  case "$expected" in
    "$project_version" | "$project_version+git"*) ;;
    *) fail "version $expected does not start with the project version $project_version" ;;
  esac
  if head=$(git -C "$source_dir" rev-parse HEAD 2>/dev/null) &&
    [ "$(cd "$(git -C "$source_dir" rev-parse --show-toplevel)" && pwd -P)" = "$(cd "$source_dir" && pwd -P)" ]; then
    commit=$(echo "$expected" | sed -n 's/^.*+git[0-9]\{8\}\.\([0-9a-f]\{7,\}\).*$/\1/p')
    case "$head" in
      "$commit"?*) ;;
      *) fail "version $expected does not name the checked-out commit $head" ;;
    esac
  fi
fi

for program in "$@"; do
  name=$(basename "$program")
  if output=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version); then
    [ "$output" = "$name $expected" ] || fail "$name --version printed '$output', expected '$name $expected'"
  else
    fail "$name --version exited with $?"
  fi
  if env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version >/dev/full 2>/dev/null; then
    fail "$name --version succeeded with standard output on /dev/full"
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "version OK: $*"
