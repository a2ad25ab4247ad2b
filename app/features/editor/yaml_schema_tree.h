// The nodes of the constant schema tree that other parts of the folder name.
#pragma once

#include "app/features/editor/yaml_schema.h"

#include <deque>

namespace quorvex {

struct YamlSchemaTree {
  std::deque<YamlSchema> nodes;  // owns every node; never changes once built
  const YamlSchema* config = nullptr;
  const YamlSchema* dns = nullptr;
  const YamlSchema* ntp = nullptr;
  const YamlSchema* sniffer = nullptr;
  const YamlSchema* proxyGroupEditor = nullptr;
  const YamlSchema* rules = nullptr;
  const YamlSchema* text = nullptr;
  const YamlSchema* providerFile = nullptr;
  const YamlSchema* proxy = nullptr;
  const YamlSchema* listener = nullptr;
};

const YamlSchemaTree& yamlSchemaTree();

}  // namespace quorvex
