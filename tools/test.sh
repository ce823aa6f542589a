#!/usr/bin/env bash
# Builds everything (workbench, CLI, tests, benchmarks, fuzz replays) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)"
