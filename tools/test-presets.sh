#!/usr/bin/env bash
# Builds and tests the given CMake presets (default: dev and asan), each in its own build folder.
# dev is a Debug build with every warning an error; asan adds the address and undefined-behaviour
# sanitizers. CI runs this after tools/test.sh (the Release build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then
  presets=(dev asan)
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
export QT_QPA_PLATFORM=offscreen
for preset in "${presets[@]}"; do
  echo "== preset $preset"
  cmake --preset "$preset" "${launcher[@]}"
  folder="build-$preset" # the binaryDir of every preset but release (CMakePresets.json)
  cmake --build "$folder" -j "$(nproc)"
  ctest --test-dir "$folder" --output-on-failure -j "$(nproc)"
done
