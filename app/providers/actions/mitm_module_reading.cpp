#include "app/providers/actions/mitm_module_reading.h"

#include "app/mitm/mitm_module.h"

namespace quorvex {

MitmModuleReading readMitmModule(const std::string& text, const TextMap& values) {
  const MitmModuleContent content = parseMitmModule(text, values);
  MitmModuleReading r;
  r.name = content.name;
  r.description = content.desc;
  r.system = content.system;
  r.scripts = static_cast<Int>(content.declaredScripts.size());
  r.resourceUrls = content.resourceUrls.items();
  r.empty = content.isEmpty();
  return r;
}

bool mitmScriptScopeGrew(const std::string& after, const std::string& before, const TextMap& resourcesAfter,
                         const TextMap& resourcesBefore, const TextMap& values) {
  const TextSet was = mitmScriptScope(before, resourcesBefore, values);
  for (const auto& entry : mitmScriptScope(after, resourcesAfter, values))
    if (!was.contains(entry)) return true;
  return false;
}

bool isMitmWebKey(std::string_view key) { return isMitmResourceUrl(key); }
bool isMitmOwnResourceName(std::string_view name) { return isMitmStoredResourceName(name); }

}  // namespace quorvex
