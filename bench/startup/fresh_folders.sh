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

# The scripts' exit: the processes in `pids` ended, then the folder `work`
# removed (an app's core may still be writing its last lines into its data
# folder just after the app is gone). `trap end_work EXIT` once `work` is set.
pids=()
end_work() {
  for p in "${pids[@]}"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
    # Started from a command substitution, it is no child of this shell and
    # `wait` returns at once: its exit still writes into its data folder.
    for _ in $(seq 1 100); do
      kill -0 "$p" 2>/dev/null || break
      sleep 0.1
    done
  done
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    rm -rf "$work" 2>/dev/null && return
    sleep 0.5
  done
}
