#!/usr/bin/env bash
# Builds the workbench and starts it on the bundled sample history.
# Without a display (no DISPLAY and no WAYLAND_DISPLAY) it runs under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
sample="samples/GBPUSD.txt"
# The workbench places its windows itself (moving them together with the main window): on a
# Wayland session it runs through XWayland unless the user chose a platform.
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=xcb
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the workbench under Xvfb."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" ./build/src/gui/kestrelon "$sample"
fi
exec ./build/src/gui/kestrelon "$sample"
