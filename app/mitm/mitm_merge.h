// The enabled modules joined with the configuration's own MITM hostnames
// into the six lists of the core's `mitm` key, and the module rules that go
// in front of every other rule.
#pragma once

#include "app/mitm/mitm_module.h"
#include "app/models/enums.h"

#include <array>
#include <utility>
#include <vector>

namespace quorvex {

// The lists in MitmList order (app/models/enums.h), each under its wire name.
inline constexpr std::array<MitmList, 6> kMitmLists{MitmList::hostname,    MitmList::urlRewrite,
                                                    MitmList::headerRewrite, MitmList::bodyRewrite,
                                                    MitmList::mapLocal,    MitmList::script};

struct MitmRules {
  TextList hostname;
  TextList urlRewrite;
  TextList headerRewrite;
  TextList bodyRewrite;
  TextList mapLocal;
  TextList script;
  bool operator==(const MitmRules&) const = default;

  const TextList& list(MitmList which) const;
  // Six entries in MitmList order, under their wire names.
  Json toJson() const;
};

// Hostnames: the configuration's, then every module's inserted ones, then
// every module's appended ones; every other list and the rules joined in
// module order. Nothing is de-duplicated.
std::pair<MitmRules, TextList> mergeMitmModules(const TextList& hostnames,
                                                const std::vector<MitmModuleContent>& modules);

}  // namespace quorvex
