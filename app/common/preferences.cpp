/*
 * A typed accessor awaits the front end, which is opened once, answers reads from its cache and
 * passes changes down with the prefix added. The storage loads the file, applies a change to its
 * map in memory and, unless writes are held, queues the whole map as text behind the earlier
 * writes. Damage found while decoding, either in the file or in a record stored as text inside it,
 * puts the storage on hold. keepDamaged then records the starting settings and has a copy made,
 * and saveConfigJson ends the hold once the settings differ from them.
 */
#include "app/common/preferences.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/file_helpers.h"
#include "app/common/json_overflow.h"
#include "app/models/enums.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace quorvex {

namespace {

// The replace handler turns bytes that are not valid UTF-8 into U+FFFD; the default handler would
// throw and the whole save would be lost for one bad string.
std::string encode(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string joinedNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// The file's text; a missing file reads as empty.
std::string readFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Only ENOENT counts as a first start. Any other failure, such as a denied permission, has to
    // throw, or the store would begin empty and its next write would replace the real file.
    if (errno == ENOENT) return {};
    throw FileSystemException("Cannot open file", path, errno);
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw FileSystemException("Cannot read file", path, errno);
  return text.str();
}

// `map` stays an empty object whenever `shape` is set, so it can be used without looking at
// `shape` first.
struct StoreText {
  Json map = Json::object();
  std::vector<std::string> dropped;
  // Set when the text was JSON but not an object: nothing of it is readable.
  std::optional<std::string> shape;
};

// The words go into the log line and into the damage report. The caller has ruled out an object,
// so the default is left for the number types.
std::string shapeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    default: return "a number";
  }
}

// Text that is not JSON leaves by exception, which fails the load and with it the open. JSON of
// another shape does not: `[1, 2]` gives an empty map with the shape "an array", and the store
// goes on working in memory.
StoreText decodeStoreText(const std::string& text) {
  // A missing or empty file is a plain first start: no shape and nothing dropped, so writes are
  // not held.
  if (text.empty()) return {};
  OverflowSalvage read;
  try {
    // Throws on text that is not JSON; a number out of range costs only its entry.
    read = parseJsonDroppingOverflows(text);
  } catch (const Json::out_of_range&) {
    // The whole text is one number no double holds.
    StoreText out;
    out.shape = "a number out of range";
    return out;
  }
  if (!read.value.is_object()) {
    // Whatever it holds would be replaced by defaults at the next write.
    StoreText out;
    out.shape = shapeName(read.value);
    return out;
  }
  for (const auto& [name, value] : read.value.items()) {
    // One null member fails the whole load; it is neither kept as a value nor listed among the
    // dropped entries.
    if (value.is_null()) throw std::runtime_error("Preferences entry '" + name + "' is null");
  }
  return {std::move(read.value), std::move(read.dropped), std::nullopt};
}

// The raw text travels with the decoded map so that a copy of a damaged file can hold the very
// bytes that were read, not a new encoding of what survived.
struct LoadedFile {
  std::string text;
  StoreText decoded;
};

// Reports no errors: a file that cannot be opened reads as empty. Its caller compares the result
// with bytes that are not empty, so such a file just counts as different.
std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes `bytes` to a new file at `path`, private to the user; false when the name is taken.
bool createPrivateFile(const std::string& path, const std::string& bytes) {
  // The "x" makes the creation exclusive: testing for the name and taking it are one step, and a
  // file already there is not truncated.
  std::FILE* f = std::fopen(path.c_str(), "wbx");
  if (!f) {
    if (errno == EEXIST) return false;
    throw FileSystemException("Cannot create file", path, errno);
  }
  ::chmod(path.c_str(), 0600);
  // fwrite may leave bytes in the stream's buffer, so a full disk can show up first at fclose.
  // Both results have to be good.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    std::error_code ec;
    // A partly written copy is removed, so that it does not pass for the settings as they were
    // read.
    std::filesystem::remove(path, ec);
    throw FileSystemException("Cannot write to file", path, errno);
  }
  return true;
}

// Keeps `bytes` beside `path` unless an earlier copy holds the same bytes.
std::optional<std::string> keepCopyOf(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Asking for a name without a stamp and cutting the extension gives the front shared by the
  // copies, such as "shared_preferences.unreadable".
  const std::string first = fs::path(unreadableCopyName(path, "", 0)).filename().string();
  const std::string stem = first.substr(0, first.size() - std::string_view(".json").size());
  std::error_code ec;
  // An error while listing the folder ends the search without throwing; the copy is then made even
  // if an identical one exists.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(stem, 0) != 0 || !it->is_regular_file(ec)) continue;
    // The size is compared first, so only files of the same length are read in full.
    if (it->file_size(ec) == bytes.size() && !ec && readWhole(it->path()) == bytes) return std::nullopt;
  }
  const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
  // createPrivateFile answers false just for a name that is taken; other failures throw out of the
  // loop at once. Repeats are thus spent on names alone, and a hundred taken names end in an
  // exception.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = unreadableCopyName(path, stamp, attempt);
    if (createPrivateFile(name, bytes)) return fs::path(name).filename().string();
  }
  throw FileSystemException("Cannot name a copy of", path, EEXIST);
}

// The settings as a held file compares them: where the window stood is
// saved on its own (a move, the exit) and is not a setting the user changed.
std::string heldForm(Json config) {
  // Json keeps its members in insertion order, so two configs have equal held forms only when
  // their members also come in the same order. Both sides of the comparison in saveConfigJson go
  // through here.
  if (config.is_object()) config.erase("windowGeometry");
  return encode(config);
}

// The system's reason for a failed write, as short as it comes.
std::string failureReason(const std::exception_ptr& failure) {
  // Rethrowing is how a stored exception is sorted by type. A file error with a code gives the
  // system's text, so ENOSPC reads "No space left on device"; one without a code gives its own
  // message.
  try {
    std::rethrow_exception(failure);
  } catch (const FileSystemException& e) {
    if (e.osError() != 0) return std::strerror(e.osError());
    return e.what();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown error";
}

}  // namespace

std::string unreadableCopyName(const std::string& path, const std::string& stamp, int attempt) {
  const std::filesystem::path p(path);
  std::string name = p.stem().string() + ".unreadable";
  if (!stamp.empty()) name += "-" + stamp;
  // The first name carries no number, so the count starts at 2: "shared_preferences.json" with
  // stamp "20240131-120000" and attempt 1 gives
  // "shared_preferences.unreadable-20240131-120000-2.json".
  if (attempt > 0) name += "-" + std::to_string(attempt + 1);
  name += p.extension().string();
  return (p.has_parent_path() ? p.parent_path() / name : std::filesystem::path(name)).string();
}

int pruneUnreadableCopies(const std::string& path, int keep) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string first = fs::path(unreadableCopyName(path, "", 0)).filename().string();
  const std::string stem = first.substr(0, first.size() - target.extension().string().size());
  const std::string extension = target.extension().string();
  // Copies are collected with their times first and removed after the listing has ended, as the
  // choice needs the full set in order.
  std::vector<std::pair<fs::file_time_type, fs::path>> copies;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Each entry has its own error code: trouble with one file skips that file, while `ec` speaks
    // for the listing alone.
    std::error_code entry;
    // The length test must come first. It keeps the subtraction below from wrapping round on a
    // short name and stops the stem and the extension from matching the same characters.
    if (name.size() < stem.size() + extension.size() || name.rfind(stem, 0) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0 ||
        !it->is_regular_file(entry) || entry)
      continue;
    const auto stamp = it->last_write_time(entry);
    if (!entry) copies.emplace_back(stamp, it->path());
  }
  if (static_cast<int>(copies.size()) <= keep) return 0;
  // Newest first; the name (which carries the time) decides a tie.
  std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second.filename() > b.second.filename();
  });
  int removed = 0;
  // With 5 copies and `keep` 3, indexes 3 and 4 go, the two oldest. A negative `keep` counts as 0
  // and removes them all.
  for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < copies.size(); ++i) {
    std::error_code gone;
    if (fs::remove(copies[i].second, gone)) ++removed;
  }
  return removed;
}

// The answer of a storage that has no way to keep a copy.
Task<std::optional<std::string>> PreferencesStorage::keepUnreadableCopy() { co_return std::nullopt; }

// ---- storage ----------------------------------------------------------------

AtomicFilePreferencesStore::AtomicFilePreferencesStore(Task<std::string> path, std::string prefix)
    : path_(std::move(path)), prefix_(std::move(prefix)) {}

// The worker touches no member; it hands everything back by value, and the members are set after
// the await. A read that throws therefore leaves the store as it was, ready for another try.
Task<void> AtomicFilePreferencesStore::load() {
  const std::string path = co_await path_;
  // Named first: g++ 12 destroys temporaries of a co_await expression twice.
  auto loaded = runInWorker([path] {
    // Saves killed midway left their temporary files; a minute is far past any running save.
    removeStaleAtomicTemps(path, std::chrono::minutes(1));
    LoadedFile file;
    file.text = readFileText(path);
    file.decoded = decodeStoreText(file.text);
    return file;
  });
  LoadedFile file = co_await loaded;
  map_ = std::move(file.decoded.map);
  loadedBytes_ = std::move(file.text);
  if (file.decoded.shape) {
    shape_ = std::move(file.decoded.shape);
    // The map is empty here, so without the hold the first update, even of a version number, would
    // replace the whole file with that one entry.
    held_ = true;
    commonPrint().log("the preferences file holds " + *shape_ + ", not an object: none of it could be read",
                      LogLevel::warning);
  }
  if (!file.decoded.dropped.empty()) {
    dropped_ = std::move(file.decoded.dropped);
    // The rest of the map is usable, but a rewrite would make the loss of the dropped entries
    // final.
    held_ = true;
    commonPrint().log("the preferences file lost damaged entries on load: " + joinedNames(dropped_),
                      LogLevel::warning);
  }
}

void AtomicFilePreferencesStore::releaseWrites() {
  if (!held_) return;
  held_ = false;
  // The next update writes the whole map, the held changes with it.
}

Task<std::optional<std::string>> AtomicFilePreferencesStore::keepUnreadableCopy() {
  // The load fills loadedBytes_, so it has to finish before they are looked at.
  co_await read();
  const std::string path = co_await path_;
  if (loadedBytes_.empty()) co_return std::nullopt;
  // The worker gets its own copy of the bytes and does not read the file again, so the copy shows
  // what was loaded even if the file has changed since.
  auto keeping = runInWorker([path, bytes = loadedBytes_] { return keepCopyOf(path, bytes); });
  co_return co_await keeping;
}

Task<void> AtomicFilePreferencesStore::read() {
  if (!pendingLoad_) pendingLoad_ = std::make_shared<Task<void>>(load());
  // This second reference keeps the task alive while it is awaited, even when another waiter
  // resets the member.
  auto pending = pendingLoad_;
  std::exception_ptr failure;
  try {
    co_await *pending;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Only the task awaited here is cleared. A caller that wakes late from a failed load must not
    // discard a newer load that someone else has started.
    if (pendingLoad_ == pending) pendingLoad_.reset();
    std::rethrow_exception(failure);
  }
}

Task<Json> AtomicFilePreferencesStore::getAll() {
  co_await read();
  // Names keep their prefix in the answer; the front end takes it off.
  Json selected = Json::object();
  for (const auto& [name, value] : map_.items()) {
    if (isPrefixed(name)) selected[name] = value;
  }
  co_return selected;
}

Task<bool> AtomicFilePreferencesStore::setValue(std::string key, Json value) {
  // update runs the change after awaiting the load, so the lambda owns the key and the value
  // instead of referring to these parameters.
  return update([key = std::move(key), value = std::move(value)](Json& map) { map[key] = value; });
}

Task<bool> AtomicFilePreferencesStore::remove(std::string key) {
  // Erasing an absent key is no error, and the file is still written unless writes are held.
  return update([key = std::move(key)](Json& map) { map.erase(key); });
}

Task<bool> AtomicFilePreferencesStore::clear() {
  return update([this](Json& map) {
    for (auto it = map.begin(); it != map.end();) {
      // erase() answers the iterator to go on with; the old one is invalid after it. Entries
      // without the prefix are stepped over and stay.
      it = isPrefixed(it.key()) ? map.erase(it) : std::next(it);
    }
  });
}

// No await lies between changing the map and joining the queue, so texts are queued in the order
// of their changes: after updates A and B the first text holds A, the second A and B, and the file
// ends with both. During a hold the answer is true with the change in memory alone.
Task<bool> AtomicFilePreferencesStore::update(std::function<void(Json&)> change) {
  co_await read();
  change(map_);
  // The file stays as it was read until the hold ends; the next write carries this change.
  if (held_) co_return true;
  // This moment's state: later changes go into later writes.
  std::string text = encode(map_);
  writeTail_ = chained(writeTail_, std::move(text));
  // A copy: the member moves on to later writes while this one waits.
  auto mine = writeTail_;
  co_return co_await mine;
}

// Waiting for the previous write keeps an older text from landing on top of a newer one.
Task<bool> AtomicFilePreferencesStore::chained(Task<bool> previous, std::string text) {
  try {
    co_await previous;
  } catch (...) {
    // Each write answers its own caller; the next one runs regardless.
  }
  auto written = write(std::move(text));
  co_return co_await written;
}

// Turns an exception into a log line, a stored reason and the answer false. The path is awaited
// inside the try, so a path that could not be found counts as a failed save too.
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
    lastWriteFailure_ = failureReason(failure);
    co_return false;
  }
  // The stored reason always belongs to the latest finished write, so a success has to wipe an
  // earlier one.
  lastWriteFailure_.reset();
  co_return true;
}

// ---- front end --------------------------------------------------------------

Task<std::shared_ptr<KeyValuePreferences>> KeyValuePreferences::open(std::shared_ptr<PreferencesStorage> storage,
                                                                     std::string prefix) {
  // The constructor is private, which std::make_shared cannot reach, hence the plain new.
  std::shared_ptr<KeyValuePreferences> prefs(new KeyValuePreferences(storage, prefix));
  const Json all = co_await storage->getAll();
  for (const auto& [name, value] : all.items()) {
    // The entry "quorvex.version" is cached as "version". The test matters when the storage works
    // with another prefix than this front end.
    if (name.rfind(prefix, 0) == 0) prefs->cache_[name.substr(prefix.size())] = value;
  }
  co_return prefs;
}

// The pointer leads into cache_, so use it before the next set, remove or clear.
const Json* KeyValuePreferences::find(const std::string& key) const {
  auto it = cache_.find(key);
  return it == cache_.end() ? nullptr : &*it;
}

namespace {
// Gives messages such as "Preference 'version' is string, not an integer". Being noreturn, it lets
// the getters read the value straight after their checks.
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
  // This has to come before the integer test, which unsigned values pass as well:
  // 9223372036854775808 would get through it and come out negative.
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
  // Integers are accepted too, so a stored 3 reads as 3.0.
  if (!v->is_number()) wrongType(key, "a number", *v);
  return v->get<double>();
}

std::optional<std::vector<std::string>> KeyValuePreferences::getStringList(const std::string& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_array()) wrongType(key, "a list", *v);
  std::vector<std::string> out;
  // One item of another type fails the whole list; no shortened list is returned. A stored empty
  // list gives an empty vector, unlike an absent key.
  for (const auto& item : *v) {
    if (!item.is_string()) wrongType(key, "a list of strings", *v);
    out.push_back(item.get<std::string>());
  }
  return out;
}

Task<bool> KeyValuePreferences::set(const std::string& key, Json value) {
  // The cache is set before `value` is moved away, and it is not rolled back when the storage
  // answers false: reads in this process go on seeing the new value.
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
  // The cache holds only entries with the prefix, so it can be emptied outright, while the storage
  // has to pick them out of its map.
  cache_ = Json::object();
  return storage_->clear();
}

// ---- typed accessors --------------------------------------------------------

namespace {
// Keys are given without the prefix: "config" is stored as "quorvex.config".
constexpr const char* kConfigKey = "config";
constexpr const char* kDirarConfigKey = "dirar_config";
constexpr const char* kVersionKey = "version";
constexpr const char* kUpgradeVersionKey = "upgradeVersion";
constexpr const char* kAppliedConfigMd5Key = "applied_config_md5";
constexpr std::int64_t kStoredVersion = 1;
constexpr std::int64_t kStoredUpgradeVersion = 4;
}  // namespace

// `storage` may be empty. Reads and writes still work then, but damage noted here sets no hold and
// keepDamaged answers none.
Preferences::Preferences(Opener opener, StorageRef storage) : opener_(std::move(opener)), storage_(std::move(storage)) {}

Preferences::Preferences(std::shared_ptr<PreferencesStorage> storage)
    : opener_([storage] { return KeyValuePreferences::open(storage); }), storage_([storage] { return storage; }) {}

// Losses add up over several reads until keepDamaged reports them. The hold starts right here, so
// that a write following the damaged read cannot replace the file.
void Preferences::noteDamage(std::vector<std::string> dropped, bool lost) {
  dropped_.insert(dropped_.end(), dropped.begin(), dropped.end());
  configLost_ = configLost_ || lost;
  if (auto storage = storage_ ? storage_() : nullptr) storage->holdWrites();
}

Task<std::optional<PreferencesDamage>> Preferences::keepDamaged(Json startConfig) {
  // Opening the front end is what loads the file, so the storage knows its losses only after this.
  auto prefs = co_await frontEnd();
  auto storage = storage_ ? storage_() : nullptr;
  if (!prefs || !storage) co_return std::nullopt;
  PreferencesDamage damage;
  damage.dropped = storage->droppedOnLoad();
  damage.dropped.insert(damage.dropped.end(), dropped_.begin(), dropped_.end());
  damage.configLost = configLost_;
  damage.fileShape = storage->unreadableShape();
  if (damage.dropped.empty() && !damage.configLost && !damage.fileShape) co_return std::nullopt;
  storage->holdWrites();
  // The hold and the settings to compare with are in place before the copy is awaited, so a save
  // arriving meanwhile is already measured against them.
  heldConfig_ = heldForm(std::move(startConfig));
  try {
    auto keeping = storage->keepUnreadableCopy();
    damage.keptAs = co_await keeping;
  } catch (const std::exception& e) {
    // Held all the same: the file itself stays as it was read.
    commonPrint().log(std::string("keeping a copy of the preferences file failed: ") + e.what(), LogLevel::warning);
  }
  co_return damage;
}

// The opening coroutine takes the opener and the flag as parameters because parameters live in its
// own frame; captures would die with the temporary lambda at the end of the statement. Later
// callers await the same stored task.
Task<std::shared_ptr<KeyValuePreferences>> Preferences::frontEnd() {
  if (!opened_) {
    // Opened once; a failure leaves the store unavailable until restart.
    opened_.emplace([](Opener opener, bool* unavailable) -> Task<std::shared_ptr<KeyValuePreferences>> {
      std::exception_ptr failure;
      try {
        co_return co_await opener();
      } catch (...) {
        failure = std::current_exception();
      }
      commonPrint().log("Open preferences failed: " + compactError(failure), LogLevel::warning);
      *unavailable = true;
      // Null is the sign of an unavailable store that the accessors test for before they fall back
      // to their defaults.
      co_return nullptr;
    }(opener_, &unavailable_));
  }
  return *opened_;
}

Task<bool> Preferences::isInit() { co_return (co_await frontEnd()) != nullptr; }

Task<std::optional<Json>> Preferences::getMap(std::string key, std::string errorLabel) {
  auto prefs = co_await frontEnd();
  if (!prefs) co_return std::nullopt;
  // Declared outside the try because the last check needs it. If "config" holds a number,
  // getString throws and this stays empty, and containsKey then tells that something was stored.
  std::optional<std::string> text;
  try {
    text = prefs->getString(key);
    // A key that was never set is no damage, so nothing is noted.
    if (!text) co_return std::nullopt;
    OverflowSalvage read = parseJsonDroppingOverflows(*text);
    if (!read.value.is_object()) {
      // Caught just below, so a record of the wrong shape is logged and noted as lost in the same
      // way as text that does not parse.
      throw std::runtime_error(std::string("type '") + read.value.type_name() + "' is not a subtype of type 'map'");
    }
    if (!read.dropped.empty()) {
      commonPrint().log(errorLabel + "dropped numbers out of range: " + joinedNames(read.dropped), LogLevel::warning);
      // The record's key goes in front, so "mixedPort" is reported as "config.mixedPort".
      for (auto& path : read.dropped) path = key + "." + path;
      noteDamage(std::move(read.dropped), false);
    }
    co_return std::move(read.value);
  } catch (const std::exception& e) {
    commonPrint().log(errorLabel + e.what(), LogLevel::warning);
  }
  // Stored, but not a record (nor text at all): the defaults take its place,
  // so the file must not be written over.
  if (text || prefs->containsKey(key)) noteDamage({}, true);
  co_return std::nullopt;
}

Task<std::optional<Json>> Preferences::getConfigMap() { return getMap(kConfigKey, "getConfigMap error "); }

Task<bool> Preferences::saveConfigJson(Json config) {
  auto prefs = co_await frontEnd();
  if (!prefs) co_return false;
  // The stored text includes the window's place; only the comparison leaves it out, so a save
  // after a mere move of the window does not end the hold.
  std::string text = encode(config);
  // A damaged file stays as it was read until the settings really change.
  if (auto storage = storage_ ? storage_() : nullptr; storage && storage->writesHeld() && heldConfig_ &&
                                                       heldForm(config) != *heldConfig_) {
    // The hold must end before setString below, or this change too would stay in memory. Dropping
    // the starting settings means later saves are no longer compared.
    heldConfig_.reset();
    storage->releaseWrites();
    commonPrint().log("settings changed: the preferences file is written again", LogLevel::info);
  }
  auto saved = prefs->setString(kConfigKey, std::move(text));
  co_return co_await saved;
}

std::optional<std::string> Preferences::lastSaveFailure() const {
  auto storage = storage_ ? storage_() : nullptr;
  // This is the storage's last write of any key, not just of the settings record.
  return storage ? storage->lastWriteFailure() : std::nullopt;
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

// Answers 0 both for an absent key and for an unavailable store; a stored value of another type
// throws to the caller.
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
  // A static inside the function is made at first use, so the order in which globals of other
  // source files are set up does not matter.
  static std::shared_ptr<PreferencesStorage> storage;
  return storage;
}
}  // namespace

// Must come before the first read. A front end that is already open stays on its former storage,
// while holds and failure reasons would be asked of the new one.
void installPreferencesStorage(std::shared_ptr<PreferencesStorage> storage) { installedStorage() = std::move(storage); }

std::shared_ptr<PreferencesStorage> preferencesStorage() {
  auto& storage = installedStorage();
  // The store made here goes into the same slot, so later calls share its map and its write queue.
  // Two stores over one file would overwrite each other's changes.
  if (!storage) storage = std::make_shared<AtomicFilePreferencesStore>(appPath().sharedPreferencesPath());
  return storage;
}

Preferences& preferences() {
  // Both lambdas look the storage up when they are called, so this object may exist before a
  // storage is installed.
  static Preferences instance([] { return KeyValuePreferences::open(preferencesStorage()); },
                              [] { return preferencesStorage(); });
  return instance;
}

}  // namespace quorvex
