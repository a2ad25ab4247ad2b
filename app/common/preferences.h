// The app's settings file, "shared_preferences.json" in the data folder, in
// three layers:
//   AtomicFilePreferencesStore  the storage: the file as one JSON object in
//                               memory, rewritten atomically after every
//                               change, one write after another;
//   KeyValuePreferences         the typed key-value front end: adds the key
//                               prefix and caches the values it loaded;
//   Preferences                 the typed accessors of the keys the app uses.
// Members of the file without the prefix are carried through every rewrite
// and never returned or cleared.
#pragma once

#include "app/common/task.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

using Json = nlohmann::ordered_json;
struct Config;  // app/models/config.h

inline constexpr std::string_view kPreferencesKeyPrefix = "quorvex.";

// The storage interface the front end calls; keys arrive prefixed. Writes
// answer true when the file was written.
class PreferencesStorage {
 public:
  virtual ~PreferencesStorage() = default;
  // A JSON object of the entries whose names start with the prefix.
  virtual Task<Json> getAll() = 0;
  virtual Task<bool> setValue(std::string key, Json value) = 0;
  virtual Task<bool> remove(std::string key) = 0;
  // Removes every prefixed entry.
  virtual Task<bool> clear() = 0;

  // A store whose file could not be read in full keeps the file as it was
  // read: writes change memory only until releaseWrites().
  virtual void holdWrites() {}
  virtual void releaseWrites() {}
  virtual bool writesHeld() const { return false; }
  // Entries of the file dropped on load for damage ("quorvex.version").
  virtual std::vector<std::string> droppedOnLoad() const { return {}; }
  // The file held JSON of another shape than an object ("an array"): none
  // of it could be read. None when the file was an object or empty.
  virtual std::optional<std::string> unreadableShape() const { return std::nullopt; }
  // Why the last write failed, in the system's words ("No space left on
  // device"); none after a write that succeeded.
  virtual std::optional<std::string> lastWriteFailure() const { return std::nullopt; }
  // Copies the file as it was read to a name that says it could not be
  // read. Answers the copy's name, or none when an identical copy was kept
  // before (or there is nothing to keep).
  virtual Task<std::optional<std::string>> keepUnreadableCopy();
};

// The name a settings file that could not be read is kept under, beside it:
// "shared_preferences.unreadable-20240131-120000.json" (a number is added
// when that name is taken).
std::string unreadableCopyName(const std::string& path, const std::string& stamp, int attempt);

// How many of those copies a start keeps: the newest.
inline constexpr int kKeptUnreadableCopies = 3;
// Removes all but the newest `keep` copies beside `path`; blocking. Answers
// the number removed; a copy that cannot be removed is skipped.
int pruneUnreadableCopies(const std::string& path, int keep);

// Lives for the process; its queued writes refer to it.
class AtomicFilePreferencesStore final : public PreferencesStorage {
 public:
  // The path may still be pending: the store is made before it is known.
  explicit AtomicFilePreferencesStore(Task<std::string> path, std::string prefix = std::string(kPreferencesKeyPrefix));

  Task<Json> getAll() override;
  Task<bool> setValue(std::string key, Json value) override;
  Task<bool> remove(std::string key) override;
  Task<bool> clear() override;

  void holdWrites() override { held_ = true; }
  void releaseWrites() override;
  bool writesHeld() const override { return held_; }
  std::vector<std::string> droppedOnLoad() const override { return dropped_; }
  std::optional<std::string> unreadableShape() const override { return shape_; }
  std::optional<std::string> lastWriteFailure() const override { return lastWriteFailure_; }
  Task<std::optional<std::string>> keepUnreadableCopy() override;

 private:
  Task<void> read();
  Task<void> load();
  Task<bool> update(std::function<void(Json&)> change);
  Task<bool> write(std::string text);
  Task<bool> chained(Task<bool> previous, std::string text);
  bool isPrefixed(const std::string& name) const { return name.rfind(prefix_, 0) == 0; }

  Task<std::string> path_;
  std::string prefix_;
  Json map_ = Json::object();
  // The load every reader shares; reset after a failure so the next read
  // tries again.
  std::shared_ptr<Task<void>> pendingLoad_;
  Task<bool> writeTail_ = Task<bool>::fromValue(true);
  bool held_ = false;
  std::vector<std::string> dropped_;
  std::optional<std::string> shape_;
  std::optional<std::string> lastWriteFailure_;
  // The file's bytes as loaded: what a copy of a damaged file keeps.
  std::string loadedBytes_;
};

// A stored value of another type than the one asked for.
class PreferenceTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KeyValuePreferences {
 public:
  // Loads every prefixed entry once; a failed load fails the open.
  static Task<std::shared_ptr<KeyValuePreferences>> open(std::shared_ptr<PreferencesStorage> storage,
                                                         std::string prefix = std::string(kPreferencesKeyPrefix));

  // Absent when the key is not set; a value of another type throws.
  std::optional<std::string> getString(const std::string& key) const;
  std::optional<std::int64_t> getInt(const std::string& key) const;
  std::optional<bool> getBool(const std::string& key) const;
  std::optional<double> getDouble(const std::string& key) const;
  std::optional<std::vector<std::string>> getStringList(const std::string& key) const;
  bool containsKey(const std::string& key) const { return cache_.contains(key); }

  // Memory first, then the storage; the storage's answer is the result.
  Task<bool> setString(const std::string& key, std::string value);
  Task<bool> setInt(const std::string& key, std::int64_t value);
  Task<bool> setBool(const std::string& key, bool value);
  Task<bool> setDouble(const std::string& key, double value);
  Task<bool> setStringList(const std::string& key, std::vector<std::string> value);
  Task<bool> remove(const std::string& key);
  Task<bool> clear();

 private:
  KeyValuePreferences(std::shared_ptr<PreferencesStorage> storage, std::string prefix)
      : storage_(std::move(storage)), prefix_(std::move(prefix)) {}
  Task<bool> set(const std::string& key, Json value);
  const Json* find(const std::string& key) const;

  std::shared_ptr<PreferencesStorage> storage_;
  std::string prefix_;
  Json cache_ = Json::object();
};

// What a read of the settings lost, and where the file was kept.
struct PreferencesDamage {
  std::vector<std::string> dropped;  // entries dropped, by path ("config.mixedPort")
  bool configLost = false;           // the settings record could not be read at all
  std::optional<std::string> fileShape;  // the whole file was of this shape, not an object
  std::optional<std::string> keptAs; // the copy's file name, when made now
};

class Preferences {
 public:
  using Opener = std::function<Task<std::shared_ptr<KeyValuePreferences>>()>;
  using StorageRef = std::function<std::shared_ptr<PreferencesStorage>()>;
  explicit Preferences(Opener opener, StorageRef storage = {});
  // Opens the front end over `storage`.
  explicit Preferences(std::shared_ptr<PreferencesStorage> storage);

  // False when the store could not be opened (a damaged file); it then stays
  // unavailable for the process and every accessor gives its default.
  Task<bool> isInit();
  // True once the open failed: nothing can be read from or written to the file.
  bool unavailable() const { return unavailable_; }

  Task<std::optional<Json>> getConfigMap();
  // Stores the settings record's JSON form as text under "config"; false
  // when the store is unavailable or the write failed.
  Task<bool> saveConfig(const Config& config);
  Task<bool> saveConfigJson(Json config);
  // Why the last save failed (see PreferencesStorage::lastWriteFailure).
  std::optional<std::string> lastSaveFailure() const;
  Task<std::optional<Json>> getDirarConfigMap();
  Task<void> clearDirarConfig();
  Task<std::int64_t> getVersion();
  Task<std::int64_t> getUpgradeVersion();
  Task<void> setVersion();
  Task<void> setUpgradeVersion();
  Task<std::optional<std::string>> getAppliedConfigMd5();
  Task<void> clearPreferences();

  // Once the settings the app starts with are known: when the store lost
  // anything on the way, the file is kept as it was read and nothing is
  // written until a saved settings record differs from `startConfig`.
  // Answers what was lost, or none when the read was whole.
  Task<std::optional<PreferencesDamage>> keepDamaged(Json startConfig);

 private:
  Task<std::shared_ptr<KeyValuePreferences>> frontEnd();
  Task<std::optional<Json>> getMap(std::string key, std::string errorLabel);
  Task<std::int64_t> getInteger(std::string key);
  Task<void> setInteger(std::string key, std::int64_t value);

  void noteDamage(std::vector<std::string> dropped, bool lost);

  Opener opener_;
  StorageRef storage_;
  std::optional<Task<std::shared_ptr<KeyValuePreferences>>> opened_;
  bool unavailable_ = false;
  std::vector<std::string> dropped_;
  bool configLost_ = false;
  // The settings the app started with while the file is held.
  std::optional<std::string> heldConfig_;
};

// Set by the entry before anything reads a preference; when nothing was
// installed the store over AppPath's preferences file is used.
void installPreferencesStorage(std::shared_ptr<PreferencesStorage> storage);
std::shared_ptr<PreferencesStorage> preferencesStorage();

Preferences& preferences();

}  // namespace quorvex
