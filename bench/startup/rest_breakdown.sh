#!/usr/bin/env bash
# What a window at rest holds, by kind, for the app and the bare Qt window
# side by side (the same start as picture_and_rest.sh, fresh data folders):
#   bench/startup/rest_breakdown.sh <build folder> [rest seconds] [heap]
# For each: Rss and Pss (kB) per group of mappings, split into file pages
# (clean, which the kernel can drop and which other processes share) and
# private dirty pages (what the process alone costs), from /proc/PID/smaps.
# With a third argument `heap`, the allocator's own report (malloc_info,
# through gdb) of the app follows. QT_QPA_PLATFORM as set (offscreen
# otherwise).
set -euo pipefail
build=${1:-build}
rest=${2:-10}
heap=${3:-}
app="$(realpath "$build/bin/Quorvex_Vimo")"
bare="$(realpath "$build/bench/startup/bare/bench_startup_bare_window")"
[ -x "$app" ] && [ -x "$bare" ] || { echo "build the program and bench_startup_bare_window first" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

. "$(dirname "$0")/fresh_folders.sh"
work=$(mktemp -d)
trap end_work EXIT

# Groups a mapping by its name: the app's own library, Qt, the GL stack,
# fonts and their caches, the rest of the shared libraries, the heap, the
# threads' stacks (the kernel names only the main one: the others are
# anonymous mappings whose guard page sits just below them), other
# anonymous memory (the allocator's large blocks, Qt's pixmaps, arenas).
breakdown() {
  local pid=$1
  printf "  %-18s %8s %8s %8s %8s\n" group Rss Pss clean priv.dirty
  awk '
    function group(name) {
      if (name ~ /libapp\.so/) return "app library"
      if (name ~ /libQt6/) return "Qt libraries"
      if (name ~ /lib(GL|EGL|GLX|GLdispatch|OpenGL|gbm|drm|glapi)|dri\//) return "GL libraries"
      if (name ~ /\.(ttf|otf|ttc|pfb)$|fontconfig|\.cache-/) return "fonts and caches"
      if (name ~ /\.so/) return "other libraries"
      if (name == "[heap]") return "heap (brk)"
      if (name == "[stack]") return "main stack"
      if (name ~ /^\[(vdso|vvar|vsyscall)/) return "kernel"
      if (name == "") return "anonymous"
      return "other files"
    }
    /^[0-9a-f]+-[0-9a-f]+ / {
      split($1, r, "-"); lo = r[1]; hi = r[2]
      name = ""; for (i = 6; i <= NF; i++) name = name (i > 6 ? " " : "") $i
      g = group(name)
      # A thread stack: an anonymous read-write mapping right above a
      # no-access guard mapping.
      if (g == "anonymous" && $2 ~ /^rw/ && lo == prevHi && prevPerm ~ /^---/ && prevName == "") g = "thread stacks"
      prevHi = hi; prevPerm = $2; prevName = name
      next
    }
    /^Rss:/ { rss[g] += $2; trss += $2 }
    /^Pss:/ { pss[g] += $2; tpss += $2 }
    /^Private_Dirty:/ { pd[g] += $2; tpd += $2 }
    /^(Shared|Private)_Clean:/ { cl[g] += $2; tcl += $2 }
    END {
      for (k in rss) printf "%d\t  %-18s %8d %8d %8d %8d\n", rss[k], k, rss[k], pss[k], cl[k], pd[k]
      printf "%d\t  %-18s %8d %8d %8d %8d\n", trss + 1, "total", trss, tpss, tcl, tpd
    }' "/proc/$pid/smaps" | sort -t$'\t' -k1,1 -n -r | cut -f2-
}

start() {
  local exe=$1 dir=$2
  mkdir -p "$dir"
  (fresh "$dir" "$exe") >"$dir/out.log" 2>&1 &
  echo $!
}

pb=$(start "$bare" "$work/bare")
pids+=("$pb")
pa=$(start "$app" "$work/app")
pids+=("$pa")
sleep "$rest"
echo "bare window (pid $pb), after ${rest} s, kB:"
breakdown "$pb"
echo "app (pid $pa), after ${rest} s, kB:"
breakdown "$pa"
echo "threads: bare $(ls /proc/$pb/task | wc -l), app $(ls /proc/$pa/task | wc -l)"
if [ "$heap" = heap ]; then
  echo "app heap (malloc_info):"
  gdb -q -batch -p "$pa" -ex 'call (int) malloc_info(0, (void*) stdout)' -ex 'call (int) fflush(0)' >/dev/null 2>&1 || true
  sed -n '/<malloc /,/<\/malloc>/p' "$work/app/out.log" | grep -E '<heap|<total|<system|<aspace|<size from|<mmap' | head -40
fi
