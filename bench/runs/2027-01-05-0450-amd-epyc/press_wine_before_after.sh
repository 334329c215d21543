#!/bin/bash
# The press through the Win32 window under Wine, two builds alternated: BEFORE and ROOT are
# checkouts with build/windows built (parvix_bench_window_conversion.exe).
#   BEFORE=../before ROOT=. press_wine_before_after.sh
source "$ROOT/scripts/lib/setup.sh"
start_display
start_wine >/dev/null 2>&1
lscpu | grep "Model name"
wine --version
for i in 1 2 3; do
  for b in "$BEFORE" "$ROOT"; do
    echo "== $b, 10^6 digits, run $i"
    wine "$b"/build/windows/bench/desktop/parvix_bench_window_conversion.exe --rounds 11 2>&1 | tr -d '\r' | grep -E "path through|alone|press, fields|fastest|peak"
  done
done
for b in "$BEFORE" "$ROOT"; do
  echo "== $b, 9 digits"
  wine "$b"/build/windows/bench/desktop/parvix_bench_window_conversion.exe --digits 9 --rounds 31 2>&1 | tr -d '\r' | grep -E "press, fields|fastest"
done
stop_wine
stop_display
