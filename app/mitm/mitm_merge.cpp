#include "app/mitm/mitm_merge.h"
#include "app/mitm/mitm_merger_install.h"

namespace quorvex {

const TextList& MitmRules::list(MitmList which) const {
  switch (which) {
    case MitmList::hostname: return hostname;
    case MitmList::urlRewrite: return urlRewrite;
    case MitmList::headerRewrite: return headerRewrite;
    case MitmList::bodyRewrite: return bodyRewrite;
    case MitmList::mapLocal: return mapLocal;
    case MitmList::script: return script;
  }
  return hostname;
}

Json MitmRules::toJson() const {
  Json out = Json::object();
  for (MitmList l : kMitmLists) out[std::string(enumWire(l))] = list(l);
  return out;
}

std::pair<MitmRules, TextList> mergeMitmModules(const TextList& hostnames,
                                                const std::vector<MitmModuleContent>& modules) {
  MitmRules r;
  TextList rules;
  auto append = [](TextList& to, const TextList& from) { to.insert(to.end(), from.begin(), from.end()); };
  r.hostname = hostnames;
  for (const auto& m : modules) append(r.hostname, m.insertedHostnames);
  for (const auto& m : modules) append(r.hostname, m.appendedHostnames);
  for (const auto& m : modules) {
    append(r.urlRewrite, m.urlRewrite);
    append(r.headerRewrite, m.headerRewrite);
    append(r.bodyRewrite, m.bodyRewrite);
    append(r.mapLocal, m.mapLocal);
    append(r.script, m.script);
    append(rules, m.rules);
  }
  return {std::move(r), std::move(rules)};
}

std::pair<Json, TextList> readAndMergeMitmModules(const TextList& hostnames,
                                                  const std::vector<MitmModuleTextRef>& modules) {
  std::vector<MitmModuleContent> contents;
  contents.reserve(modules.size());
  for (const auto& m : modules) contents.push_back(parseMitmModule(*m.text, *m.values, *m.resources));
  auto [lists, rules] = mergeMitmModules(hostnames, contents);
  return {lists.toJson(), std::move(rules)};
}

}  // namespace quorvex
