#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: a normal build, the style
# checks, a build under AddressSanitizer and UndefinedBehaviorSanitizer, and
# the fuzz targets. Warnings are errors in these builds. Each stage's time is
# printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

timings=()
stage() {
  local name=$1; shift
  echo "== $name =="
  local start=$SECONDS
  "$@"
  timings+=("$(printf '%5d s  %s' $((SECONDS - start)) "$name")")
}

# Most tests wait on lines, programs and timers rather than the processor,
# so twice as many run at once as there are cores (on two cores: 134 s
# instead of 205, under the sanitizers 280-300 s instead of 393; the few
# that need the machine to themselves are marked to run alone).
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORNA_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$((jobs * 2))"
}

stage "Build and test" run_suite build
stage "Style: clang-format and clang-tidy" scripts/check_style.sh
stage "Build and test under AddressSanitizer and UndefinedBehaviorSanitizer" \
  run_suite build-asan -DORNA_SANITIZE=ON
stage "Fuzz targets, 30 s each" scripts/fuzz.sh

echo "== Stage times =="
printf '%s\n' "${timings[@]}"
