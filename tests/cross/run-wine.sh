#!/usr/bin/env bash
# Builds the Windows tests with the mingw-w64 cross compiler and runs them
# under Wine, in a Wine prefix of its own under the build folder, on an X
# server of its own (Xvfb): Wine makes windows only with a display, and the
# runner's 1280 x 720 window needs a screen larger than Wine's headless one.
#   tests/cross/run-wine.sh [build-folder]   (default: build/windows-tests)
#   QV_WINE_BUILD_ONLY=1 tests/cross/run-wine.sh [build-folder]   builds only
# Skips (exit 0) when the cross compiler or Wine is missing. Ends with the
# line "windows tests: N passed, N failed"; exit 1 when any failed.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build_dir="$(realpath -m "${1:-$repo/build/windows-tests}")"
jobs="${JOBS:-$(nproc)}"
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "windows tests: skipped, x86_64-w64-mingw32-g++-posix is not installed"
  exit 0
fi
if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
  echo "windows tests: skipped, Wine is not installed"
  exit 0
fi
build_tests() {
  local launcher=()
  # Without a cache where the build's own compiles go without one (CI).
  if [ "${QV_COMPILER_CACHE:-ON}" = ON ] && command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$repo/platform/cross/mingw64.cmake" "${launcher[@]}" >/dev/null || return 1
  cmake --build "$build_dir" -j "$jobs"
}
# QV_WINE_BUILD_ONLY=1: build the tests and stop (a later run finds them built).
if [ -n "${QV_WINE_BUILD_ONLY:-}" ]; then
  build_tests || exit 1
  echo "windows tests: built in $build_dir"
  exit 0
fi
# The run gets a network namespace of its own (only a loopback): under Wine
# the helper's lookup of a socket's owner reads the whole TCP table of its
# namespace, so thousands of sockets held by other programs on the host made
# the helper's tests slow and their result depend on what else ran. Root
# makes the namespace directly, anyone else in a user namespace of their own
# (mapped to root there, which Wine does not mind). Where neither is allowed
# the run shares the host's sockets and says so.
if [ -z "${QV_WINE_NETNS:-}" ]; then
  export QV_WINE_NETNS=tried
  netns=(unshare --net)
  [ "$(id -u)" -eq 0 ] || netns=(unshare --net --map-root-user)
  if command -v unshare >/dev/null && command -v ip >/dev/null && "${netns[@]}" ip link set lo up 2>/dev/null; then
    exec "${netns[@]}" bash -c 'ip link set lo up && QV_WINE_NETNS=own exec bash "$0" "$@"' "${BASH_SOURCE[0]}" "$@"
  fi
fi
if [ "${QV_WINE_NETNS:-}" != own ]; then
  held=$(cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | grep -vc 'local_address')
  echo "windows tests: no network namespace of their own here (unshare --net refused), the run shares the host's ${held} TCP sockets"
fi
# Every Wine process of the run shares one display: Wine's desktop process
# keeps the display driver of the first one.
if [ -z "${QV_WINE_DISPLAY_READY:-}" ] && command -v xvfb-run >/dev/null; then
  export QV_WINE_DISPLAY_READY=1
  exec xvfb-run -a -s "-screen 0 1920x1200x24" bash "${BASH_SOURCE[0]}" "$@"
fi
build_tests || exit 1

export WINEPREFIX="$build_dir/wine-prefix"
# Wine keeps its server's socket folder under TMPDIR (/tmp/wine-XXXXXX
# otherwise, left behind after every run): the build tree's instead.
export TMPDIR="$build_dir/wine-tmp"
mkdir -p "$TMPDIR"
export WINEDEBUG=-all
# No Mono or Gecko download prompts: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Only this prefix's server is ever stopped.
cleanup() { wineserver -k >/dev/null 2>&1 || true; }
trap cleanup EXIT
# A prefix counts as made once wineboot and every process it started have
# ended (the marker); one cut short (a killed run, a time-out on a loaded
# machine) is made again instead of being used half set up.
if [ ! -f "$WINEPREFIX/.qv-prefix-ready" ]; then
  echo "windows tests: creating the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  SECONDS=0
  if ! timeout 300 wine wineboot --init >"$build_dir/wineboot.log" 2>&1 || ! timeout 120 wineserver -w; then
    echo "windows tests: the Wine prefix was not made within 420 s (wineboot's output in $build_dir/wineboot.log)"
    tail -20 "$build_dir/wineboot.log"
    echo "windows tests: 0 passed, 1 failed"
    exit 1
  fi
  touch "$WINEPREFIX/.qv-prefix-ready"
  echo "windows tests: the prefix made in ${SECONDS} s"
fi
# Left over from an interrupted run: the tests install a service.
timeout 30 wine "$build_dir/bin/QuorvexVimoHelperService.exe" uninstall >/dev/null 2>&1

# The helper's end-to-end test asks for a connection from a Linux process
# (which Wine cannot attribute to any Windows process) through this folder.
handshake="$build_dir/linux-handshake"
rm -rf "$handshake" && mkdir -p "$handshake"
export QV_LINUX_HANDSHAKE="Z:${handshake//\//\\}"
linux_client() {
  for _ in $(seq 1 1200); do
    if [ -s "$handshake/port" ]; then
      python3 - "$(cat "$handshake/port")" >"$handshake/result.tmp" <<'PY'
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5)
try:
    s.sendall(b"GET /logs HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    got = b""
    while True:
        chunk = s.recv(4096)
        if not chunk:
            break
        got += chunk
except (ConnectionResetError, socket.timeout) as e:
    pass
print(len(got))
PY
      mv "$handshake/result.tmp" "$handshake/result"
      return
    fi
    sleep 0.1
  done
}
linux_client &
client_pid=$!

# Four runs side by side: the command-line test waits 10 s for Wine's
# dispatcher to give up (Windows fails at once); the service tests install
# the one helper service, so they stay in one run. The runner's window and
# process tests need the display.
runner_filter="*"
if [ -z "${DISPLAY:-}" ]; then
  echo "windows tests: no X server (xvfb-run), the runner's window and process tests are left out"
  runner_filter="-WinRunnerWindow.*:WinRunnerProcess.*"
fi
runs=("platform qv_platform_win_test *"
      "helper-command-line qv_helper_win_test WinHelperCommandLine.*"
      "helper qv_helper_win_test -WinHelperCommandLine.*"
      "runner qv_runner_win_test $runner_filter")
pids=()
for run in "${runs[@]}"; do
  read -r name program filter <<<"$run"
  # Not brief: each test's start is in the log, so a run that is killed
  # still tells which test it was in.
  timeout -k 10 240 wine "$build_dir/bin/$program.exe" "--gtest_filter=$filter" >"$build_dir/$name.log" 2>&1 &
  pids+=($!)
done
passed=0
failed=0
for i in "${!runs[@]}"; do
  read -r name _ _ <<<"${runs[$i]}"
  wait "${pids[$i]}"
  code=$?
  log="$build_dir/$name.log"
  echo "== $name (Wine)"
  # Passing tests are one line each in the log; only the rest is shown.
  grep -vE '^\[ +(RUN|OK) +\] ' "$log"
  if [ "$code" -eq 124 ] || [ "$code" -eq 137 ]; then
    running=$(tr -d '\r' <"$log" | awk '/^\[ RUN +\] /{t=$NF} /^\[ +(OK|FAILED|SKIPPED) +\] /{t=""} END{print t}')
    echo "$name was killed after 240 s while running ${running:-no test (before the first started)}"
  fi
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)
  # Brief output names each failed test once.
  # Windows programs end their lines with CR LF.
  f=$(tr -d '\r' <"$log" | grep -E '^\[  FAILED  \] [A-Za-z_]' | sed 's/ (.*//' | sort -u | wc -l)
  passed=$((passed + ${p:-0}))
  failed=$((failed + f))
  if [ "$code" -ne 0 ] && [ "$f" -eq 0 ]; then
    echo "$name ended with exit code $code before its summary"
    failed=$((failed + 1))
  fi
done
kill "$client_pid" 2>/dev/null
wait "$client_pid" 2>/dev/null
echo "== runner resources"
if bash "$here/check-runner-resources.sh" "$build_dir/bin/Quorvex_Vimo.exe"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi
echo "windows tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
