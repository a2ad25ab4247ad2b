# Writes the digest of the built core into a source file (cmake -P).
file(SHA256 "${CORE}" digest)
set(text "namespace quorvex::helper { extern const char* const builtInCoreDigest; const char* const builtInCoreDigest = \"${digest}\"; }\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
