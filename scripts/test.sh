#!/bin/sh
# Installs what is missing, builds, and runs every test: under the C locale,
# then under a locale with a decimal comma (de_DE.UTF-8) and under the
# Turkish one (tr_TR.UTF-8), whose upper-case I is no i.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
has_locale() { locale -a | grep -qix "$1\.utf-\?8"; }
for l in de_DE tr_TR; do
  # localedef ends with 1 after mere warnings: what counts is the locale made.
  has_locale "$l" || localedef -i "$l" -f UTF-8 "$l.UTF-8" || true
  has_locale "$l" || { echo "Cannot make the locale $l.UTF-8" >&2; exit 1; }
done
sh scripts/build.sh
cd build
status=0
for loc in C de_DE.UTF-8 tr_TR.UTF-8; do
  echo "== The tests under LC_ALL=$loc"
  LC_ALL=$loc QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" || status=1
done
exit $status
