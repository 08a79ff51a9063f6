#!/usr/bin/env bash
# Builds the programs and starts the command-line front end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target kvtimg
# Without arguments it shows its usage.
exec build/src/cli/kvtimg "${@:---help}"
