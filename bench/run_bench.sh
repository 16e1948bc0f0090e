#!/usr/bin/env bash
# The whole-run benchmark. Generates the full-capacity set (400 files x 2000 points) and a run of
# 10 files, runs tellmar in each without a terminal beside bench/minimal_reader, the least a run
# has to do, and prints each figure next to its target:
#   - wall time: tellmar and the minimal reader in turn (A B A B ...), the median of each and the
#     median of the pairs' ratios (the ratio of one pair holds on a shared machine; single times
#     do not);
#   - instructions: one run under valgrind's callgrind (deterministic);
#   - peak memory: the largest of three runs under /usr/bin/time.
# When the build has tellmar-stats, each of its commands is measured on the full-capacity set too,
# and convert on 400 exports made from it (bench/make_exports.py).
#
#   bench/run_bench.sh [BUILD_DIR] [PAIRS]      BUILD_DIR defaults to build, PAIRS to 15
#
# Needs a build configured with -DTELLMAR_BENCH=ON (for minimal_reader), python3, GNU time and
# valgrind.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
pairs=${2:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in python3 /usr/bin/time valgrind; do
  command -v "$tool" >/dev/null || { echo "run_bench.sh needs $tool"; exit 1; }
done
[ -x "$build/minimal_reader" ] || { echo "no $build/minimal_reader: configure with -DTELLMAR_BENCH=ON"; exit 1; }

instructions() {  # instructions COMMAND...: prints the count of one run in the current folder
  { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" </dev/null 2>&1 >/dev/null ||
    true; } | sed -n 's/.*refs: *//p' | tr -d ,
}

peak_kib() {  # peak_kib COMMAND...: the largest peak resident memory of three runs
  local peak=0 kib
  for _ in 1 2 3; do
    /usr/bin/time -f %M -o "$work/rss" setsid "$@" </dev/null >/dev/null 2>&1 || true
    kib=$(tail -n 1 "$work/rss")
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  echo "$peak"
}

verdict() {  # verdict VALUE LIMIT: "met" when VALUE <= LIMIT
  awk -v value="$1" -v limit="$2" 'BEGIN { print (value <= limit ? "met" : "MISSED") }'
}

millions() { awk -v n="$1" 'BEGIN { printf "%.1f million", n / 1e6 }'; }
mib() { awk -v kib="$1" 'BEGIN { printf "%.1f MiB", kib / 1024 }'; }

python3 "$top/bench/make_bench_data.py" "$work/400" --files 400 --points 2000
python3 "$top/bench/make_bench_data.py" "$work/10" --files 10 --points 2000

tellmar_instructions=0
for files in 400 10; do
  cd "$work/$files"
  echo "== $files files x 2000 points"
  python3 "$top/bench/time_runs.py" . "$pairs" "$build/tellmar" "$build/minimal_reader" \
    >"$work/times"
  head -n 2 "$work/times"
  ratio=$(sed -n 's/^ratio \([0-9.]*\).*/\1/p' "$work/times")
  ir=$(instructions "$build/tellmar")
  reader_ir=$(instructions "$build/minimal_reader")
  kib=$(peak_kib "$build/tellmar")
  reader_kib=$(peak_kib "$build/minimal_reader")
  echo "tellmar / minimal_reader wall time: $(tail -n 1 "$work/times" | sed 's/^ratio //')"
  echo "instructions: tellmar $(millions "$ir"), minimal_reader $(millions "$reader_ir")"
  echo "peak memory: tellmar $(mib "$kib"), minimal_reader $(mib "$reader_kib")"
  if [ "$files" = 400 ]; then
    tellmar_instructions=$ir
    echo "targets: instructions at most 320 million: $(verdict "$ir" 320000000);" \
      "wall time at most 0.8 of the minimal reader's: $(verdict "$ratio" 0.8);" \
      "peak memory at most 16 MiB: $(verdict "$kib" 16384)"
  fi
  cd "$top"
  echo
done

# tellmar-stats on the same full-capacity set: each command at most twice tellmar's instructions.
stats=$build/tellmar-stats
if [ -x "$stats" ]; then
  cd "$work/400"
  echo "== tellmar-stats, 400 files x 2000 points (target: at most 2.0 x tellmar's instructions)"
  for command in check table grms plot; do
    args=("$command")
    [ "$command" = plot ] && args+=(-o "$work/plot.svg")
    status=0
    "$stats" "${args[@]}" </dev/null >/dev/null 2>"$work/stats.err" || status=$?
    if [ "$status" -ne 0 ]; then
      echo "tellmar-stats ${args[*]}: exit status $status: $(head -n 1 "$work/stats.err")"
    fi
    ir=$(instructions "$stats" "${args[@]}")
    kib=$(peak_kib "$stats" "${args[@]}")
    ratio=$(awk -v a="$ir" -v b="$tellmar_instructions" 'BEGIN { printf "%.2f", a / b }')
    echo "tellmar-stats $command: instructions $(millions "$ir") ($ratio x tellmar:" \
      "$(verdict "$ratio" 2.0)), peak memory $(mib "$kib")"
  done
  # spec by wall time beside tellmar's on the same files: one N within 10 runs, N = 2..12 within
  # 100 (the P95/50 limit of the set as the target).
  python3 "$top/bench/time_runs.py" . 5 "$build/tellmar" >"$work/times"
  tellmar_ms=$(sed -n 's/.*median wall *\([0-9.]*\) ms.*/\1/p' "$work/times")
  for points in 12 2..12; do
    limit=$([ "$points" = 12 ] && echo 10 || echo 100)
    python3 "$top/bench/time_runs.py" . 5 "$stats spec --points $points" >"$work/times"
    spec_ms=$(sed -n 's/.*median wall *\([0-9.]*\) ms.*/\1/p' "$work/times")
    runs=$(awk -v a="$spec_ms" -v b="$tellmar_ms" 'BEGIN { printf "%.1f", a / b }')
    echo "tellmar-stats spec --points $points: wall $spec_ms ms, $runs x tellmar's" \
      "$tellmar_ms ms (at most $limit: $(verdict "$runs" "$limit"))"
  done
  cd "$top"

  # convert: 400 exports of 2000 lines into the files tellmar reads, at most three times the
  # instructions of tellmar on the converted files.
  python3 "$top/bench/make_exports.py" "$work/400" "$work/exports"
  cd "$work/exports"
  echo "== tellmar-stats convert, 400 exports x 2000 lines (target: at most 3.0 x tellmar's" \
    "instructions on the converted files)"
  rm -rf "$work/converted"
  status=0
  "$stats" convert --outdir "$work/converted" ./* </dev/null >/dev/null 2>"$work/stats.err" ||
    status=$?
  if [ "$status" -ne 0 ]; then
    echo "tellmar-stats convert: exit status $status: $(head -n 1 "$work/stats.err")"
  fi
  ir=$(instructions "$stats" convert --outdir "$work/converted-again" ./*)  # into a new folder
  kib=$(peak_kib "$stats" convert --force --outdir "$work/converted" ./*)
  cd "$work/converted"
  converted_ir=$(instructions "$build/tellmar")
  ratio=$(awk -v a="$ir" -v b="$converted_ir" 'BEGIN { printf "%.2f", a / b }')
  echo "tellmar-stats convert: instructions $(millions "$ir") ($ratio x tellmar's" \
    "$(millions "$converted_ir"): $(verdict "$ratio" 3.0)), peak memory $(mib "$kib")"
  cd "$top"
fi
