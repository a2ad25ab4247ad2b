/*
 * Looks up and merges the field lists of schema nodes, renders their short hints, and maps each
 * editor page to its starting node. The tree itself comes from yamlSchemaTree, so the nodes handed
 * out here are shared and compare by address. Page names and sections sit in one table indexed by
 * the enum value, while root picks its node in a switch.
 */
#include "app/features/editor/yaml_schema.h"

#include "app/features/editor/yaml_schema_tree.h"

namespace quorvex {

const YamlSchema* YamlFields::find(std::string_view key) const {
  for (const auto& [k, node] : entries_)
    if (k == key) return node;
  return nullptr;
}

void YamlFields::put(const std::string& key, const YamlSchema* node) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      // Replacing in place keeps the key's position, so the order that keys() returns does not
      // move when a type overrides a common key.
      entry.second = node;
      return;
    }
  }
  entries_.emplace_back(key, node);
}

std::vector<std::string> YamlFields::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& entry : entries_) out.push_back(entry.first);
  return out;
}

std::string YamlSchema::hint() const {
  switch (kind) {
    case YamlKind::map: return "{\u2026}";
    case YamlKind::list: return "[\u2026]";
    case YamlKind::scalar: break;
  }
  std::string out;
  // Four values a, b, c, d give "a | b | c | …"; exactly three give no ellipsis, and none give an
  // empty string.
  const std::size_t shown = values.size() <= 3 ? values.size() : 3;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i) out += " | ";
    out += values[i];
  }
  if (values.size() > 3) out += " | \u2026";
  return out;
}

std::shared_ptr<const YamlFields> YamlSchema::fieldsFor(std::optional<std::string_view> type) const {
  if (typeFields.empty()) return fields;
  // The shared fields are const, so the merge works on a copy.
  auto out = std::make_shared<YamlFields>(*fields);
  if (type) {
    for (const auto& [name, extra] : typeFields) {
      if (name != *type) continue;
      for (const auto& [key, node] : extra) out->put(key, node);
      // A known type with no keys of its own also returns here, with the common fields alone.
      return out;
    }
  }
  for (const auto& entry : typeFields)
    for (const auto& [key, node] : entry.second) out->put(key, node);
  return out;
}

namespace {

struct EditorSchemaInfo {
  EditorSchema value;
  std::string_view name;
  std::optional<std::string_view> section;
};

// Entries must stay in the enum's order, because infoOf uses the enum value as the index.
constexpr EditorSchemaInfo kEditorSchemas[] = {
    {EditorSchema::config, "config", std::nullopt},
    {EditorSchema::dns, "dns", "dns"},
    {EditorSchema::ntp, "ntp", "ntp"},
    {EditorSchema::sniffer, "sniffer", "sniffer"},
    {EditorSchema::proxyGroup, "proxyGroup", "proxy-groups"},
    {EditorSchema::rules, "rules", std::nullopt},
    {EditorSchema::shareLinks, "shareLinks", std::nullopt},
    {EditorSchema::provider, "provider", std::nullopt},
};

const EditorSchemaInfo& infoOf(EditorSchema schema) { return kEditorSchemas[static_cast<int>(schema)]; }

}  // namespace

const YamlSchema& root(EditorSchema schema) {
  const YamlSchemaTree& t = yamlSchemaTree();
  switch (schema) {
    case EditorSchema::config: return *t.config;
    case EditorSchema::dns: return *t.dns;
    case EditorSchema::ntp: return *t.ntp;
    case EditorSchema::sniffer: return *t.sniffer;
    case EditorSchema::proxyGroup: return *t.proxyGroupEditor;
    case EditorSchema::rules: return *t.rules;
    case EditorSchema::shareLinks: return *t.text;
    case EditorSchema::provider: return *t.providerFile;
  }
  // Reached only for a value outside the enum.
  return *t.config;
}

std::optional<std::string_view> section(EditorSchema schema) { return infoOf(schema).section; }

std::string_view editorSchemaName(EditorSchema schema) { return infoOf(schema).name; }

std::optional<EditorSchema> editorSchemaFromName(std::string_view name) {
  for (const auto& info : kEditorSchemas)
    if (info.name == name) return info.value;
  return std::nullopt;
}

const YamlSchema& configSchema() { return *yamlSchemaTree().config; }
const YamlSchema& proxySchema() { return *yamlSchemaTree().proxy; }
const YamlSchema& listenerSchema() { return *yamlSchemaTree().listener; }

}  // namespace quorvex
