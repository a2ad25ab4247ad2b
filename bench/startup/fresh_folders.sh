# Sourced by the start-up scripts. Runs "$@" in place of the shell with
# fresh data folders under $1.
fresh() {
  local dir=$1
  shift
  mkdir -p "$dir/run" "$dir/data"
  chmod 700 "$dir/run"
  exec env XDG_RUNTIME_DIR="$dir/run" QUORVEX_DATA_HOME="$dir/data" QUORVEX_CACHE_HOME="$dir/cache" \
    QUORVEX_TEMP_DIR="$dir/tmp" QUORVEX_SYSTEM_ROOT="$dir/system" "$@"
}
