#!/usr/bin/env bash
# Runs docs/farm.md's job-array script on a one-machine Slurm cluster started here, from a temporary
# folder (munged, slurmctld and slurmd of Debian's munge and slurm-wlm, as root, on loopback), and
# checks what it wrote against the same jobs rendered in one process: every planned file once and
# byte-identical, the reports merging to the plan, and a task cancelled mid-run completed by a rerun
# with nothing torn and no temporary left. Every daemon started is stopped by its pid on any exit.
#   tests/farm/slurm-array.sh KILN
set -euo pipefail
kiln=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
graph=$root/examples/showcase.kiln
seeds=0..39
shards=4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "the daemons run as root here (slurmd must); run the test as root."
for program in munged slurmctld slurmd sbatch scancel squeue sinfo; do
  command -v "$program" >/dev/null || fail "$program is missing: scripts/bootstrap installs munge and slurm-wlm."
done

D=$(mktemp -d /tmp/kiln-farm.XXXXXX)
mkdir -p "$D"/{etc,state,spool,log,run,work}
pids=()
stop() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  if [ "$status" -ne 0 ]; then
    for log in "$D"/log/*; do [ -f "$log" ] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }; done
  fi
  rm -rf "$D"
  exit "$status"
}
trap stop EXIT
trap 'exit 1' INT TERM

# Two free loopback ports, so that two runs of the test, or a real cluster, never share one.
free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && ! ss -ltn | grep -q ":$port "; then
      echo "$port"
      return
    fi
  done
  fail "no free port found"
}
ctld_port=$(free_port)
d_port=$(free_port)
while [ "$d_port" = "$ctld_port" ]; do d_port=$(free_port); done
host=$(hostname -s)

# Waits up to $2 seconds for the pid file $1 and records its pid.
record_pid() {
  for _ in $(seq $(($2 * 10))); do
    if [ -s "$1" ]; then
      pids+=("$(cat "$1")")
      return
    fi
    sleep 0.1
  done
  fail "$(basename "$1" .pid) did not start"
}

dd if=/dev/urandom of="$D/etc/munge.key" bs=1024 count=1 status=none
chmod 400 "$D/etc/munge.key"
munged --key-file="$D/etc/munge.key" --socket="$D/run/munge.sock" --pid-file="$D/run/munged.pid" \
  --log-file="$D/log/munge.log" --seed-file="$D/run/munge.seed" -f ||
  fail "munged did not start"
record_pid "$D/run/munged.pid" 10

cat >"$D/etc/slurm.conf" <<CONF
ClusterName=kilntest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
AuthType=auth/munge
AuthInfo=socket=$D/run/munge.sock
CryptoType=crypto/munge
MpiDefault=none
ProctrackType=proctrack/linuxproc
TaskPlugin=task/affinity
ReturnToService=2
SlurmUser=root
SlurmctldPidFile=$D/run/slurmctld.pid
SlurmdPidFile=$D/run/slurmd.pid
SlurmdSpoolDir=$D/spool
StateSaveLocation=$D/state
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SlurmctldLogFile=$D/log/slurmctld.log
SlurmdLogFile=$D/log/slurmd.log
KillWait=5
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=main Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$D/etc/slurm.conf
slurmctld -f "$SLURM_CONF" || fail "slurmctld did not start"
record_pid "$D/run/slurmctld.pid" 10
slurmd -f "$SLURM_CONF" || fail "slurmd did not start"
record_pid "$D/run/slurmd.pid" 10
for _ in $(seq 300); do
  [ "$(sinfo -h -o %T 2>/dev/null)" = idle ] && break
  sleep 0.1
done
[ "$(sinfo -h -o %T 2>/dev/null)" = idle ] || fail "the node did not come up: $(sinfo 2>&1)"

# The script exactly as docs/farm.md shows it.
awk '/<!-- tests\/farm runs this script -->/ {found = 1; next}
     found && /^```/ {if (inside) exit; inside = 1; next}
     inside {print}' "$root/docs/farm.md" >"$D/work/array.sbatch"
grep -q '^#SBATCH --array=0-99' "$D/work/array.sbatch" || fail "no job-array script found in docs/farm.md"

export PATH=$(dirname "$kiln"):$PATH GRAPH=$graph SEEDS=$seeds SHARDS=$shards OUT=$D/work/farm
now() { date +%s.%N; }
seconds() { awk "BEGIN {printf \"%.2f\", $2 - $1}"; }
# Each task bound to a quarter of the cores, as a cluster would bind it, so that the four run at
# once and together use what the one process uses.
cpus=$(($(nproc) / shards))
[ "$cpus" -ge 1 ] || cpus=1
submit() { sbatch --chdir="$D/work" --cpus-per-task="$cpus" --output="$D/log/task-%a.out" "$@" "$D/work/array.sbatch"; }

started=$(now)
kiln render "$graph" --seeds "$seeds" --name '{output}/{seed}' -o "$D/work/local" -q
local_seconds=$(seconds "$started" "$(now)")

# Timed from submission until the last task has left the queue, which sbatch --wait, polling every
# few seconds, would overstate.
started=$(now)
job=$(submit --array=0-$((shards - 1)) --parsable)
job=${job%%;*}
wait_for_end() {
  for _ in $(seq 1200); do
    [ -z "$(squeue -h -j "$1" 2>/dev/null)" ] && return
    sleep 0.05
  done
  fail "job $1 did not end"
}
wait_for_end "$job"
array_seconds=$(seconds "$started" "$(now)")
[ "$(ls "$D/work/farm/reports" | wc -l)" -eq "$shards" ] || fail "not every task wrote its report"
echo "40 jobs: one process ${local_seconds} s, ${shards}-task Slurm array ${array_seconds} s"

kiln plan "$graph" --seeds "$seeds" --name '{output}/{seed}' -o "$D/work/farm" >"$D/work/plan.jsonl"
# Every planned file is there once, the same bytes as rendered in one process, and nothing else is.
check_complete() {
  local planned written
  planned=$(grep -o '"files":\[[^]]*\]' "$D/work/plan.jsonl" | grep -o '"[^"]*\.png"' | tr -d '"' | sort)
  [ "$(echo "$planned" | wc -l)" -eq 120 ] || fail "the plan lists $(echo "$planned" | wc -l) files, not 120"
  [ "$(echo "$planned" | uniq -d)" = "" ] || fail "the plan lists a file twice"
  written=$(cd / && find "$D/work/farm" -type f ! -path '*/reports/*' | sort)
  [ "$planned" = "$written" ] || fail "$1: the files written are not the plan's: $(diff <(echo "$planned") <(echo "$written") | head)"
  for file in $planned; do
    cmp -s "$file" "$D/work/local/${file#"$D/work/farm/"}" || fail "$1: $file differs from the one-process render"
  done
  kiln report merge "$D/work/farm/reports/"*.json >/dev/null || fail "$1: kiln report merge found the reports wrong"
}
check_complete "the array"

# A task cancelled mid-run: its files are taken away and it runs again, on one thread so that it
# is cancelled after its first job and well before its last.
victim=2
kiln plan "$graph" --seeds "$seeds" --name '{output}/{seed}' -o "$D/work/farm" --shard "$victim/$shards" |
  grep -o '"[^"]*\.png"' | tr -d '"' | xargs rm -f
rm -f "$D/work/farm/reports/$victim.json"
job=$(LP_NUM_THREADS=1 submit --array=$victim --parsable)
job=${job%%;*}
first=$(kiln plan "$graph" --seeds "$seeds" --name '{output}/{seed}' -o "$D/work/farm" --shard "$victim/$shards" |
  head -1 | grep -o '"[^"]*\.png"' | tail -1 | tr -d '"')
for _ in $(seq 3000); do [ -f "$first" ] && break; sleep 0.01; done
[ -f "$first" ] || fail "the task to cancel wrote nothing: $(squeue 2>&1)"
scancel "$job"
wait_for_end "$job"
left=$(find "$D/work/farm" -type f ! -path '*/reports/*' | wc -l)
[ "$left" -lt 120 ] || fail "the cancel came after the task had finished"
[ -z "$(find "$D/work/farm" -name '*.tmp')" ] || fail "the cancelled task left temporaries"
[ ! -e "$D/work/farm/reports/$victim.json" ] || fail "the cancelled task wrote its report"
echo "cancelled with $left of 120 files written"

submit --array=$victim --wait >/dev/null || fail "the rerun of task $victim failed"
grep -q '"status": "skipped"' "$D/work/farm/reports/$victim.json" || fail "the rerun skipped nothing"
check_complete "after the rerun"
[ -z "$(find "$D/work" -name '*.tmp')" ] || fail "temporaries left after the rerun"
echo "farm: OK"
