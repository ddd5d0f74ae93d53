#!/usr/bin/env bash
# Everything CI checks (.ci/run calls this). Installs what is missing, then:
#   0. checks that every C++ file is as .clang-format lays it out
#      (clang-format 14, Debian 12's: another version may lay it out
#      differently);
#   1. builds build/ as usual, warnings as errors;
#   2. builds the programs in build-release/ as a package or a user's Release
#      build makes them (-O3, LTO), warnings as errors, so a warning that only
#      the optimiser finds fails here and not in a user's build;
#   3. builds build-asan/ with clang, AddressSanitizer and UndefinedBehavior-
#      Sanitizer at -O1 (no benchmark), and runs every test there;
#   4. builds the test binary in build-tsan/ with ThreadSanitizer and runs the
#      tests labelled "threads": every suite that runs threads of our own
#      (CMakeLists.txt names them);
#   5. runs the fuzzers, the receive path and the escape parser alone, in
#      one time budget (scripts/fuzz.sh);
#   6. runs every test in build/; its summary is the last thing printed.
# The first failure ends the run with a non-zero exit.
#
#   JOBS=N          parallel build and test jobs (default: every core)
#   FUZZ_SECONDS=N  time for the fuzzers in all (default 30; 0 skips them)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

export JOBS="${JOBS:-$(nproc)}"
fuzz_seconds="${FUZZ_SECONDS:-30}"
[[ "$fuzz_seconds" =~ ^[0-9]+$ ]] || { echo "test.sh: FUZZ_SECONDS must be a whole number of seconds" >&2; exit 2; }

# Any sanitizer report fails the test that made it. The only suppressions are
# for memory that Qt and the libraries below it keep on purpose (see the file).
asan_env=(ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:strict_init_order=1"
          LSAN_OPTIONS="suppressions=$repo/scripts/lsan.supp"
          UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
tsan_env=(TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1")
export QT_QPA_PLATFORM=offscreen

# Both sanitizer builds: -O1 for speed with usable stacks, line tables only.
sanitized=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
           -DVEXLUME_WERROR=ON -DVEXLUME_LTO=OFF -DVEXLUME_BENCH=OFF)
ctest_args=(--output-on-failure --timeout 300 -j "$JOBS")

# A heading per step, with the seconds spent so far.
step() { echo "== $1 (at ${SECONDS} s)"; }

bash scripts/setup.sh

step "format (clang-format-14)"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror

step "build"
VEXLUME_WERROR=ON bash scripts/build.sh

step "Release build of the programs, warnings as errors"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXLUME_WERROR=ON \
    -DVEXLUME_TESTS=OFF -DVEXLUME_BENCH=OFF >/dev/null
cmake --build build-release -j "$JOBS"

step "AddressSanitizer and UndefinedBehaviorSanitizer (clang)"
cmake -S . -B build-asan "${sanitized[@]}" -DCMAKE_CXX_COMPILER=clang++ \
    -DVEXLUME_SANITIZE=address,undefined >/dev/null
cmake --build build-asan -j "$JOBS"
(cd build-asan && env "${asan_env[@]}" ctest "${ctest_args[@]}")

step "ThreadSanitizer: the tests labelled threads"
cmake -S . -B build-tsan "${sanitized[@]}" -DVEXLUME_APP=OFF -DVEXLUME_SANITIZE=thread \
    -DVEXLUME_THREAD_TESTS_ONLY=ON >/dev/null
cmake --build build-tsan -j "$JOBS" --target vexlume_tests
(cd build-tsan && env "${tsan_env[@]}" ctest "${ctest_args[@]}" -L '^threads$' --no-tests=error)

if [ "$fuzz_seconds" -gt 0 ]; then
    step "fuzzers, $fuzz_seconds s"
    FUZZ_SECONDS="$fuzz_seconds" bash scripts/fuzz.sh
else
    step "fuzzers skipped (FUZZ_SECONDS=0)"
fi

step "tests"
cd build
ctest "${ctest_args[@]}"
