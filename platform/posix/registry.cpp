// File-backed registry. Layout under <root>/registry: "machine" for the
// machine hive and "users/<sid>" for each user's hive; one folder per key
// (segment lower-cased and percent-encoded), holding a ".key" file with the
// key's values. Every write goes to a temporary file that replaces ".key" by
// rename, under a per-hive lock so that concurrent writers lose nothing.
#include "platform/registry.h"

#include "platform/account.h"
#include "platform/privilege.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::platform {
namespace fs = std::filesystem;
namespace {

constexpr const char* keyFileName = ".key";
constexpr const char* lockFileName = ".lock";

SystemError registryError(std::uint32_t code) {
  switch (code) {
    case registry_code::fileNotFound: return {code, "The system cannot find the file specified."};
    case registry_code::accessDenied: return {code, "Access is denied."};
    case registry_code::invalidParameter: return {code, "The parameter is incorrect."};
    case registry_code::childMustBeVolatile:
      return {code, "Cannot create a stable subkey under a volatile parent key."};
    case registry_code::unsupportedType: return {code, "Data of this type is not supported."};
    default: return {registry_code::ioFailed, "An I/O operation initiated by the registry failed unrecoverably."};
  }
}

SystemError fromErrno(int error) {
  if (error == EACCES || error == EPERM || error == EROFS) return registryError(registry_code::accessDenied);
  if (error == ENOENT) return registryError(registry_code::fileNotFound);
  SystemError e = registryError(registry_code::ioFailed);
  e.message += " (" + systemErrorMessage(static_cast<std::uint32_t>(error)) + ")";
  return e;
}

struct StoredValue {
  std::string name;
  RegistryValue value;
};

struct KeyRecord {
  bool isVolatile = false;
  std::string bootId;
  std::vector<StoredValue> values;
};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

std::optional<std::vector<std::string>> splitSubkey(std::string_view subkey) {
  std::vector<std::string> segments;
  if (subkey.empty()) return std::nullopt;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = subkey.find('\\', start);
    const std::string_view segment = subkey.substr(start, end == std::string_view::npos ? end : end - start);
    if (segment.empty() || segment.size() > 255) return std::nullopt;
    segments.emplace_back(segment);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return segments;
}

std::string encodeSegment(std::string_view segment) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char raw : segment) {
    const char c = lowerAscii(raw);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      out += c;
    } else {
      const auto b = static_cast<unsigned char>(c);
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

std::string toHex(std::string_view bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2 + 1);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out.empty() ? "-" : out;
}

std::optional<std::string> fromHex(std::string_view text) {
  if (text == "-") return std::string();
  if (text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]);
    const int lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::string serialise(const KeyRecord& record) {
  std::string out = "qvreg 1\n";
  if (record.isVolatile) out += "volatile " + toHex(record.bootId) + "\n";
  for (const auto& v : record.values) {
    std::string data;
    int type = 0;
    if (const auto* d = std::get_if<std::uint32_t>(&v.value)) {
      type = 4;
      for (int i = 0; i < 4; ++i) data += static_cast<char>((*d >> (8 * i)) & 0xff);
    } else if (const auto* s = std::get_if<std::string>(&v.value)) {
      type = 1;
      data = *s;
    } else {
      type = 3;
      const auto& b = std::get<std::vector<std::uint8_t>>(v.value);
      data.assign(b.begin(), b.end());
    }
    out += "value " + std::to_string(type) + " " + toHex(v.name) + " " + toHex(data) + "\n";
  }
  return out;
}

std::optional<KeyRecord> parse(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "qvreg 1") return std::nullopt;
  KeyRecord record;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "volatile") {
      std::string id;
      fields >> id;
      auto decoded = fromHex(id);
      if (!decoded) return std::nullopt;
      record.isVolatile = true;
      record.bootId = *decoded;
    } else if (kind == "value") {
      int type = 0;
      std::string name, data;
      fields >> type >> name >> data;
      auto decodedName = fromHex(name);
      auto decodedData = fromHex(data);
      if (!decodedName || !decodedData) return std::nullopt;
      StoredValue v{*decodedName, {}};
      if (type == 4) {
        if (decodedData->size() != 4) return std::nullopt;
        std::uint32_t d = 0;
        for (int i = 0; i < 4; ++i) d |= static_cast<std::uint32_t>(static_cast<unsigned char>((*decodedData)[i])) << (8 * i);
        v.value = d;
      } else if (type == 1) {
        v.value = *decodedData;
      } else if (type == 3) {
        v.value = std::vector<std::uint8_t>(decodedData->begin(), decodedData->end());
      } else {
        return std::nullopt;
      }
      record.values.push_back(std::move(v));
    } else if (!kind.empty()) {
      return std::nullopt;
    }
  }
  return record;
}

// Reads a key file; nullopt result value when it does not exist.
Result<std::optional<KeyRecord>> readKeyFile(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<KeyRecord>();
    return fromErrno(errno);
  }
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return fromErrno(e);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  auto record = parse(text);
  if (!record) return registryError(registry_code::ioFailed);
  return std::optional<KeyRecord>(std::move(*record));
}

Status writeFileAtomically(const fs::path& file, const std::string& text, mode_t mode) {
  std::string pattern = (file.parent_path() / ".key.XXXXXX").string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return fromErrno(errno);
  auto fail = [&](int e) -> Status {
    ::close(fd);
    ::unlink(pattern.c_str());
    return fromErrno(e);
  };
  if (::fchmod(fd, mode) != 0) return fail(errno);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  ::close(fd);
  if (::rename(pattern.c_str(), file.c_str()) != 0) {
    const int e = errno;
    ::unlink(pattern.c_str());
    return fromErrno(e);
  }
  const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return Status::success();
}

// Holds the per-hive write lock.
class HiveLock {
 public:
  explicit HiveLock(const fs::path& hiveDir, mode_t mode) {
    fd_ = ::open((hiveDir / lockFileName).c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd_ < 0) {
      error_ = fromErrno(errno);
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = fromErrno(errno);
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~HiveLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;
  const std::optional<SystemError>& error() const { return error_; }

 private:
  int fd_ = -1;
  std::optional<SystemError> error_;
};

Status makeDirectory(const fs::path& dir, mode_t mode) {
  if (::mkdir(dir.c_str(), mode) != 0) {
    if (errno == EEXIST) return Status::success();
    return fromErrno(errno);
  }
  // Not left to the umask: machine keys must stay readable by every user.
  if (::chmod(dir.c_str(), mode) != 0) return fromErrno(errno);
  return Status::success();
}

// One key's place on disk and what it holds right now.
enum class KeyState { present, absent, stale };

struct ResolvedKey {
  KeyState state = KeyState::absent;
  std::size_t staleLevel = 0;  // first stale segment (1-based) when stale
  KeyRecord record;
};

}  // namespace

std::filesystem::path systemRoot() {
  if (const char* env = std::getenv("QUORVEX_SYSTEM_ROOT"); env && *env) return fs::path(env);
  fs::path base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    base = fs::path("/tmp");
  }
  return base / "com.ostrel" / "Quorvex_Vimo" / "system";
}

std::string currentBootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id.empty() ? std::string("unknown-boot") : id;
}

Registry& systemRegistry() {
  static Registry registry;
  return registry;
}

namespace {

struct Store {
  fs::path root;
  std::string bootId;
  bool privileged;

  fs::path hiveDir(RegistryHive hive) const {
    return hive == RegistryHive::localMachine ? root / "registry" / "machine"
                                              : root / "registry" / "users" / currentAccountSid();
  }
  static mode_t dirMode(RegistryHive hive) { return hive == RegistryHive::localMachine ? 0755 : 0700; }
  static mode_t fileMode(RegistryHive hive) { return hive == RegistryHive::localMachine ? 0644 : 0600; }

  fs::path keyDir(RegistryHive hive, const std::vector<std::string>& segments, std::size_t count) const {
    fs::path dir = hiveDir(hive);
    for (std::size_t i = 0; i < count; ++i) dir /= encodeSegment(segments[i]);
    return dir;
  }

  // Machine data is trusted only when no other ordinary user could have
  // written it: every level owned by root or by us, none group/other-writable.
  Status checkTrusted(RegistryHive hive, const std::vector<std::string>& segments) const {
    if (hive != RegistryHive::localMachine) return Status::success();
    std::vector<fs::path> chain{root / "registry", hiveDir(hive)};
    for (std::size_t i = 1; i <= segments.size(); ++i) chain.push_back(keyDir(hive, segments, i));
    chain.push_back(chain.back() / keyFileName);
    const uid_t self = ::geteuid();
    for (const auto& p : chain) {
      struct stat st {};
      if (::lstat(p.c_str(), &st) != 0) {
        if (errno == ENOENT) return Status::success();  // missing: the read says not found
        return fromErrno(errno);
      }
      if (S_ISLNK(st.st_mode) || (st.st_uid != 0 && st.st_uid != self) || (st.st_mode & 022) != 0)
        return registryError(registry_code::accessDenied);
    }
    return Status::success();
  }

  Result<ResolvedKey> resolve(RegistryHive hive, const std::vector<std::string>& segments) const {
    ResolvedKey resolved;
    for (std::size_t level = 1; level <= segments.size(); ++level) {
      auto file = readKeyFile(keyDir(hive, segments, level) / keyFileName);
      if (!file) return file.error();
      if (!file.value()) {
        resolved.state = KeyState::absent;
        return resolved;
      }
      if (file.value()->isVolatile && file.value()->bootId != bootId) {
        resolved.state = KeyState::stale;
        resolved.staleLevel = level;
        return resolved;
      }
      resolved.record = std::move(*file.value());
    }
    resolved.state = KeyState::present;
    return resolved;
  }

  Status ensureHive(RegistryHive hive) const {
    fs::path dir = root;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fromErrno(ec.value());
    if (auto s = makeDirectory(root / "registry", 0755); !s) return s;
    if (hive == RegistryHive::localMachine) return makeDirectory(hiveDir(hive), 0755);
    if (auto s = makeDirectory(root / "registry" / "users", 0755); !s) return s;
    return makeDirectory(hiveDir(hive), 0700);
  }

  // Creates the key (and missing parents) with the write lock held.
  Status createLocked(RegistryHive hive, const std::vector<std::string>& segments, bool isVolatile) const {
    bool parentVolatile = false;
    for (std::size_t level = 1; level <= segments.size(); ++level) {
      const fs::path dir = keyDir(hive, segments, level);
      auto file = readKeyFile(dir / keyFileName);
      if (!file) return file.error();
      if (file.value() && file.value()->isVolatile && file.value()->bootId != bootId) {
        // Left from an earlier boot: gone, with everything below it.
        std::error_code ec;
        fs::remove_all(dir, ec);
        if (ec) return fromErrno(ec.value());
        file.value().reset();
      }
      if (file.value()) {
        parentVolatile = file.value()->isVolatile;
        continue;
      }
      if (parentVolatile && !isVolatile) return registryError(registry_code::childMustBeVolatile);
      if (auto s = makeDirectory(dir, dirMode(hive)); !s) return s;
      KeyRecord record;
      record.isVolatile = isVolatile;
      if (isVolatile) record.bootId = bootId;
      if (auto s = writeFileAtomically(dir / keyFileName, serialise(record), fileMode(hive)); !s) return s;
      parentVolatile = isVolatile;
    }
    return Status::success();
  }
};

Store storeFor(const RegistryOptions& options) {
  return Store{options.root.empty() ? systemRoot() : options.root,
               options.bootId ? options.bootId() : currentBootId(),
               options.isPrivileged ? options.isPrivileged() : isPrivileged()};
}

template <typename Fn>
Status withWriteLock(const Store& store, RegistryHive hive, Fn&& fn) {
  if (hive == RegistryHive::localMachine && !store.privileged) return registryError(registry_code::accessDenied);
  if (auto s = store.ensureHive(hive); !s) return s;
  HiveLock lock(store.hiveDir(hive), Store::fileMode(hive));
  if (lock.error()) return *lock.error();
  return fn();
}

}  // namespace

Registry::Registry(RegistryOptions options) : options_(std::move(options)) {}

Status Registry::createKey(RegistryHive hive, std::string_view subkey, bool isVolatile) {
  const auto segments = splitSubkey(subkey);
  if (!segments) return registryError(registry_code::invalidParameter);
  const Store store = storeFor(options_);
  return withWriteLock(store, hive, [&] { return store.createLocked(hive, *segments, isVolatile); });
}

Status Registry::setValue(RegistryHive hive, std::string_view subkey, std::string_view name,
                          const RegistryValue& value) {
  const auto segments = splitSubkey(subkey);
  if (!segments) return registryError(registry_code::invalidParameter);
  const Store store = storeFor(options_);
  return withWriteLock(store, hive, [&]() -> Status {
    if (auto s = store.createLocked(hive, *segments, false); !s) {
      // An existing volatile key takes values like any other.
      if (s.error().code != registry_code::childMustBeVolatile) return s;
      auto existing = store.resolve(hive, *segments);
      if (!existing || existing->state != KeyState::present) return s;
    }
    auto resolved = store.resolve(hive, *segments);
    if (!resolved) return resolved.error();
    if (resolved->state != KeyState::present) return registryError(registry_code::fileNotFound);
    KeyRecord record = std::move(resolved->record);
    bool replaced = false;
    for (auto& v : record.values) {
      if (equalsIgnoringCase(v.name, name)) {
        v.value = value;
        replaced = true;
        break;
      }
    }
    if (!replaced) record.values.push_back({std::string(name), value});
    return writeFileAtomically(store.keyDir(hive, *segments, segments->size()) / keyFileName, serialise(record),
                               Store::fileMode(hive));
  });
}

Result<RegistryValue> Registry::value(RegistryHive hive, std::string_view subkey, std::string_view name) const {
  const auto segments = splitSubkey(subkey);
  if (!segments) return registryError(registry_code::invalidParameter);
  const Store store = storeFor(options_);
  if (auto s = store.checkTrusted(hive, *segments); !s) return s.error();
  auto resolved = store.resolve(hive, *segments);
  if (!resolved) return resolved.error();
  if (resolved->state != KeyState::present) return registryError(registry_code::fileNotFound);
  for (const auto& v : resolved->record.values)
    if (equalsIgnoringCase(v.name, name)) return v.value;
  return registryError(registry_code::fileNotFound);
}

Result<std::uint32_t> Registry::dwordValue(RegistryHive hive, std::string_view subkey, std::string_view name) const {
  auto v = value(hive, subkey, name);
  if (!v) return v.error();
  if (const auto* d = std::get_if<std::uint32_t>(&v.value())) return *d;
  return registryError(registry_code::unsupportedType);
}

Result<std::string> Registry::stringValue(RegistryHive hive, std::string_view subkey, std::string_view name) const {
  auto v = value(hive, subkey, name);
  if (!v) return v.error();
  if (const auto* s = std::get_if<std::string>(&v.value())) return *s;
  return registryError(registry_code::unsupportedType);
}

Result<std::vector<std::uint8_t>> Registry::binaryValue(RegistryHive hive, std::string_view subkey,
                                                        std::string_view name) const {
  auto v = value(hive, subkey, name);
  if (!v) return v.error();
  if (const auto* b = std::get_if<std::vector<std::uint8_t>>(&v.value())) return *b;
  return registryError(registry_code::unsupportedType);
}

Status Registry::deleteValue(RegistryHive hive, std::string_view subkey, std::string_view name) {
  const auto segments = splitSubkey(subkey);
  if (!segments) return registryError(registry_code::invalidParameter);
  const Store store = storeFor(options_);
  return withWriteLock(store, hive, [&]() -> Status {
    auto resolved = store.resolve(hive, *segments);
    if (!resolved) return resolved.error();
    if (resolved->state != KeyState::present) return registryError(registry_code::fileNotFound);
    KeyRecord record = std::move(resolved->record);
    const auto before = record.values.size();
    std::erase_if(record.values, [&](const StoredValue& v) { return equalsIgnoringCase(v.name, name); });
    if (record.values.size() == before) return registryError(registry_code::fileNotFound);
    return writeFileAtomically(store.keyDir(hive, *segments, segments->size()) / keyFileName, serialise(record),
                               Store::fileMode(hive));
  });
}

Status Registry::deleteKey(RegistryHive hive, std::string_view subkey) {
  const auto segments = splitSubkey(subkey);
  if (!segments) return registryError(registry_code::invalidParameter);
  const Store store = storeFor(options_);
  return withWriteLock(store, hive, [&]() -> Status {
    auto resolved = store.resolve(hive, *segments);
    if (!resolved) return resolved.error();
    if (resolved->state != KeyState::present) return registryError(registry_code::fileNotFound);
    const fs::path dir = store.keyDir(hive, *segments, segments->size());
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (!entry.is_directory()) continue;
      auto child = readKeyFile(entry.path() / keyFileName);
      if (!child) return child.error();
      const bool live = child.value() && !(child.value()->isVolatile && child.value()->bootId != store.bootId);
      if (live) return registryError(registry_code::accessDenied);
    }
    if (ec) return fromErrno(ec.value());
    if (::unlink((dir / keyFileName).c_str()) != 0) return fromErrno(errno);
    fs::remove_all(dir, ec);
    return Status::success();
  });
}

bool Registry::keyExists(RegistryHive hive, std::string_view subkey) const {
  const auto segments = splitSubkey(subkey);
  if (!segments) return false;
  const Store store = storeFor(options_);
  if (!store.checkTrusted(hive, *segments)) return false;
  auto resolved = store.resolve(hive, *segments);
  return resolved && resolved->state == KeyState::present;
}

}  // namespace quorvex::platform
