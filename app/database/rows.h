// Row records: one stored row of each table, in column order, with the
// JSON text columns already decoded. `fromRow` fails (RowError) for a row
// that cannot be read; the columns with a fallback read their default
// instead and log it. `toCompanion` gives every column for writing.
#pragma once

#include "app/database/schema.h"
#include "app/models/ip_info.h"
#include "app/models/ordered.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex::db {

using Json = nlohmann::ordered_json;
using DbTime = std::chrono::sys_seconds;
using StringMap = OrderedMap<std::string, std::string>;
using StringSet = OrderedSet<std::string>;

class RowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whole seconds; fractions are dropped.
DbTime toDbTime(std::chrono::system_clock::time_point t);

// Enumeration names as the columns store them.
namespace names {
const std::vector<std::string>& profileTypes();   // file, url, custom
const std::vector<std::string>& extendTypes();    // standard, script
const std::vector<std::string>& ruleActions();    // DOMAIN ... MATCH (37)
const std::vector<std::string>& providerKinds();  // proxy, rule
const std::vector<std::string>& behaviors();      // domain, ipcidr, classical
const std::vector<std::string>& formats();        // yaml, text, mrs
}  // namespace names

// JSON text columns.
namespace convert {
std::string stringMapSql(const StringMap& m);
StringMap stringMapFrom(const std::string& text);  // falls back to {} ("string map")
std::string stringListSql(const std::vector<std::string>& v);
std::vector<std::string> stringListFrom(const std::string& text);  // falls back to [] ("string list")
std::string stringSetSql(const StringSet& s);
StringSet stringSetFrom(const std::string& text);  // falls back to [] ("string set")
Json jsonObjectFrom(const std::string& text);      // no fallback: throws
// A JSON object, or none with the fallback warning under `label`.
std::optional<Json> jsonObjectOrNone(const std::string& text, std::string_view label);
}  // namespace convert

// Protection of a secret column at rest.
std::optional<std::string> sealSecret(const std::string& plain);
// None when the text was sealed on another machine or is damaged.
std::optional<std::string> unsealSecret(const std::string& stored);

struct RawProfile {
  std::int64_t id = 0;
  std::string type;
  std::string label;
  std::optional<std::string> currentGroupName;
  std::string url;
  std::optional<std::string> ageSecretKey;  // plain; sealed in the column
  std::optional<DbTime> lastUpdateDate;
  std::string extendType;
  std::optional<std::int64_t> scriptId;
  std::optional<std::string> matchTarget;
  std::int64_t autoUpdateDurationMillis = 0;
  std::optional<Json> subscriptionInfo;
  bool autoUpdate = false;
  StringMap selectedMap;
  StringSet unfoldSet;
  std::optional<std::int64_t> order;
  std::optional<Json> overrides;  // none, or the stored object (decoded into the model later)

  static RawProfile fromRow(const SqlRow& row);
  Companion toCompanion() const;
  // The diagnostic form; the age secret key never appears in it.
  std::string debugText() const;
  bool operator==(const RawProfile&) const = default;
};

struct RawScript {
  std::int64_t id = 0;
  std::string label;
  DbTime lastUpdateTime{};
  std::optional<std::string> url;
  std::optional<std::int64_t> order;

  static RawScript fromRow(const SqlRow& row);
  Companion toCompanion() const;
  bool operator==(const RawScript&) const = default;
};

struct RawRule {
  std::int64_t id = 0;
  std::optional<std::int64_t> profileId;
  std::string ruleAction;
  std::optional<std::string> content;
  std::optional<std::string> ruleTarget;
  std::optional<std::string> ruleProvider;
  std::optional<std::string> subRule;
  bool noResolve = false;
  bool src = false;
  std::optional<std::string> order;

  static RawRule fromRow(const SqlRow& row);
  Companion toCompanion() const;
  bool operator==(const RawRule&) const = default;
};

struct RawDisabledRule {
  std::int64_t profileId = 0;
  std::int64_t ruleId = 0;

  static RawDisabledRule fromRow(const SqlRow& row);
  Companion toCompanion() const;
  bool operator==(const RawDisabledRule&) const = default;
};

struct RawProxyGroup {
  std::int64_t id = 0;
  std::int64_t profileId = 0;
  std::string name;
  std::string type;
  std::optional<std::vector<std::string>> proxies;
  std::optional<std::vector<std::string>> use;
  std::string definition = "{}";  // JSON text of the other options
  std::optional<std::string> order;

  static RawProxyGroup fromRow(const SqlRow& row);
  Companion toCompanion() const;
  // The definition as an object; damaged text restores {} with a warning.
  Json definitionObject() const;
  bool operator==(const RawProxyGroup&) const = default;
};

struct IconRecord {
  std::string url;
  std::int64_t lastAccessed = 0;  // milliseconds since the epoch

  static IconRecord fromRow(const SqlRow& row);
  Companion toCompanion() const;
  bool operator==(const IconRecord&) const = default;
};

struct IconSetIconRow {
  std::string name;
  std::string url;
  bool operator==(const IconSetIconRow&) const = default;
};

struct RawIconSet {
  std::int64_t id = 0;
  std::string name;
  std::string url;
  std::vector<IconSetIconRow> icons;
  std::optional<DbTime> lastUpdateTime;
  std::optional<std::int64_t> order;

  static RawIconSet fromRow(const SqlRow& row);
  Companion toCompanion() const;
  bool operator==(const RawIconSet&) const = default;
};

struct RawDirarProvider {
  std::int64_t id = 0;
  std::string kind;
  std::string label;
  std::string url;
  std::optional<std::string> behavior;
  std::optional<std::string> format;
  std::optional<std::int64_t> order;

  static RawDirarProvider fromRow(const SqlRow& row);
  Companion toCompanion() const;
  bool operator==(const RawDirarProvider&) const = default;
};

struct RawCustomProxy {
  std::int64_t id = 0;
  Json definition = Json::object();
  std::optional<std::string> order;
  std::optional<StringSet> emptyOptions;

  static RawCustomProxy fromRow(const SqlRow& row);
  Companion toCompanion() const;
  bool operator==(const RawCustomProxy&) const = default;
};

struct RawProxyDialer {
  std::int64_t profileId = 0;
  std::int64_t proxyId = 0;
  std::string target;

  static RawProxyDialer fromRow(const SqlRow& row);
  Companion toCompanion() const;
  bool operator==(const RawProxyDialer&) const = default;
};

struct IpQualityRecord {
  std::string ip;
  IpQuality quality;  // no fallback: a verdict that does not decode fails the row
  DbTime checkedAt{};

  static IpQualityRecord fromRow(const SqlRow& row);
  Companion toCompanion() const;
  bool operator==(const IpQualityRecord&) const = default;
};

struct RawMitmModule {
  std::int64_t id = 0;
  std::string name;
  std::string description;
  std::optional<std::string> url;
  bool enabled = true;
  std::optional<std::int64_t> order;
  StringMap arguments;
  StringMap resources;
  std::optional<std::string> system;
  std::int64_t scripts = 0;
  DbTime lastUpdateTime{};

  static RawMitmModule fromRow(const SqlRow& row);
  Companion toCompanion() const;
  bool operator==(const RawMitmModule&) const = default;
};

}  // namespace quorvex::db
