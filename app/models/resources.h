// Managed resources beside profiles: scripts, app-managed rule sets, icon
// sets and MITM modules, and the FileInfo of their files.
#pragma once

#include "app/models/date_time.h"
#include "app/models/enums.h"
#include "app/models/lazy_cache.h"
#include "app/models/record.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvex {

#define QV_SCRIPT_FIELDS(F)                                                         \
  F(Int, id, "id", 0, record::Std)                                                  \
  F(std::string, label, "label", "", record::Std)                                   \
  F(DateTime, lastUpdateTime, "lastUpdateTime", {}, record::Std)                    \
  F(std::optional<std::string>, url, "url", std::nullopt, record::Std)              \
  F(std::optional<Int>, order, "order", std::nullopt, record::Std)

struct Script {
  QV_RECORD(Script, QV_SCRIPT_FIELDS)
  static Script create(const std::string& label, const std::optional<std::string>& url = std::nullopt);
  std::string updatingKey() const { return "script_" + std::to_string(id); }
  // <scriptsDir>/<id>.js
  std::string path(const std::string& scriptsDir) const;
  // Null when the file does not exist; throws on bytes that are not UTF-8.
  std::optional<std::string> content(const std::string& scriptsDir) const;
  // Writes the text atomically (temp file and rename); the copy carries
  // lastUpdateTime now.
  Script save(const std::string& scriptsDir, const std::string& text) const;
};

// Another script than `except` (by id) has exactly this label.
bool hasScriptLabel(const std::vector<Script>& scripts, const std::string& label,
                    const std::optional<Int>& except = std::nullopt);

#define QV_DIRAR_PROVIDER_FIELDS(F)                                                                 \
  F(Int, id, "id", 0, record::Std)                                                                  \
  F(std::string, label, "label", "", record::Std)                                                   \
  F(std::string, url, "url", "", record::Std)                                                       \
  F(RuleProviderBehavior, behavior, "behavior", RuleProviderBehavior::classical, record::Std)       \
  F(RuleProviderFormat, format, "format", RuleProviderFormat::yaml, record::Std)                    \
  F(std::optional<Int>, order, "order", std::nullopt, record::Std)

struct DirarProvider {
  QV_RECORD(DirarProvider, QV_DIRAR_PROVIDER_FIELDS)
  // A copy keeps the id: the cache file is named after it.
  static void keepFixed(DirarProvider& copy, const DirarProvider& original) { copy.id = original.id; }
  static DirarProvider create(const std::string& label, const std::string& url = "");
  // MD5 of "<id>@<url>": a new URL starts a new cache file.
  std::string fileName() const;
  // <cacheDir>/<fileName>, and ".mrs" behind it for the compiled form.
  std::string path(const std::string& cacheDir) const;
  std::string compiledPath(const std::string& cacheDir) const { return path(cacheDir) + ".mrs"; }
  // domain and ipcidr sets in yaml or text are compiled by the core.
  bool isCompiled() const {
    return format != RuleProviderFormat::mrs && behavior != RuleProviderBehavior::classical;
  }
  std::string corePath(const std::string& cacheDir) const {
    return isCompiled() ? compiledPath(cacheDir) : path(cacheDir);
  }
  Json definition(const std::string& path) const;
  bool isRemote() const { return !url.empty(); }
  std::string updatingKey() const { return "rule_provider_" + std::to_string(id); }
};

#define QV_ICON_SET_ICON_FIELDS(F)                                   \
  F(std::string, name, "name", "", record::Required)                 \
  F(std::string, url, "url", "", record::Required)

struct IconSetIcon {
  QV_RECORD(IconSetIcon, QV_ICON_SET_ICON_FIELDS)
  // The name without its extension, "_" as spaces; computed once.
  const std::string& label() const;
  // The picture's cache file name: the MD5 of its URL, never its name.
  std::string cacheFileName() const;

 private:
  LazyCache<std::string> labelCache_;
};

using IconList = std::vector<IconSetIcon>;

#define QV_ICON_SET_FIELDS(F)                                                            \
  F(Int, id, "id", 0, record::Std)                                                       \
  F(std::string, name, "name", "", record::Std)                                          \
  F(std::string, url, "url", "", record::Std)                                            \
  F(IconList, icons, "icons", {}, record::Std)                                           \
  F(std::optional<DateTime>, lastUpdateTime, "lastUpdateTime", std::nullopt, record::Std) \
  F(std::optional<Int>, order, "order", std::nullopt, record::Std)

struct IconSet {
  QV_RECORD(IconSet, QV_ICON_SET_FIELDS)
  std::string cover() const { return icons.empty() ? std::string() : icons.front().url; }
  std::string updatingKey() const { return "icon_set_" + std::to_string(id); }
  bool isRemote() const { return !url.empty(); }
};

struct ParsedIconSet {
  IconList icons;
  std::string name;
};

// Icon-set documents above this size are refused.
constexpr std::size_t kMaxIconSetBytes = 8 * 1024 * 1024;
// Throws FormatException ("Not an icon set", "An icon set without icons")
// or the JSON reader's error.
ParsedIconSet parseIconSet(const std::string& document);

struct IconMatch {
  std::size_t index;
  std::size_t length;
  int score;
};
std::vector<IconMatch> matchIconNames(const TextList& names, const std::string& query);

struct ScoredIcon {
  IconSetIcon icon;
  std::size_t length;
  int score;
};
std::vector<ScoredIcon> scoreIcons(const IconList& icons, const std::string& query);
// At most 24, best first; a repeated URL counts once.
IconList rankIconMatches(const std::vector<ScoredIcon>& matches);

#define QV_FILE_INFO_FIELDS(F)                                                        \
  F(Int, size, "size", 0, record::Std)                                                \
  F(std::optional<DateTime>, lastModified, "lastModified", std::nullopt, record::Std)

struct FileInfo {
  QV_RECORD(FileInfo, QV_FILE_INFO_FIELDS)
};

// Size and modification time of a regular file; null for anything else (a
// folder, a missing path). A modification year before 1971 (local time)
// reads as unknown.
std::optional<FileInfo> getFileInfo(const std::string& path);

#define QV_MITM_MODULE_FIELDS(F)                                                    \
  F(Int, id, "id", 0, record::Std)                                                  \
  F(std::string, name, "name", "", record::Std)                                     \
  F(std::string, description, "description", "", record::Std)                       \
  F(std::optional<std::string>, url, "url", std::nullopt, record::Std)              \
  F(bool, enabled, "enabled", false, record::Std)                                   \
  F(std::optional<Int>, order, "order", std::nullopt, record::Std)                  \
  F(TextMap, arguments, "arguments", {}, record::Std)                               \
  F(TextMap, resources, "resources", {}, record::Std)                               \
  F(std::optional<std::string>, system, "system", std::nullopt, record::Std)        \
  F(Int, scripts, "scripts", 0, record::Std)                                        \
  F(DateTime, lastUpdateTime, "lastUpdateTime", {}, record::Std)

struct MitmModule {
  QV_RECORD(MitmModule, QV_MITM_MODULE_FIELDS)
  // A copy keeps the id and the source URL.
  static void keepFixed(MitmModule& copy, const MitmModule& original) {
    copy.id = original.id;
    copy.url = original.url;
  }
  std::string fileName() const { return std::to_string(id) + ".txt"; }
};

}  // namespace quorvex
