// The downloaded-resource screens' logic that needs no window: what an
// external provider's file holds (and whether the app may touch it at
// all), strict text decoding of provider files, the rule-provider
// library's label and URL checks and its batch labels, and the resources
// screen's one-pass file-information read.
#pragma once

#include "app/models/patch_config.h"
#include "app/models/resources.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::resources {

// What a provider's file holds.
enum class ProviderFile { binary, text, ruleSet };

// No path: binary; a missing file: text; else the first 512 bytes decide:
// the compiled-rule-set magic 28 B5 2F FD, a zero byte (binary), or text.
// Any error while checking or reading: binary.
ProviderFile probeProviderFile(const std::optional<std::string>& path);

// The path with links resolved when it lies inside `home` (itself
// resolved); none otherwise, and none for no or an empty path. A file that
// does not exist yet is judged by its folder.
std::optional<std::string> pathUnderHome(const std::optional<std::string>& path, const std::string& home);
// The probe of a path from the core: binary unless it lies inside `home`.
ProviderFile probeProviderFileUnder(const std::optional<std::string>& path, const std::string& home);

// Strict UTF-8; a malformed sequence throws MessageException with
// `nonTextProviderFile`.
QString decodeProviderFile(const QByteArray& bytes);

// The library's checks (texts in the current language).
std::optional<QString> validateProviderUrl(const QString& text);
std::optional<QString> validateLabel(const QString& text, const std::set<std::string>& reserved, bool optional = false);
// Labels of `providers` but the one with id `except`.
std::set<std::string> reservedLabels(const std::vector<DirarProvider>& providers,
                                     std::optional<Int> except = std::nullopt);
// A free label from `base` (fallback: "Rule providers").
std::string uniqueLabel(const std::string& base, const std::set<std::string>& reserved);
// One label per URL of a batch: the URL's file name up to its last dot,
// made free among `reserved` and the labels given before it.
std::vector<std::string> batchLabels(const std::vector<std::string>& urls, std::set<std::string> reserved);
// The base a single URL gives: the stem of its last path segment.
std::string urlLabelBase(const std::string& url);

// The scripts' name check: empty, or taken by another script (exactly).
std::optional<QString> validateScriptName(const QString& text, const std::vector<Script>& scripts,
                                          std::optional<Int> except);
// A free script label from a file name (fallback: "Script").
std::string uniqueScriptLabel(const std::string& fileName, const std::vector<Script>& scripts);
// The text of a new script.
QString scriptTemplate();

// The interval dialog's check.
std::optional<QString> validateInterval(const QString& text);
// The stored interval for the dialog's answer; none when it is not a
// positive whole number.
std::optional<Int> parseInterval(const std::optional<QString>& text);

// ---- the resources screen's file information ----

std::string geoFileName(GeoResource resource);
inline constexpr GeoResource kGeoResources[] = {GeoResource::MMDB, GeoResource::ASN, GeoResource::GEOIP,
                                                GeoResource::GEOSITE};
std::string geoUpdatingKey(GeoResource resource);

struct FileInfoRequest {
  std::string home;
  std::vector<std::pair<Int, std::string>> ruleProviders;  // id, URL
  std::string ruleProviderCacheDir;
  std::vector<Int> scriptIds;
  std::string scriptsDir;
};

// One entry per path: the four geo files, then each rule provider's cache
// file, then each script file.
std::vector<std::optional<FileInfo>> readFileInfos(const FileInfoRequest& request);
// The update keys in the same order.
std::vector<std::string> fileInfoKeys(const FileInfoRequest& request);
using FileInfoMap = std::map<std::string, std::optional<FileInfo>>;
FileInfoMap fileInfoMap(const FileInfoRequest& request, const std::vector<std::optional<FileInfo>>& infos);



// What the resources screen lists: entries that carry a URL.
struct ResourceLists {
  std::vector<IconSet> iconSets;
  std::vector<DirarProvider> ruleProviders;
  std::vector<Script> scripts;
  bool operator==(const ResourceLists&) const = default;
};
ResourceLists listedResources(const std::vector<IconSet>& iconSets, const std::vector<DirarProvider>& providers,
                              const std::vector<Script>& scripts);
// Every key the screen shows: geo, icon sets, rule providers, scripts.
std::vector<std::string> listedKeys(const ResourceLists& lists);

}  // namespace quorvex::resources
