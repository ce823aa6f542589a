#!/usr/bin/env bash
# Runs kestrelon-cli over every history of the shared data with every sample trading system and
# writes each output to its own file, so that two builds can be compared byte for byte:
#
#   bash tools/check-outputs.sh OLD/kestrelon-cli /tmp/before
#   bash tools/check-outputs.sh build/src/cli/kestrelon-cli /tmp/after
#   diff -r /tmp/before /tmp/after
#
# Per history: `info` (the loader's log lines), then `run --json` with each system of
# tests/core/script/systems (four syntaxes) and bench/systems, once with the default deposit and
# once with a large one (so that the systems trade to the end instead of meeting a margin call).
set -euo pipefail
cli=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")
here=$(cd "$(dirname "$0")/.." && pwd)
data=${KESTRELON_SHARED_DATA:-$here/../shared/data}
mkdir -p "$out"
# The systems with their syntax written into the file's settings, as the workbench saves them.
# (in a folder of their own, named relative to it, so the log line naming the system is the same
# for every run).
systems=$(mktemp -d)
trap 'rm -rf "$systems"' EXIT
for system in "$here"/tests/core/script/systems/* "$here"/bench/systems/*; do
    case $system in
    *.cpps) syntax=C++Script ;;
    *.js) syntax=JScript ;;
    *.vb) syntax=BasicScript ;;
    *) syntax=PascalScript ;;
    esac
    { cat "$system"; printf '\n[Config]\nSyntaxType=%s\n' "$syntax"; } >"$systems/$(basename "$system")"
done
jobs=()
data=$(realpath "$data")
for history in "$data"/*.txt; do
    name=$(basename "$history" .txt)
    jobs+=("info|$history|-|$name.info")
    for system in "$systems"/*; do
        sys=$(basename "$system")
        jobs+=("run|$history|$system|$name.$sys.json")
        jobs+=("rich|$history|$system|$name.$sys.rich.json")
    done
done
run_one() {
    IFS='|' read -r kind history system file <<<"$1"
    cd "$systems"
    system=$(basename "$system")
    case $kind in
    info) "$cli" info "$history" --json >"$out/$file" 2>&1 || echo "exit $?" >>"$out/$file" ;;
    run) "$cli" run "$history" --ts "$system" --json >"$out/$file" 2>&1 || echo "exit $?" >>"$out/$file" ;;
    rich) "$cli" run "$history" --ts "$system" --deposit 1000000 --json >"$out/$file" 2>&1 \
        || echo "exit $?" >>"$out/$file" ;;
    esac
}
export -f run_one
export cli out systems
printf '%s\n' "${jobs[@]}" | parallel -j "${JOBS:-6}" run_one
echo "$(ls "$out" | wc -l) outputs in $out"
