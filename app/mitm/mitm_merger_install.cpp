// Kept out of the folder's unity batches and away from the reader's header:
// the configuration build's module source and the reader's share a name.
#include "app/mitm/mitm_merger_install.h"

#include "app/common/config_build.h"

#include <string>
#include <utility>
#include <vector>

namespace quorvex {

void installMitmModulesMerger() {
  setMitmModulesMerger([](const TextList& hostnames, const MitmModuleSourceList& sources) {
    std::vector<MitmModuleTextRef> refs;
    refs.reserve(sources.size());
    for (const auto& s : sources) refs.push_back({&s.text, &s.arguments, &s.resources});
    auto [lists, rules] = readAndMergeMitmModules(hostnames, refs);
    MitmMergeResult out;
    out.rules = std::move(lists);
    out.moduleRules = std::move(rules);
    return out;
  });
}

}  // namespace quorvex
