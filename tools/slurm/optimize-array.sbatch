#!/bin/bash
# One shard of a parameter search per task of a Slurm job array. Submit with one task per shard,
# then merge the parts once all tasks are done:
#
#   jobid=$(sbatch --parsable --array=0-7 tools/slurm/optimize-array.sbatch \
#           HISTORY SYSTEM.pas PARTS_DIR [optimize options ...])
#   sbatch --dependency=afterok:$jobid --wrap \
#          "kestrelon-cli merge-journals PARTS_DIR/journal.tsv PARTS_DIR/part-*.tsv"
#
# Task i of the n tasks runs `kestrelon-cli optimize ... --shard i/n --journal PARTS_DIR/part-i.tsv`
# on the cores Slurm gives it (--cpus-per-task). The merged journal is the one a single
# `kestrelon-cli optimize ... --journal` gives. Every node needs the same kestrelon-cli, history,
# trading system and options: a part made from another search is refused by the merge.
# KESTRELON_CLI names the program when it is not on PATH.
#SBATCH --job-name=kestrelon-optimize
#SBATCH --cpus-per-task=4
#SBATCH --output=kestrelon-optimize-%A_%a.log

set -euo pipefail

if [ "$#" -lt 3 ]; then
    echo "usage: sbatch --array=0-(N-1) $0 HISTORY SYSTEM.pas PARTS_DIR [optimize options ...]" >&2
    exit 2
fi
history=$1
system=$2
parts=$3
shift 3

: "${SLURM_ARRAY_TASK_ID:?not a task of a Slurm job array (sbatch --array=0-(N-1))}"
count=${SLURM_ARRAY_TASK_COUNT:?}
index=$((SLURM_ARRAY_TASK_ID - ${SLURM_ARRAY_TASK_MIN:-0}))

mkdir -p "$parts"
exec "${KESTRELON_CLI:-kestrelon-cli}" optimize "$history" --ts "$system" \
    --jobs "${SLURM_CPUS_PER_TASK:-1}" --shard "$index/$count" --journal "$parts/part-$index.tsv" --quiet "$@"
