// C interface of the native support library. The app loads the library by
// path and reaches everything through these entry points: calls go in as a
// function number plus encoded argument bytes; asynchronous answers and
// stream messages come back through the post callback on a numbered port.
#ifndef QUORVEX_NATIVE_API_H
#define QUORVEX_NATIVE_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NATIVE_API_EXPORT __attribute__((visibility("default")))

// Hands `len` bytes to the app for `port`. Called from the library's own
// threads; the bytes are only valid during the call. Returns 0 when the app
// cannot take the message (nobody will ever read it): a new handle that an
// asynchronous reply carries is then released by the library.
typedef int (*native_api_post_fn)(int64_t port, const uint8_t* data, size_t len);

NATIVE_API_EXPORT uint32_t native_api_interface_hash(void);
// Must be set before the first asynchronous call.
NATIVE_API_EXPORT void native_api_set_post(native_api_post_fn post);
// Runs function `func` on the library's threads and posts the reply to `port`.
NATIVE_API_EXPORT void native_api_dispatch_async(int32_t func, int64_t port, const uint8_t* args, size_t len);
// Runs function `func` at once; the reply is returned and must be handed to
// native_api_free.
NATIVE_API_EXPORT uint8_t* native_api_dispatch_sync(int32_t func, const uint8_t* args, size_t len, size_t* out_len);
NATIVE_API_EXPORT void native_api_free(uint8_t* data, size_t len);

NATIVE_API_EXPORT void native_api_ipc_server_retain(const void* handle);
NATIVE_API_EXPORT void native_api_ipc_server_release(const void* handle);
NATIVE_API_EXPORT void native_api_rope_bridge_retain(const void* handle);
NATIVE_API_EXPORT void native_api_rope_bridge_release(const void* handle);
NATIVE_API_EXPORT void native_api_rope_upload_retain(const void* handle);
NATIVE_API_EXPORT void native_api_rope_upload_release(const void* handle);

// Limits of script evaluations that start afterwards (defaults 10 s, 256 MiB).
NATIVE_API_EXPORT void native_api_set_script_limits(uint32_t time_ms, uint64_t memory_bytes);

#ifdef __cplusplus
}
#endif

#endif
