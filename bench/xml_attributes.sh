#!/bin/sh
# The XML reader on one element with 10,000 to 80,000 attributes: the time
# per attribute should stay flat (the duplicate check is linear).
#   sh bench/xml_attributes.sh          (needs a build in build/)
set -e
cd "$(dirname "$0")/.."
mkdir -p build-bench
g++ -std=c++17 -O2 -Isrc bench/xml_attributes.cpp build/src/workbench/points/liborv_points.a \
  build/src/common/liborv_common.a $(pkg-config --cflags --libs Qt6Core) -o build-bench/xml_attributes
build-bench/xml_attributes 10000 20000 40000 80000
