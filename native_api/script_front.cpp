// The script functions of script_engine.h as the native library has them:
// the engine's module is loaded, from the library's own folder, the first
// time a script runs, and kept to the end of the process.
#include "native_api/script_engine.h"
#include "native_api/script_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace quorvex::native_api {

namespace {

struct ScriptModule {
  native_api_script_evaluate_fn evaluate = nullptr;
  native_api_script_set_limits_fn setLimits = nullptr;
  std::string failure;  // why it could not be loaded
};

std::mutex scriptModuleMutex;
ScriptLimits scriptLimitsSet;
std::unique_ptr<ScriptModule> loadedScriptModule;

std::string scriptModuleFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&scriptModuleFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string self = info.dli_fname;
  const auto slash = self.rfind('/');
  return slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
}

std::unique_ptr<ScriptModule> loadScriptModule() {
  auto m = std::make_unique<ScriptModule>();
  const std::string path = scriptModuleFolder() + kScriptModuleName;
  // Never unloaded: the engine shuts down at exit from the module's code.
  void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (lib == nullptr) {
    const char* why = ::dlerror();
    m->failure = "cannot load the script engine " + path + ": " + (why ? why : "unknown error");
    return m;
  }
  m->evaluate = reinterpret_cast<native_api_script_evaluate_fn>(::dlsym(lib, kScriptEvaluateEntry));
  m->setLimits = reinterpret_cast<native_api_script_set_limits_fn>(::dlsym(lib, kScriptSetLimitsEntry));
  if (m->evaluate == nullptr || m->setLimits == nullptr) {
    m->evaluate = nullptr;
    m->failure = "the script engine " + path + " lacks its entry points";
  }
  return m;
}

// Loaded on the first call, with the limits set so far.
const ScriptModule& scriptModule() {
  std::lock_guard lock(scriptModuleMutex);
  if (!loadedScriptModule) {
    loadedScriptModule = loadScriptModule();
    if (loadedScriptModule->setLimits)
      loadedScriptModule->setLimits(static_cast<std::uint32_t>(scriptLimitsSet.time.count()), scriptLimitsSet.memoryBytes);
  }
  return *loadedScriptModule;
}

}  // namespace

void setScriptLimits(const ScriptLimits& limits) {
  std::lock_guard lock(scriptModuleMutex);
  scriptLimitsSet = limits;
  if (loadedScriptModule && loadedScriptModule->setLimits)
    loadedScriptModule->setLimits(static_cast<std::uint32_t>(limits.time.count()), limits.memoryBytes);
}

ScriptLimits scriptLimits() {
  std::lock_guard lock(scriptModuleMutex);
  return scriptLimitsSet;
}

std::string evaluateScript(const std::string& script, const std::string& configJson) {
  const ScriptModule& m = scriptModule();
  if (!m.evaluate) throw ScriptError(m.failure);
  char* out = nullptr;
  std::size_t outLen = 0;
  const int status = m.evaluate(script.data(), script.size(), configJson.data(), configJson.size(), &out, &outLen);
  std::unique_ptr<char, decltype(&std::free)> owned(out, &std::free);
  std::string text = out ? std::string(out, outLen) : std::string("the script engine ran out of memory");
  if (status == native_api_script_ok && out) return text;
  if (status == native_api_script_error) throw ScriptError(text);
  throw std::runtime_error(text);
}

}  // namespace quorvex::native_api
