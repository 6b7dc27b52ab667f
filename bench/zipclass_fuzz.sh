#!/bin/sh
# Fuzzes the ZIP writer with libFuzzer (clang, Debian's clang and
# libclang-rt-14-dev) for a bounded time, as a round trip: every archive it
# writes is parsed back, inflated and checked against its CRCs.
#   sh bench/zipclass_fuzz.sh [seconds]        (default 60)
# Builds into build-fuzz/zip/, seeds the corpus with a few hand-made inputs,
# prints libFuzzer's final statistics and the inputs that failed, if any.
set -e
cd "$(dirname "$0")/.."
SECONDS_TO_RUN="${1:-60}"
OUT=build-fuzz/zip
mkdir -p "$OUT/corpus" "$OUT/findings"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Isrc src/workbench/batch/zipclass.cpp src/common/paths.cpp src/common/numtext.cpp \
  tests/workbench/batch/fuzz/zipclass_fuzz.cpp -o "$OUT/zipclass_fuzz" -lz

# Seeds (see the target for the layout): one plain entry; two entries with a
# UTF-8 and a Latin-1 name, comments and an archive comment; an empty file.
python3 - "$OUT/corpus" <<'PY'
import struct, sys
out = sys.argv[1]
def entry(name, comment, content):
    return bytes([len(name)]) + name + bytes([len(comment)]) + comment + struct.pack("<H", len(content)) + content
kml = b'<?xml version="1.0"?><kml><Document><name>x</name></Document></kml>\n' * 4
open(out + "/plain", "wb").write(bytes([0]) + entry(b"doc.kml", b"", kml))
open(out + "/names", "wb").write(bytes([1]) + entry(b"h\xc3\xb6he.kml", b"r\xe9sum\xe9", kml) +
                                 entry(b"caf\xe9.kml", b"", bytes(range(256))) + b"archive comment PK\x05\x06")
open(out + "/empty", "wb").write(bytes([0]) + entry(b"", b"", b""))
PY

. bench/fuzz_run.sh
fuzz_run "$OUT/zipclass_fuzz" "$OUT" "$SECONDS_TO_RUN" 8192 ZIP_FUZZ_DIR
