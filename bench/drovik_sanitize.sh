#!/bin/sh
# Builds Drovik and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-sanitize/ (the default build stays normal) and runs the converter's
# tests there, the malformed-input table first. Any sanitizer report fails the run.
set -e
cd "$(dirname "$0")/.."
SAN="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$SAN" -DCMAKE_EXE_LINKER_FLAGS="$SAN" >/dev/null
make -C build-sanitize -j"$(nproc)" Drovik test_converter >/dev/null
# A sanitizer report exits 86, never the converter's own 1.
export ASAN_OPTIONS="exitcode=86:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=86"
build-sanitize/bin/test_converter --gtest_filter='Malformed.*'
build-sanitize/bin/test_converter
