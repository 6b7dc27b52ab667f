#!/bin/sh
# Converts a generated shapefile of 1,000,000 points and one of 100,000
# polygons with Drovik and with `ogr2ogr -f DXF`, and prints the median wall
# time of each and their ratio.
#   sh bench/drovik_bench.sh [runs]     (default 5; Drovik from build/bin)
# Each shape carries three attributes (integer, text, real). Drovik writes
# them as extended data; ogr2ogr's DXF writer drops them.
set -e
cd "$(dirname "$0")/.."
RUNS="${1:-5}"
DROVIK="${DROVIK:-$PWD/build/bin/Drovik}"
[ -x "$DROVIK" ] || { echo "build Drovik first (build/bin/Drovik)"; exit 1; }
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT

awk 'BEGIN { print "id,name,value,x,y";
  for (i = 1; i <= 1000000; i++) printf "%d,pt%d,%.3f,%.6f,%.6f\n", i, i, i / 7, (i % 1000) * 0.01 + 5, int(i / 1000) * 0.01 + 45 }' > "$W/pts.csv"
awk 'BEGIN { print "id,name,value,WKT";
  for (i = 1; i <= 100000; i++) { x = (i % 316) * 10; y = int(i / 316) * 10;
    printf "%d,pg%d,%.3f,\"POLYGON ((%d %d,%d %d,%d %d,%d %d,%d %d,%d %d,%d %d,%d %d,%d %d))\"\n", i, i, i / 7,
      x, y, x, y + 8, x + 4, y + 9, x + 8, y + 8, x + 9, y + 4, x + 8, y, x + 4, y - 1, x + 1, y - 1, x, y } }' > "$W/pgs.csv"
ogr2ogr -f "ESRI Shapefile" "$W/pts.shp" "$W/pts.csv" -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y \
  -oo AUTODETECT_TYPE=YES -sql "SELECT id, name, value FROM pts"
ogr2ogr -f "ESRI Shapefile" "$W/pgs.shp" "$W/pgs.csv" -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO \
  -oo AUTODETECT_TYPE=YES -nlt POLYGON

now() { date +%s.%N; }
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
timeit() { # name command...
  name=$1; shift
  : > "$W/$name.times"
  i=0
  while [ $i -lt "$RUNS" ]; do
    rm -f "$W"/*.dxf
    t0=$(now); "$@" >/dev/null 2>&1; t1=$(now)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }' >> "$W/$name.times"
    i=$((i + 1))
  done
  median < "$W/$name.times"
}

for ds in pts pgs; do
  d=$(timeit "drovik_$ds" "$DROVIK" "$W/$ds.shp" "$W/$ds.dxf")
  rm -f "$W/$ds.dxf"; "$DROVIK" "$W/$ds.shp" "$W/$ds.dxf" >/dev/null
  dsize=$(stat -c %s "$W/$ds.dxf")
  o=$(timeit "ogr_$ds" ogr2ogr -f DXF "$W/$ds.dxf" "$W/$ds.shp")
  rm -f "$W/$ds.dxf"; ogr2ogr -f DXF "$W/$ds.dxf" "$W/$ds.shp" 2>/dev/null
  osize=$(stat -c %s "$W/$ds.dxf")
  label=$([ $ds = pts ] && echo "1,000,000 points" || echo "100,000 polygons")
  printf '%-18s Drovik %8.3f s (%s bytes)   ogr2ogr -f DXF %8.3f s (%s bytes)   ogr2ogr/Drovik %.2f   (median of %s)\n' \
    "$label" "$d" "$dsize" "$o" "$osize" "$(awk -v a="$o" -v b="$d" 'BEGIN { print a / b }')" "$RUNS"
done
