#!/usr/bin/env bash
# Times, in the same run, a bare runner start (empty app entry) to its
# "running" line and a cold start of the app on a fresh data folder to
# "[APP] core started". Prints the median of each in milliseconds.
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
bin="$build/bin"
bare_lib="$build/bench/startup/bare/libbench_startup_bare_app.so"
[ -x "$bin/Quorvex_Vimo" ] && [ -f "$bin/data/libapp.so" ] || { echo "build the program first" >&2; exit 1; }
[ -f "$bare_lib" ] || { echo "build bench_startup_bare_app first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bare/data"
cp "$bin/Quorvex_Vimo" "$work/bare/"
cp "$bare_lib" "$work/bare/data/libapp.so"

now_ms() { date +%s%3N; }

# Starts $1 with a fresh data folder, waits for a line matching $2, stops it.
time_until() {
  local exe=$1 pattern=$2 round=$3
  local dir
  dir="$work/r$round-$(basename "$(dirname "$exe")")"
  mkdir -p "$dir/run" "$dir/data"
  chmod 700 "$dir/run"
  local out="$dir/out.log" start end pid
  start=$(now_ms)
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$dir/run" QUORVEX_DATA_HOME="$dir/data" \
    QUORVEX_CACHE_HOME="$dir/cache" QUORVEX_TEMP_DIR="$dir/tmp" QUORVEX_SYSTEM_ROOT="$dir/system" \
    "$exe" >"$out" 2>&1 &
  pid=$!
  for _ in $(seq 1 3000); do
    if grep -q "$pattern" "$out"; then break; fi
    sleep 0.01
  done
  end=$(now_ms)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  grep -q "$pattern" "$out" || { echo "no '$pattern' in round $round:" >&2; cat "$out" >&2; exit 1; }
  echo $((end - start))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

bare=() app=()
for r in $(seq 1 "$rounds"); do
  bare+=("$(time_until "$work/bare/Quorvex_Vimo" "Quorvex_Vimo: running" "$r")")
  app+=("$(time_until "$(realpath "$bin/Quorvex_Vimo")" "\[APP\] core started" "$r")")
done
b=$(printf '%s\n' "${bare[@]}" | median)
a=$(printf '%s\n' "${app[@]}" | median)
echo "bare runner start (empty entry): ${b} ms (median of $rounds)"
echo "cold start to core running:      ${a} ms (median of $rounds)"
echo "app start-up cost over the bare runner: $((a - b)) ms"
