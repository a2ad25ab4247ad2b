#include "native_api/script_module.h"

#include "native_api/script_engine.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

char* copyOut(const std::string& text, size_t* len) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out == nullptr) return nullptr;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  *len = text.size();
  return out;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int native_api_script_evaluate(const char* script, size_t script_len,
                                                                      const char* config, size_t config_len, char** out,
                                                                      size_t* out_len) {
  using namespace quorvex::native_api;
  int status = native_api_script_ok;
  std::string text;
  // No exception crosses into the library that loaded this one.
  try {
    text = evaluateScript(std::string(script, script_len), std::string(config, config_len));
  } catch (const ScriptError& e) {
    status = native_api_script_error;
    text = e.what();
  } catch (const std::exception& e) {
    status = native_api_script_failure;
    text = e.what();
  } catch (...) {
    status = native_api_script_failure;
    text = "the script engine failed";
  }
  *out = copyOut(text, out_len);
  if (*out == nullptr) return native_api_script_failure;
  return status;
}

__attribute__((visibility("default"))) void native_api_script_set_limits(uint32_t time_ms, uint64_t memory_bytes) {
  quorvex::native_api::ScriptLimits limits;
  limits.time = std::chrono::milliseconds(time_ms);
  limits.memoryBytes = static_cast<std::size_t>(memory_bytes);
  quorvex::native_api::setScriptLimits(limits);
}

}  // extern "C"
