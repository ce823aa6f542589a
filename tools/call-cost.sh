#!/usr/bin/env bash
# Instructions one script statement costs (callgrind), by default one `C:= Get(_Close);`:
#
#   bash tools/call-cost.sh [CLI] [STATEMENT] [HISTORY]
#   bash tools/call-cost.sh build/src/cli/kestrelon-cli 'C:= Move(10, _Close);'
#
# Two PascalScript systems run over the history under callgrind, each a loop of K passes a candle
# (K = 100, or $K): one with the statement as the loop's body, one with an empty body. The figure is
#   (instructions with the statement - instructions without) / (K x candles run)
# so the history load, the compile, the run loop and the loop's own steps cancel out; the store of
# the result into C is part of the figure. The candles run are counted by a third system.
# Defaults: the Release CLI of build/, the daily EURUSD history of ../shared/data (5,015 candles).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath "${1:-$here/build/src/cli/kestrelon-cli}")
statement=${2:-'C:= Get(_Close);'}
history=$(realpath "${3:-${KESTRELON_SHARED_DATA:-$here/../shared/data}/EURUSD_D.txt}")
passes=${K:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

system() { # FILE BODY
    printf 'var\n  C: real;\n  I, N: integer;\nbegin\n  for I:= 1 to %s do\n  begin\n    %s\n  end;\nend.\n' \
        "$passes" "$2" >"$1"
}
system "$work/with.pas" "$statement"
system "$work/without.pas" ""
printf 'var N: integer;\nbegin\n  N:= N + 1;\n  if Num = Cnt then AddToLog(IntToStr(N));\nend.\n' >"$work/count.pas"

candles=$("$cli" run "$history" --ts "$work/count.pas" --no-cache | grep -v '^>' | head -1 | awk '{ print $NF }')
instructions() { # SYSTEM
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
        "$cli" run "$history" --ts "$1" --deposit 1000000 --no-cache >/dev/null 2>"$work/valgrind.log"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind.log"
}
with=$(instructions "$work/with.pas")
without=$(instructions "$work/without.pas")
awk -v w="$with" -v wo="$without" -v k="$passes" -v n="$candles" -v s="$statement" 'BEGIN {
    printf "%s  %.1f instructions (%.0f - %.0f over %d x %d)\n", s, (w - wo) / (k * n), w, wo, k, n }'
