#include "app/net/backup_archive.h"

#include "app/common/common_print.h"

#include <zip.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>

namespace quorvex {

namespace fs = std::filesystem;

namespace {

const char* failureName(BackupFailure f) {
  switch (f) {
    case BackupFailure::invalid: return "invalid";
    case BackupFailure::newerVersion: return "newerVersion";
    case BackupFailure::tooLarge: return "tooLarge";
  }
  return "invalid";
}

std::vector<std::string> splitSlash(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == '/') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(cur);
  return out;
}

// POSIX normalisation: repeated separators collapse, "." goes, ".." takes the
// previous segment (or stays when there is none to take).
std::string normalisePosix(const std::string& path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string> kept;
  for (const auto& seg : splitSlash(path)) {
    if (seg.empty() || seg == ".") continue;
    if (seg == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
      continue;
    }
    if (seg == ".." && absolute) continue;
    kept.push_back(seg);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) out += (i ? "/" : "") + kept[i];
  return out;
}

bool unsafeSegment([[maybe_unused]] const std::string& seg) {
#ifdef _WIN32
  if (seg.find(':') != std::string::npos) return true;  // drive letters, alternate streams
  std::string stem = seg.substr(0, seg.find('.'));
  for (auto& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const std::set<std::string> devices = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4",
                                                "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                                "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  if (devices.count(stem)) return true;
#endif
  return false;
}

struct ZipCloser {
  void operator()(zip_t* z) const {
    if (z) zip_discard(z);
  }
};

void addWithAttributes(zip_t* za, zip_int64_t index, std::uint32_t mode, std::optional<time_t> mtime) {
  if (zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(mode) << 16) != 0)
    throw std::runtime_error(std::string("zip attributes: ") + zip_strerror(za));
  if (mtime && zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), *mtime, 0) != 0)
    throw std::runtime_error(std::string("zip time: ") + zip_strerror(za));
}

void addFile(zip_t* za, const std::string& entryName, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot read " + path);
  zip_source_t* src = zip_source_file(za, path.c_str(), 0, 0);
  if (!src) throw std::runtime_error("cannot read " + path + ": " + zip_strerror(za));
  const zip_int64_t index = zip_file_add(za, entryName.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(src);
    throw std::runtime_error("cannot add " + entryName + ": " + zip_strerror(za));
  }
  addWithAttributes(za, index, (st.st_mode & 07777) | S_IFREG, st.st_mtime);
}

}  // namespace

BackupException::BackupException(BackupFailure failure)
    : std::runtime_error(std::string("BackupException(") + failureName(failure) + ")"), failure_(failure) {}

namespace BackupEntries {

std::string profile(std::int64_t id) { return "profiles/" + std::to_string(id) + ".yaml"; }
std::string script(std::int64_t id) { return "scripts/" + std::to_string(id) + ".js"; }
std::string provider(const BackupProvider& p) { return "providers/rules/" + p.fileName; }
std::string mitmModule(const BackupMitmModule& m) { return "mitm/modules/" + m.fileName; }
std::string mitmResource(const std::string& name) { return "mitm/resources/" + name; }

bool isResourceName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

std::string resolve(const std::string& root, const std::string& entryName) {
  fs::path p(root);
  for (const auto& seg : splitSlash(entryName))
    if (!seg.empty()) p /= seg;
  return p.string();
}

std::vector<std::string> of(const std::vector<BackupMitmModule>& modules, const std::vector<std::int64_t>& profileIds,
                            const std::vector<BackupProvider>& providers, const std::vector<std::int64_t>& scriptIds) {
  std::vector<std::string> out;
  for (auto id : profileIds) out.push_back(profile(id));
  for (auto id : scriptIds) out.push_back(script(id));
  for (const auto& p : providers)
    if (p.url.empty()) out.push_back(provider(p));
  std::vector<const BackupMitmModule*> local;
  for (const auto& m : modules)
    if (!m.url || m.url->empty()) local.push_back(&m);
  for (const auto* m : local) out.push_back(mitmModule(*m));
  std::set<std::string> seen;
  for (const auto* m : local) {
    for (const auto& [key, stored] : m->resources) {
      std::string lower = key.substr(0, 8);
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) continue;
      if (!isResourceName(stored) || !seen.insert(stored).second) continue;
      out.push_back(mitmResource(stored));
    }
  }
  return out;
}

}  // namespace BackupEntries

void writeBackupArchive(const std::string& archivePath, const nlohmann::json& configMap,
                        const std::string& databaseSnapshotPath, const std::vector<std::string>& entries,
                        const std::string& homeDirPath) {
  // The archive holds the settings and every profile: the user's alone. Made
  // private before libzip writes it (libzip keeps the mode of the file it
  // replaces) and again after, whatever mode it chose.
  const int fd = ::open(archivePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + archivePath + ": " + std::strerror(errno));
  const bool privateNow = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  // An archive that was not written whole does not stay.
  struct Unfinished {
    const std::string& path;
    bool done = false;
    ~Unfinished() {
      if (!done) ::unlink(path.c_str());
    }
  } unfinished{archivePath};
  if (!privateNow) throw std::runtime_error("cannot make " + archivePath + " private: " + std::strerror(errno));
  int err = 0;
  std::unique_ptr<zip_t, ZipCloser> za(zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
  if (!za) throw std::runtime_error("cannot create " + archivePath);
  // Must outlive zip_close: libzip reads buffers when it writes.
  const std::string config = configMap.dump();
  zip_source_t* src = zip_source_buffer(za.get(), config.data(), config.size(), 0);
  if (!src) throw std::runtime_error("zip: " + std::string(zip_strerror(za.get())));
  const zip_int64_t index = zip_file_add(za.get(), "config.json", src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(src);
    throw std::runtime_error("zip: " + std::string(zip_strerror(za.get())));
  }
  addWithAttributes(za.get(), index, S_IFREG | 0600, std::nullopt);
  addFile(za.get(), "database.sqlite", databaseSnapshotPath);
  for (const auto& entry : entries) {
    const std::string path = BackupEntries::resolve(homeDirPath, entry);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) continue;
    addFile(za.get(), entry, path);
  }
  zip_t* raw = za.release();
  if (zip_close(raw) != 0) {
    const std::string why = zip_strerror(raw);
    zip_discard(raw);
    throw std::runtime_error("cannot write " + archivePath + ": " + why);
  }
  if (::chmod(archivePath.c_str(), 0600) != 0)
    throw std::runtime_error("cannot make " + archivePath + " private: " + std::strerror(errno));
  unfinished.done = true;
}

namespace {

// The entry name as the staging folder sees it ("/" separators, "." and ".."
// resolved), or none when it would leave the folder.
std::optional<std::string> normalisedEntryName(const std::string& entryName) {
  std::string name = entryName;
  for (auto& c : name)
    if (c == '\\') c = '/';
  name = normalisePosix(name);
  if (name.empty() || name.front() == '/' || name == ".." || name.rfind("../", 0) == 0) return std::nullopt;
  for (const auto& seg : splitSlash(name))
    if (unsafeSegment(seg)) return std::nullopt;
  return name;
}

}  // namespace

std::optional<std::string> stagedEntryPath(const std::string& stagingDir, const std::string& entryName) {
  const auto name = normalisedEntryName(entryName);
  if (!name) return std::nullopt;
  const fs::path root = fs::path(stagingDir).lexically_normal();
  const fs::path joined = fs::path(BackupEntries::resolve(stagingDir, *name)).lexically_normal();
  const fs::path rel = joined.lexically_relative(root);
  if (rel.empty() || rel == "." || *rel.begin() == "..") return std::nullopt;
  return joined.string();
}

namespace BackupEntries {

std::vector<std::string> of(const db::RestoreLists& lists) {
  std::vector<std::int64_t> profileIds;
  std::vector<std::int64_t> scriptIds;
  std::vector<BackupProvider> providers;
  std::vector<BackupMitmModule> modules;
  for (const auto& p : lists.profiles) profileIds.push_back(p.id);
  for (const auto& s : lists.scripts) scriptIds.push_back(s.id);
  for (const auto& p : lists.dirarProviders)
    if (p.kind == "rule") providers.push_back({db::DirarProvidersDao::fileName(p.id, p.url), p.url});
  for (const auto& m : lists.mitmModules) {
    BackupMitmModule module{std::to_string(m.id) + ".txt", m.url, {}};
    for (const auto& [key, stored] : m.resources) module.resources.emplace_back(key, stored);
    modules.push_back(std::move(module));
  }
  return of(modules, profileIds, providers, scriptIds);
}

}  // namespace BackupEntries

namespace {

bool isDirectoryEntry(const std::string& name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

// Plain files only: links, folders and special files are left out. A Unix
// mode with permission bits and no type (what many zip tools write) is a file.
bool isRegularEntry(zip_t* za, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return false;
  if (opsys != ZIP_OPSYS_UNIX) return true;
  const zip_uint32_t type = (attributes >> 16) & S_IFMT;
  return type == 0 || type == S_IFREG;
}

// The archive, opened for reading, with what the restore may unpack from
// it. Only named entries are written, and every byte written counts
// against the limits, so a bomb stops at the cap.
class ArchiveReader {
 public:
  ArchiveReader(const std::string& archivePath, std::string stagingDir, const BackupLimits& limits)
      : stagingDir_(std::move(stagingDir)), limits_(limits) {
    fs::create_directories(stagingDir_);
    int err = 0;
    za_.reset(zip_open(archivePath.c_str(), ZIP_RDONLY, &err));
    if (!za_) throw BackupException(BackupFailure::invalid);
    const zip_int64_t count = zip_get_num_entries(za_.get(), 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits_.maxEntries)
      throw BackupException(BackupFailure::invalid);
    canonicalRoot_ = fs::weakly_canonical(stagingDir_);
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
      const char* rawName = zip_get_name(za_.get(), i, ZIP_FL_ENC_GUESS);
      if (!rawName) throw BackupException(BackupFailure::invalid);
      const std::string name = rawName;
      if (isDirectoryEntry(name) || !isRegularEntry(za_.get(), i)) continue;
      if (auto normal = normalisedEntryName(name)) entries_.emplace_back(i, std::move(*normal));
    }
  }

  // Unpacks, in archive order, the entries whose name `wanted` accepts.
  template <class Wanted>
  void extractWhere(Wanted wanted) {
    for (const auto& [index, name] : entries_)
      if (wanted(name)) extract(index, name);
  }
  void extractNamed(const std::set<std::string>& names) {
    extractWhere([&](const std::string& name) { return names.count(name) > 0; });
  }

 private:
  void extract(zip_uint64_t index, const std::string& name) {
    const auto staged = stagedEntryPath(stagingDir_, name);
    if (!staged) return;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za_.get(), index, 0, &st) != 0) throw BackupException(BackupFailure::invalid);
    // What the entry may unpack to: its share of the total and a bounded
    // ratio to its packed size (a deflate bomb reaches 1000:1).
    std::uint64_t allowed = limits_.maxTotalBytes - std::min(total_, limits_.maxTotalBytes);
    if ((st.valid & ZIP_STAT_COMP_SIZE) && limits_.maxRatio > 0 &&
        st.comp_size <= std::numeric_limits<std::uint64_t>::max() / limits_.maxRatio)
      allowed = std::min(allowed, std::max(limits_.ratioFloorBytes, st.comp_size * limits_.maxRatio));
    if ((st.valid & ZIP_STAT_SIZE) && st.size > allowed) throw BackupException(BackupFailure::tooLarge);

    const fs::path target(*staged);
    fs::create_directories(target.parent_path());
    // A folder reached through a link that points elsewhere does not count as inside.
    const fs::path realParent = fs::weakly_canonical(target.parent_path());
    const auto rel = realParent.lexically_relative(canonicalRoot_);
    if (rel.empty() || *rel.begin() == "..") return;
    std::error_code ec;
    const auto status = fs::symlink_status(target, ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status)) return;
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(zip_fopen_index(za_.get(), index, 0), zip_fclose);
    if (!in) throw BackupException(BackupFailure::invalid);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + target.string());
    auto refuse = [&](BackupFailure why) {
      out.close();
      fs::remove(target, ec);
      throw BackupException(why);
    };
    std::vector<char> buffer(64 * 1024);
    std::uint64_t written = 0;
    while (true) {
      const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
      if (n < 0) refuse(BackupFailure::invalid);
      if (n == 0) break;
      written += static_cast<std::uint64_t>(n);
      if (written > allowed) refuse(BackupFailure::tooLarge);
      out.write(buffer.data(), n);
      if (!out) throw std::runtime_error("cannot write " + target.string());
    }
    total_ += written;
  }

  std::string stagingDir_;
  BackupLimits limits_;
  std::unique_ptr<zip_t, ZipCloser> za_;
  fs::path canonicalRoot_;
  std::vector<std::pair<zip_uint64_t, std::string>> entries_;
  std::uint64_t total_ = 0;
};

// "profiles/<name>.yaml" directly in the folder: what a legacy backup's
// migration reads.
bool isLegacyProfileEntry(const std::string& name) {
  const std::string prefix = "profiles/", suffix = ".yaml";
  return name.size() > prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
         name.find('/', prefix.size()) == std::string::npos;
}

int readSchemaVersion(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  unsigned char header[64];
  in.read(reinterpret_cast<char*>(header), sizeof header);
  if (in.gcount() < 64) throw BackupException(BackupFailure::invalid);
  const std::uint32_t v = (std::uint32_t(header[60]) << 24) | (std::uint32_t(header[61]) << 16) |
                          (std::uint32_t(header[62]) << 8) | std::uint32_t(header[63]);
  return static_cast<std::int32_t>(v);
}

// Everything the snapshot holds, read on this thread through a connection of
// its own; the connection closes when it goes, also on failure.
db::RestoreLists readStagedStore(const std::string& path) {
  using namespace db;
  DatabaseOptions options;
  options.untrusted = true;
  const std::unique_ptr<Connection> c = openDatabaseFile(path, options);
  RestoreLists lists;
  lists.profiles = readRows<RawProfile>(*c, tables::profiles(), {}, {}, kByOrderThenId);
  lists.scripts = readRows<RawScript>(*c, tables::scripts(), {}, {}, kByOrderThenId);
  lists.rules = readRows<RawRule>(*c, tables::rules(), {}, {}, kByOrderThenId);
  lists.disabledRules = readRows<RawDisabledRule>(*c, tables::disabledRules());
  lists.proxyGroups = readRows<RawProxyGroup>(*c, tables::proxyGroups(), {}, {}, kByOrderThenId);
  // Proxy providers too: a restore must not lose them.
  lists.dirarProviders = readRows<RawDirarProvider>(*c, tables::dirarProviders(), {}, {}, kByOrderThenId);
  lists.customProxies = readRows<RawCustomProxy>(*c, tables::customProxies(), {}, {}, kByOrderThenId);
  lists.proxyDialers = readRows<RawProxyDialer>(*c, tables::proxyDialers());
  lists.mitmModules = readRows<RawMitmModule>(*c, tables::mitmModules(), {}, {}, kByOrderThenId);
  return lists;
}

}  // namespace

BackupContents readBackupArchive(const std::string& archivePath, const std::string& stagingDirPath,
                                 const BackupLimits& limits) {
  ArchiveReader archive(archivePath, stagingDirPath, limits);
  archive.extractNamed({"config.json"});
  const fs::path configPath = fs::path(stagingDirPath) / "config.json";
  std::error_code ec;
  if (!fs::is_regular_file(configPath, ec)) throw BackupException(BackupFailure::invalid);
  std::ifstream in(configPath, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  nlohmann::json config;
  try {
    config = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception&) {
    throw BackupException(BackupFailure::invalid);
  }
  if (!config.is_object()) throw BackupException(BackupFailure::invalid);
  BackupContents contents;
  if (auto it = config.find("version"); it != config.end()) {
    if (!it->is_number_integer()) throw BackupException(BackupFailure::invalid);
    const auto v = it->get<std::int64_t>();
    if (v > kBackupFormatVersion) throw BackupException(BackupFailure::newerVersion);
    contents.version = static_cast<int>(std::max<std::int64_t>(v, -1));
  }
  contents.configMap = std::move(config);
  if (contents.version == 0) {
    archive.extractWhere(isLegacyProfileEntry);
    return contents;
  }
  archive.extractNamed({"database.sqlite"});
  const fs::path database = fs::path(stagingDirPath) / "database.sqlite";
  if (!fs::is_regular_file(database, ec)) return contents;
  const int schema = readSchemaVersion(database.string());
  if (schema > kDatabaseSchemaVersion) throw BackupException(BackupFailure::newerVersion);
  contents.databasePath = database.string();
  contents.schemaVersion = schema;
  try {
    contents.lists = readStagedStore(database.string());
  } catch (const BackupException&) {
    throw;
  } catch (const std::exception& e) {
    // Not a store of this app (garbage, a foreign database, missing tables):
    // the user sees "Invalid backup file", the log keeps why.
    logWarning(std::string("restore: the backup's database is unusable: ") + e.what());
    throw BackupException(BackupFailure::invalid);
  }
  const std::vector<std::string> named = BackupEntries::of(contents.lists);
  archive.extractNamed(std::set<std::string>(named.begin(), named.end()));
  return contents;
}

Task<void> backupTask(BackupTaskArgs args) {
  auto work = [args] {
    writeBackupArchive(args.archivePath, args.configMap, args.databaseSnapshotPath, args.entries, args.homeDirPath);
  };
  auto writing = runInWorker(std::move(work));
  co_await writing;
}

Task<BackupContents> restoreTask(std::string archivePath, std::string stagingDirPath) {
  auto work = [archivePath, stagingDirPath] { return readBackupArchive(archivePath, stagingDirPath); };
  auto reading = runInWorker(std::move(work));
  BackupContents contents = co_await reading;
  co_return contents;
}

}  // namespace quorvex
