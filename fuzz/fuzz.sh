#!/usr/bin/env bash
# Builds the fuzzers with clang (build-fuzz/) and runs each for the given
# number of seconds (default 600), starting from a seed corpus made of the
# test fixtures and the saved regression inputs. Findings are written to
# build-fuzz/findings/<target>/; a finding worth keeping goes to
# fuzz/regressions/<target>/, which the tests replay.
#   fuzz/fuzz.sh [seconds] [target...]     targets: records inyag
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(records inyag)
build=build-fuzz

CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DYAGI_FUZZ=ON -DYAGI_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

fixtures=(examples/*/ tests/*/fixtures/*/)
mark=$'\n#=#\n'

seed_records() {
  local out="$1" n=0 d f
  for d in "${fixtures[@]}"; do
    # The first byte picks the layout: 0 (I5,4F10.5), 1 (2F10.3),
    # 2 (5F10.4), 3 (I4), 4 (80A), 5 (79A), 6 (3I3,2F8.2), 7 (F40.0).
    for f in "0:CONFIG.DAT" "1:CONFIG.DAT" "2:WEIGHTS.DAT" "3:MODE.DAT" \
             "4:INPUT.YAG" "5:INPUT.YAG" "6:CONFIG.DAT" "7:WEIGHTS.DAT"; do
      [ -f "$d${f#*:}" ] || continue
      { printf "\\x0${f%%:*}"; cat "$d${f#*:}"; } > "$out/fixture-$((n++))"
    done
  done
}

seed_inyag() {
  local out="$1" n=0 d
  for d in "${fixtures[@]}"; do
    [ -f "$d/INPUT.YAG" ] || continue
    { cat "$d/INPUT.YAG"; printf '%s' "$mark"; cat "$d/CONFIG.DAT"; printf '%s' "$mark";
      cat "$d/WEIGHTS.DAT"; } > "$out/fixture-$((n++))"
  done
}

pids=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  "seed_$t" "$corpus"
  [ -d "fuzz/regressions/$t" ] && cp fuzz/regressions/"$t"/* "$corpus"/ 2>/dev/null || true
  "$build/fuzz/fuzz_$t" "$corpus" -max_total_time="$secs" -max_len=4096 \
      -artifact_prefix="$findings/" -print_final_stats=1 \
      > "$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then status=1; echo "fuzz_${targets[$i]}: finding, see $build/fuzz-${targets[$i]}.log"; fi
  grep -E "stat::number_of_executed_units|stat::new_units_added" "$build/fuzz-${targets[$i]}.log" | sed "s/^/fuzz_${targets[$i]}: /"
done
exit $status
