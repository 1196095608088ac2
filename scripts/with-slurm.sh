#!/usr/bin/env bash
# Runs a command on a private one-node Slurm cluster on this machine: a munge key and daemon, a
# generated slurm.conf, slurmctld and slurmd, all in a temporary folder and all stopped afterwards.
# The command sees SLURM_CONF (and sbatch, squeue, ... reach the private cluster). When Slurm cannot
# start here, prints why and exits 77, the code CTest reads as "skipped".
set -uo pipefail

for tool in munged mungekey slurmctld slurmd sbatch scontrol; do
    command -v "$tool" >/dev/null || { echo "with-slurm: no '$tool' here (Debian: slurm-wlm, munge)" >&2; exit 77; }
done

dir=$(mktemp -d /tmp/quorrin-slurm.XXXXXX)
stop() {
    if [ -f "$dir/slurm.conf" ]; then
        SLURM_CONF="$dir/slurm.conf" scontrol shutdown >/dev/null 2>&1
        for pidfile in "$dir/slurmctld.pid" "$dir/slurmd.pid"; do
            pid=$(cat "$pidfile" 2>/dev/null) || continue
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -9 "$pid" 2>/dev/null
        done
    fi
    pid=$(cat "$dir/munged.pid" 2>/dev/null) && kill "$pid" 2>/dev/null
    rm -rf "$dir"
}
trap stop EXIT
cannot() {
    echo "with-slurm: Slurm cannot start here: $1" >&2
    for log in "$dir"/*.log; do [ -f "$log" ] && { echo "--- $log" >&2; tail -5 "$log" >&2; }; done
    exit 77
}

# Two ports nothing listens on.
free_port() {
    local p
    for _ in $(seq 100); do
        p=$((20000 + RANDOM % 40000))
        (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
    done
    return 1
}
ctld_port=$(free_port) && node_port=$(free_port) || cannot "no free port"
[ "$ctld_port" != "$node_port" ] || node_port=$((ctld_port + 1))

mungekey -c -k "$dir/munge.key" -f >/dev/null 2>&1 || cannot "mungekey failed"
munged -f --key-file="$dir/munge.key" --socket="$dir/munge.socket" --pid-file="$dir/munged.pid" \
    --log-file="$dir/munged.log" --seed-file="$dir/munged.seed" >/dev/null 2>&1 || cannot "munged failed"

host=$(hostname -s)
mkdir -p "$dir/state" "$dir/spool"
cat >"$dir/slurm.conf" <<CONF
ClusterName=quorrin
SlurmctldHost=$host(127.0.0.1)
SlurmUser=$(id -un)
SlurmdUser=$(id -un)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
AuthType=auth/munge
AuthInfo=socket=$dir/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
SchedulerParameters=sched_interval=1
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
MinJobAge=30
InactiveLimit=0
KillWait=5
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=quorrin Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$dir/slurm.conf"
slurmctld -f "$SLURM_CONF" >/dev/null 2>&1 || cannot "slurmctld failed"
slurmd -f "$SLURM_CONF" >/dev/null 2>&1 || cannot "slurmd failed"
for _ in $(seq 100); do
    sinfo -h -o %T 2>/dev/null | grep -q idle && break
    sleep 0.2
done
sinfo -h -o %T 2>/dev/null | grep -q idle || cannot "the node did not come up ($(sinfo -h -o %T 2>&1 | head -1))"
"$@"
