#!/usr/bin/env bash
# Checks that the core's folders include one another in one direction only: a folder may include
# the folders listed before it, never one listed after it. (The chart owns the trading state, so
# history sits on trading; the dealer acts on charts, so it sits on both.) Prints every include
# against the order and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(common settings trading history layout dealer results script analysis)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  folder=src/core/${layers[i]}
  [ -d "$folder" ] || continue
  for ((j = i + 1; j < ${#layers[@]}; j++)); do
    if grep -rn --include='*.h' --include='*.cpp' "#include \"core/${layers[j]}/" "$folder"; then
      echo "core/${layers[i]} must not include core/${layers[j]}" >&2
      status=1
    fi
  done
done
exit $status
