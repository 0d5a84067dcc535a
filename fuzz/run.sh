#!/bin/bash
# Builds the fuzz targets with clang and runs each for SECONDS on its seeds, one after the
# other at low priority. Fails on any finding: a crash, a sanitizer report, a leak, an input
# that takes over 10 s or more than 2 GB. Coverage counters and the sanitizers make every
# input slower here than in the program, so the 10 s catch hangs; the time that a picture
# may take in the program (2 s) is held by the corpus gate in tests/hostile. Findings go to
# BUILD_FOLDER/fuzz/findings/, the inputs that each run adds to BUILD_FOLDER/fuzz/corpus/.
# Usage: fuzz/run.sh SECONDS [BUILD_FOLDER] (default: build-fuzz beside this folder).
set -uo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS [BUILD_FOLDER]}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build-fuzz}
targets=(fuzz_load_image fuzz_pcx fuzz_canvas fuzz_heif fuzz_webp fuzz_jxl fuzz_exif fuzz_colour)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DTAVELIN_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build "$build" -j 2 --target "${targets[@]}" fuzz_seeds ||
    { echo "fuzz build failed" >&2; exit 1; }

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

findings=$build/fuzz/findings
mkdir -p "$findings"
status=0
for target in "${targets[@]}"; do
    name=${target#fuzz_}
    corpus=$build/fuzz/corpus/$name
    log=$build/fuzz/$target.log
    started=$build/fuzz/$target.started
    mkdir -p "$corpus"
    touch "$started"
    before=$(find "$findings" -name "$name-*" | wc -l)
    # Fork mode keeps going after a finding, so one run reports them all; a job of its
    # own per batch also keeps one input's leftovers from the next.
    nice -n 10 "$build/fuzz/$target" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 \
        -ignore_ooms=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=262144 -print_final_stats=1 -artifact_prefix="$findings/$name-" \
        "$corpus" "$build/fuzz/seeds/$name" >"$log" 2>&1
    code=$?
    runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
    found=$(($(find "$findings" -name "$name-*" | wc -l) - before))
    echo "$target: ${runs:-0} runs in $seconds s, $found findings, exit $code (log: $log)"
    if [ "$code" -ne 0 ] || [ "$found" -ne 0 ]; then
        status=1
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | sort | uniq -c | head -20
        find "$findings" -name "$name-*" -newer "$started" | head -20 |
            sed "s|^|  reproduce: $build/fuzz/$target |"
    fi
done
exit $status
