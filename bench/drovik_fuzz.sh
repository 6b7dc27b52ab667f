#!/bin/sh
# Fuzzes the shapefile and dBASE readers and the DXF writer with libFuzzer
# (clang, Debian's clang and libclang-rt-14-dev) for a bounded time.
#   sh bench/drovik_fuzz.sh [seconds]        (default 60)
# Builds into build-fuzz/, seeds the corpus with shapefiles made by ogr2ogr,
# prints libFuzzer's final statistics and the inputs that failed, if any.
set -e
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${1:-60}"
OUT=build-fuzz
mkdir -p "$OUT/corpus" "$OUT/findings" "$OUT/seeds"
SRC=$(ls src/converter/*.cpp | grep -v '/main.cpp$')
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Isrc/converter -Isrc $SRC tests/converter/fuzz/drovik_fuzz.cpp -o "$OUT/drovik_fuzz" -pthread

# Seeds: each shapefile packed as the target reads its input.
pack() { # base
  python3 - "$1" "$OUT/corpus/$(basename "$1")" <<'PY'
import struct, sys
b, out = sys.argv[1], sys.argv[2]
shp = open(b + ".shp", "rb").read()[:65535]
shx = open(b + ".shx", "rb").read()[:65535]
dbf = open(b + ".dbf", "rb").read()
open(out, "wb").write(bytes([1]) + struct.pack("<HH", len(shp), len(shx)) + shp + shx + dbf)
PY
}
seed() { # name geojson
  printf '%s' "$2" > "$OUT/seeds/$1.geojson"
  ogr2ogr -f "ESRI Shapefile" "$OUT/seeds/$1.shp" "$OUT/seeds/$1.geojson" 2>/dev/null
  pack "$OUT/seeds/$1"
}
rm -f "$OUT"/seeds/*
P='"s":"a","n":1,"r":2.5,"d":"2004-12-31"'
seed points '{"type":"FeatureCollection","features":[{"type":"Feature","properties":{'"$P"'},"geometry":{"type":"Point","coordinates":[1,2]}},{"type":"Feature","properties":{'"$P"'},"geometry":null}]}'
seed multipoints '{"type":"FeatureCollection","features":[{"type":"Feature","properties":{'"$P"'},"geometry":{"type":"MultiPoint","coordinates":[[1,2],[3,4]]}}]}'
seed lines '{"type":"FeatureCollection","features":[{"type":"Feature","properties":{'"$P"'},"geometry":{"type":"MultiLineString","coordinates":[[[0,0],[1,1]],[[2,2],[3,3],[4,5]]]}}]}'
seed polygons '{"type":"FeatureCollection","features":[{"type":"Feature","properties":{'"$P"'},"geometry":{"type":"Polygon","coordinates":[[[0,0],[9,0],[9,9],[0,0]],[[1,1],[2,1],[2,2],[1,1]]]}}]}'

. bench/fuzz_run.sh
fuzz_run "$OUT/drovik_fuzz" "$OUT" "$SECONDS_TO_RUN" 4096 DROVIK_FUZZ_DIR
