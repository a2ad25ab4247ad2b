// What the MITM modules action takes from the module reader, behind a
// header of plain types: the reader's own header cannot meet the
// configuration build's in one translation unit.
#pragma once

#include "app/models/record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

struct MitmModuleReading {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> system;
  Int scripts = 0;  // declared scripts
  std::vector<std::string> resourceUrls;
  bool empty = true;
};

// Reads the text with the argument values and no resources.
MitmModuleReading readMitmModule(const std::string& text, const TextMap& values);
// The script scope of `after` holds an entry that the one of `before` lacks.
bool mitmScriptScopeGrew(const std::string& after, const std::string& before, const TextMap& resourcesAfter,
                         const TextMap& resourcesBefore, const TextMap& values);
// "http://" or "https://" in any case.
bool isMitmWebKey(std::string_view key);
// One of the names resources are stored under (never a path).
bool isMitmOwnResourceName(std::string_view name);

}  // namespace quorvex
