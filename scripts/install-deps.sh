#!/bin/sh
# Installs the Debian packages that building, running and testing need, if any
# is missing. Runs apt-get as root, or through sudo.
#   scripts/install-deps.sh [package] [clean-root]
#     package     also what building the Debian packages needs (scripts/package.sh)
#     clean-root  also what the clean-machine test needs (scripts/package-test.sh)
set -eu

PACKAGES="
  build-essential cmake pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev qt6-charts-dev libqt6opengl6-dev
  libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils imagemagick
  fonts-ipafont-gothic qt6-translations-l10n openbox
  libspng-dev libtiff-dev libacl1-dev libattr1-dev acl attr
  python3-dev python3-numpy pybind11-dev python3-pytest python3-dask python3-distributed
  clang libclang-rt-14-dev clang-format
  desktop-file-utils appstream
  libcfitsio-dev python3-astropy hyperfine xdg-utils shared-mime-info libfile-mimeinfo-perl
  libboost-math-dev python3-scipy python3-mpmath python3-regions python3-photutils python3-skimage python3-tifffile fitsverify
  saods9 xpa-tools
  nlohmann-json3-dev nettle-dev
"

# Building the packages: debian/control's Build-Depends are all in the list
# above (dpkg-buildpackage checks them), these are the tools.
PACKAGING="dpkg-dev debhelper dh-python lintian"
CLEAN_ROOT="mmdebstrap debian-archive-keyring"
for group in "$@"; do
  case "$group" in
    package) PACKAGES="$PACKAGES $PACKAGING" ;;
    clean-root) PACKAGES="$PACKAGES $CLEAN_ROOT" ;;
    *) echo "install-deps.sh: unknown group '$group' (package, clean-root)" >&2; exit 2 ;;
  esac
done

missing=""
for package in $PACKAGES; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $package" ;;
  esac
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
