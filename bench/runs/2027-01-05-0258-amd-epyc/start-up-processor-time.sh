#!/usr/bin/env bash
# Processor time of each program's start-up under Wine, as `perf stat -e task-clock` of
# parvix_bench_first_paint counts it (the program, the `wine` loader and the poller; the
# persistent Wine server is not counted), and the resident memory that the poller reads 300 ms
# after the first paint (--settle 300). The programs are alternated round by round,
# after one round that only warms the caches, on a bare Xvfb with a persistent Wine server.
#
#   start-up-processor-time.sh ROOT RUNS LABEL=PROGRAM.exe ...
#
# ROOT is a checkout with build/bench-linux (parvix_bench_first_paint) and the Wine prefix
# build/bench-windows/wine; the programs are named relative to the current folder, with
# code.ico beside them. Prints one line a start: label, processor ms, wall ms, resident KiB.
set -euo pipefail
root=$(cd "$1" && pwd)
runs=$2
shift 2
source "$root/scripts/lib/setup.sh"
export WINEPREFIX=${WINEPREFIX:-$root/build/bench-windows/wine}
first_paint=$root/build/bench-linux/bench/desktop/parvix_bench_first_paint
counts=$(mktemp)
trap 'rm -f "$counts"; stop_wine; stop_x_server' EXIT
start_x_server --bare
start_wine
programs=("$@")
count=${#programs[@]}
echo "# $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')," \
    "load $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 0 "$runs"); do
    for turn in $(seq 0 $((count - 1))); do
        entry=${programs[$(((round + turn) % count))]}
        figures=$(perf stat -x, -e task-clock -o "$counts" \
            "$first_paint" --column 60 --settle 300 -- wine "${entry#*=}")
        sleep 0.2
        if [ "$round" -gt 0 ]; then
            echo "${entry%%=*} $(awk -F, '/task-clock/ { print $1 }' "$counts") $figures"
        fi
    done
done
