/*
 * Turns database rows into typed records and back. Each fromRow pulls its cells through small
 * readers that throw RowError on a NULL, a wrong kind or an unknown name, so a bad cell is
 * reported by column. JSON columns go through the convert functions, some of which offer an empty
 * value as fallback while others throw. On the way back, toCompanion maps absent values to NULL
 * with the val overloads and JSON to text. The age secret key of a profile is sealed when written
 * and unsealed when read.
 */
#include "app/database/rows.h"

#include "app/common/decode_salvaging.h"
#include "app/common/common_print.h"
#include "app/models/enums.h"
#include "app/models/secret_seal.h"
#include "platform/secret_protection.h"

#include <QByteArray>

#include <algorithm>

namespace quorvex::db {

// Rounds toward the earlier second, before the epoch too: 12.9 s becomes 12 and -0.5 s becomes -1,
// where a plain cast would give 0.
DbTime toDbTime(std::chrono::system_clock::time_point t) { return std::chrono::floor<std::chrono::seconds>(t); }

namespace names {
// These lists are the texts accepted from a column, compared exactly and with case. A value
// written elsewhere but missing here makes the row unreadable.
const std::vector<std::string>& profileTypes() {
  static const std::vector<std::string> v{"file", "url", "custom"};
  return v;
}
// Step 17 of the migrations turns any other stored value into "standard", which keeps upgraded
// profiles readable.
const std::vector<std::string>& extendTypes() {
  static const std::vector<std::string> v{"standard", "script"};
  return v;
}
// Has to cover the names that enumName gives for rule actions, since the migration of version-1
// rules writes those into rule_action.
const std::vector<std::string>& ruleActions() {
  static const std::vector<std::string> v{
      "DOMAIN",       "DOMAIN_SUFFIX",       "DOMAIN_KEYWORD",        "DOMAIN_REGEX", "DOMAIN_WILDCARD",
      "GEOSITE",      "IP_CIDR",             "IP_CIDR6",              "IP_SUFFIX",    "IP_ASN",
      "GEOIP",        "SRC_GEOIP",           "SRC_IP_ASN",            "SRC_IP_CIDR",  "SRC_IP_SUFFIX",
      "DST_PORT",     "SRC_PORT",            "IN_PORT",               "IN_TYPE",      "IN_USER",
      "IN_NAME",      "REMATCH_NAME",        "PROCESS_PATH",          "PROCESS_PATH_REGEX",
      "PROCESS_PATH_WILDCARD",               "PROCESS_NAME",          "PROCESS_NAME_REGEX",
      "PROCESS_NAME_WILDCARD",               "UID",                   "NETWORK",      "DSCP",
      "RULE_SET",     "AND",                 "OR",                    "NOT",          "SUB_RULE",
      "MATCH"};
  return v;
}
const std::vector<std::string>& providerKinds() {
  static const std::vector<std::string> v{"proxy", "rule"};
  return v;
}
const std::vector<std::string>& behaviors() {
  static const std::vector<std::string> v{"domain", "ipcidr", "classical"};
  return v;
}
const std::vector<std::string>& formats() {
  static const std::vector<std::string> v{"yaml", "text", "mrs"};
  return v;
}
}  // namespace names

namespace {

// For error messages only. The cases follow the order of the alternatives in SqlValue, so a change
// there must be mirrored here.
const char* kindName(const SqlValue& v) {
  switch (v.index()) {
    case 0:
      return "NULL";
    case 1:
      return "an integer";
    case 2:
      return "a real";
    default:
      return "a text";
  }
}

const SqlValue& cell(const SqlRow& row, const char* col) { return row.at(col); }

// The opt readers treat NULL as absent but still reject a wrong kind: a real 3.0 throws here
// rather than being rounded. The req readers build on them and refuse NULL as well.
std::optional<std::int64_t> optInt(const SqlRow& row, const char* col) {
  const SqlValue& v = cell(row, col);
  if (isNull(v)) return std::nullopt;
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
  throw RowError(std::string(col) + " holds " + kindName(v) + ", not an integer");
}

std::int64_t reqInt(const SqlRow& row, const char* col) {
  auto v = optInt(row, col);
  if (!v) throw RowError(std::string(col) + " is NULL");
  return *v;
}

// An integer in a text column is an error here, unlike in textOr of the migrations, which converts
// it.
std::optional<std::string> optText(const SqlRow& row, const char* col) {
  const SqlValue& v = cell(row, col);
  if (isNull(v)) return std::nullopt;
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  throw RowError(std::string(col) + " holds " + kindName(v) + ", not a text");
}

std::string reqText(const SqlRow& row, const char* col) {
  auto v = optText(row, col);
  if (!v) throw RowError(std::string(col) + " is NULL");
  return *v;
}

// SQLite has no boolean type, so any integer could be stored; 2 is refused rather than taken as
// true.
bool reqBool(const SqlRow& row, const char* col) {
  const auto v = reqInt(row, col);
  if (v != 0 && v != 1) throw RowError(std::string(col) + " holds " + std::to_string(v) + ", not 0 or 1");
  return v == 1;
}

// The column holds whole seconds since the epoch, so 60 is one minute after it. The val overloads
// for DbTime write the same unit.
std::optional<DbTime> optTime(const SqlRow& row, const char* col) {
  auto v = optInt(row, col);
  if (!v) return std::nullopt;
  return DbTime(std::chrono::seconds(*v));
}

DbTime reqTime(const SqlRow& row, const char* col) {
  auto v = optTime(row, col);
  if (!v) throw RowError(std::string(col) + " is NULL");
  return *v;
}

// NULL passes as absent; only a text outside the list throws.
std::optional<std::string> optEnum(const SqlRow& row, const char* col, const std::vector<std::string>& allowed) {
  auto v = optText(row, col);
  if (v && std::find(allowed.begin(), allowed.end(), *v) == allowed.end()) {
    throw RowError(std::string(col) + " holds an unknown name \"" + *v + "\"");
  }
  return v;
}

std::string reqEnum(const SqlRow& row, const char* col, const std::vector<std::string>& allowed) {
  auto v = optEnum(row, col, allowed);
  if (!v) throw RowError(std::string(col) + " is NULL");
  return *v;
}

// An empty optional becomes NULL, which the opt readers turn back into an empty optional.
SqlValue val(const std::optional<std::string>& v) { return v ? SqlValue(*v) : SqlValue(); }
SqlValue val(const std::optional<std::int64_t>& v) { return v ? SqlValue(*v) : SqlValue(); }
SqlValue val(const std::optional<DbTime>& v) {
  return v ? SqlValue(static_cast<std::int64_t>(v->time_since_epoch().count())) : SqlValue();
}
SqlValue val(DbTime v) { return static_cast<std::int64_t>(v.time_since_epoch().count()); }
// Beware of overload choice: a plain integer or a string literal converts to bool more readily
// than to an optional, so val(5) would store 1. Required integers and texts are therefore handed
// to Companion directly.
SqlValue val(bool v) { return static_cast<std::int64_t>(v ? 1 : 0); }

// Throws on malformed text; the functions in convert rely on that to notice damage.
Json parseJson(const std::string& text) { return Json::parse(text); }

}  // namespace

namespace convert {

std::string stringMapSql(const StringMap& m) {
  // Starting from an object makes an empty map come out as {}; a default Json would be written as
  // null, which stringMapFrom refuses.
  Json j = Json::object();
  for (const auto& [k, v] : m) j[k] = v;
  return j.dump();
}

// One value that is not a text rejects the whole map: {"a":"x","b":1} does not yield a map with
// just "a", but leads to the empty fallback.
StringMap stringMapFrom(const std::string& text) {
  return decodeOrRestoreDefault(
      "string map",
      [&] {
        const Json j = parseJson(text);
        if (!j.is_object()) throw std::invalid_argument(std::string("expected an object, got ") + j.type_name());
        StringMap m;
        for (auto it = j.begin(); it != j.end(); ++it) {
          if (!it.value().is_string()) throw std::invalid_argument("value of " + it.key() + " is not a text");
          m.appendNew(it.key(), it.value().get<std::string>());
        }
        return m;
      },
      [] { return StringMap(); });
}

std::string stringListSql(const std::vector<std::string>& v) { return Json(v).dump(); }

namespace {
// The strict part shared by the list and set readers: anything but an array of texts throws, and
// the caller supplies the fallback.
std::vector<std::string> textArray(const std::string& text) {
  const Json j = parseJson(text);
  if (!j.is_array()) throw std::invalid_argument(std::string("expected an array, got ") + j.type_name());
  std::vector<std::string> out;
  for (const auto& e : j) {
    if (!e.is_string()) throw std::invalid_argument("an item is not a text");
    out.push_back(e.get<std::string>());
  }
  return out;
}
}  // namespace

std::vector<std::string> stringListFrom(const std::string& text) {
  return decodeOrRestoreDefault(
      "string list", [&] { return textArray(text); }, [] { return std::vector<std::string>(); });
}

std::string stringSetSql(const StringSet& s) { return Json(s.items()).dump(); }

// Sets are stored as JSON arrays, so reading goes through textArray and inserts the items in their
// stored order.
StringSet stringSetFrom(const std::string& text) {
  return decodeOrRestoreDefault(
      "string set",
      [&] {
        StringSet s;
        for (auto& e : textArray(text)) s.insert(e);
        return s;
      },
      [] { return StringSet(); });
}

// Has no fallback, so it suits columns without which the record makes no sense. Arrays, plain
// values and null are refused even though they are valid JSON.
Json jsonObjectFrom(const std::string& text) {
  Json j = parseJson(text);
  if (!j.is_object()) throw std::invalid_argument(std::string("expected a JSON object, got ") + j.type_name());
  return j;
}

// For optional columns: damaged text offers "none" as the fallback, so the rest of the row can
// still load.
std::optional<Json> jsonObjectOrNone(const std::string& text, std::string_view label) {
  return decodeOrRestoreDefault(
      label, [&] { return std::optional<Json>(jsonObjectFrom(text)); }, [] { return std::optional<Json>(); });
}

}  // namespace convert

// --- secrets ---

namespace {
// Tells sealed texts from plain ones in the same column. With another prefix, values already
// stored under this one would be returned as if they were plain keys.
constexpr std::string_view kSealPrefix = "sealed:v1:";

// A seal from secretSeal takes precedence over the platform's protector. unprotectBytes chooses in
// the same way, so a value sealed under one provider needs that provider to be chosen again when
// it is read.
std::optional<std::vector<std::uint8_t>> protectBytes(const std::vector<std::uint8_t>& plain) {
  if (auto seal = secretSeal()) return seal->protect(plain);
  auto r = platform::secretProtector().protect(plain);
  if (!r) return std::nullopt;
  return r.value();
}

std::optional<std::vector<std::uint8_t>> unprotectBytes(const std::vector<std::uint8_t>& sealed) {
  if (auto seal = secretSeal()) return seal->unprotect(sealed);
  auto r = platform::secretProtector().unprotect(sealed);
  if (!r) return std::nullopt;
  return r.value();
}
}  // namespace

// The protected bytes are binary, so they are stored as base64 behind the prefix. An empty result
// means that protection failed; the plain text is not returned in its place.
std::optional<std::string> sealSecret(const std::string& plain) {
  const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
  auto sealed = protectBytes(bytes);
  if (!sealed) return std::nullopt;
  const QByteArray raw(reinterpret_cast<const char*>(sealed->data()), static_cast<qsizetype>(sealed->size()));
  return std::string(kSealPrefix) + raw.toBase64().toStdString();
}

// An empty result means a sealed text could not be opened, which differs from an empty key.
// Searching backwards from position 0 makes rfind a test for the start of the text.
std::optional<std::string> unsealSecret(const std::string& stored) {
  if (stored.rfind(kSealPrefix, 0) != 0) return stored;  // written before keys were sealed
  const QByteArray raw = QByteArray::fromBase64(QByteArray::fromStdString(stored.substr(kSealPrefix.size())));
  auto plain = unprotectBytes(std::vector<std::uint8_t>(raw.begin(), raw.end()));
  if (!plain) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

// --- rows ---

RawProfile RawProfile::fromRow(const SqlRow& row) {
  // Identity, type and the other required columns throw when damaged, while the JSON columns have
  // fallbacks, so a broken selection does not cost the user the profile.
  RawProfile p;
  p.id = reqInt(row, "id");
  p.type = reqEnum(row, "type", names::profileTypes());
  p.label = reqText(row, "label");
  p.currentGroupName = optText(row, "current_group_name");
  p.url = reqText(row, "url");
  // A key that cannot be opened, for example after the database moved to another machine, leaves
  // ageSecretKey empty and the profile still loads. toCompanion then writes NULL for it.
  if (auto stored = optText(row, "age_secret_key")) {
    p.ageSecretKey = unsealSecret(*stored);
    if (!p.ageSecretKey) {
      commonPrint().log("Age secret key of profile " + std::to_string(p.id) + " cannot be unsealed here; it is asked for again",
                        LogLevel::warning);
    }
  }
  p.lastUpdateDate = optTime(row, "last_update_date");
  p.extendType = reqEnum(row, "extend_type", names::extendTypes());
  p.scriptId = optInt(row, "script_id");
  p.matchTarget = optText(row, "match_target");
  p.autoUpdateDurationMillis = reqInt(row, "auto_update_duration_millis");
  // NULL and damaged JSON both end up as no subscription info.
  if (auto s = optText(row, "subscription_info")) p.subscriptionInfo = convert::jsonObjectOrNone(*s, "subscription info");
  p.autoUpdate = reqBool(row, "auto_update");
  // reqText runs before the decoding, so NULL still throws RowError here; just damaged JSON gets
  // the empty map.
  p.selectedMap = convert::stringMapFrom(reqText(row, "selected_map"));
  p.unfoldSet = convert::stringSetFrom(reqText(row, "unfold_set"));
  p.order = optInt(row, "order");
  if (auto s = optText(row, "overrides")) p.overrides = convert::jsonObjectOrNone(*s, "profile overrides");
  return p;
}

Companion RawProfile::toCompanion() const {
  Companion c;
  // An absent key, an empty key and one that could not be sealed are all stored as NULL. In the
  // last case the log entry is the only trace, and the key is never written in plain form.
  std::optional<std::string> key;
  if (ageSecretKey && !ageSecretKey->empty()) {
    key = sealSecret(*ageSecretKey);
    if (!key) commonPrint().log("Could not protect the age secret key of profile " + std::to_string(id) + "; not stored", LogLevel::warning);
  }
  c.set("id", id)
      .set("type", type)
      .set("label", label)
      .set("current_group_name", val(currentGroupName))
      .set("url", url)
      .set("age_secret_key", val(key))
      .set("last_update_date", val(lastUpdateDate))
      .set("extend_type", extendType)
      .set("script_id", val(scriptId))
      .set("match_target", val(matchTarget))
      .set("auto_update_duration_millis", autoUpdateDurationMillis)
      .set("subscription_info", subscriptionInfo ? SqlValue(subscriptionInfo->dump()) : SqlValue())
      .set("auto_update", val(autoUpdate))
      .set("selected_map", convert::stringMapSql(selectedMap))
      .set("unfold_set", convert::stringSetSql(unfoldSet))
      .set("order", val(order))
      .set("overrides", overrides ? SqlValue(overrides->dump()) : SqlValue());
  return c;
}

// Meant for text output, so ageSecretKey is left out; keep it out when adding fields.
std::string RawProfile::debugText() const {
  // Picks the formatting by the type inside the optional. The last branch needs std::to_string, so
  // an optional of a new non-numeric type has to get its own branch.
  auto opt = [](const auto& v) -> std::string {
    if (!v) return "null";
    if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, std::string>) {
      return *v;
    } else if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, Json>) {
      return v->dump();
    } else if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, DbTime>) {
      return std::to_string(v->time_since_epoch().count());
    } else {
      return std::to_string(*v);
    }
  };
  return "RawProfile(id: " + std::to_string(id) + ", type: " + type + ", label: " + label +
         ", currentGroupName: " + opt(currentGroupName) + ", url: " + url +
         ", lastUpdateDate: " + opt(lastUpdateDate) + ", extendType: " + extendType + ", scriptId: " + opt(scriptId) +
         ", matchTarget: " + opt(matchTarget) + ", autoUpdateDurationMillis: " + std::to_string(autoUpdateDurationMillis) +
         ", subscriptionInfo: " + opt(subscriptionInfo) + ", autoUpdate: " + (autoUpdate ? "true" : "false") +
         ", selectedMap: " + convert::stringMapSql(selectedMap) + ", unfoldSet: " + convert::stringSetSql(unfoldSet) +
         ", order: " + opt(order) + ", overrides: " + opt(overrides) + ")";
}

// Filled by position, so the values must follow the order in which the struct declares its
// members.
RawScript RawScript::fromRow(const SqlRow& row) {
  return RawScript{reqInt(row, "id"), reqText(row, "label"), reqTime(row, "last_update_time"), optText(row, "url"),
                   optInt(row, "order")};
}

Companion RawScript::toCompanion() const {
  Companion c;
  c.set("id", id).set("label", label).set("last_update_time", val(lastUpdateTime)).set("url", val(url)).set("order", val(order));
  return c;
}

RawRule RawRule::fromRow(const SqlRow& row) {
  RawRule r;
  r.id = reqInt(row, "id");
  // NULL means that the rule belongs to all profiles, as the migration to custom profiles writes
  // it.
  r.profileId = optInt(row, "profile_id");
  r.ruleAction = reqEnum(row, "rule_action", names::ruleActions());
  r.content = optText(row, "content");
  r.ruleTarget = optText(row, "rule_target");
  r.ruleProvider = optText(row, "rule_provider");
  r.subRule = optText(row, "sub_rule");
  r.noResolve = reqBool(row, "no_resolve");
  r.src = reqBool(row, "src");
  // The order of rules, proxy groups and custom proxies is a text key, whereas profiles, scripts,
  // icon sets, providers and modules use an integer. Mixing them up makes the reader throw.
  r.order = optText(row, "order");
  return r;
}

Companion RawRule::toCompanion() const {
  Companion c;
  c.set("id", id)
      .set("profile_id", val(profileId))
      .set("rule_action", ruleAction)
      .set("content", val(content))
      .set("rule_target", val(ruleTarget))
      .set("rule_provider", val(ruleProvider))
      .set("sub_rule", val(subRule))
      .set("no_resolve", val(noResolve))
      .set("src", val(src))
      .set("order", val(order));
  return c;
}

RawDisabledRule RawDisabledRule::fromRow(const SqlRow& row) {
  return RawDisabledRule{reqInt(row, "profile_id"), reqInt(row, "rule_id")};
}

Companion RawDisabledRule::toCompanion() const {
  Companion c;
  c.set("profile_id", profileId).set("rule_id", ruleId);
  return c;
}

RawProxyGroup RawProxyGroup::fromRow(const SqlRow& row) {
  RawProxyGroup g;
  g.id = reqInt(row, "id");
  g.profileId = reqInt(row, "profile_id");
  g.name = reqText(row, "name");
  g.type = reqText(row, "type");
  // NULL and [] stay distinct: the first leaves the optional empty, the second gives an empty
  // list, and toCompanion writes each back as it was.
  if (auto s = optText(row, "proxies")) g.proxies = convert::stringListFrom(*s);
  if (auto s = optText(row, "use")) g.use = convert::stringListFrom(*s);
  // Kept as raw text and not parsed here, so a group with damaged options still loads and is
  // written back unchanged.
  g.definition = reqText(row, "definition");
  g.order = optText(row, "order");
  return g;
}

Companion RawProxyGroup::toCompanion() const {
  Companion c;
  c.set("id", id)
      .set("profile_id", profileId)
      .set("name", name)
      .set("type", type)
      .set("proxies", proxies ? SqlValue(convert::stringListSql(*proxies)) : SqlValue())
      .set("use", use ? SqlValue(convert::stringListSql(*use)) : SqlValue())
      .set("definition", definition)
      .set("order", val(order));
  return c;
}

// Parses anew on each call, with an empty object as the fallback for damaged text.
Json RawProxyGroup::definitionObject() const {
  return decodeOrRestoreDefault(
      "proxy group options", [&] { return convert::jsonObjectFrom(definition); }, [] { return Json::object(); });
}

// last_accessed stays a bare integer, without the conversion to DbTime that other time columns
// get.
IconRecord IconRecord::fromRow(const SqlRow& row) { return IconRecord{reqText(row, "url"), reqInt(row, "last_accessed")}; }

Companion IconRecord::toCompanion() const {
  Companion c;
  c.set("url", url).set("last_accessed", lastAccessed);
  return c;
}

RawIconSet RawIconSet::fromRow(const SqlRow& row) {
  RawIconSet s;
  s.id = reqInt(row, "id");
  s.name = reqText(row, "name");
  s.url = reqText(row, "url");
  // The icons have no fallback: a single malformed entry rejects the whole set.
  const Json icons = parseJson(reqText(row, "icons"));
  if (!icons.is_array()) throw RowError("icons is not a JSON array");
  for (const auto& i : icons) {
    // The order of these tests matters: on a const Json, operator[] with a missing key is
    // undefined behavior, so contains has to come first.
    if (!i.is_object() || !i.contains("name") || !i.contains("url") || !i["name"].is_string() || !i["url"].is_string()) {
      throw RowError("an icon is not an object with a name and a url");
    }
    s.icons.push_back({i["name"].get<std::string>(), i["url"].get<std::string>()});
  }
  s.lastUpdateTime = optTime(row, "last_update_time");
  s.order = optInt(row, "order");
  return s;
}

Companion RawIconSet::toCompanion() const {
  // An explicit array makes a set without icons come out as []; a default Json would be stored as
  // null, which fromRow rejects.
  Json icons = Json::array();
  for (const auto& i : this->icons) icons.push_back(Json{{"name", i.name}, {"url", i.url}});
  Companion c;
  c.set("id", id)
      .set("name", name)
      .set("url", url)
      .set("icons", icons.dump())
      .set("last_update_time", val(lastUpdateTime))
      .set("order", val(order));
  return c;
}

// The kind is required, while behavior and format may be NULL; if present, they must be known
// names.
RawDirarProvider RawDirarProvider::fromRow(const SqlRow& row) {
  return RawDirarProvider{reqInt(row, "id"),
                          reqEnum(row, "kind", names::providerKinds()),
                          reqText(row, "label"),
                          reqText(row, "url"),
                          optEnum(row, "behavior", names::behaviors()),
                          optEnum(row, "format", names::formats()),
                          optInt(row, "order")};
}

Companion RawDirarProvider::toCompanion() const {
  Companion c;
  c.set("id", id)
      .set("kind", kind)
      .set("label", label)
      .set("url", url)
      .set("behavior", val(behavior))
      .set("format", val(format))
      .set("order", val(order));
  return c;
}

RawCustomProxy RawCustomProxy::fromRow(const SqlRow& row) {
  RawCustomProxy p;
  p.id = reqInt(row, "id");
  // A proxy without a readable definition is of no use, so damage throws here, whereas
  // empty_options below has a fallback.
  p.definition = convert::jsonObjectFrom(reqText(row, "definition"));
  p.order = optText(row, "order");
  if (auto s = optText(row, "empty_options")) p.emptyOptions = convert::stringSetFrom(*s);
  return p;
}

Companion RawCustomProxy::toCompanion() const {
  Companion c;
  c.set("id", id)
      .set("definition", definition.dump())
      .set("order", val(order))
      .set("empty_options", emptyOptions ? SqlValue(convert::stringSetSql(*emptyOptions)) : SqlValue());
  return c;
}

RawProxyDialer RawProxyDialer::fromRow(const SqlRow& row) {
  return RawProxyDialer{reqInt(row, "profile_id"), reqInt(row, "proxy_id"), reqText(row, "target")};
}

Companion RawProxyDialer::toCompanion() const {
  Companion c;
  c.set("profile_id", profileId).set("proxy_id", proxyId).set("target", target);
  return c;
}

IpQualityRecord IpQualityRecord::fromRow(const SqlRow& row) {
  // The measured quality is the point of the record, so a text that is not a JSON object throws
  // instead of yielding an empty result.
  return IpQualityRecord{reqText(row, "ip"), IpQuality::fromJson(convert::jsonObjectFrom(reqText(row, "quality"))),
                         reqTime(row, "checked_at")};
}

Companion IpQualityRecord::toCompanion() const {
  Companion c;
  c.set("ip", ip).set("quality", quality.toJson().dump()).set("checked_at", val(checkedAt));
  return c;
}

RawMitmModule RawMitmModule::fromRow(const SqlRow& row) {
  RawMitmModule m;
  m.id = reqInt(row, "id");
  m.name = reqText(row, "name");
  m.description = reqText(row, "description");
  m.url = optText(row, "url");
  m.enabled = reqBool(row, "enabled");
  m.order = optInt(row, "order");
  // Damaged arguments or resources offer an empty map as the fallback, so the module itself still
  // loads.
  m.arguments = convert::stringMapFrom(reqText(row, "arguments"));
  m.resources = convert::stringMapFrom(reqText(row, "resources"));
  m.system = optText(row, "system");
  m.scripts = reqInt(row, "scripts");
  m.lastUpdateTime = reqTime(row, "last_update_time");
  return m;
}

Companion RawMitmModule::toCompanion() const {
  Companion c;
  c.set("id", id)
      .set("name", name)
      .set("description", description)
      .set("url", val(url))
      .set("enabled", val(enabled))
      .set("order", val(order))
      .set("arguments", convert::stringMapSql(arguments))
      .set("resources", convert::stringMapSql(resources))
      .set("system", val(system))
      .set("scripts", scripts)
      .set("last_update_time", val(lastUpdateTime));
  return c;
}

}  // namespace quorvex::db
