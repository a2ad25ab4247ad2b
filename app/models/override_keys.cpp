/*
 * Turns a settings section into JSON holding just its selected keys, and lays user YAML over a
 * section in place. Both directions use the same KeyView list, where "sniff.TLS" means field "TLS"
 * inside the nested map "sniff". Flags going in and touched indices coming out are positions in
 * that list, which lets the typed templates in the header map them to enumerators.
 */
#include "app/models/override_keys.h"

#include "app/models/yaml_io.h"

namespace quorvex::override_detail {

Json overrideJson(const Json& section, const std::vector<KeyView>& all, const std::vector<bool>& selected,
                  const std::vector<bool>& keepEmpty) {
  Json out = Json::object();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!selected[i]) continue;
    const KeyView& k = all[i];
    Json value;
    if (!k.parent) {
      if (const auto it = section.find(k.dotted); it != section.end()) value = *it;
    } else {
      const auto it = section.find(*k.parent);
      if (it != section.end() && !it->is_null()) {
        const Json& nested = json::readObject(*it);
        if (const auto f = nested.find(k.field); f != nested.end()) value = *f;
      }
    }
    // Checked before the parent map is made, so a parent whose fields are all skipped leaves no
    // empty map behind. A key the section lacks is still null here, and is written as null if
    // keepEmpty is set.
    if (json::isEmptyValue(value) && !keepEmpty[i]) continue;
    if (!k.parent) {
      out[k.dotted] = std::move(value);
    } else {
      Json& nested = out[*k.parent];
      if (nested.is_null()) nested = Json::object();
      nested[k.field] = std::move(value);
    }
  }
  return out;
}

std::optional<std::vector<std::size_t>> applyOverrideYaml(
    const std::string& text, Json& section, const std::string& label, const std::vector<KeyView>& all,
    const std::function<std::optional<std::string>(const std::string&)>& normalizeField) {
  const Json doc = readYaml(text);
  if (doc.is_null()) return std::nullopt;
  if (!doc.is_object()) throw FormatException("The override must be a map of " + label + " keys");

  // Working copies of the nested maps, one per parent, in first-seen order.
  std::vector<std::pair<std::string, Json>> working;
  for (const auto& k : all) {
    if (!k.parent) continue;
    bool seen = false;
    for (const auto& w : working) seen = seen || w.first == *k.parent;
    if (seen) continue;
    const auto it = section.find(*k.parent);
    // A stored value that is not a map is replaced by an empty one.
    Json copy = (it != section.end() && it->is_object()) ? *it : Json::object();
    working.emplace_back(*k.parent, std::move(copy));
  }
  auto workingFor = [&](const std::string& parentName) -> Json* {
    for (auto& w : working)
      if (w.first == parentName) return &w.second;
    return nullptr;
  };

  std::vector<std::size_t> touched;
  auto apply = [&](const std::string& dotted, const Json& value) {
    std::size_t index = all.size();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].dotted == dotted) {
        index = i;
        break;
      }
    }
    if (index == all.size()) throw FormatException("Unknown " + label + " key: " + dotted);
    // One key can arrive twice, as "sniff.TLS" and as TLS under sniff; it is listed once, at its
    // first place.
    if (std::find(touched.begin(), touched.end(), index) == touched.end()) touched.push_back(index);
    const KeyView& k = all[index];
    if (!k.parent) {
      section[k.dotted] = value;
    } else {
      (*workingFor(*k.parent))[k.field] = value;
    }
  };

  for (const auto& [key, value] : doc.items()) {
    if (Json* nested = workingFor(key)) {
      (void)nested;
      if (!value.is_object()) throw FormatException(key + " must be a map");
      for (const auto& [field, fieldValue] : value.items()) {
        std::string name = field;
        if (normalizeField) {
          if (auto n = normalizeField(field)) name = *n;
        }
        // A name the normaliser does not know stays as written, so apply reports it as unknown.
        apply(key + "." + name, fieldValue);
      }
    } else {
      apply(key, value);
    }
  }
  // Every parent is written back, even an untouched one, so the section may gain an empty map.
  for (auto& [parentName, map] : working) section[parentName] = std::move(map);
  return touched;
}

}  // namespace quorvex::override_detail
