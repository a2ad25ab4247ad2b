// Reading a configuration file in the core's YAML format into the items a
// custom profile is made of: proxy and rule providers, proxies, dialers,
// groups, rules and the profile's overrides. Pure over plain values, so the
// import action runs it in a background worker and stores the result.
//
// Shared items the app already has stay unchanged: clashing names are made
// free, items the app has under the same source or content are reused, and
// every reference inside the file follows the names the import chose.
#pragma once

#include "app/common/app_exception.h"
#include "app/models/dirar_config.h"
#include "app/models/profile_overrides.h"
#include "app/models/record.h"
#include "app/models/rules.h"
#include "app/models/yaml_io.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// Caps of an imported file. Past one the import fails as unreadable (with
// the limit as detail) and nothing is returned, so nothing gets stored.
struct CustomImportCaps {
  static constexpr std::size_t maxBytes = 16 * 1024 * 1024;
  static constexpr int maxDepth = 64;
  static constexpr std::size_t maxNodes = 1000000;
  static YamlLimits yamlLimits() { return YamlLimits{maxBytes, maxDepth, maxNodes}; }
};

// A provider to add: a new profile for a proxy provider, a library entry for
// a rule provider. Content is the YAML of an inline provider's payload.
#define QV_CUSTOM_IMPORT_SOURCE_FIELDS(F)                                \
  F(std::string, ageSecretKey, "ageSecretKey", "", record::Secret)       \
  F(std::string, content, "content", "", record::Std)                    \
  F(std::string, label, "label", "", record::Std)                        \
  F(std::string, url, "url", "", record::Std)

struct CustomImportSource {
  QV_RECORD(CustomImportSource, QV_CUSTOM_IMPORT_SOURCE_FIELDS)
};

namespace record {
// Proxy maps are shown with their secrets masked.
struct ProxyDefinitions : Std {
  static void debug(std::string& out, const std::vector<Json>& definitions);
};
}  // namespace record

using JsonList = std::vector<Json>;

#define QV_CUSTOM_PROFILE_IMPORT_FIELDS(F)                                                     \
  F(std::vector<CustomImportSource>, proxyProviders, "proxyProviders", {}, record::Std)        \
  F(std::vector<CustomImportSource>, ruleProviders, "ruleProviders", {}, record::Std)          \
  F(JsonList, proxies, "proxies", {}, record::ProxyDefinitions)                                \
  F(TextMap, dialers, "dialers", {}, record::Std)                                              \
  F(std::vector<ProxyGroup>, groups, "groups", {}, record::Std)                                \
  F(std::vector<Rule>, rules, "rules", {}, record::Std)                                        \
  F(ProfileOverrides, overrides, "overrides", {}, record::Std)                                 \
  F(Int, droppedSubRules, "droppedSubRules", 0, record::Std)

struct CustomProfileImport {
  QV_RECORD(CustomProfileImport, QV_CUSTOM_PROFILE_IMPORT_FIELDS)
};

#define QV_CUSTOM_IMPORT_ISSUE_VALUES(V, W) V(unreadable) V(ruleType) V(entry)
QV_ENUM(CustomImportIssue, QV_CUSTOM_IMPORT_ISSUE_VALUES)

// "CustomImportIssue.<name>".
std::string toString(CustomImportIssue issue);

class CustomImportException : public AppException {
 public:
  explicit CustomImportException(CustomImportIssue issue, std::string key = {}, std::string detail = {});
  CustomImportIssue issue() const { return issue_; }
  // The item or line concerned; empty when none.
  const std::string& key() const { return key_; }
  const std::string& detail() const { return detail_; }

 private:
  CustomImportIssue issue_;
  std::string key_;
  std::string detail_;
};

// A download source: (age secret key, URL).
struct ImportSourceKey {
  std::string ageSecretKey;
  std::string url;
  bool operator==(const ImportSourceKey&) const = default;
};
using ImportSourceLabels = std::vector<std::pair<ImportSourceKey, std::string>>;

// What the app already has, collected by the caller.
struct CustomImportApp {
  // Group names of all other profiles.
  TextList groupNames;
  // Every profile's stored label and its shown label.
  TextList profileLabels;
  // (age key, URL) of each URL profile -> its label.
  ImportSourceLabels profileSources;
  // Definitions of all custom proxies, in list order.
  JsonList proxies;
  TextList ruleProviderLabels;
  // ("", URL) of each library rule provider with a URL -> its label.
  ImportSourceLabels ruleProviderSources;
};

// Either the whole result or a throw: CustomImportException for the file's
// faults, in the order unreadable, rules, groups, provider options, DNS,
// NTP, sniffer, TUN; anything else passes through.
CustomProfileImport readCustomProfileImport(const CustomImportApp& app, std::string_view bytes);

}  // namespace quorvex
