#!/usr/bin/env bash
# The press through the window of two Linux builds (/work/old and /work/main, preset linux),
# alternated, with both threads free and pinned to two pairs of cores; 11 rounds each.
source /work/main/scripts/lib/setup.sh
trap 'stop_display; stop_session_bus' EXIT
start_display || exit 1
start_session_bus || exit 1
for mode in free "8,9" "3,11"; do
  for i in 1 2 3; do
    for b in old main; do
      if [ $mode = free ]; then pre=""; else pre="taskset -c $mode"; fi
      echo "=== $b, cores: $mode, run $i"
      (cd /work/$b/build/linux && $pre bench/desktop/parvix_bench_window_conversion --rounds 11 --trace /tmp/press-trace-$b.txt 2>&1)
    done
  done
done
