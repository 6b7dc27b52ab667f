#!/bin/sh
# Installs the Debian 12 packages that building, running and testing need.
set -e
PKGS="build-essential cmake pkg-config qt6-base-dev libgl-dev libgdal-dev gdal-bin libproj-dev proj-bin proj-data \
libsqlite3-dev sqlite3 zlib1g-dev gpsbabel xvfb xauth libxml2-utils googletest libgtest-dev libbenchmark-dev \
geographiclib-tools clang libclang-rt-14-dev python3-gdal bc \
locales mdbtools mdbtools-dev pxlib-dev libxlsxwriter-dev libexpat1-dev python3-xlwt unzip xdotool qt6-base-private-dev"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
export DEBIAN_FRONTEND=noninteractive
if apt-get update && apt-get install -y --no-install-recommends $PKGS; then
  exit 0
fi
# Without the package archive, go on only when everything is there already.
if [ -n "$missing" ]; then
  echo "Cannot install:$missing" >&2
  exit 1
fi
echo "Package archive not reachable; every package is installed already." >&2
