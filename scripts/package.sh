#!/bin/sh
# Builds the Debian packages tkvimageviewer, tkvtool and python3-tkv from this
# checkout, as it stands (uncommitted changes included), and checks them:
# their version is the build's version (cmake/ProjectVersion.cmake) and both
# programs' --version print it, tkvtool depends on no Qt, and lintian finds
# no error (its warnings are printed). The packages, with their .changes and
# .buildinfo, are left in OUT (default build/packages), which holds nothing
# else afterwards.
#
#   scripts/package.sh [OUT]
#
# The build runs in a copy of the sources under build/package/.
# CMAKE_CXX_COMPILER_LAUNCHER=ccache in the environment speeds up repeated builds.
set -eu
# OUT is taken relative to the folder the script is started from.
out=$(realpath -m "${1:-$(dirname "$0")/../build/packages}")
cd "$(dirname "$0")/.."
top=$(pwd)

work=build/package
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

scripts/install-deps.sh package

version=$(cmake "-DSOURCE_DIR=$top" -P cmake/ProjectVersion.cmake)
echo "== Packages of version $version"

# The sources: in a git checkout the files git tracks, as they are now, and
# new ones it does not ignore; otherwise everything but build/.
rm -rf "$work"
mkdir -p "$work/src"
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$top" ]; then
  # A tracked file deleted in the working tree is skipped, with a warning.
  git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read -cf - | tar -xf - -C "$work/src"
  date=$(git log -1 --format=%cD)
else
  tar --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$work/src"
  date=$(date -R)
fi

# The changelog's top entry takes the version; its date, the commit's, is
# the date of every file in the packages.
sed -i -e "1s/([^)]*)/($version)/" -e "0,/^ -- /s/^\( -- .*>\)  .*$/\1  $date/" \
  "$work/src/debian/changelog"

echo "== dpkg-buildpackage -us -uc -b (log: $work/build.log)"
start=$(date +%s)
if ! (cd "$work/src" &&
  DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b) \
  >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log" >&2
  echo "package.sh: the package build failed; the whole log is $work/build.log" >&2
  exit 1
fi
echo "built in $(($(date +%s) - start)) s"

mkdir -p "$out"
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out"/
changes=$(ls "$out"/*.changes)

echo "== Packages in $out"
for deb in "$out"/*.deb; do
  printf '%-48s %7s bytes, installed %5s KiB\n' "$(basename "$deb")" "$(stat -c %s "$deb")" \
    "$(dpkg-deb -f "$deb" Installed-Size)"
  printf '    Depends: %s\n' "$(dpkg-deb -f "$deb" Depends)"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
    fail "$(basename "$deb") has version $(dpkg-deb -f "$deb" Version), not $version"
done
for package in tkvimageviewer tkvtool python3-tkv; do
  [ -f "$out/${package}_${version}_$(dpkg --print-architecture).deb" ] || fail "no package $package"
done
if dpkg-deb -f "$out"/tkvtool_*.deb Depends | grep -qi qt; then
  fail "tkvtool depends on Qt: $(dpkg-deb -f "$out"/tkvtool_*.deb Depends)"
fi

# Both programs, as packaged, print the packages' version.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
for package in tkvtool:tkvtool tkvimageviewer:TKVImageViewer; do
  dpkg-deb -x "$out/${package%%:*}_${version}"_*.deb "$unpacked"
  program=${package#*:}
  printed=$(env -u DISPLAY -u WAYLAND_DISPLAY "$unpacked/usr/bin/$program" --version) || printed="(failed)"
  echo "$program --version: $printed"
  [ "$printed" = "$program $version" ] || fail "$program --version printed '$printed'"
done

echo "== lintian $changes"
# Errors fail; warnings and informational tags are printed for a reader.
if ! lintian --fail-on error --display-info "$changes"; then
  fail "lintian reports errors"
fi

[ "$failures" -eq 0 ] || exit 1
echo "Packages in $out: OK"
