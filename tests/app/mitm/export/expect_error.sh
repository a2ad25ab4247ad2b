#!/bin/sh
# Runs the command given; passes when it prints "error: ..." and exits 1.
out=$("$@")
rc=$?
printf '%s\n' "$out"
[ "$rc" -eq 1 ] || exit 1
case "$out" in
  "error: "*) exit 0 ;;
esac
exit 1
