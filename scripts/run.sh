#!/usr/bin/env bash
# Sets up, builds and starts the configurator on a simulated switch.
# Arguments replace the default "--simulate --connect" (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORNA_BUILD_TESTS=OFF >/dev/null
cmake --build build-run -j "$(nproc)" --target orna-configurator orna-switch-sim
if [ $# -eq 0 ]; then
  set -- --simulate --connect
fi
exec build-run/bin/orna-configurator "$@"
