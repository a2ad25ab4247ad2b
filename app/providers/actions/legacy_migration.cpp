#include "app/providers/actions/legacy_migration.h"

#include "app/common/app_exception.h"
#include "app/common/app_path.h"
#include "app/models/date_time.h"
#include "app/models/profile.h"
#include "app/models/resources.h"
#include "app/models/rules.h"
#include "app/providers/state/snowflake.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

namespace quorvex {

namespace fs = std::filesystem;

namespace {

// Absent or null is "missing"; any other kind than a text is an error.
std::optional<std::string> legacyText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw FormatException(std::string("legacy \"") + key + "\" is not a text");
  return it->get<std::string>();
}

const Json* legacyList(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  if (!it->is_array()) throw FormatException(std::string("legacy \"") + key + "\" is not a list");
  return &*it;
}

const Json& legacyObject(const Json& value) {
  if (!value.is_object()) throw FormatException("legacy entry is not a map");
  return value;
}

Json valueOrNull(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? Json(nullptr) : *it;
}

class IdMap {
 public:
  explicit IdMap(const std::function<std::int64_t()>& newId) : newId_(newId) {}
  std::int64_t of(const std::string& legacy) {
    const auto it = ids_.find(legacy);
    if (it != ids_.end()) return it->second;
    const std::int64_t id = newId_();
    ids_.emplace(legacy, id);
    return id;
  }
  std::optional<std::int64_t> known(const std::string& legacy) const {
    const auto it = ids_.find(legacy);
    if (it == ids_.end()) return std::nullopt;
    return it->second;
  }

 private:
  const std::function<std::int64_t()>& newId_;
  std::map<std::string, std::int64_t> ids_;
};

void writeTextFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void migrateSettingsKeys(Json& map) {
  if (auto ac = map.find("accessControl"); ac != map.end() && ac->is_object()) {
    (*ac)["enable"] = valueOrNull(map, "isAccessControl");
    if (auto vpn = map.find("vpnProps"); vpn != map.end() && vpn->is_object()) (*vpn)["accessControl"] = *ac;
  }
  if (auto vpn = map.find("vpnProps"); vpn != map.end() && vpn->is_object())
    (*vpn)["accessControlProps"] = valueOrNull(*vpn, "accessControl");
  map["davProps"] = valueOrNull(map, "dav");
  Json appSetting = Json::object();
  if (auto it = map.find("appSetting"); it != map.end() && it->is_object()) appSetting = *it;
  appSetting["restoreStrategy"] = valueOrNull(appSetting, "recoveryStrategy");
  map["appSettingProps"] = std::move(appSetting);
  map["proxiesStyleProps"] = valueOrNull(map, "proxiesStyle");
}

Rule legacyRule(const Json& entry, std::int64_t id, std::optional<std::int64_t> profileId) {
  const std::string value = legacyText(entry, "value").value_or("");
  Rule rule = Rule::parse(value, id);
  rule.profileId = profileId;
  return rule;
}

}  // namespace

bool isPlainNameToken(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.size() > 255) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  std::string stem(text.substr(0, text.find('.')));
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  static const char* const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                        "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                        "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  for (const char* d : devices)
    if (stem == d) return false;
  return true;
}

LegacyMigration migrateLegacyConfig(Json map, const std::string& source, const std::string& target,
                                    const std::function<std::int64_t()>& newId) {
  if (!map.is_object()) throw FormatException("legacy settings are not a map");
  IdMap ids(newId);
  LegacyMigration out;
  migrateSettingsKeys(map);

  // Scripts first, then rules, then profiles: a profile's references can
  // only point to items met before it.
  const Json* scripts = legacyList(map, "scripts");
  if (!scripts || scripts->empty()) {
    if (auto props = map.find("scriptProps"); props != map.end() && props->is_object())
      scripts = legacyList(*props, "scripts");
  }
  if (scripts) {
    for (const Json& item : *scripts) {
      const Json& entry = legacyObject(item);
      const auto id = legacyText(entry, "id");
      const auto content = legacyText(entry, "content");
      const auto label = legacyText(entry, "label");
      if (!id || !content || !label) continue;
      Script script;
      script.id = ids.of(*id);
      script.label = *label;
      script.lastUpdateTime = localNow();
      writeTextFile(fs::path(target) / "scripts" / (std::to_string(script.id) + ".js"), *content);
      out.records.scripts.push_back(std::move(script));
    }
  }

  if (auto rules = map.find("rules"); rules != map.end() && !rules->is_null()) {
    if (!rules->is_array()) throw FormatException("legacy \"rules\" is not a list");
    for (Json& entry : *rules) {
      legacyObject(entry);
      const auto legacyId = legacyText(entry, "id");
      const std::int64_t id = legacyId ? ids.of(*legacyId) : newId();
      entry["id"] = id;
      out.records.rules.push_back(legacyRule(entry, id, std::nullopt));
    }
  }

  if (auto profiles = map.find("profiles"); profiles != map.end() && !profiles->is_null()) {
    if (!profiles->is_array()) throw FormatException("legacy \"profiles\" is not a list");
    for (Json& entry : *profiles) {
      legacyObject(entry);
      const auto legacyId = legacyText(entry, "id");
      if (!legacyId) continue;
      const std::int64_t id = ids.of(*legacyId);
      entry["id"] = id;
      if (auto ow = entry.find("overwrite"); ow != entry.end() && ow->is_object()) {
        const Json overwrite = *ow;
        if (auto so = overwrite.find("standardOverwrite"); so != overwrite.end() && so->is_object()) {
          if (const Json* added = legacyList(*so, "addedRules")) {
            for (const Json& item : *added) {
              legacyObject(item);
              const auto ruleId = legacyText(item, "id");
              out.records.rules.push_back(legacyRule(item, ruleId ? ids.of(*ruleId) : newId(), id));
            }
          }
          if (const Json* disabled = legacyList(*so, "disabledRuleIds")) {
            for (const Json& item : *disabled) {
              if (!item.is_string()) throw FormatException("legacy disabled rule id is not a text");
              if (const auto ruleId = ids.known(item.get<std::string>())) {
                DisabledRule d;
                d.profileId = id;
                d.ruleId = *ruleId;
                out.records.disabledRules.push_back(d);
              }
            }
          }
        }
        if (auto sc = overwrite.find("scriptOverwrite"); sc != overwrite.end() && sc->is_object()) {
          const auto scriptId = legacyText(*sc, "scriptId");
          const auto known = scriptId ? ids.known(*scriptId) : std::nullopt;
          entry["scriptId"] = known ? Json(*known) : Json(nullptr);
        }
        const auto type = legacyText(overwrite, "type");
        entry["extendType"] = type == std::optional<std::string>("script") ? "script" : "standard";
      }
      const auto url = entry.find("url");
      entry["type"] = url != entry.end() && url->is_string() && !url->get<std::string>().empty() ? "url" : "file";
      // The legacy id becomes a path only as one plain name.
      if (isPlainNameToken(*legacyId)) {
        const fs::path from = fs::path(source) / "profiles" / (*legacyId + ".yaml");
        const fs::path to = fs::path(target) / "profiles" / (std::to_string(id) + ".yaml");
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(from, ec)) && from != to) {
          fs::create_directories(to.parent_path());
          fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        }
      }
      out.records.profiles.push_back(Profile::fromJson(entry));
    }
  }

  const auto current = legacyText(map, "currentProfileId");
  const auto currentId = current ? ids.known(*current) : std::nullopt;
  map["currentProfileId"] = currentId ? Json(*currentId) : Json(nullptr);
  out.configMap = std::move(map);
  return out;
}

Task<LegacyMigration> migrateLegacyConfigTask(Json map, std::string source, std::string target) {
  // The worker takes ids from its own generator, started past the app's
  // latest; the app's generator is raised past the worker's afterwards.
  auto generator = std::make_shared<state::Snowflake>();
  generator->raisePast(state::snowflake().id());
  auto maxId = std::make_shared<std::int64_t>(0);
  auto work = [map = std::move(map), source = std::move(source), target = std::move(target), generator, maxId] {
    const std::function<std::int64_t()> newId = [&] {
      const std::int64_t id = generator->id();
      *maxId = std::max(*maxId, id);
      return id;
    };
    return migrateLegacyConfig(map, source, target, newId);
  };
  auto running = runInWorker(std::move(work));
  LegacyMigration result = co_await running;
  if (*maxId > 0) state::snowflake().raisePast(*maxId);
  co_return result;
}

Task<LegacyMigration> oldToNowTask(Json map) {
  auto home = appPath().homeDirPath();
  const std::string folder = co_await home;
  auto migrating = migrateLegacyConfigTask(std::move(map), folder, folder);
  co_return co_await migrating;
}

}  // namespace quorvex
