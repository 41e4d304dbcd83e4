#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ (clang, in build-fuzz/) and runs
# each for a bounded time on a copy of its seed corpus, keeping what it
# finds new. A target that breaks an invariant, crashes, leaks or trips a
# sanitizer fails the run, and the input that did it is printed.
#
#   scripts/fuzz.sh                 every target, 30 s each
#   scripts/fuzz.sh 3600            every target, an hour each
#   scripts/fuzz.sh 600 fuzz_connection fuzz_reply_reception
#
# The corpora grown by a run stay in build-fuzz/corpus/<target>/ and are
# used again by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_reply_reception fuzz_config_record fuzz_sim_requests fuzz_connection
           fuzz_command_lines fuzz_set_expressions)
fi

# clang and its sanitizer and fuzzer runtimes are Debian packages.
if ! command -v clang++ >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends clang
fi
runtime=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null || true)
if [ ! -f "$runtime" ]; then
  major=$(clang++ -dumpversion | cut -d. -f1)
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends \
    "libclang-rt-$major-dev"
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORNA_FUZZ=ON -DORNA_WERROR=ON -DORNA_BUILD_TESTS=OFF "${launcher[@]}"
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  cp -n fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  log=build-fuzz/findings/$target.log
  echo "-- $target: $seconds s"
  start=$SECONDS
  if build-fuzz/bin/"$target" "$corpus" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
       -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "   ok: ${runs:-?} inputs in $((SECONDS - start)) s, corpus $(ls "$corpus" | wc -l) files"
  else
    echo "   FAILED after $((SECONDS - start)) s:"
    grep -E "invariant broken|^  check: |^  at |ERROR: |SUMMARY: " "$log" | head -n 8 |
      sed 's/^/   /'
    for input in "$findings"/*; do
      [ -f "$input" ] || continue
      echo "   reproducer: $input"
      echo "   replay:     build-fuzz/bin/$target $input"
    done
    echo "   log: $log"
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "Fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "Fuzzing found nothing."
