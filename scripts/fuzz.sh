#!/usr/bin/env bash
# Builds the fuzz targets with clang, ASan and UBSan, and runs each on a copy
# of the seed corpus (the repository stays clean), with inputs of up to
# 64 KiB. The targets share the time: the escape parser alone (esc_parser_fuzz)
# a fifth, the whole receive path (receive_fuzz) the rest. The pixel loops
# named in fuzz/coverage_ignore.txt are left out of the coverage feedback, not
# out of the sanitizers.
#
#   FUZZ_SECONDS=20 bash scripts/fuzz.sh        # default 60 s in all
#   FUZZ_TARGETS="esc_parser_fuzz"  run only these (default: both; one alone
#                       gets all the time)
#   FUZZ_BUILD_DIR=...  build directory          (default <repo>/fuzz-build)
#   FUZZ_ARTIFACTS=...  where crash inputs go    (default <build>/artifacts)
#   FUZZ_JOBS=N         parallel fuzzing workers (default 1)
#   FUZZ_CORPUS=dir     keep the grown corpora there across runs, one folder
#                       per target (default: temporary copies of the seeds,
#                       removed afterwards)
#   JOBS=N              parallel build jobs (default: ninja's)
#   FUZZ_TIMEOUT=s      one input taking longer counts as a hang (default 25)
#   extra arguments are passed to the fuzzer, e.g. a crash file to replay it
#   (with FUZZ_TARGETS naming the target that found it).
#
# Exits non-zero when a fuzzer finds a crash, a leak or a failed check.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$repo/fuzz-build}"
artifacts="${FUZZ_ARTIFACTS:-$build/artifacts}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-1}"
read -r -a targets <<< "${FUZZ_TARGETS:-receive_fuzz esc_parser_fuzz}"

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
ninja -C "$build" ${JOBS:+-j "$JOBS"} "${targets[@]}"

# Seconds for one target: the parser alone needs little; with both, it gets
# a fifth (at least one second) and the receive path what is left.
seconds_for() {
    if [ "${#targets[@]}" -eq 1 ]; then echo "$seconds"; return; fi
    local parser=$(( seconds / 5 > 0 ? seconds / 5 : 1 ))
    case "$1" in
        esc_parser_fuzz) echo "$parser" ;;
        *) echo $(( seconds > parser ? seconds - parser : 1 )) ;;
    esac
}

if [ -n "${FUZZ_CORPUS:-}" ]; then
    corpora="$FUZZ_CORPUS"
    mkdir -p "$corpora"
else
    corpora="$(mktemp -d "${TMPDIR:-/tmp}/vexlume-corpus.XXXXXX")"
    trap 'rm -rf "$corpora"' EXIT
fi
mkdir -p "$artifacts"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

status=0
for target in "${targets[@]}"; do
    corpus="$corpora/$target"
    mkdir -p "$corpus"
    # The received streams in the seeds are escape sequences for the parser too.
    cp "$repo"/fuzz/corpus/* "$corpus"/
    # Lengths up to 64 KiB from the start: the length limit would otherwise
    # grow only slowly from the longest seed (and start over in every fork job).
    args=(-max_total_time="$(seconds_for "$target")" -max_len=65536 -len_control=0 -timeout="${FUZZ_TIMEOUT:-25}"
          -dict="$repo/fuzz/receive_fuzz.dict" -artifact_prefix="$artifacts/$target-" -print_final_stats=1)
    if [ "$jobs" -gt 1 ]; then
        args+=(-fork="$jobs")
    fi
    "$build/$target" "${args[@]}" "$@" "$corpus" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "fuzz.sh: $target failed (exit $status); reproducer(s) in $artifacts/" >&2
        ls -l "$artifacts"/ >&2 || true
        break
    fi
done
exit "$status"
