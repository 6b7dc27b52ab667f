#!/bin/sh
# Installs what is missing, builds, and starts Orvanta_Pro.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
sh scripts/build.sh
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bin/Orvanta_Pro
fi
exec ./build/bin/Orvanta_Pro
