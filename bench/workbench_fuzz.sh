#!/bin/sh
# Fuzzes a reader of the translation workbench with libFuzzer (clang,
# Debian's clang and libclang-rt-14-dev) for a bounded time.
#   sh bench/workbench_fuzz.sh <harness> [seconds]       (default 60)
# Harnesses, each tests/workbench/fuzz/<harness>_fuzz.cpp:
#   xml    the point tab's XML reader with its table layout
#   text   the point tab's text loader
#   dbf    the point tab's dBASE table loader
# A new harness goes beside them, with a case below naming the sources it
# needs (SRC, LIBS) and writing its seeds. Builds into build-fuzz/<harness>/,
# prints libFuzzer's final statistics and the inputs that failed, if any.
set -e
cd "$(dirname "$0")/.."
H="$1"
SECONDS_TO_RUN="${2:-60}"
OUT="build-fuzz/$H"
P=src/workbench/points
TEXT_SRC="$P/textdecode.cpp $P/pointtable.cpp src/common/numtext.cpp"
LIBS=""
MAX_LEN=4096
seed() { # name bytes (printf format)
  printf "$2" > "$OUT/corpus/$1"
}
mkdir -p "$OUT/corpus" "$OUT/findings" "$OUT/seeds"
case "$H" in
xml)
  SRC="$TEXT_SRC $P/xmlreader.cpp $P/xmltable.cpp"
  seed decl '<?xml version="1.0" encoding="UTF-8"?>\r\n<Points_Database><record><X>1</X><Y>2</Y></record></Points_Database>'
  seed comments '<!-- a --><p><!-- b --><r a="1" B="&amp;&#x41;"><x>1</x><y>2\n</y></r><r/></p>'
  seed ragged '<t>\n<r><a/><b><f><g>1</g></f><i>3</i></b></r>\r<r><x>4</x><y>5</y><z>6</z></r></t>'
  ;;
text)
  SRC="$TEXT_SRC $P/textloader.cpp"
  # The first byte: separator in bits 0-1 (TAB ; , blank), header in bit 2.
  seed comma '\006x,y\r\n500500,5499500\n"A, B",2\r3,4'
  seed semicolon '\001a;;c\n1;2;3;4\n\n"say ""hi""\r\nthere";x\n'
  seed tab '\000name\tX\nM\374nchen\t1.5\n\357\273\277K\303\266ln\t2\n'
  seed blank '\007a b\n1  2\n'
  ;;
dbf)
  SRC="$TEXT_SRC $P/pointdbload.cpp $P/xlsxread.cpp src/common/paths.cpp"
  LIBS=$(pkg-config --cflags --libs gdal libmdb pxlib expat glib-2.0)
  MAX_LEN=8192
  rm -f "$OUT"/seeds/*
  printf 'name,x,n,d\nAth\303\255na,1.5,3,2004-12-31\nWien,-2.25,,\n' > "$OUT/seeds/pts.csv"
  ogr2ogr -f "ESRI Shapefile" "$OUT/seeds/pts.dbf" "$OUT/seeds/pts.csv" -lco ENCODING=CP1252 2>/dev/null
  cp "$OUT/seeds/pts.dbf" "$OUT/corpus/pts.dbf"
  ;;
*)
  echo "usage: sh bench/workbench_fuzz.sh xml|text|dbf [seconds]" >&2
  exit 2
  ;;
esac
# shellcheck disable=SC2086
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Isrc $SRC "tests/workbench/fuzz/${H}_fuzz.cpp" -o "$OUT/fuzz" -pthread $LIBS

# Allocations past 2 GB count as failures (a table must be refused before that).
. bench/fuzz_run.sh
FUZZ_OPTIONS="-rss_limit_mb=2560 -malloc_limit_mb=2048" FUZZ_ASAN="allocator_may_return_null=1" \
  fuzz_run "$OUT/fuzz" "$OUT" "$SECONDS_TO_RUN" "$MAX_LEN" WORKBENCH_FUZZ_DIR
