#!/usr/bin/env bash
# Builds the receive-path fuzzer with clang, ASan and UBSan, and runs it on a
# copy of the seed corpus (the repository stays clean), with inputs of up to
# 64 KiB. The pixel loops named in fuzz/coverage_ignore.txt are left out of
# the coverage feedback, not out of the sanitizers.
#
#   FUZZ_SECONDS=20 bash scripts/fuzz.sh        # default 60 s
#   FUZZ_BUILD_DIR=...  build directory          (default <repo>/fuzz-build)
#   FUZZ_ARTIFACTS=...  where crash inputs go    (default <build>/artifacts)
#   FUZZ_JOBS=N         parallel fuzzing workers (default 1)
#   FUZZ_CORPUS=dir     keep the grown corpus there across runs (default: a
#                       temporary copy of the seeds, removed afterwards)
#   FUZZ_TIMEOUT=s      one input taking longer counts as a hang (default 25)
#   extra arguments are passed to the fuzzer, e.g. a crash file to replay it.
#
# Exits non-zero when the fuzzer finds a crash, a leak or a failed check.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$repo/fuzz-build}"
artifacts="${FUZZ_ARTIFACTS:-$build/artifacts}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-1}"

cmake -S "$repo" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug \
    -DVEXLUME_FUZZ=ON -DVEXLUME_TESTS=OFF -DVEXLUME_BENCH=OFF -DVEXLUME_APP=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=$repo/fuzz/coverage_ignore.txt -g -O1"
# The coverage ignore list is no build input ninja knows of: rebuild from
# scratch when it changed.
ignore_sum="$(cksum < "$repo/fuzz/coverage_ignore.txt")"
if [ "$(cat "$build/coverage_ignore.sum" 2>/dev/null)" != "$ignore_sum" ]; then
    ninja -C "$build" -t clean >/dev/null
    echo "$ignore_sum" > "$build/coverage_ignore.sum"
fi
ninja -C "$build" receive_fuzz

if [ -n "${FUZZ_CORPUS:-}" ]; then
    corpus="$FUZZ_CORPUS"
    mkdir -p "$corpus"
else
    corpus="$(mktemp -d "${TMPDIR:-/tmp}/vexlume-corpus.XXXXXX")"
    trap 'rm -rf "$corpus"' EXIT
fi
cp "$repo"/fuzz/corpus/* "$corpus"/
mkdir -p "$artifacts"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

# Lengths up to 64 KiB from the start: the length limit would otherwise grow
# only slowly from the longest seed (and start over in every fork job).
args=(-max_total_time="$seconds" -max_len=65536 -len_control=0 -timeout="${FUZZ_TIMEOUT:-25}" -dict="$repo/fuzz/receive_fuzz.dict"
      -artifact_prefix="$artifacts/" -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then
    args+=(-fork="$jobs")
fi

status=0
"$build/receive_fuzz" "${args[@]}" "$@" "$corpus" || status=$?
if [ "$status" -ne 0 ]; then
    echo "fuzz.sh: receive_fuzz failed (exit $status); reproducer(s) in $artifacts/" >&2
    ls -l "$artifacts"/ >&2 || true
fi
exit "$status"
