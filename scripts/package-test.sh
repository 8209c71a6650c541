#!/bin/sh
# Tries the packages on a clean Debian 12: mmdebstrap makes a minimal root from
# Debian's packages, apt installs tkvimageviewer, tkvtool and python3-tkv into
# it (fetching every dependency), and inside it
#   - both programs' --version print the packages' version,
#   - tkvtool synth, diff and info make and read images, export and import
#     carry them through FITS, TIFF and PNG (the codec modules),
#   - python3 imports tkv and subtracts the same images to the same result,
#   - the window starts under Xvfb and a screenshot is taken of it;
# then the packages are purged with the dependencies they brought, and
# nothing of them may be left. Prints each step; exits non-zero on any
# failure. The root lives in a temporary folder that mmdebstrap removes.
#
#   scripts/package-test.sh [PACKAGE_DIR]     (default build/packages, from scripts/package.sh)
#
# Leaves build/package-test/: the log of the steps inside the root and
# screenshot.png. MIRROR names another Debian mirror (default
# http://deb.debian.org). Takes several minutes, most of it downloading.
set -eu

# ---------------------------------------------------------------------------
# Inside the root (the script runs itself there as "package-test.sh --inside").
if [ "${1:-}" = "--inside" ]; then
  here=/tmp/tkv-test
  out=$here/out
  mkdir -p "$out"
  failures=0
  step() { printf '\n-- %s\n' "$*"; }
  fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
  export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 PYTHONDONTWRITEBYTECODE=1
  packages="tkvimageviewer tkvtool python3-tkv"
  # What the check of "nothing left" compares: every path outside the places
  # that change by themselves, and every package.
  snapshot() {
    find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
      -o -path /var/cache -o -path /var/log -o -path /var/lib/apt -o -path /var/lib/dpkg \
      -o -path /root \) -prune -o -print | sort >"$1.files"
    dpkg-query -W -f '${Package}\n' | sort >"$1.packages"
  }

  step "Tools for the test (not dependencies of the packages): Xvfb, xwininfo, xwd"
  apt-get install -y -q --no-install-recommends xvfb xauth x11-utils x11-apps >"$out/tools.log" 2>&1 ||
    { cat "$out/tools.log"; fail "the test tools do not install"; }
  snapshot "$out/before"
  echo "$(wc -l <"$out/before.packages") packages installed"

  # Without the recommended packages: what the packages depend on must be
  # enough.
  step "apt-get install --no-install-recommends ./tkvimageviewer_*.deb ./tkvtool_*.deb ./python3-tkv_*.deb"
  if ! apt-get install -y -q --no-install-recommends "$here"/debs/*.deb >"$out/install.log" 2>&1; then
    cat "$out/install.log"
    fail "apt-get install"
    exit 1
  fi
  snapshot "$out/installed"
  echo "$(comm -13 "$out/before.packages" "$out/installed.packages" | wc -l) packages installed with them:"
  comm -13 "$out/before.packages" "$out/installed.packages" | tr '\n' ' '
  echo
  # Every file the packages hold, to look for after the purge.
  for package in $packages; do dpkg -L "$package"; done | sort -u >"$out/package-paths"

  step "--version against the packages' version"
  for program in tkvtool:tkvtool tkvimageviewer:TKVImageViewer; do
    version=$(dpkg-query -W -f '${Version}' "${program%%:*}")
    printed=$("${program#*:}" --version) || printed="(failed)"
    echo "$printed (package ${program%%:*} $version)"
    [ "$printed" = "${program#*:} $version" ] || fail "${program#*:} --version printed '$printed'"
  done

  step "tkvtool synth, diff, info"
  work=$(mktemp -d)
  cd "$work"
  tkvtool synth --kind signal --seed 1 --output one.tkv || fail "tkvtool synth (signal)"
  tkvtool synth --kind background --seed 2 --output two.tkv || fail "tkvtool synth (background)"
  line=$(tkvtool diff one.tkv two.tkv --distance 10 --output diff.tkv) || fail "tkvtool diff"
  echo "tkvtool diff one.tkv two.tkv --distance 10: $line"
  tkvtool info diff.tkv >info.txt || fail "tkvtool info"
  head -n 4 info.txt
  [ "$(stat -c %s diff.tkv)" = 614656 ] || fail "diff.tkv is $(stat -c %s diff.tkv) bytes"

  step "tkvtool export and import (its codec modules)"
  for format in fits tif png; do
    tkvtool export diff.tkv --output "diff.$format" || fail "tkvtool export .$format"
    tkvtool import "diff.$format" --output "back-$format.tkv" --header-from diff.tkv ||
      fail "tkvtool import .$format"
    cmp diff.tkv "back-$format.tkv" || fail "diff.tkv came back changed through .$format"
    echo "diff.tkv -> diff.$format -> back-$format.tkv: the same bytes"
  done

  step "python3: import tkv, subtract the same images"
  # Debian's python3 of the root, with no path set: the module must be where
  # it looks. Its difference must be the file tkvtool wrote, count for count.
  python3 - "$line" <<'EOF' || fail "python3 and tkv"
import sys
import numpy
import tkv

one, two, written = (tkv.read(name) for name in ("one.tkv", "two.tkv", "diff.tkv"))
result = tkv.subtract(one.counts, two.counts, distance=10)
assert numpy.array_equal(result.counts, written.counts), "tkv.subtract differs from tkvtool diff"
nonzero, total = tkv.stats(result.counts)
line = f"scans={result.scans} unsubtracted={result.unsubtracted} nonzero={nonzero} total={total}"
assert line == sys.argv[1], f"python: {line}, tkvtool: {sys.argv[1]}"
print(f"{tkv.__file__}: {line}")
EOF

  step "TKVImageViewer under Xvfb"
  # The captions are Japanese: a font must be there to draw them.
  font=$(fc-list :lang=ja family | head -n 1)
  echo "a Japanese font: ${font:-none}"
  [ -n "$font" ] || fail "no Japanese font for the captions"
  cat >window.sh <<'EOF'
TKVImageViewer &
pid=$!
tries=0
until xwininfo -root -tree 2>/dev/null | grep -q '"TKVImageViewer ver. 0.3"'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "no window within $((tries / 10)) s"
    kill "$pid" 2>/dev/null
    exit 1
  fi
  sleep 0.1
done
echo "window after about $((tries / 10)) s:"
xwininfo -root -tree | grep '"TKVImageViewer ver. 0.3"'
sleep 1
xwd -root -silent >"$1"
kill -0 "$pid" || { echo "the program ended by itself"; exit 1; }
kill "$pid"
wait "$pid"
exit 0
EOF
  xvfb-run -a -s "-screen 0 1280x1024x24" sh window.sh "$out/screenshot.xwd" 2>"$out/window.err" ||
    { cat "$out/window.err"; fail "the window"; }
  [ -s "$out/screenshot.xwd" ] || fail "no screenshot"
  cd /
  rm -rf "$work"

  step "apt-get purge $packages; apt-get autoremove --purge"
  # shellcheck disable=SC2086
  apt-get purge -y -q $packages >"$out/purge.log" 2>&1 || { cat "$out/purge.log"; fail "apt-get purge"; }
  apt-get autoremove --purge -y -q >>"$out/purge.log" 2>&1 || { cat "$out/purge.log"; fail "apt-get autoremove"; }
  snapshot "$out/after"
  for package in $packages; do
    if dpkg-query -W -f '${Status}\n' "$package" 2>/dev/null | grep -qv '^unknown\|not-installed'; then
      fail "dpkg still knows $package: $(dpkg-query -W -f '${Status}' "$package")"
    fi
  done
  while read -r path; do
    # Folders shared with other packages (/usr/bin, ...) stay.
    if [ -e "$path" ] && ! [ -d "$path" ]; then fail "left behind: $path"; fi
  done <"$out/package-paths"
  left=$(find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp \) -prune -o \
    -iname '*tkv*' -print)
  [ -z "$left" ] || fail "left behind: $left"
  if ! cmp -s "$out/before.packages" "$out/after.packages"; then
    fail "the packages differ from before the install:"
    diff "$out/before.packages" "$out/after.packages" | sed -n 's/^[<>]/  &/p'
  fi
  if ! cmp -s "$out/before.files" "$out/after.files"; then
    fail "the files differ from before the install:"
    diff "$out/before.files" "$out/after.files" | sed -n 's/^[<>]/  &/p' | head -n 40
  else
    echo "the root is as before the install: $(wc -l <"$out/after.files") paths, $(wc -l <"$out/after.packages") packages"
  fi

  echo "$failures" >"$out/failures"
  exit 0
fi

# ---------------------------------------------------------------------------
# On the machine.
debs=$(realpath -m "${1:-$(dirname "$0")/../build/packages}")
cd "$(dirname "$0")/.."
result=build/package-test
mirror=${MIRROR:-http://deb.debian.org}

scripts/install-deps.sh clean-root
arch=$(dpkg --print-architecture)
set --
for package in tkvimageviewer tkvtool python3-tkv; do
  # shellcheck disable=SC2012
  deb=$(ls "$debs/${package}"_*_"$arch".deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || { echo "package-test.sh: no $package package in $debs (scripts/package.sh makes them)" >&2; exit 1; }
  set -- "$@" "$(realpath "$deb")"
done
echo "== Packages: $*"

rm -rf "$result"
mkdir -p "$result"
result=$(realpath "$result")
script=$(realpath "$0")
start=$(date +%s)

echo "== mmdebstrap: a minimal Debian 12 (bookworm) from $mirror, the test inside it"
# The hooks run with the root's /proc, /sys and /dev in place; the root
# itself goes to /dev/null, that is, it is removed at the end. "$1" in a
# hook is the root's folder, for mmdebstrap to fill in.
# Its progress and the steps inside the root go to the terminal and to
# mmdebstrap.log.
# shellcheck disable=SC2016
{
  status=0
  mmdebstrap --variant=apt \
    --customize-hook='mkdir -p "$1/tmp/tkv-test/debs"' \
    --customize-hook="copy-in $* /tmp/tkv-test/debs" \
    --customize-hook="copy-in $script /tmp/tkv-test" \
    --customize-hook='chroot "$1" sh /tmp/tkv-test/package-test.sh --inside' \
    --customize-hook="copy-out /tmp/tkv-test/out $result" \
    bookworm /dev/null \
    "deb $mirror/debian bookworm main" \
    "deb $mirror/debian bookworm-updates main" \
    "deb $mirror/debian-security bookworm-security main" 2>&1 || status=$?
  echo "$status" >"$result/mmdebstrap.status"
} | tee "$result/mmdebstrap.log"
if [ "$(cat "$result/mmdebstrap.status")" != 0 ]; then
  echo "package-test.sh: mmdebstrap failed (log: $result/mmdebstrap.log)" >&2
  exit 1
fi

failures=$(cat "$result/out/failures" 2>/dev/null || echo "unknown")
if [ -s "$result/out/screenshot.xwd" ]; then
  convert "xwd:$result/out/screenshot.xwd" "$result/screenshot.png" &&
    echo "screenshot: $result/screenshot.png"
fi
echo "== $(($(date +%s) - start)) s in all"
if [ "$failures" != 0 ]; then
  echo "package-test.sh: $failures failures (above)" >&2
  exit 1
fi
echo "The packages install, work and leave nothing behind on a clean Debian 12."
