// Profile scripts run in SpiderMonkey on one thread of their own, each in a
// fresh global that holds only the language's standard objects: no file,
// process or network access. A script defines `main(config)`; it gets the
// configuration parsed from JSON and its result is answered as JSON text.
#pragma once

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace quorvex::native_api {

// The script failed: a syntax or run-time error, no `main`, a limit hit.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScriptLimits {
  std::chrono::milliseconds time{10000};
  std::size_t memoryBytes = 256u * 1024u * 1024u;
};

// Applies to evaluations that start afterwards.
void setScriptLimits(const ScriptLimits& limits);
ScriptLimits scriptLimits();

// Blocks until the script thread has run the script; throws ScriptError.
std::string evaluateScript(const std::string& script, const std::string& configJson);

}  // namespace quorvex::native_api
