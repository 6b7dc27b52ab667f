#!/bin/sh
# Installs the Debian 12 packages that building, running and testing need.
set -e
PKGS="build-essential cmake pkg-config qt6-base-dev libgl-dev libgdal-dev gdal-bin libproj-dev proj-bin \
libsqlite3-dev sqlite3 zlib1g-dev gpsbabel xvfb xauth libxml2-utils googletest libgtest-dev libbenchmark-dev \
geographiclib-tools clang libclang-rt-14-dev python3-gdal"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends $missing
fi
