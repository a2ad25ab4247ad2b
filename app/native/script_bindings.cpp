/*
 * Script, charset and hot-key calls go straight to the NativeLib interface; handleEvaluate adds a
 * JSON round trip, from configuration to text, through the evaluator and back.
 */
#include "app/native/script_bindings.h"

#include "app/native/hot_keys.h"
#include "app/native/native_lib.h"

namespace quorvex {

Task<std::string> evaluateScript(const std::string& script, const std::string& config) {
  return NativeLib::instance().api().evaluateScript(script, config);
}

Task<std::optional<QByteArray>> transcodeCharset(const QByteArray& bytes, const std::string& label, bool lossy) {
  return NativeLib::instance().api().transcodeCharset(bytes, label, lossy);
}

// Returns a mutable reference to one shared evaluator, so assigning to it changes what later
// handleEvaluate calls run.
ScriptEvaluator& scriptEvaluator() {
  static ScriptEvaluator evaluator = [](const std::string& script, const std::string& config) {
    return evaluateScript(script, config);
  };
  return evaluator;
}

Task<nlohmann::ordered_json> handleEvaluate(const std::string& script, nlohmann::ordered_json& config) {
  if (!config.is_object()) throw MessageException("the configuration is not an object");
  // Edits the caller's own object: {"a":1} becomes {"a":1,"proxy-providers":{}}, while an existing
  // entry is kept, even a null one.
  if (!config.contains("proxy-providers")) config["proxy-providers"] = nlohmann::ordered_json::object();
  const std::string text = config.dump();
  std::string answer;
  try {
    auto evaluation = scriptEvaluator()(script, text);
    answer = co_await evaluation;
  } catch (const std::exception& e) {
    // Only the message survives; the original exception type is lost to callers.
    throw MessageException(e.what());
  } catch (...) {
    throw MessageException("script evaluation failed");
  }
  // Runs outside the try, so text that is not JSON raises nlohmann's parse_error, while valid JSON
  // such as [1] fails the object check.
  nlohmann::ordered_json result = nlohmann::ordered_json::parse(answer);
  if (!result.is_object()) throw MessageException("script did not return a configuration object");
  co_return result;
}

Task<std::vector<HotKeyFailure>> setHotKeys(const std::vector<HotKeySpec>& specs) {
  return NativeLib::instance().api().setHotKeys(specs);
}

EventStream<std::uint32_t> hotKeyEvents() { return NativeLib::instance().api().hotKeyEvents(); }

}  // namespace quorvex
