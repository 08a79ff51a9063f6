#!/bin/sh
# Runs a window test program on a private Xvfb display with the X11
# platform plug-in. Without xvfb-run the test is skipped (exit 77), or fails
# when KVT_REQUIRE_DEVICES=1.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is missing (package xvfb)" >&2
  [ "${KVT_REQUIRE_DEVICES:-0}" = 1 ] && exit 1
  exit 77
fi
exec env QT_QPA_PLATFORM=xcb QTEST_DISABLE_STACK_DUMP=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
