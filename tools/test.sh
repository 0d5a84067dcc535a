#!/bin/bash
# Installs what is missing, builds with warnings as errors, checks the code with clang-format
# and clang-tidy, runs each fuzz target for a minute, runs every test twice: in an
# optimised build and in an AddressSanitizer + UndefinedBehaviorSanitizer build, runs the
# decoders' and pictures' tests once more under ThreadSanitizer, and builds and checks the
# Debian package.
set -uo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

ensure_packages "${build_packages[@]}" "${test_packages[@]}" "${package_packages[@]}" || exit 1

# On CI the picture corpus lies beside the clone; without it the corpus gate would skip and the
# fuzzers would start from nothing, and a green run would hide both.
corpus=../shared/corpus
if [ "${CI:-}" = true ] && [ ! -d "$corpus" ]; then
    echo "test: CI=true, but there is no picture corpus at $PWD/$corpus" >&2
    exit 1
fi

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Configures and builds one flavour into its folder; stops the run when it does not build.
build()
{
    local folder=$1
    shift
    cmake -S . -B "$folder" -G Ninja -DBUILD_TESTING=ON -DTAVELIN_WERROR=ON "$@" >/dev/null &&
        cmake --build "$folder" || { echo "build failed: $folder" >&2; exit 1; }
}

build build-ci -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The sanitizers' build at -O1, as AddressSanitizer's authors advise: its tests run three times
# as fast as at -O0.
build build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DTAVELIN_SANITIZE=ON

# Each stage runs whatever the ones before it gave; the last lines say which failed, and
# repeat what a failed stage printed of its faults, since a CI log may show only its end.
failed=()
fuzz_summary=$(mktemp)
echo "=== lint"
tools/lint.sh build-ci || failed+=(lint)
# The decoders use the machine's cores within a decode: their tests and the pictures' run
# under ThreadSanitizer too, built and run beside the fuzzers, which keep one core busy.
tsan_tests='^(ToolkitDecoding|ToolkitColour|ScreenColours|DecodingThread|PhotoCodecsModule|'
tsan_tests+='AvifSequences|ToolkitCanvas|HdrAvif|HdrLattice|PngHeldReduced)'
tsan_build_log=$(mktemp)
tsan_log=$(mktemp)
trap 'rm -f "$fuzz_summary" "$tsan_build_log" "$tsan_log"' EXIT
(
    cmake -S . -B build-tsan -G Ninja -DBUILD_TESTING=ON -DTAVELIN_WERROR=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_THREAD_SANITIZE=ON >/dev/null &&
        cmake --build build-tsan -j 1 --target tavelin_toolkit_tests >"$tsan_build_log" 2>&1 ||
        { cat "$tsan_build_log"; echo "build failed: build-tsan"; exit 1; }
    TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp" \
        ctest --test-dir build-tsan --output-on-failure -R "$tsan_tests"
) >"$tsan_log" 2>&1 &
tsan=$!
echo "=== fuzzing, 60 s a target"
fuzz/run.sh 60 "$PWD/build-fuzz" 2>&1 | tee "$fuzz_summary" || failed+=(fuzzing)
echo "=== ThreadSanitizer: the decoders' and the pictures' tests"
wait "$tsan" || failed+=("thread sanitizer")
cat "$tsan_log"
for folder in build-ci build-asan; do
    echo "=== tests in $folder"
    ctest --test-dir "$folder" --output-on-failure -j "$(nproc)" || failed+=("tests in $folder")
done
echo "=== Debian package"
if tools/package.sh; then
    tools/check_package.sh dist/tavelin_*.deb || failed+=("package check")
else
    echo "package build failed" >&2
    failed+=("package build")
fi
if [ ${#failed[@]} -gt 0 ]; then
    if [[ " ${failed[*]} " == *" fuzzing "* ]]; then
        grep -vE ', 0 findings, exit 0 ' "$fuzz_summary" >&2
    fi
    if [[ " ${failed[*]} " == *" thread sanitizer "* ]]; then
        grep -E '^(SUMMARY: ThreadSanitizer|build failed)|\*\*\*Failed' "$tsan_log" >&2
    fi
    for folder in build-ci build-asan; do
        if [[ " ${failed[*]} " == *" tests in $folder "* ]]; then
            echo "failed in $folder:" >&2
            sed 's/^/  /' "$folder/Testing/Temporary/LastTestsFailed.log" >&2
        fi
    done
    printf 'test: failed: %s\n' "$(IFS=,; echo "${failed[*]}")" >&2
    exit 1
fi
echo "test: every stage passed"
