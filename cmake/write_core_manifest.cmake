# Writes the core manifest beside the core: its SHA-256, which the helper
# path checks before it lets the helper service start that core.
#   cmake -DCORE=<core executable> -DOUT=<manifest.json> -P write_core_manifest.cmake
file(SHA256 "${CORE}" digest)
file(WRITE "${OUT}.tmp" "{\"coreSha256\": \"${digest}\"}\n")
file(RENAME "${OUT}.tmp" "${OUT}")
