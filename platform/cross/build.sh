#!/usr/bin/env bash
# Builds the Win32 implementation of platform/ with the mingw-w64 cross compiler.
#   platform/cross/build.sh [build-folder]   (default: build/platform-win64)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(dirname "$here")"
build_dir="${1:-$(dirname "$source_dir")/build/platform-win64}"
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
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw64.cmake" -DQV_PLATFORM_STANDALONE=ON "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"
echo "cross-check: platform/ built for Windows in $build_dir"
