#!/bin/bash
# The press through the GTK window timed by two builds' benchmarks, alternated run by run on one
# display: BEFORE and ROOT are checkouts with build/linux built (parvix_bench_window_conversion).
#   press_harness_before_after.sh BEFORE ROOT [RUNS]
before=$1
root=$2
runs=${3:-5}
source "$root/scripts/lib/setup.sh"
start_display
start_session_bus
lscpu | grep "Model name"
for i in $(seq "$runs"); do
    for build in "$before" "$root"; do
        echo "== $build run $i"
        taskset -c 10 "$build/build/linux/bench/desktop/parvix_bench_window_conversion" --rounds 31 2>&1 |
            grep -E "alone|written|fastest"
    done
done
for build in "$before" "$root"; do
    echo "== $build, 9 digits"
    taskset -c 10 "$build/build/linux/bench/desktop/parvix_bench_window_conversion" --digits 9 \
        --rounds 201 2>&1 | grep -E "written|fastest"
done
stop_session_bus
stop_display
