#!/bin/sh
# Times the raster road (open, cut, write the super-overlay) on generated
# square 3-band GeoTIFFs in EPSG 4326, beside gdal_translate -of
# KMLSUPEROVERLAY and gdal2tiles.py -k on the same file, several runs each,
# and prints the medians and the ratios.
#   sh bench/raster_road.sh [runs] [sizes]    (default: 3 runs; "1024 2048 4096")
# Needs a build in build/ (cmake -S . -B build && make -C build).
set -e
cd "$(dirname "$0")/.."
RUNS="${1:-3}"
SIZES="${2:-1024 2048 4096}"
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
# time_runs name command...: runs the command RUNS times in a fresh folder, prints the median seconds
time_runs() {
  name=$1; shift
  : > "$SCRATCH/times"
  i=0
  while [ $i -lt "$RUNS" ]; do
    rm -rf "$SCRATCH/run"; mkdir "$SCRATCH/run"; cp "$SCRATCH/src.tif" "$SCRATCH/run/pic.tif"
    t0=$(now)
    (cd "$SCRATCH/run" && "$@" >/dev/null 2>&1) || { echo "$name failed" >&2; exit 1; }
    t1=$(now)
    echo "$t1 - $t0" | bc >> "$SCRATCH/times"
    i=$((i + 1))
  done
  median < "$SCRATCH/times"
}

printf '%-6s %-28s %10s %8s\n' size tool median_s vs_road
for S in $SIZES; do
  # Random pixels: the same worst case of compression for every tool.
  head -c $((S * S * 3)) /dev/urandom > "$SCRATCH/src.raw"
  printf 'ENVI\nsamples = %s\nlines = %s\nbands = 3\nheader offset = 0\nfile type = ENVI Standard\ndata type = 1\ninterleave = bsq\nbyte order = 0\n' "$S" "$S" > "$SCRATCH/src.hdr"
  gdal_translate -q -a_srs EPSG:4326 -a_ullr 10 50 20 40 "$SCRATCH/src.raw" "$SCRATCH/src.tif"
  ours=$(time_runs road "$ROAD" "$SCRATCH/run/pic.tif" JPEG HIGH)
  kso=$(time_runs kmlsuperoverlay gdal_translate -q -of KMLSUPEROVERLAY pic.tif pic.kmz)
  g2t=$(time_runs gdal2tiles gdal2tiles.py -q -k pic.tif tiles)
  printf '%-6s %-28s %10.2f %8s\n' "$S" "raster road (JPEG, HIGH)" "$ours" "1.00"
  printf '%-6s %-28s %10.2f %8.2f\n' "$S" "gdal_translate KMLSUPEROVERLAY" "$kso" "$(echo "$kso / $ours" | bc -l)"
  printf '%-6s %-28s %10.2f %8.2f\n' "$S" "gdal2tiles.py -k" "$g2t" "$(echo "$g2t / $ours" | bc -l)"
done
