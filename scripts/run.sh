#!/usr/bin/env bash
# Builds everything, then starts the window program kvt when a display is
# available (DISPLAY or WAYLAND_DISPLAY) and no arguments are given;
# otherwise runs the command-line program kvtimg with the arguments (its
# usage without any).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
if [ $# -eq 0 ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/src/app/kvt
fi
status=0
build/src/cli/kvtimg "${@:---help}" || status=$?
if [ $# -eq 0 ]; then
  echo
  echo "No display is set (DISPLAY or WAYLAND_DISPLAY), so the window program was not"
  echo "started: run build/src/app/kvt in a graphical session, as root to list the drives."
fi
exit "$status"
