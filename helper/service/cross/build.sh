#!/usr/bin/env bash
# Builds the helper service (and the platform layer under it) for Windows with
# the mingw-w64 cross compiler.
#   helper/service/cross/build.sh [build-folder] [core-sha256]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(dirname "$here")"
repo="$(cd "$source_dir/../.." && pwd)"
build_dir="${1:-$repo/build/helper-win64}"
digest="${2:-}"
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "cross-check: x86_64-w64-mingw32-g++-posix is not installed" >&2
  exit 1
fi
launcher=()
# Without a cache where the build's own compiles go without one (CI).
if [ "${QV_COMPILER_CACHE:-ON}" = ON ] && command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_TOOLCHAIN_FILE="$repo/platform/cross/mingw64.cmake" -DQV_CORE_SHA256="$digest" "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"
echo "cross-check: helper service built for Windows in $build_dir"
