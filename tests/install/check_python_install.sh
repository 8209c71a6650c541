#!/bin/sh
# Installs the build with `cmake --install --prefix P` and checks that Debian's
# python3 finds the package tkv where it went, for each kind of prefix:
#   HOME/.local      the user site (`python3 -m site --user-site`), found
#                    with no PYTHONPATH at all;
#   /usr, /usr/local (into a DESTDIR) one of Python's own site folders;
#   any other        under the prefix, found through PYTHONPATH.
# Everything happens under a temporary folder that is also HOME.
#   check_python_install.sh BUILD_DIR
set -eu
build=$1
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Python as a user would start it: this HOME, no variables of ours, from /.
user_python() {
  (cd / && env -u PYTHONPATH -u PYTHONUSERBASE -u PYTHONNOUSERSITE -u PYTHONHOME \
    HOME="$work/home" PYTHONDONTWRITEBYTECODE=1 "$@" "$python" -c '
import sys, numpy, tkv
counts = numpy.zeros((480, 640), numpy.uint16)
counts[1, 2] = 7
assert tkv.stats(counts) == (1, 7), tkv.stats(counts)
print(tkv.__file__)
')
}

mkdir -p "$work/home"
user_site=$(HOME="$work/home" "$python" -m site --user-site)
site_folders=$("$python" -c 'import site; print("\n".join(site.getsitepackages()))')

# kind|prefix|DESTDIR
for case in "home|$work/home/.local|" "usr|/usr|$work/stage-usr" \
  "usr-local|/usr/local|$work/stage-local" "other|$work/opt/tkv|"; do
  kind=${case%%|*}
  rest=${case#*|}
  prefix=${rest%%|*}
  destdir=${rest#*|}
  log="$work/$kind.log"
  if ! HOME="$work/home" DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix" >"$log" 2>&1; then
    cat "$log" >&2
    fail "$kind: cmake --install --prefix $prefix failed"
    continue
  fi
  # The one place the package went, as the installed path without DESTDIR.
  placed=$(find "$destdir$prefix" -path '*/tkv/__init__.py' | sed "s|^$destdir||;s|/tkv/__init__.py$||")
  case "$kind" in
    home)
      [ "$placed" = "$user_site" ] || fail "home: tkv went to '$placed', the user site is $user_site"
      found=$(user_python env) || fail "home: python3 does not import tkv from the user site"
      case "$found" in "$user_site/tkv/"*) ;; *) fail "home: imported tkv from '$found'" ;; esac
      ;;
    usr | usr-local)
      echo "$site_folders" | grep -qx "$placed" ||
        fail "$kind: tkv went to '$placed', not one of python3's site folders: $site_folders"
      case "$placed" in "$prefix/"*) ;; *) fail "$kind: '$placed' is outside $prefix" ;; esac
      user_python env PYTHONPATH="$destdir$placed" >/dev/null || fail "$kind: the installed tkv does not import"
      ;;
    other)
      case "$placed" in "$prefix/lib/python3"*/site-packages) ;; *) fail "other: tkv went to '$placed'" ;; esac
      grep -q "PYTHONPATH=$placed" "$log" || fail "other: the install does not say that PYTHONPATH=$placed is needed"
      user_python env PYTHONPATH="$placed" >/dev/null || fail "other: the installed tkv does not import"
      ;;
  esac
  echo "$kind: --prefix $prefix -> ${placed:-nothing}"
done

[ "$failures" -eq 0 ] || exit 1
echo "python install places OK"
