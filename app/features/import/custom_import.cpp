/*
 * Turns the bytes of one profile document into a CustomProfileImport, and throws
 * CustomImportException, with no partial result, as soon as something cannot be read.
 * readCustomProfileImport drives it: the document is parsed and capped, then providers and proxies
 * get names that fit what the app already has. Those steps yield maps from old to new names, and
 * rules, groups and overrides are read afterwards because they refer to proxies, groups and
 * providers by the old names. The document's JSON tree stays unchanged throughout, so later steps
 * can go back to the same sections.
 */
#include "app/features/import/custom_import.h"

#include "app/common/common_print.h"
#include "app/common/text_helpers.h"
#include "app/models/custom_proxy.h"
#include "app/models/name_refs.h"
#include "app/models/override_keys.h"
#include "app/models/utf8.h"
#include "app/features/import/proxy_import.h"

#include <yaml-cpp/exceptions.h>

#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace quorvex {

QV_RECORD_IMPL(CustomImportSource)
QV_RECORD_IMPL(CustomProfileImport)

void record::ProxyDefinitions::debug(std::string& out, const std::vector<Json>& definitions) {
  out += '[';
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    if (i) out += ", ";
    ProxyDefinition::debug(out, definitions[i]);
  }
  out += ']';
}

std::string toString(CustomImportIssue issue) { return "CustomImportIssue." + std::string(enumName(issue)); }

// The message for the base class is put together first, while key and detail still hold their
// text; they are moved into the members only after that.
CustomImportException::CustomImportException(CustomImportIssue issue, std::string key, std::string detail)
    : AppException("CustomImportException(" + std::string(enumName(issue)) + ", " + key + ", " + detail + ")"),
      issue_(issue),
      key_(std::move(key)),
      detail_(std::move(detail)) {}

namespace {

using Names = std::unordered_map<std::string, std::string>;

// A document needs at least one of these top-level keys to count as a profile. The check is for
// presence alone, so a key with a null value is enough. "tun" is read by importOverrides but does
// not make a document importable by itself.
const char* const kSectionKeys[] = {"proxies", "proxy-groups", "proxy-providers", "rule-providers",
                                    "rules",   "dns",          "ntp",             "sniffer"};

// Never returns, which is why readDocument can end in catch blocks without a return value.
[[noreturn]] void unreadable(std::string detail = {}) {
  throw CustomImportException(CustomImportIssue::unreadable, {}, std::move(detail));
}

// The result points into map, so it must not outlive it. Null means that map is not an object or
// lacks the key; a key that is present with a null value still gives a pointer to that null.
const Json* member(const Json& map, std::string_view key) {
  if (!map.is_object()) return nullptr;
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

// Text of a present value; empty for missing or null.
std::string textOf(const Json* v) { return !v || v->is_null() ? std::string() : json::textForm(*v); }

// Changes a to z only, whatever the locale, and leaves the bytes of multi-byte UTF-8 characters
// alone.
std::string asciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Builds a hashed copy, as these names are looked up once per rule and per group member. The copy
// also stays usable after the source map has been moved from.
Names lookupOf(const TextMap& renames) {
  Names out;
  out.reserve(renames.size());
  for (const auto& [k, v] : renames) out.emplace(k, v);
  return out;
}

// Returns a reference either into names or to the argument itself, so a caller that passes a
// temporary has to copy the result within the same expression.
const std::string& renamed(const Names& names, const std::string& name) {
  const auto it = names.find(name);
  return it == names.end() ? name : it->second;
}

// Only the entries whose name really changes.
TextMap changed(const TextMap& renames) {
  TextMap out;
  for (const auto& [k, v] : renames)
    if (k != v) out.appendNew(k, v);
  return out;
}

// YAML reads an unquoted scalar by its look, so expected-status: 204 arrives as a number although
// the field is text; here it becomes "204". Missing and null values stay as they are, leaving the
// decoder to treat them as absent or null.
Json stringified(Json map, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto it = map.find(key);
    if (it != map.end() && !it->is_null() && !it->is_string()) *it = json::textForm(*it);
  }
  return map;
}

// Runs one decoding step and ties its failure to the entry named by label. An import exception
// passes through with its own issue and key, and running out of memory is not blamed on the entry;
// other standard exceptions become an entry issue with a compacted text.
template <class F>
auto decodeEntry(const std::string& label, F step) -> decltype(step()) {
  try {
    return step();
  } catch (const CustomImportException&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw CustomImportException(CustomImportIssue::entry, label, compactError(e));
  }
}

// ---- providers ------------------------------------------------------------------

struct ProvidersResult {
  // Holds only the sources to be added. renames also covers entries that were matched to an
  // existing source, so every accepted provider key can be resolved.
  std::vector<CustomImportSource> list;
  TextMap renames;
};

// The zero byte keeps the two parts apart, so that "ab" with "c" and "a" with "bc" give different
// keys.
std::string sourceKey(const std::string& age, const std::string& url) { return age + '\0' + url; }

// Walks a provider section and decides for each entry whether it reuses a source or becomes a new
// one. Entries that are not maps, or whose key is blank, are skipped and get no rename.
// takenLabels and the labels given out here together form the set that new labels must avoid.
ProvidersResult importProviders(const Json* section, const TextList& takenLabels, const char* payloadKey,
                                bool ageKeys, const ImportSourceLabels& knownSources) {
  std::unordered_set<std::string> labels(takenLabels.begin(), takenLabels.end());
  std::unordered_map<std::string, std::string> sources;
  // Holds the first label seen for each URL, since emplace does not overwrite.
  std::unordered_map<std::string, std::string> byUrl;
  for (const auto& [key, label] : knownSources) {
    sources.emplace(sourceKey(key.ageSecretKey, key.url), label);
    byUrl.emplace(key.url, label);
  }
  ProvidersResult out;
  if (!section || !section->is_object()) return out;
  for (const auto& [key, value] : section->items()) {
    if (!value.is_object() || trimText(key).empty()) continue;
    const std::string type = textOf(member(value, "type"));
    // The URL counts for http entries only. Other types keep it empty, are never matched to an
    // existing source and so always get a label of their own.
    const std::string url = type == "http" ? trimText(textOf(member(value, "url"))) : std::string();
    const std::string age =
        ageKeys && !url.empty() ? trimText(textOf(member(value, "age-secret-key"))) : std::string();
    const std::string* existing = nullptr;
    if (!url.empty()) {
      // An entry with a key matches only a source with the same key and URL, while one without a
      // key matches any source with that URL. Sources added earlier in this loop count too: if A
      // and B share a URL and neither has a key, B is mapped to A's label and adds nothing to the
      // list.
      if (!age.empty()) {
        if (auto it = sources.find(sourceKey(age, url)); it != sources.end()) existing = &it->second;
      } else if (auto it = byUrl.find(url); it != byUrl.end()) {
        existing = &it->second;
      }
    }
    if (existing) {
      out.renames.set(key, *existing);
      continue;
    }
    const std::string label = uniqueLabelFor(key, "", [&](const std::string& l) { return labels.count(l) != 0; });
    labels.insert(label);
    if (!url.empty()) {
      sources[sourceKey(age, url)] = label;
      byUrl.emplace(url, label);
    }
    std::string content;
    // Only an inline entry with a payload array carries content. The array is wrapped under
    // payloadKey, giving a YAML document with that single top-level key.
    if (const Json* payload = member(value, "payload"); type == "inline" && payload && payload->is_array()) {
      Json wrapped = Json::object();
      wrapped[payloadKey] = *payload;
      content = yaml::writeYaml(wrapped);
    }
    CustomImportSource source;
    source.ageSecretKey = age;
    source.content = std::move(content);
    source.label = label;
    source.url = url;
    out.list.push_back(std::move(source));
    out.renames.set(key, label);
  }
  return out;
}

// Collects the settings that belong to the use of a provider rather than to its source. A
// health-check is taken only when its enable is the boolean true; otherwise the whole block is
// left out and the default applies.
ProxyProviderOptions proxyProviderOptions(const std::string& name, const Json& provider) {
  Json options = Json::object();
  if (const Json* hc = member(provider, "health-check"); hc && hc->is_object()) {
    if (const Json* enable = member(*hc, "enable"); enable && enable->is_boolean() && enable->get<bool>())
      options["health-check"] = stringified(*hc, {"url", "expected-status"});
  }
  for (const char* key : {"filter", "exclude-filter"})
    if (const Json* v = member(provider, key)) options[key] = *v;
  if (const Json* ov = member(provider, "override"); ov && ov->is_object())
    options["override"] = stringified(*ov, {"additional-prefix", "additional-suffix", "ip-version"});
  options = stringified(std::move(options), {"filter", "exclude-filter"});
  return decodeEntry(name, [&] { return ProxyProviderOptions::fromJson(options); });
}

ProviderOptionsMap proxyProvidersOptions(const Json* section, const Names& providerRenames) {
  ProviderOptionsMap out;
  if (!section || !section->is_object()) return out;
  static const ProxyProviderOptions defaults{};
  for (const auto& [key, value] : section->items()) {
    if (!value.is_object()) continue;
    // The key has no rename when importProviders skipped the entry, for example for a blank name,
    // and its options are dropped with it.
    const auto label = providerRenames.find(key);
    if (label == providerRenames.end()) continue;
    ProxyProviderOptions options = proxyProviderOptions(key, value);
    // Options equal to the defaults are not stored, so the map lists only providers that differ.
    if (!(options == defaults)) out.set(label->second, std::move(options));
  }
  return out;
}

// ---- rules and groups ---------------------------------------------------------------

Rule importRule(const std::string& line, const Names& names, const TextMap& ruleSetRenames) {
  // The type is the text before the first comma, or the whole line if there is none, so
  // "match,DIRECT" is checked as "MATCH". Only this check sees the upper-cased form; Rule::parse
  // gets the line as written.
  const std::string type = asciiUpper(trimText(std::string_view(line).substr(0, line.find(','))));
  if (!enumFromWire<RuleAction>(type)) throw CustomImportException(CustomImportIssue::ruleType, line);
  Rule rule = renamedRuleSets(Rule::parse(line, 0), ruleSetRenames);
  if (rule.ruleTarget) rule.ruleTarget = renamed(names, *rule.ruleTarget);
  return rule;
}

// Renames a list of names and keeps the first of each, in order. Duplicates can arise from the
// renaming itself: when providers A and B both became X, the list [A, B] turns into [X]. A value
// that is not an array gives an empty list.
Json renamedList(const Json& value, const Names& renames) {
  Json out = Json::array();
  if (!value.is_array()) return out;
  std::unordered_set<std::string> seen;
  for (const auto& item : value) {
    const std::string name = renamed(renames, textOf(&item));
    if (seen.insert(name).second) out.push_back(name);
  }
  return out;
}

// Rewrites the raw map before decoding, so ProxyGroup::fromJson sees only final names. The group's
// original name is kept as label, because an error should name the entry as the document does.
ProxyGroup importGroup(const Json& map, const std::string& finalName, const Names& names,
                       const Names& providerNames, const TextMap& providerRenames) {
  const std::string label = textOf(member(map, "name"));
  Json group = map;
  // Store fields of the app's own rows; the profile's list sets them.
  group.erase("profileId");
  group.erase("order");
  json::set(group, "id", 0);
  json::set(group, "name", finalName);
  if (const Json* proxies = member(map, "proxies")) group["proxies"] = renamedList(*proxies, names);
  if (const Json* use = member(map, "use")) group["use"] = renamedList(*use, providerNames);
  if (const Json* position = member(map, "use-position")) {
    Json out = nullptr;
    if (auto p = usePositionOf(*position, providerRenames)) {
      out = Json::object();
      for (const auto& [k, v] : *p) out[k] = v;
    }
    group["use-position"] = std::move(out);
  }
  if (const Json* selected = member(map, "default-selected"); selected && !selected->is_null())
    group["default-selected"] = renamed(names, textOf(selected));
  group = stringified(std::move(group), {"name", "url", "filter", "exclude-filter", "exclude-type", "expected-status",
                                         "hash-key", "default-selected", "empty-fallback", "icon"});
  ProxyGroup out = decodeEntry(label, [&] { return ProxyGroup::fromJson(group); });
  // Runs after decoding because it works on the decoded group, whose lists already hold the
  // renamed entries.
  out.usePosition = out.effectiveUsePosition();
  return out;
}

// ---- overrides -------------------------------------------------------------------------

using FieldNormaliser = std::function<std::string(const std::string&)>;

// The entries of a section that the key set knows; dotted keys name fields
// of a nested map. Everything else is dropped without a word.
template <OverrideKey E>
Json knownKeys(const Json& section, const FieldNormaliser& normalise = {}) {
  // known holds full keys, with nested ones in the form "parent.field"; parents holds the first
  // parts. A section key found in parents is taken only as a map, and its fields are then checked
  // one by one.
  std::unordered_set<std::string> known;
  std::unordered_set<std::string> parents;
  for (E key : enumValues<E>()) {
    known.insert(std::string(enumWire(key)));
    if (auto p = parent(key)) parents.insert(std::string(*p));
  }
  Json out = Json::object();
  for (const auto& [key, value] : section.items()) {
    if (!parents.count(key)) {
      if (known.count(key)) out[key] = value;
      continue;
    }
    if (!value.is_object()) continue;
    Json kept = Json::object();
    for (const auto& [field, v] : value.items()) {
      // The normalised name is used for the lookup alone; the field is copied with the spelling of
      // the document.
      if (known.count(key + "." + (normalise ? normalise(field) : field))) kept[field] = v;
    }
    out[key] = std::move(kept);
  }
  return out;
}

// Each section starts from default values, and the set of keys found is stored beside them, so
// that a value written out in the document can be told from an untouched default. Sections that
// are missing or not maps leave their override unset.
ProfileOverrides importOverrides(const Json& document, const TextMap& renames, ProviderOptionsMap providerOptions,
                                 const TextMap& ruleSetRenames) {
  ProfileOverrides overrides;
  overrides.proxyProviders = std::move(providerOptions);
  if (const Json* dns = member(document, "dns"); dns && dns->is_object()) {
    const std::string text = yaml::writeYaml(knownKeys<DnsOverrideKey>(*dns));
    auto result = decodeEntry("DNS", [&] { return applyOverrideYaml(Dns{}, text); });
    overrides.dns = std::move(result.dns);
    overrides.dnsOverrideKeys = std::move(result.keys);
  }
  if (const Json* ntp = member(document, "ntp"); ntp && ntp->is_object()) {
    const std::string text = yaml::writeYaml(knownKeys<NtpOverrideKey>(*ntp));
    auto result = decodeEntry("NTP", [&] { return applyOverrideYaml(Ntp{}, text); });
    overrides.ntp = std::move(result.ntp);
    overrides.ntpOverrideKeys = std::move(result.keys);
  }
  if (const Json* sniffer = member(document, "sniffer"); sniffer && sniffer->is_object()) {
    // Protocol names are written in any case; the key set has them upper-cased.
    const std::string text = yaml::writeYaml(knownKeys<SnifferOverrideKey>(*sniffer, asciiUpper));
    auto result = decodeEntry("Sniffer", [&] { return applyOverrideYaml(Sniffer{}, text); });
    overrides.sniffer = std::move(result.sniffer);
    overrides.snifferOverrideKeys = std::move(result.keys);
  }
  if (const Json* tun = member(document, "tun"); tun && tun->is_object()) {
    const Json kept = knownKeys<TunOverrideKey>(*tun);
    overrides.tun = decodeEntry("TUN", [&] { return ProfileTun::fromJson(kept); });
    // ProfileTun::fromJson returns values only, so the keys are gathered here from what knownKeys
    // let through. Presence decides, even when the value equals the default.
    TunOverrideKeys keys;
    for (TunOverrideKey key : enumValues<TunOverrideKey>())
      if (kept.contains(std::string(enumWire(key)))) keys.insert(key);
    overrides.tunOverrideKeys = std::move(keys);
  }
  // References inside the sections still carry the document's names at this point. Proxies and
  // rule sets are renamed in turn, each with only the pairs that differ.
  overrides = renamedOverridesProxies(overrides, changed(renames));
  return renamedOverridesRuleSets(overrides, changed(ruleSetRenames));
}

// Keeps the order and silently drops items that are not maps, so positions in the result may
// differ from those in the document.
JsonList mapItems(const Json* list) {
  JsonList out;
  if (!list || !list->is_array()) return out;
  for (const auto& item : *list)
    if (item.is_object()) out.push_back(item);
  return out;
}

// The size is checked first, so an oversized input is refused before its bytes are scanned or
// parsed. Every failure ends as the unreadable issue; the text of a YAML syntax error is left out,
// while that of a reader cap is passed on.
Json readDocument(std::string_view bytes) {
  constexpr auto caps = CustomImportCaps{};
  if (bytes.size() > caps.maxBytes)
    unreadable("The file is larger than " + std::to_string(caps.maxBytes / (1024 * 1024)) + " MB");
  if (!utf8::isValid(bytes)) unreadable();
  try {
    return yaml::loadPlainYaml(bytes, CustomImportCaps::yamlLimits());
  } catch (const YAML::Exception&) {
    unreadable();
  } catch (const FormatException& e) {
    // A cap of the reader: say which one.
    unreadable(e.what());
  }
}

}  // namespace

CustomProfileImport readCustomProfileImport(const CustomImportApp& app, std::string_view bytes) {
  const Json document = readDocument(bytes);
  if (!document.is_object()) unreadable();
  bool importable = false;
  for (const char* key : kSectionKeys) importable = importable || document.contains(key);
  if (!importable) unreadable();

  CustomProfileImport result;
  const Json* proxyProvidersSection = member(document, "proxy-providers");
  ProvidersResult proxyProviders =
      importProviders(proxyProvidersSection, app.profileLabels, "proxies", true, app.profileSources);
  ProvidersResult ruleProviders = importProviders(member(document, "rule-providers"), app.ruleProviderLabels,
                                                  "payload", false, app.ruleProviderSources);
  const JsonList groupMaps = mapItems(member(document, "proxy-groups"));
  const JsonList proxyMaps = mapItems(member(document, "proxies"));

  // groupMaps goes in as well because group names are settled together with proxy names. The
  // returned renames then resolve rule targets, group members and default selections alike.
  ProxyImportResult proxies = importProxies(proxyMaps, app.proxies, app.groupNames, groupMaps);
  const Names names = lookupOf(proxies.renames);
  const Names providerNames = lookupOf(proxyProviders.renames);

  if (const Json* rules = member(document, "rules"); rules && rules->is_array()) {
    for (const auto& item : *rules) {
      Rule rule = importRule(textOf(&item), names, ruleProviders.renames);
      // A sub-rule has passed the same type check and parsing as the others, so a malformed one
      // still stops the import. It is then counted instead of kept.
      if (rule.ruleAction == RuleAction::SUB_RULE) {
        ++result.droppedSubRules;
      } else {
        result.rules.push_back(std::move(rule));
      }
    }
  }
  // groupNames runs parallel to groupMaps, so both must be read with the same index and the list
  // must not be filtered in between.
  for (std::size_t i = 0; i < groupMaps.size(); ++i)
    result.groups.push_back(
        importGroup(groupMaps[i], proxies.groupNames[i], names, providerNames, proxyProviders.renames));

  ProviderOptionsMap options = proxyProvidersOptions(proxyProvidersSection, providerNames);
  result.overrides = importOverrides(document, proxies.renames, std::move(options), ruleProviders.renames);

  // The lists are moved out last, once the renames stored beside them have served the groups and
  // overrides.
  result.proxyProviders = std::move(proxyProviders.list);
  result.ruleProviders = std::move(ruleProviders.list);
  result.proxies = std::move(proxies.proxies);
  result.dialers = std::move(proxies.dialers);
  return result;
}

}  // namespace quorvex
