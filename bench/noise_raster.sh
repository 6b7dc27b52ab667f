#!/bin/sh
# Writes a square of S pixels of random bytes, 3 bands, as a GeoTIFF in
# EPSG 4326 (the same worst case of compression for every tool):
#   sh bench/noise_raster.sh S out.tif
set -e
S=$1
OUT=$2
RAW="$OUT.raw"
head -c $((S * S * 3)) /dev/urandom > "$RAW"
printf 'ENVI\nsamples = %s\nlines = %s\nbands = 3\nheader offset = 0\nfile type = ENVI Standard\ndata type = 1\ninterleave = bsq\nbyte order = 0\n' "$S" "$S" > "$OUT.hdr"
gdal_translate -q -a_srs EPSG:4326 -a_ullr 10 50 20 40 "$RAW" "$OUT"
rm -f "$RAW" "$OUT.hdr"
