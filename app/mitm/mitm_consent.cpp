#include "app/mitm/mitm_consent.h"

#include "app/mitm/mitm_module.h"
#include "app/mitm/module_text.h"

namespace quorvex {

TextList mitmPlainHttpScriptUrls(std::string_view text, const TextMap& values) {
  const MitmModuleContent content = parseMitmModule(text, values);
  TextList out;
  for (const std::string& url : content.resourceUrls.items()) {
    if (!mitm::lower(url).starts_with("http://")) continue;
    for (const std::string& line : content.declaredScripts)
      if (line.find(url) != std::string::npos) {
        out.push_back(url);
        break;
      }
  }
  return out;
}

}  // namespace quorvex
