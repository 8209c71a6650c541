#!/bin/sh
# Installs the build into a temporary DESTDIR and checks the desktop layout:
# both programs and their manual pages, the menu entry (with its Japanese
# name), the icon in every hicolor size, the AppStream metadata, each
# validated by the desktop's own tools.
#   check_install.sh BUILD_DIR
set -eu
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
id=io.github.tkvimageviewer.TKVImageViewer
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$stage.log" 2>&1 ||
  { cat "$stage.log" >&2; rm -f "$stage.log"; exit 1; }
rm -f "$stage.log"
root="$stage/usr"

for program in TKVImageViewer tkvtool; do
  [ -x "$root/bin/$program" ] || fail "bin/$program missing or not executable"
done
"$root/bin/tkvtool" --help >/dev/null || fail "installed tkvtool does not run"
# The installed tkvtool finds its image codecs in the installed place.
"$root/bin/tkvtool" synth --kind signal --seed 1 --output "$stage/s.tkv" >/dev/null &&
  "$root/bin/tkvtool" export "$stage/s.tkv" --output "$stage/s.fits" &&
  "$root/bin/tkvtool" import "$stage/s.fits" --output "$stage/back.tkv" &&
  cmp -s "$stage/s.tkv" "$stage/back.tkv" || fail "installed tkvtool cannot export and import"
for format in png tiff fits; do
  ls "$root"/lib*/tkvtool/tkvtool-$format.so "$root"/lib/*/tkvtool/tkvtool-$format.so 2>/dev/null |
    grep -q . || fail "no lib/.../tkvtool/tkvtool-$format.so"
done
for program in TKVImageViewer tkvtool; do
  [ -f "$root/share/man/man1/$program.1" ] || fail "no manual page share/man/man1/$program.1"
done

desktop="$root/share/applications/$id.desktop"
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
  grep -q '^Name\[ja\]=.' "$desktop" || fail "no Japanese name in $desktop"
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$root/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ "$icon" = "$id" ] || fail "Icon=$icon, expected $id"
else
  fail "share/applications/$id.desktop missing"
fi

# The file type: *.tkv is application/x-tkv, described in English and
# Japanese, and the menu entry takes files and opens that type.
mime="$root/share/mime/packages/$id.xml"
if [ -f "$mime" ]; then
  grep -q 'xml:lang="ja"' "$mime" || fail "no Japanese comment in $mime"
  grep -q '^Exec=TKVImageViewer %F$' "$desktop" || fail "the menu entry does not take files (%F)"
  grep -q '^MimeType=application/x-tkv;$' "$desktop" || fail "the menu entry opens no TKV files"
  update-mime-database "$root/share/mime" || fail "update-mime-database rejects $mime"
  update-desktop-database "$root/share/applications" || fail "update-desktop-database"
  "$root/bin/tkvtool" synth --kind sparse --seed 2 --output "$stage/some.tkv" >/dev/null
  export XDG_DATA_DIRS="$root/share:/usr/share" XDG_DATA_HOME="$stage/home" \
    XDG_CONFIG_HOME="$stage/config"
  type=$(xdg-mime query filetype "$stage/some.tkv")
  [ "$type" = application/x-tkv ] || fail "xdg-mime query filetype gives '$type'"
  handler=$(xdg-mime query default application/x-tkv)
  [ "$handler" = "$id.desktop" ] || fail "xdg-mime query default gives '$handler'"
else
  fail "share/mime/packages/$id.xml missing"
fi

metainfo="$root/share/metainfo/$id.metainfo.xml"
if [ -f "$metainfo" ]; then
  appstreamcli validate --no-net "$metainfo" >&2 || fail "appstreamcli validate $metainfo"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $id.desktop"
  grep -q '<screenshot type="default">' "$metainfo" || fail "no screenshot in the metadata"
else
  fail "share/metainfo/$id.metainfo.xml missing"
fi

for size in 16 32 48 64 128 256; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/$id.png"
  if [ -f "$png" ]; then
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
  else
    fail "icon ${size}x${size} missing"
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "install layout OK"
