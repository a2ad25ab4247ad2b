#include "app/common/preferences.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/file_helpers.h"
#include "app/models/enums.h"

#include <cerrno>
#include <fstream>
#include <sstream>

namespace quorvex {

namespace {

std::string encode(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The file's text; a missing file reads as empty.
std::string readFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return {};
    throw FileSystemException("Cannot open file", path, errno);
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw FileSystemException("Cannot read file", path, errno);
  return text.str();
}

Json decodeStoreText(const std::string& text) {
  if (text.empty()) return Json::object();
  Json decoded = Json::parse(text);  // throws on text that is not JSON
  if (!decoded.is_object()) return Json::object();
  for (const auto& [name, value] : decoded.items()) {
    if (value.is_null()) throw std::runtime_error("Preferences entry '" + name + "' is null");
  }
  return decoded;
}

}  // namespace

// ---- storage ----------------------------------------------------------------

AtomicFilePreferencesStore::AtomicFilePreferencesStore(Task<std::string> path, std::string prefix)
    : path_(std::move(path)), prefix_(std::move(prefix)) {}

Task<void> AtomicFilePreferencesStore::load() {
  const std::string path = co_await path_;
  // Named first: g++ 12 destroys temporaries of a co_await expression twice.
  auto loaded = runInWorker([path] {
    // Saves killed midway left their temporary files; a minute is far past any running save.
    removeStaleAtomicTemps(path, std::chrono::minutes(1));
    return decodeStoreText(readFileText(path));
  });
  map_ = co_await loaded;
}

Task<void> AtomicFilePreferencesStore::read() {
  if (!pendingLoad_) pendingLoad_ = std::make_shared<Task<void>>(load());
  auto pending = pendingLoad_;
  std::exception_ptr failure;
  try {
    co_await *pending;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (pendingLoad_ == pending) pendingLoad_.reset();
    std::rethrow_exception(failure);
  }
}

Task<Json> AtomicFilePreferencesStore::getAll() {
  co_await read();
  Json selected = Json::object();
  for (const auto& [name, value] : map_.items()) {
    if (isPrefixed(name)) selected[name] = value;
  }
  co_return selected;
}

Task<bool> AtomicFilePreferencesStore::setValue(std::string key, Json value) {
  return update([key = std::move(key), value = std::move(value)](Json& map) { map[key] = value; });
}

Task<bool> AtomicFilePreferencesStore::remove(std::string key) {
  return update([key = std::move(key)](Json& map) { map.erase(key); });
}

Task<bool> AtomicFilePreferencesStore::clear() {
  return update([this](Json& map) {
    for (auto it = map.begin(); it != map.end();) {
      it = isPrefixed(it.key()) ? map.erase(it) : std::next(it);
    }
  });
}

Task<bool> AtomicFilePreferencesStore::update(std::function<void(Json&)> change) {
  co_await read();
  change(map_);
  // This moment's state: later changes go into later writes.
  std::string text = encode(map_);
  writeTail_ = chained(writeTail_, std::move(text));
  // A copy: the member moves on to later writes while this one waits.
  auto mine = writeTail_;
  co_return co_await mine;
}

Task<bool> AtomicFilePreferencesStore::chained(Task<bool> previous, std::string text) {
  try {
    co_await previous;
  } catch (...) {
    // Each write answers its own caller; the next one runs regardless.
  }
  auto written = write(std::move(text));
  co_return co_await written;
}

Task<bool> AtomicFilePreferencesStore::write(std::string text) {
  std::exception_ptr failure;
  try {
    const std::string path = co_await path_;
    auto written = writeAsStringAtomically(path, std::move(text));
    co_await written;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    commonPrint().log("Save preferences failed: " + compactError(failure), LogLevel::warning);
    co_return false;
  }
  co_return true;
}

// ---- front end --------------------------------------------------------------

Task<std::shared_ptr<KeyValuePreferences>> KeyValuePreferences::open(std::shared_ptr<PreferencesStorage> storage,
                                                                     std::string prefix) {
  std::shared_ptr<KeyValuePreferences> prefs(new KeyValuePreferences(storage, prefix));
  const Json all = co_await storage->getAll();
  for (const auto& [name, value] : all.items()) {
    if (name.rfind(prefix, 0) == 0) prefs->cache_[name.substr(prefix.size())] = value;
  }
  co_return prefs;
}

const Json* KeyValuePreferences::find(const std::string& key) const {
  auto it = cache_.find(key);
  return it == cache_.end() ? nullptr : &*it;
}

namespace {
[[noreturn]] void wrongType(const std::string& key, const char* wanted, const Json& got) {
  throw PreferenceTypeError("Preference '" + key + "' is " + got.type_name() + ", not " + wanted);
}
}  // namespace

std::optional<std::string> KeyValuePreferences::getString(const std::string& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongType(key, "a string", *v);
  return v->get<std::string>();
}

std::optional<std::int64_t> KeyValuePreferences::getInt(const std::string& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    wrongType(key, "a 64-bit integer", *v);
  }
  // Booleans and reals are never read as integers.
  if (!v->is_number_integer()) wrongType(key, "an integer", *v);
  return v->get<std::int64_t>();
}

std::optional<bool> KeyValuePreferences::getBool(const std::string& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) wrongType(key, "a boolean", *v);
  return v->get<bool>();
}

std::optional<double> KeyValuePreferences::getDouble(const std::string& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_number()) wrongType(key, "a number", *v);
  return v->get<double>();
}

std::optional<std::vector<std::string>> KeyValuePreferences::getStringList(const std::string& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_array()) wrongType(key, "a list", *v);
  std::vector<std::string> out;
  for (const auto& item : *v) {
    if (!item.is_string()) wrongType(key, "a list of strings", *v);
    out.push_back(item.get<std::string>());
  }
  return out;
}

Task<bool> KeyValuePreferences::set(const std::string& key, Json value) {
  cache_[key] = value;
  return storage_->setValue(prefix_ + key, std::move(value));
}

Task<bool> KeyValuePreferences::setString(const std::string& key, std::string value) { return set(key, std::move(value)); }
Task<bool> KeyValuePreferences::setInt(const std::string& key, std::int64_t value) { return set(key, value); }
Task<bool> KeyValuePreferences::setBool(const std::string& key, bool value) { return set(key, value); }
Task<bool> KeyValuePreferences::setDouble(const std::string& key, double value) { return set(key, value); }
Task<bool> KeyValuePreferences::setStringList(const std::string& key, std::vector<std::string> value) {
  return set(key, Json(std::move(value)));
}

Task<bool> KeyValuePreferences::remove(const std::string& key) {
  cache_.erase(key);
  return storage_->remove(prefix_ + key);
}

Task<bool> KeyValuePreferences::clear() {
  cache_ = Json::object();
  return storage_->clear();
}

// ---- typed accessors --------------------------------------------------------

namespace {
constexpr const char* kConfigKey = "config";
constexpr const char* kDirarConfigKey = "dirar_config";
constexpr const char* kVersionKey = "version";
constexpr const char* kUpgradeVersionKey = "upgradeVersion";
constexpr const char* kAppliedConfigMd5Key = "applied_config_md5";
constexpr std::int64_t kStoredVersion = 1;
constexpr std::int64_t kStoredUpgradeVersion = 4;
}  // namespace

Preferences::Preferences(Opener opener) : opener_(std::move(opener)) {}

Preferences::Preferences(std::shared_ptr<PreferencesStorage> storage)
    : opener_([storage] { return KeyValuePreferences::open(storage); }) {}

Task<std::shared_ptr<KeyValuePreferences>> Preferences::frontEnd() {
  if (!opened_) {
    // Opened once; a failure leaves the store unavailable until restart.
    opened_.emplace([](Opener opener) -> Task<std::shared_ptr<KeyValuePreferences>> {
      std::exception_ptr failure;
      try {
        co_return co_await opener();
      } catch (...) {
        failure = std::current_exception();
      }
      commonPrint().log("Open preferences failed: " + compactError(failure), LogLevel::warning);
      co_return nullptr;
    }(opener_));
  }
  return *opened_;
}

Task<bool> Preferences::isInit() { co_return (co_await frontEnd()) != nullptr; }

Task<std::optional<Json>> Preferences::getMap(std::string key, std::string errorLabel) {
  auto prefs = co_await frontEnd();
  if (!prefs) co_return std::nullopt;
  try {
    auto text = prefs->getString(key);
    if (!text) co_return std::nullopt;
    Json decoded = Json::parse(*text);
    if (!decoded.is_object()) {
      throw std::runtime_error(std::string("type '") + decoded.type_name() + "' is not a subtype of type 'map'");
    }
    co_return decoded;
  } catch (const std::exception& e) {
    commonPrint().log(errorLabel + e.what(), LogLevel::warning);
  }
  co_return std::nullopt;
}

Task<std::optional<Json>> Preferences::getConfigMap() { return getMap(kConfigKey, "getConfigMap error "); }

Task<bool> Preferences::saveConfigJson(Json config) {
  auto prefs = co_await frontEnd();
  if (!prefs) co_return false;
  auto saved = prefs->setString(kConfigKey, encode(config));
  co_return co_await saved;
}

Task<std::optional<Json>> Preferences::getDirarConfigMap() {
  return getMap(kDirarConfigKey, "getDirarConfigMap error ");
}

Task<void> Preferences::clearDirarConfig() {
  auto prefs = co_await frontEnd();
  if (!prefs) co_return;
  std::exception_ptr failure;
  try {
    auto removed = prefs->remove(kDirarConfigKey);
    co_await removed;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) commonPrint().log("clearDirarConfig error " + compactError(failure), LogLevel::warning);
}

Task<std::int64_t> Preferences::getInteger(std::string key) {
  auto prefs = co_await frontEnd();
  if (!prefs) co_return 0;
  co_return prefs->getInt(key).value_or(0);
}

Task<void> Preferences::setInteger(std::string key, std::int64_t value) {
  auto prefs = co_await frontEnd();
  if (!prefs) co_return;
  co_await prefs->setInt(key, value);
}

Task<std::int64_t> Preferences::getVersion() { return getInteger(kVersionKey); }
Task<std::int64_t> Preferences::getUpgradeVersion() { return getInteger(kUpgradeVersionKey); }
Task<void> Preferences::setVersion() { return setInteger(kVersionKey, kStoredVersion); }
Task<void> Preferences::setUpgradeVersion() { return setInteger(kUpgradeVersionKey, kStoredUpgradeVersion); }

Task<std::optional<std::string>> Preferences::getAppliedConfigMd5() {
  auto prefs = co_await frontEnd();
  if (!prefs) co_return std::nullopt;
  co_return prefs->getString(kAppliedConfigMd5Key);
}

Task<void> Preferences::clearPreferences() {
  auto prefs = co_await frontEnd();
  if (!prefs) co_return;
  co_await prefs->clear();
}

// ---- process-wide instances -------------------------------------------------

namespace {
std::shared_ptr<PreferencesStorage>& installedStorage() {
  static std::shared_ptr<PreferencesStorage> storage;
  return storage;
}
}  // namespace

void installPreferencesStorage(std::shared_ptr<PreferencesStorage> storage) { installedStorage() = std::move(storage); }

std::shared_ptr<PreferencesStorage> preferencesStorage() {
  auto& storage = installedStorage();
  if (!storage) storage = std::make_shared<AtomicFilePreferencesStore>(appPath().sharedPreferencesPath());
  return storage;
}

Preferences& preferences() {
  static Preferences instance([] { return KeyValuePreferences::open(preferencesStorage()); });
  return instance;
}

}  // namespace quorvex
