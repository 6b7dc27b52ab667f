#!/bin/sh
# Times the raster road as Transform takes it (open, the cut route of the
# raster's size, the super-overlay writer) on generated square 3-band
# GeoTIFFs in EPSG 4326, paired with its peers on the same file: each run
# times the road and then every peer, run after run, so a busy machine
# weighs on all of them alike. Prints medians and road / peer (below 1: the
# road is faster), the same on one core, the road's peak memory, and the
# slicer on a large raster by time per megapixel.
#   sh bench/raster_road.sh [runs] [sizes] [slicer edge]
#   (defaults: 5 runs; "2048 4096"; 10000; an edge of 0 skips the slicer)
# Needs a build in build/. Timing uses date only; peak memory is what the
# road's own process reports.
set -e
cd "$(dirname "$0")/.."
RUNS="${1:-5}"
SIZES="${2:-2048 4096}"
SLICE="${3:-10000}"
BUDGET_KB=524288   # the road's memory budget: 512 MiB, whatever the raster
CORES=$(nproc)
B=build
OUT=build-bench
mkdir -p "$OUT"
g++ -std=c++17 -O2 -fPIC -Isrc bench/raster_road.cpp \
  $B/src/tiles/liborv_tiles.a $B/src/superoverlay/liborv_superoverlay.a $B/src/intake/liborv_intake.a \
  $B/src/catalogue/liborv_catalogue.a $B/src/vectorkml/liborv_vectorkml.a $B/src/common/liborv_common.a \
  $(pkg-config --cflags --libs Qt6Widgets gdal proj sqlite3 zlib) -o "$OUT/raster_road"
ROAD="$(pwd)/$OUT/raster_road"
export ORV_CATALOGUE="$(pwd)/$B/bin/data.dat"

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT

now() { date +%s.%N; }
median() { sort -n | awk '{a[NR]=$1} END {m=int((NR+1)/2); if (NR%2) print a[m]; else print (a[m]+a[m+1])/2}'; }

# make_source S: a square of S pixels of random bytes as $SCRATCH/src.tif
make_source() { sh bench/noise_raster.sh "$1" "$SCRATCH/src.tif"; }

# once name command...: one run in a fresh folder holding pic.tif; appends
# the seconds to $SCRATCH/name.times and the road's peak memory to name.rss
once() {
  name=$1; shift
  rm -rf "$SCRATCH/run"; mkdir "$SCRATCH/run"; cp "$SCRATCH/src.tif" "$SCRATCH/run/pic.tif"
  t0=$(now)
  (cd "$SCRATCH/run" && "$@" >/dev/null 2>"$SCRATCH/err") || { echo "$name failed:" >&2; cat "$SCRATCH/err" >&2; exit 1; }
  t1=$(now)
  echo "$t1 - $t0" | bc >> "$SCRATCH/$name.times"
  sed -n 's/^peak_rss_kb //p' "$SCRATCH/err" >> "$SCRATCH/$name.rss"
}

med() { median < "$SCRATCH/$1.times"; }
maxrss() { sort -n "$SCRATCH/$1.rss" | tail -1; }
row() { printf '%-6s %-44s %9.2f %10s\n' "$1" "$2" "$3" "$4"; }
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

echo "machine: $CORES cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
printf '%-6s %-44s %9s %10s\n' size run median_s road/peer
for S in $SIZES; do
  make_source "$S"
  rm -f "$SCRATCH"/*.times "$SCRATCH"/*.rss
  i=0
  while [ $i -lt "$RUNS" ]; do
    once road "$ROAD" "$SCRATCH/run/pic.tif" JPEG HIGH
    once kso gdal_translate -q -of KMLSUPEROVERLAY pic.tif pic.kmz
    once g2t gdal2tiles.py -q -k -p geodetic pic.tif tiles
    once g2tn gdal2tiles.py -q -k -p geodetic --processes="$CORES" pic.tif tiles
    once road1 taskset -c 0 "$ROAD" "$SCRATCH/run/pic.tif" JPEG HIGH
    once kso1 taskset -c 0 gdal_translate -q -of KMLSUPEROVERLAY pic.tif pic.kmz
    once g2t1 taskset -c 0 gdal2tiles.py -q -k -p geodetic pic.tif tiles
    i=$((i + 1))
  done
  road=$(med road); road1=$(med road1)
  row "$S" "the road (JPEG, HIGH)" "$road" ""
  row "$S" "gdal_translate -of KMLSUPEROVERLAY" "$(med kso)" "$(ratio "$road" "$(med kso)")"
  row "$S" "gdal2tiles.py -k -p geodetic (default)" "$(med g2t)" "$(ratio "$road" "$(med g2t)")"
  row "$S" "gdal2tiles.py -k -p geodetic --processes=$CORES" "$(med g2tn)" "$(ratio "$road" "$(med g2tn)")"
  row "$S" "one core: the road" "$road1" ""
  row "$S" "one core: gdal_translate -of KMLSUPEROVERLAY" "$(med kso1)" "$(ratio "$road1" "$(med kso1)")"
  row "$S" "one core: gdal2tiles.py -k -p geodetic" "$(med g2t1)" "$(ratio "$road1" "$(med g2t1)")"
  rss=$(maxrss road)
  echo "$S     the road's peak memory: $((rss / 1024)) MiB (budget $((BUDGET_KB / 1024)) MiB: $([ "$rss" -le $BUDGET_KB ] && echo within || echo OVER))"
  if [ "$S" = 4096 ]; then per4096=$(echo "$road / (4096 * 4096 / 1000000)" | bc -l); fi
done

if [ "$SLICE" -gt 0 ]; then
  make_source "$SLICE"
  rm -f "$SCRATCH"/*.times "$SCRATCH"/*.rss
  n=$(( (RUNS + 1) / 2 ))
  i=0
  while [ $i -lt "$n" ]; do
    once slicer "$ROAD" "$SCRATCH/run/pic.tif" JPEG HIGH
    i=$((i + 1))
  done
  t=$(med slicer)
  per=$(echo "$t / ($SLICE * $SLICE / 1000000)" | bc -l)
  rss=$(maxrss slicer)
  printf '%-6s %-44s %9.2f\n' "$SLICE" "the slicer (JPEG, HIGH), median of $n" "$t"
  printf '%-6s %-44s %9.3f\n' "$SLICE" "seconds per megapixel" "$per"
  if [ -n "${per4096:-}" ]; then
    printf '%-6s %-44s %9.3f %10s\n' "4096" "seconds per megapixel" "$per4096" "$(ratio "$per" "$per4096")"
  fi
  echo "$SLICE  the slicer's peak memory: $((rss / 1024)) MiB (budget $((BUDGET_KB / 1024)) MiB: $([ "$rss" -le $BUDGET_KB ] && echo within || echo OVER))"
fi
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
