#include "app/mitm/mitm_module.h"

#include "app/mitm/module_parser.h"

namespace quorvex {

QV_RECORD_IMPL(MitmModuleArgument)
QV_RECORD_IMPL(MitmModuleSkip)
QV_RECORD_IMPL(MitmModuleContent)

TextList MitmModuleContent::lines() const {
  TextList out;
  for (const TextList* list :
       {&insertedHostnames, &appendedHostnames, &urlRewrite, &headerRewrite, &bodyRewrite, &mapLocal, &script})
    out.insert(out.end(), list->begin(), list->end());
  return out;
}

bool MitmModuleContent::isEmpty() const {
  return insertedHostnames.empty() && appendedHostnames.empty() && urlRewrite.empty() && headerRewrite.empty() &&
         bodyRewrite.empty() && mapLocal.empty() && script.empty() && rules.empty() && resourceUrls.empty() &&
         skipped.empty();
}

MitmModuleContent parseMitmModule(std::string_view text, const TextMap& values, const TextMap& resources) {
  mitm::ModuleParser parser(resources, values);
  if (auto map = mitm::stashOverride(text)) return parser.parseStash(*map, text);
  return parser.parse(text);
}

TextSet mitmScriptScope(std::string_view text, const TextMap& resources, const TextMap& values) {
  const MitmModuleContent content = parseMitmModule(text, values, resources);
  TextSet out;
  for (const std::string& line : content.declaredScripts) out.insert(line);
  for (const std::string& line : content.script) out.insert(line);
  return out;
}

bool isMitmResourceUrl(std::string_view text) {
  const std::string head = mitm::lower(text.substr(0, 8));
  return head.starts_with("http://") || head.starts_with("https://");
}

bool isMitmStoredResourceName(std::string_view name) {
  if (name.size() < 32) return false;
  for (std::size_t i = 0; i < 32; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  const std::string_view ext = name.substr(32);
  if (ext.empty()) return true;
  if (ext.size() < 2 || ext.size() > 9 || ext[0] != '.') return false;
  for (char c : ext.substr(1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

}  // namespace quorvex
