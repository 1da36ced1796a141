#!/usr/bin/env bash
# Times a study of TUBES demo tubes (bench/make_demo_study.py) on the one-node
# local Slurm cluster (scripts/slurm-local.sh, as root): prepare, submit, the
# job array from submit until the queue is empty, status and merge, each by
# the clock (the array with every core of this machine busy), the largest working
# directory a task had while it ran (sampled every second) and the largest
# one it left. Prints the figures and, from them, the wall time of the same
# study grown to BIG tubes on a partition of CORES cores.
#
#   bench/cluster_study.sh [TUBES [TUBES_PER_TASK [BIG [CORES]]]]
#       (default 2000 tubes, 50 a task, 40000 tubes, 64 cores)
#
# TRACES (default laatste) and the settings are passed to prepare; WORK
# (default a fresh folder under TMPDIR) keeps the study for a look after.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${CLI:-$root/build/src/cli/phreatix-cli}
tubes=${1:-2000}
per_task=${2:-50}
big=${3:-40000}
cores=${4:-64}
traces=${TRACES:-laatste}
work=${WORK:-$(mktemp -d "${TMPDIR:-/tmp}/phreatix-study.XXXXXX")}
mkdir -p "$work"
cleanup() { "$root/scripts/slurm-local.sh" stop "$work/cluster" > /dev/null 2>&1 || true; }
trap cleanup EXIT
conf=$("$root/scripts/slurm-local.sh" start "$work/cluster" | tail -n 1)
export "${conf?}"

clock() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }

"$cli" demo "$work/demo" --no-pack > /dev/null
"$root/bench/make_demo_study.py" "$work/demo" "$tubes" "$work/study"
rm -rf "$work/demo"
study=$work/study

t0=$(clock)
"$cli" cluster prepare "$study" --data studie.csv --coupling koppeling.txt \
  --tubes-per-task "$per_task" --cpus-per-task 1 --calibration-traces "$traces" \
  > "$work/prepare.out"
t1=$(clock)
job=$("$cli" cluster submit "$study" | grep -o '[0-9][0-9]*' | tail -n 1)
t2=$(clock)
tasks=$(find "$study/taken" -maxdepth 1 -name 'taak*' -type d | wc -l)

# Until the queue holds none of the job's tasks: the largest working
# directory of any task, sampled every second.
peak=0
while [ -n "$(squeue -h -j "$job" 2> /dev/null)" ]; do
  for d in "$study"/taken/taak*; do
    b=$(du -sb "$d" 2> /dev/null | cut -f1) || true
    if [ "${b:-0}" -gt "$peak" ]; then peak=$b; fi
  done
  sleep 1
done
t3=$(clock)
left=$(du -sb "$study"/taken/taak* | sort -n | tail -n 1 | cut -f1)
"$cli" cluster status "$study" > "$work/status.out" || true
t4=$(clock)
echo "prepare $(calc "$t1 - $t0") s, submit $(calc "$t2 - $t1") s, array $(calc "$t3 - $t2") s, status $(calc "$t4 - $t3") s"
merged=0
"$cli" cluster merge "$study" > "$work/merge.out" 2>&1 || merged=$?
t5=$(clock)

models=$(grep -c . "$study/modsel.zft" || true)
prepare=$(calc "$t1 - $t0")
submit=$(calc "$t2 - $t1")
array=$(calc "$t3 - $t2")
status=$(calc "$t4 - $t3")
merge=$(calc "$t5 - $t4")
printf '%d tubes in %d tasks of %d, calibration traces %s, on %d cores here\n' \
  "$tubes" "$tasks" "$per_task" "$traces" "$(nproc)"
printf '  prepare %.1f s, submit %.1f s, job array %.1f s, status %.1f s, merge %.1f s (exit %d)\n' \
  "$prepare" "$submit" "$array" "$status" "$merge" "$merged"
printf '  cores busy with the array: %.0f core-s, %.3f s a tube\n' "$(calc "$array * $(nproc)")" \
  "$(calc "$array * $(nproc) / $tubes")"
printf '  disk: largest task folder %.1f MB while running, %.1f MB when done (%d tubes a task)\n' \
  "$(calc "$peak / 1e6")" "$(calc "$left / 1e6")" "$per_task"
printf '  modsel.zft lines: %s\n' "$models"
# The array's cost on CORES cores: every core busy with tasks of per_task
# tubes one after the other; the last round of tasks as long as one task.
wave=$(calc "$array * $(nproc) / $tasks")
big_tasks=$(((big + per_task - 1) / per_task))
rounds=$(((big_tasks + cores - 1) / cores))
printf '  one task of %d tubes on one core: %.1f s; %d tasks on %d cores: %d rounds, %.1f min\n' \
  "$per_task" "$wave" "$big_tasks" "$cores" "$rounds" "$(calc "$rounds * $wave / 60")"
printf '  prepare, submit and merge grown by %d / %d: %.1f s\n' "$big" "$tubes" \
  "$(calc "($prepare + $submit + $merge) * $big / $tubes")"
echo "study kept in $work"
