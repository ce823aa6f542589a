#!/usr/bin/env bash
# Formats the C++ sources with clang-format (.clang-format); with --check it only reports the files
# that differ and fails when there are any. Script files kept as test data (C++Script files end in
# .cpp too) are not C++ sources and are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
mode=(-i)
if [ "${1:-}" = "--check" ]; then
  mode=(--dry-run --Werror)
fi
find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 \
  | grep -z -v -E '/(systems|cases|fixtures|scripts|corpus)/' \
  | xargs -0 "$format" "${mode[@]}"
