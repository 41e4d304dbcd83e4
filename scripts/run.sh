#!/usr/bin/env bash
# Sets up, builds and starts the simulated switch on a pseudo-terminal.
# Any arguments are passed on to orna-switch-sim (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target orna-switch-sim
exec build/bin/orna-switch-sim "$@"
