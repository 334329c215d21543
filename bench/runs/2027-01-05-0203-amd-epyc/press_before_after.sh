#!/usr/bin/env bash
# The press through the window of three Linux builds (/work/old, /work/mid, /work/main, preset
# linux), alternated, with the threads free and pinned to two pairs of cores; 21 rounds each.
source /work/main/scripts/lib/setup.sh
trap 'stop_display; stop_session_bus' EXIT
start_display || exit 1
start_session_bus || exit 1
for mode in free "8,9" "3,11"; do
  for i in 1 2; do
    for b in old mid main; do
      if [ $mode = free ]; then pre=""; else pre="taskset -c $mode"; fi
      echo "=== $b, cores: $mode, run $i"
      (cd /work/$b/build/linux && $pre bench/desktop/parvix_bench_window_conversion --rounds 21 --trace /tmp/press-trace-$b.txt 2>&1)
    done
  done
done
