#!/usr/bin/env bash
# Runs every test: set-up, native build and unit tests, the site simulator's
# tests and the command-line tool against it (the fault matrix among them),
# the thread sanitizer and the address and undefined-behaviour sanitizers on
# the native tests, the cross build, the Windows tests under Wine and a
# two-minute soak of the real window. Fails when any fails.
#
# scripts/test.sh --quick: a check while working on a change, not the whole
# suite: the native build and tests, then the cross build and the Wine tests
# of the window's pages and dialogs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

quick=0
if [ "${1:-}" = "--quick" ]; then quick=1; fi

# Each step's time, printed as it ends and again at the end.
steps=()
step_name=""
step_started=0
step() {
  step_end
  echo "== $1"
  step_name=$1
  step_started=$SECONDS
}
step_end() {
  if [ -n "$step_name" ]; then
    local took=$((SECONDS - step_started))
    steps+=("$(printf '%4d:%02d  %s' $((took / 60)) $((took % 60)) "$step_name")")
    echo "   ($((took / 60)) min $((took % 60)) s)"
  fi
  step_name=""
}
summary() {
  step_end
  echo "== time of each step"
  printf '%s\n' "${steps[@]}"
  printf '%4d:%02d  in all\n' $((SECONDS / 60)) $((SECONDS % 60))
}

# Two tests under Wine at a time, each in a Wine slot of its own (a prefix
# and a virtual display): see scripts/wine-slot.sh.
wine_tests() {
  # shellcheck source=/dev/null
  source "$root/scripts/wine-env.sh" build/win 2
  ctest --test-dir build/win --output-on-failure --timeout 180 -j 2 "$@"
  wine_env_stop
}

step "set-up"
"$root/scripts/setup.sh"

jobs=2
step "native build"
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j "$jobs"
step "native tests"
ctest --test-dir build/native --output-on-failure --timeout 300 -j "$jobs"

if [ "$quick" = 1 ]; then
  step "quick: cross build"
  cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build build/win -j "$jobs"
  step "quick: the Wine tests of the window's pages and dialogs"
  wine_tests -R '^(MainWindowTest|DialogsTest)\.'
  summary
  echo "== quick checks passed (the whole suite is scripts/test.sh)"
  exit 0
fi

step "thread sanitizer: the engine's concurrent paths, the command line's end"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMTRIX_SANITIZE=thread \
  -DVEMTRIX_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target vemtrix_thread_tests vemtrix-cli
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
build/tsan/tests/vemtrix_thread_tests --gtest_brief=1
# The command line ended by Ctrl-C in the middle of a search, a deep scan and an alert.
VEMTRIX_CLI=build/tsan/vemtrix-cli python3 tests/e2e/cli_program_end_test.py
unset TSAN_OPTIONS

step "address and undefined-behaviour sanitizers: the native unit and thread tests, the command line's end"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMTRIX_SANITIZE=address,undefined \
  -DVEMTRIX_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j "$jobs" --target vemtrix_unit_tests vemtrix_thread_tests vemtrix-cli
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
build/asan/tests/vemtrix_unit_tests --gtest_brief=1
build/asan/tests/vemtrix_thread_tests --gtest_brief=1
VEMTRIX_CLI=build/asan/vemtrix-cli python3 tests/e2e/cli_program_end_test.py
unset ASAN_OPTIONS UBSAN_OPTIONS

step "cross build (Windows)"
cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build/win -j "$jobs"

step "Windows tests under Wine, two at a time"
wine_tests

step "the soak: the real window used at random for two minutes"
# A fixed seed, so that a failure here can be repeated as it happened.
"$root/scripts/soak.sh" 2 20261210

summary
echo "== all tests passed"
