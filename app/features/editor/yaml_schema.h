// The built-in shape of the proxy core's YAML configuration: which keys a
// mapping may hold, what their values look like, and which scalars name
// things defined elsewhere. Completion and the relaxed reader walk it.
// The tree is constant, built once on first use and shared; nodes compare
// by identity.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex {

enum class YamlKind { scalar, map, list };

enum class YamlScalar { plain, rule, rulePayload, policy, outbound, proxyProvider, ruleProvider, subRule };

struct YamlSchema;

// An ordered map from key to node; small, so lookups scan.
class YamlFields {
 public:
  using Entry = std::pair<std::string, const YamlSchema*>;

  YamlFields() = default;
  YamlFields(std::initializer_list<Entry> entries) : entries_(entries) {}

  const YamlSchema* find(std::string_view key) const;
  // Appends, or replaces the node of a key already present in place.
  void put(const std::string& key, const YamlSchema* node);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const Entry& operator[](std::size_t i) const { return entries_[i]; }
  std::vector<std::string> keys() const;

 private:
  std::vector<Entry> entries_;
};

using YamlTypeFields = std::vector<std::pair<std::string, YamlFields>>;

struct YamlSchema {
  YamlKind kind = YamlKind::scalar;
  std::shared_ptr<const YamlFields> fields = std::make_shared<YamlFields>();
  YamlTypeFields typeFields;
  const YamlSchema* item = nullptr;
  std::vector<std::string> values;
  YamlScalar scalar = YamlScalar::plain;

  YamlSchema() = default;
  YamlSchema(const YamlSchema&) = delete;
  YamlSchema& operator=(const YamlSchema&) = delete;

  bool isMap() const { return kind == YamlKind::map; }
  bool isList() const { return kind == YamlKind::list; }
  bool isScalar() const { return kind == YamlKind::scalar; }

  // The detail text of a key suggestion: "{…}", "[…]", or up to three
  // suggested values joined with " | " (" | …" when there are more).
  std::string hint() const;

  // The keys an entry of the given "type" may hold. Without type fields this
  // is `fields` itself; with them, `fields` followed by that type's keys, or
  // by every type's keys when the type is none or unknown (a shared key keeps
  // its first position and the node of its last type).
  std::shared_ptr<const YamlFields> fieldsFor(std::optional<std::string_view> type) const;

  // The node of a known key, or null.
  const YamlSchema* field(std::string_view key) const { return fields->find(key); }
};

// Where an editor page starts in the schema.
enum class EditorSchema { config, dns, ntp, sniffer, proxyGroup, rules, shareLinks, provider };

const YamlSchema& root(EditorSchema schema);
// The key under which the root sits in a whole configuration, if any.
std::optional<std::string_view> section(EditorSchema schema);

std::string_view editorSchemaName(EditorSchema schema);
std::optional<EditorSchema> editorSchemaFromName(std::string_view name);

// The configuration root, the proxy entry and the listener entry.
const YamlSchema& configSchema();
const YamlSchema& proxySchema();
const YamlSchema& listenerSchema();

}  // namespace quorvex
