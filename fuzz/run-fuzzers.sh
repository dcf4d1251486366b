#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UBSan, and runs
# each for SECONDS (default 60) on a working copy of its seed corpus.
# Usage: fuzz/run-fuzzers.sh [SECONDS] [TARGET...]
# RUNS=N ends each target after N runs if that comes first; MERGE=1 then
# merges what the run grew into fuzz/corpus/TARGET (-merge=1: only inputs
# that reach something the kept ones do not), which CI replays. NICE=N runs
# the targets at that niceness (on a shared machine).
# Needs clang and libclang-rt-14-dev (apt-get install clang libclang-rt-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(control_file filecfg dos_match group_digits dosbox_config dosbox_names
                                 dosbox_names_small
                                 description_list text_codes command_line host_values entry_finder
                                 case_resolution files_ra filecfg_pro filespecs escapers)

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTALVENOR_FUZZ=ON -DBUILD_TESTING=OFF > /dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# The longest input worth making, where a longer one only repeats what a
# shorter one does: the text conversions go character by character (a
# character or a surrogate pair is at most 4 bytes, and 256 bytes still
# reach libFuzzer's highest loop-count bucket), and the small-folder naming
# target reads at most 24 lines of at most 20 bytes. Elsewhere libFuzzer's
# own limit (4096, or the largest seed) stands.
max_len() {
  case $1 in
    text_codes) echo 256 ;;
    dosbox_names_small) echo 512 ;;
  esac
}

status=0
for t in "${targets[@]}"; do
  work=build-fuzz/corpus/$t
  mkdir -p "$work" build-fuzz/artifacts/$t
  echo "== fuzz_$t for ${seconds}s"
  # New inputs go to the working corpus; fuzz/corpus/$t is only read.
  log=build-fuzz/fuzz_$t.log
  runs=()
  [ -z "${RUNS:-}" ] || runs=(-runs="$RUNS")
  [ -z "$(max_len "$t")" ] || runs+=(-max_len="$(max_len "$t")")
  if ! nice -n "${NICE:-0}" build-fuzz/fuzz/fuzz_$t -max_total_time="$seconds" "${runs[@]}" \
      -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/$t/ "$work" "fuzz/corpus/$t" \
      > "$log" 2>&1; then
    status=1
  fi
  if [ "${MERGE:-0}" = 1 ]; then
    nice -n "${NICE:-0}" build-fuzz/fuzz/fuzz_$t -merge=1 "fuzz/corpus/$t" "$work" \
      > "build-fuzz/merge_$t.log" 2>&1 || status=1
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss|==[0-9]+==|SUMMARY|Test unit written)' "$log" || true
  echo "   (full log: $log)"
done
exit $status
