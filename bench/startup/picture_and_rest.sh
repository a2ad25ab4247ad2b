#!/usr/bin/env bash
# The picture run and the memory at rest, each beside a bare Qt window of
# the same size, in the same run, on fresh data folders:
#   bench/startup/picture_and_rest.sh <build folder> [rounds] [rest seconds]
# Prints the medians of `--screenshot FILE` to its exit (app and bare
# window) and of the resident size after the rest (the app's own process,
# not the core's), and their ratios. Goals: picture within 4x, rest within
# 2.5x. QT_QPA_PLATFORM as set (offscreen otherwise; under xvfb-run, xcb).
# The picture runs are made offline, in a network namespace of their own
# with only loopback up, where they can have one (QV_BENCH_NETNS=0: in the
# machine's network). The app's screen waits for its address lookups, up to
# their bound: a resolver that drops some names and answers others (a
# sandbox's) gives a run now and then that times the resolver, not the app.
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
rest=${3:-10}
app="$(realpath "$build/bin/Quorvex_Vimo")"
bare="$(realpath "$build/bench/startup/bare/bench_startup_bare_window")"
[ -x "$app" ] && [ -f "$build/bin/data/libapp.so" ] || { echo "build the program first" >&2; exit 1; }
[ -x "$bare" ] || { echo "build bench_startup_bare_window first" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/fresh_folders.sh"

# Runs "$@" and writes its milliseconds from start to exit to the file $1;
# in the namespace the clock starts once the namespace stands, so that its
# making is counted for neither program.
timed_run='out=$1; shift; start=$(date +%s%3N); "$@"; end=$(date +%s%3N); echo $((end - start)) > "$out"'
offline=0 inside=(sh -c "$timed_run")
if [ "${QV_BENCH_NETNS:-1}" != 0 ] && unshare -rn ip link set lo up 2>/dev/null; then
  offline=1
  inside=(unshare -rn sh -c "ip link set lo up && $timed_run")
fi

# Milliseconds from start to exit of a picture run; the picture must exist.
picture_ms() {
  local exe=$1 dir=$2
  mkdir -p "$dir"
  (fresh "$dir" "${inside[@]}" timed "$dir/ms" "$exe" --screenshot "$dir/shot.png") >"$dir/out.log" 2>&1 || true
  [ -s "$dir/shot.png" ] && [ -s "$dir/ms" ] || { echo "no picture from $exe:" >&2; cat "$dir/out.log" >&2; exit 1; }
  cat "$dir/ms"
}

# Resident kB of the process after the rest: "Rss Pss private-dirty".
# Rss counts every page mapped in, the shared libraries' clean file pages
# too; Pss shares those out among the processes that map them (the bare
# window's Qt pages count for less the more Qt programs run beside it);
# private dirty pages are what the process alone costs and cannot be
# dropped. The goal is read on Rss.
rest_kb() {
  local exe=$1 dir=$2 pid kb
  mkdir -p "$dir"
  fresh "$dir" "$exe" >"$dir/out.log" 2>&1 &
  pid=$!
  sleep "$rest"
  kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  kb="$kb $(awk '/^Pss:/ {p = $2} /^Private_Dirty:/ {d = $2} END {print p, d}' "/proc/$pid/smaps_rollup")"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$kb"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

pa=() pb=() ra=() rb=()
for r in $(seq 1 "$rounds"); do
  pb+=("$(picture_ms "$bare" "$work/pb$r")")
  pa+=("$(picture_ms "$app" "$work/pa$r")")
done
for r in $(seq 1 "$rounds"); do
  rb+=("$(rest_kb "$bare" "$work/rb$r")")
  ra+=("$(rest_kb "$app" "$work/ra$r")")
done
a=$(printf '%s\n' "${pa[@]}" | median)
b=$(printf '%s\n' "${pb[@]}" | median)
median_of() { local n=$1; shift; printf '%s\n' "$@" | awk -v n="$n" '{print $n}' | median; }
ma=$(median_of 1 "${ra[@]}")
mb=$(median_of 1 "${rb[@]}")
echo "picture run: app ${a} ms, bare window ${b} ms, ratio $(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.2f", a / b}') (goal 4)"
echo "at rest after ${rest} s: app $((ma / 1024)) MB, bare window $((mb / 1024)) MB, ratio $(awk -v a="$ma" -v b="$mb" 'BEGIN {printf "%.2f", a / b}') (goal 2.5)"
echo "  (Pss: app $(($(median_of 2 "${ra[@]}") / 1024)) MB, bare window $(($(median_of 2 "${rb[@]}") / 1024)) MB; private dirty: app $(($(median_of 3 "${ra[@]}") / 1024)) MB, bare window $(($(median_of 3 "${rb[@]}") / 1024)) MB)"
echo "rounds: $rounds; picture ms app: ${pa[*]}; bare: ${pb[*]}; $([ "$offline" = 1 ] && echo "offline, in a network namespace" || echo "in the machine's network")"
