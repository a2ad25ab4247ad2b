// The entry points of the script engine's own module, which the native
// library loads the first time a script runs: the JavaScript engine and
// its relocations stay out of a process that never runs one.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// What an evaluation ended in; `out` (malloc'd, the caller frees it) holds
// the result's JSON text, or the message of the error.
enum native_api_script_status { native_api_script_ok = 0, native_api_script_error = 1, native_api_script_failure = 2 };

typedef int (*native_api_script_evaluate_fn)(const char* script, size_t script_len, const char* config,
                                             size_t config_len, char** out, size_t* out_len);
typedef void (*native_api_script_set_limits_fn)(uint32_t time_ms, uint64_t memory_bytes);

}  // extern "C"

namespace quorvex::native_api {

inline constexpr const char* kScriptModuleName = "libnative_api_script.so";
inline constexpr const char* kScriptEvaluateEntry = "native_api_script_evaluate";
inline constexpr const char* kScriptSetLimitsEntry = "native_api_script_set_limits";

}  // namespace quorvex::native_api
