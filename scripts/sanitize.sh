#!/usr/bin/env bash
# Runs the tests under the sanitizers (scripts/test.sh calls it after the normal tests; QG_SANITIZE=0
# there skips it). Needs what scripts/setup.sh installs.
#
#   build/asan  every test, under AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer
#   build/tsan  the test executables of QG_TSAN_TESTS below, under ThreadSanitizer
#
# Both trees are Debug builds (assertions on) without benchmarks, at -Og -g1: with the sanitizers
# that compiles in half the time of -O1 -g, and every report still has its functions and lines.
# Once build/asan is built, its tests run while build/tsan builds: the tests leave the cores idle
# while they wait on processes and files, and the build fills them. Any finding fails the run.
# The only suppressions, of leaks in third-party libraries, are in scripts/lsan.supp.
set -euo pipefail

# The test executables (CMake targets; each test case carries its executable's name as a CTest
# label) whose code runs on several threads of one process, for ThreadSanitizer. Grown or shrunk
# as threads come into or leave the code.
QG_TSAN_TESTS=(
  com_tests                # reference counts of objects released on other threads
  window_test              # windows and message queues used from several threads
  clipboard_test           # the clipboard opened and filled from other threads
  qg_host_numfmt_tests     # font metrics shared by threads that measure at once
  qg_host_excel_tests      # cells_ahead: threads working out the cells ahead of the reader, stopped as the model changes
  convert_run_test         # a whole conversion in one process, cells_ahead beside the reader
  import_fault_sweep_test  # conversions that fail at every host call in turn, cells_ahead stopped midway
)

cd "$(dirname "$0")/.."
root="$PWD"
jobs="$(nproc)"

# Reports with whole stacks. Leak stacks are unwound in full (fast_unwind_on_malloc=0) so that
# the suppressions can name functions of libraries built without frame pointers. A ThreadSanitizer
# report does not stop the test (the rest of its races are reported too), but fails it at exit.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1"
export TSAN_OPTIONS="halt_on_error=0:exitcode=66:second_deadlock_stack=1"

configure() {  # tree, sanitizers
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-Og -g1" -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" \
    -DQG_SANITIZE="$2" -DQG_BUILD_BENCHMARKS=OFF -DQG_PROFILE=off >/dev/null
}
run_tests() {  # tree, ctest arguments...
  local tree="$1"
  shift
  (cd "$tree" && ctest --output-on-failure --timeout 900 -j"$jobs" "$@")
}

configure build/asan address,undefined
configure build/tsan thread
rm -f build/asan/build.log build/asan/ctest.log build/tsan/build.log build/tsan/ctest.log
echo "sanitize: building build/asan" >&2
cmake --build build/asan -j"$jobs" >build/asan/build.log 2>&1 || { cat build/asan/build.log; exit 1; }
echo "sanitize: build/asan built after ${SECONDS} s" >&2

label="^($(IFS='|'; echo "${QG_TSAN_TESTS[*]}"))\$"
echo "sanitize: testing build/asan while building build/tsan" >&2
{
  run_tests build/asan >build/asan/ctest.log 2>&1 && r=0 || r=$?
  echo "sanitize: build/asan tested after ${SECONDS} s" >&2
  exit "$r"
} &
asan=$!
{
  cmake --build build/tsan -j"$jobs" --target "${QG_TSAN_TESTS[@]}" >build/tsan/build.log 2>&1 || {
    cat build/tsan/build.log
    exit 1
  }
  echo "sanitize: build/tsan built after ${SECONDS} s" >&2
  run_tests build/tsan -L "$label" >build/tsan/ctest.log 2>&1 && r=0 || r=$?
  echo "sanitize: build/tsan tested after ${SECONDS} s" >&2
  exit "$r"
} &
tsan=$!

status=0
wait "$asan" || status=1
echo "=== build/asan: AddressSanitizer and UndefinedBehaviorSanitizer, every test"
cat build/asan/ctest.log
wait "$tsan" || status=1
echo "=== build/tsan: ThreadSanitizer, ${QG_TSAN_TESTS[*]}"
[ -f build/tsan/ctest.log ] && cat build/tsan/ctest.log
exit "$status"
