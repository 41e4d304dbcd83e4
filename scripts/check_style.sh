#!/usr/bin/env bash
# The style the tree keeps, checked:
#   1. every C++ file is as clang-format (.clang-format) writes it; with a git
#      revision as first argument, only the files changed since it;
#   2. clang-tidy (.clang-tidy) finds nothing in the Qt-free core.
# Needs a configured build directory for the compile commands (default
# build/, or ORNA_TIDY_BUILD). Prints each finding; fails when there is one.
#
#   scripts/check_style.sh            the whole tree
#   scripts/check_style.sh origin/main  files changed since origin/main
#   ORNA_STYLE_FIX=1 scripts/check_style.sh   rewrite unformatted files instead
set -euo pipefail
cd "$(dirname "$0")/.."

build=${ORNA_TIDY_BUILD:-build}
base=${1:-}

if [ -n "$base" ]; then
  mapfile -t sources < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h')
else
  mapfile -t sources < <(git ls-files '*.cpp' '*.h')
fi

echo "-- clang-format: ${#sources[@]} files"
failed=0
if ((${#sources[@]})); then
  if [ "${ORNA_STYLE_FIX:-}" = 1 ]; then
    clang-format -i "${sources[@]}"
  elif ! clang-format --dry-run -Werror "${sources[@]}"; then
    echo "Unformatted files above; ORNA_STYLE_FIX=1 scripts/check_style.sh rewrites them." >&2
    failed=1
  fi
fi

# The core: every library that has no Qt, and the programs built on it.
core_dirs=(core configurator ornactl orna_exporter simulator)
mapfile -t core < <(git ls-files "${core_dirs[@]/%//*.cpp}" | grep -v '^configurator/ui/qt/' |
                    grep -v '^configurator/app/' || true)
echo "-- clang-tidy: ${#core[@]} files of the core"
if ! run-clang-tidy -p "$build" -j "$(nproc)" -quiet "${core[@]}" > "$build/clang-tidy.log" 2>&1; then
  grep -E '(warning|error):' "$build/clang-tidy.log" | sort -u >&2 || cat "$build/clang-tidy.log" >&2
  echo "clang-tidy findings above (whole log: $build/clang-tidy.log)." >&2
  failed=1
fi
exit "$failed"
