#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UBSan, and runs
# each for SECONDS (default 60) on a working copy of its seed corpus.
# Usage: fuzz/run-fuzzers.sh [SECONDS] [TARGET...]
# RUNS=N ends each target after N runs if that comes first; MERGE=1 then
# minimises fuzz/corpus/TARGET afresh with what the run grew (-merge=1:
# only inputs that reach something the kept ones do not), which CI
# replays. NICE=N runs
# the targets at that niceness (on a shared machine). JOBS=N runs N
# processes of each target at once, their executions summed; CPUS=LIST
# keeps them on those CPUs (taskset -c LIST). SANITIZERS=undefined builds
# the targets (in build-fuzz-undefined) with UBSan alone, about twice as
# fast as with AddressSanitizer too: for a long campaign, whose corpus the
# sanitizer build's replay test then runs under both. TRACE_CMP=0 builds
# them (in a build folder ending in -notrace) without the compiled-in
# tracing of comparisons, which takes half the time of the naming targets:
# a replay of their corpora ran 1.7 to 2.8 times as fast, but blind to the
# values compared (but for memcmp's and the like, which libFuzzer still
# intercepts), so for the later part of a campaign on a corpus that a
# traced build grew.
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

sanitizers=${SANITIZERS:-address,undefined}
build=build-fuzz
[ "$sanitizers" = address,undefined ] || build=build-fuzz-${sanitizers//,/-}
flags=
if [ "${TRACE_CMP:-1}" = 0 ]; then
  build=$build-notrace
  flags=-fno-sanitize-coverage=trace-cmp
fi
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS="$flags" -DTALVENOR_FUZZ=ON -DTALVENOR_FUZZ_SANITIZERS="$sanitizers" \
      -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# The longest input worth making, where a longer one only repeats what a
# shorter one does: the text conversions go character by character (a
# character or a surrogate pair is at most 4 bytes, and 256 bytes still
# reach libFuzzer's highest loop-count bucket), and the small-folder naming
# target reads at most 24 lines of at most 20 bytes. The folder naming
# target's time grows with the folder: a name with a blank is an alias in
# 4 bytes, so 2048 bytes hold over 500 aliases of one stem, past both
# places (10 and 100) where the number grows a digit; four-digit numbers
# are the unit tests' (aliases 998 to 1199 and 9999 to 10020). The finder
# and case-resolution targets check a look-up per entry and component;
# what a larger folder adds is its DOSBox naming, fuzzed by the naming
# targets, and 1024 bytes still hold 200 entries, or 100 aliases of one
# stem. The escapers target escapes its texts character by character and
# cuts area names at 35 and directories at 66: 1024 bytes hold three
# areas at full width with a title, time and reason each longer than a
# screen line. Elsewhere libFuzzer's own limit (4096, or the largest seed)
# stands.
max_len() {
  case $1 in
    text_codes) echo 256 ;;
    dosbox_names_small) echo 512 ;;
    dosbox_names) echo 2048 ;;
    entry_finder | case_resolution | escapers) echo 1024 ;;
  esac
}

pin=()
[ -z "${CPUS:-}" ] || pin=(taskset -c "$CPUS")

status=0
for t in "${targets[@]}"; do
  work=$build/corpus/$t
  mkdir -p "$work" "$build/artifacts/$t"
  echo "== fuzz_$t for ${seconds}s, ${JOBS:-1} process(es)"
  # New inputs go to the working corpus; fuzz/corpus/$t is only read. The
  # processes of one target share the working corpus (libFuzzer reloads
  # it), so what one finds the others build on.
  # A feature seen more than 16 times leaves the entropic scheduler's set
  # of rare features (libFuzzer keeps every feature seen fewer than 255
  # times there, and searches that set for each feature of each run). That
  # search took two thirds of dosbox_names_small's time in its first
  # minute, which ran 2.4 times faster with this; run beside a process
  # without it on the same corpus for ten minutes and more, the targets
  # gained 3 to 16%.
  args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix=$build/artifacts/$t/
        -entropic_feature_frequency_threshold=16)
  limit=()
  [ -z "$(max_len "$t")" ] || limit=(-max_len="$(max_len "$t")")
  [ -z "${RUNS:-}" ] || args+=(-runs="$RUNS")
  rm -f "$build"/fuzz_$t.*.log
  pids=()
  for ((j = 1; j <= ${JOBS:-1}; j++)); do
    nice -n "${NICE:-0}" "${pin[@]}" "$build/fuzz/fuzz_$t" "${args[@]}" "${limit[@]}" \
      "$work" "fuzz/corpus/$t" \
      > "$build/fuzz_$t.$j.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  if [ "${MERGE:-0}" = 1 ]; then
    # Minimised afresh: the named seeds stay, then of the old corpus and
    # the run's only the inputs that reach features the kept ones do not.
    merged=$build/merged/$t
    rm -rf "$merged" && mkdir -p "$merged"
    for f in fuzz/corpus/$t/*; do
      [[ $(basename "$f") =~ ^[0-9a-f]{40}$ ]] || cp "$f" "$merged/"
    done
    if nice -n "${NICE:-0}" "${pin[@]}" "$build/fuzz/fuzz_$t" -merge=1 "${limit[@]}" "$merged" \
        "fuzz/corpus/$t" "$work" > "$build/merge_$t.log" 2>&1; then
      rm -rf "fuzz/corpus/$t" && cp -r "$merged" "fuzz/corpus/$t"
    else
      status=1
    fi
  fi
  for ((j = 1; j <= ${JOBS:-1}; j++)); do
    grep -E '^(#[0-9]+[[:space:]]+DONE|==[0-9]+==|SUMMARY|Test unit written)' "$build/fuzz_$t.$j.log" || true
  done
  cat "$build"/fuzz_$t.*.log | awk -v jobs="${JOBS:-1}" '
    /^stat::number_of_executed_units/ { runs += $2 }
    END { printf "   %d executions in all (%d process(es))\n", runs, jobs }'
  echo "   (full logs: $build/fuzz_$t.N.log)"
done
exit $status
