#!/usr/bin/env bash
# Checks, from the file alone, that the built runner carries its resources:
# x86_64-w64-mingw32-objdump -p lists a manifest (type 24), a version block
# (type 16) and icon group 101 (type 14, name 0x65) with its icons (type 3).
#   tests/cross/check-runner-resources.sh Quorvex_Vimo.exe
set -uo pipefail
exe="$1"
dump="$(x86_64-w64-mingw32-objdump -p "$exe")" || { echo "objdump cannot read $exe"; exit 1; }
# The resource tree as objdump prints it: the type table's entries are
# indented by three spaces, each type's name entries by five, depth first.
found="$(awk '
  /The .rsrc Resource Directory section/ { on = 1; next }
  on && /^[0-9a-f]+   Entry: ID: / { type = $4; sub(",", "", type); print "type " type; next }
  on && /^[0-9a-f]+     Entry: ID: / { name = $4; sub(",", "", name); print "name " type " " name }
' <<<"$dump")"
status=0
check() {
  if grep -qx "$1" <<<"$found"; then echo "  $2: present"; else echo "  $2: MISSING"; status=1; fi
}
echo "resources of $(basename "$exe") (objdump -p):"
check "type 0x000018" "manifest"
check "type 0x000010" "version block"
check "name 0x00000e 0x000065" "icon group 101"
check "type 0x000003" "icon images"
exit $status
