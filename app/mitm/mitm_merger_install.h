// The module reader and merge behind plain types, for the configuration
// build's side: the build's module source and the reader's share a name, so
// their headers never meet in one translation unit.
#pragma once

#include "app/models/record.h"

#include <string>
#include <utility>
#include <vector>

namespace quorvex {

struct MitmModuleTextRef {
  const std::string* text;
  const TextMap* values;
  const TextMap* resources;
};
// Reads each module and merges: (the merged lists as the core reads them,
// the module rules).
std::pair<Json, TextList> readAndMergeMitmModules(const TextList& hostnames,
                                                  const std::vector<MitmModuleTextRef>& modules);

// Installs readAndMergeMitmModules as the configuration build's merger.
void installMitmModulesMerger();

}  // namespace quorvex
