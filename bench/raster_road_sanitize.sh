#!/bin/sh
# Runs the raster road (4096 pyramid, JPEG and PNG) several times under
# AddressSanitizer, to look for heap faults of GDAL's library calls running
# side by side on the worker threads (the library itself is not
# instrumented: what shows is a block freed twice, or used or freed on one
# thread after another freed it). Any report fails the run.
#   sh bench/raster_road_sanitize.sh [runs]   (default 5; needs a build in build/)
set -e
cd "$(dirname "$0")/.."
RUNS="${1:-5}"
B=build
OUT=build-bench
mkdir -p "$OUT"
g++ -std=c++17 -O1 -g -fsanitize=address -fno-omit-frame-pointer -fPIC -Isrc bench/raster_road.cpp \
  $B/src/tiles/liborv_tiles.a $B/src/superoverlay/liborv_superoverlay.a $B/src/intake/liborv_intake.a \
  $B/src/catalogue/liborv_catalogue.a $B/src/vectorkml/liborv_vectorkml.a $B/src/common/liborv_common.a \
  $(pkg-config --cflags --libs Qt6Widgets gdal proj sqlite3 zlib) -o "$OUT/raster_road_asan"
ROAD="$(pwd)/$OUT/raster_road_asan"
export ORV_CATALOGUE="$(pwd)/$B/bin/data.dat"
export ASAN_OPTIONS="exitcode=86:detect_leaks=0"

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
sh bench/noise_raster.sh 4096 "$SCRATCH/src.tif"

i=0
while [ $i -lt "$RUNS" ]; do
  for fmt in JPEG PNG; do
    rm -rf "$SCRATCH/run"; mkdir "$SCRATCH/run"; cp "$SCRATCH/src.tif" "$SCRATCH/run/pic.tif"
    if ! (cd "$SCRATCH/run" && "$ROAD" "$SCRATCH/run/pic.tif" $fmt HIGH >/dev/null 2>"$SCRATCH/err"); then
      echo "run $((i + 1)), $fmt: failed"; cat "$SCRATCH/err"; exit 1
    fi
  done
  i=$((i + 1))
done
echo "$RUNS runs of the 4096 road (JPEG and PNG) under AddressSanitizer: no report"
