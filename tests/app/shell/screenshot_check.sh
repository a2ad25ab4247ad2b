#!/bin/bash
# Starts the GUI program on a fresh data folder with --screenshot and checks
# that it exits 0 after writing a PNG of the window.
set -u
program=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-screenshot-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"
chmod 700 "$work/run"
shot="$work/shot.png"
# Bounded well inside the test's own time-out, and killed when the polite
# stop is not heeded: a program that hangs is reported with its log (how far
# it came), not cut off silently with the script.
started=$SECONDS
QUORVEX_DATA_HOME="$work/home" QUORVEX_SYSTEM_ROOT="$work/home/system" XDG_RUNTIME_DIR="$work/run" \
  QT_QPA_PLATFORM=xcb timeout -k 10 120 "$program" --screenshot "$shot" >"$work/log" 2>&1
status=$?
if [ $status -ne 0 ]; then
  echo "exit status $status after $((SECONDS - started)) s (124: stopped at 120 s, 137: killed as well)"
  cat "$work/log"; exit 1
fi
if [ ! -s "$shot" ]; then
  echo "no screenshot written"; cat "$work/log"; exit 1
fi
magic=$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')
if [ "$magic" != "89504e470d0a1a0a" ]; then
  echo "not a PNG: $magic"; exit 1
fi
# The IHDR chunk: width and height, big-endian, at bytes 16..23.
read -r width height < <(od -An -j16 -N8 -tu1 "$shot" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
if [ "$width" -lt 600 ] || [ "$height" -lt 400 ]; then
  echo "window picture of ${width}x${height}"; exit 1
fi
echo "screenshot ${width}x${height}"
