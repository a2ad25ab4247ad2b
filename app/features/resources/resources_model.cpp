#include "app/features/resources/resources_model.h"

#include "app/common/app_exception.h"
#include "app/common/text_helpers.h"
#include "app/l10n/app_localizations.h"

#include <QStringDecoder>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace quorvex::resources {

namespace fs = std::filesystem;

ProviderFile probeProviderFile(const std::optional<std::string>& path) {
  if (!path || path->empty()) return ProviderFile::binary;
  try {
    std::error_code ec;
    const fs::path p(*path);
    const bool exists = fs::exists(p, ec);
    if (ec) return ProviderFile::binary;
    if (!exists) return ProviderFile::text;
    std::ifstream in(p, std::ios::binary);
    if (!in) return ProviderFile::binary;
    char head[512];
    in.read(head, sizeof head);
    if (in.bad()) return ProviderFile::binary;
    const auto n = static_cast<std::size_t>(in.gcount());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
    if (n >= 4 && byte(0) == 0x28 && byte(1) == 0xB5 && byte(2) == 0x2F && byte(3) == 0xFD) return ProviderFile::ruleSet;
    for (std::size_t i = 0; i < n; ++i)
      if (head[i] == 0) return ProviderFile::binary;
    return ProviderFile::text;
  } catch (...) {
    return ProviderFile::binary;
  }
}

std::optional<std::string> pathUnderHome(const std::optional<std::string>& path, const std::string& home) {
  if (!path || path->empty() || home.empty()) return std::nullopt;
  std::error_code ec;
  const fs::path root = fs::canonical(fs::path(home), ec);
  if (ec) return std::nullopt;
  // weakly_canonical resolves every link of the part that exists, so a
  // link anywhere on the way (the file itself included) is followed.
  const fs::path target = fs::weakly_canonical(fs::path(*path), ec);
  if (ec || !target.is_absolute()) return std::nullopt;
  auto r = root.begin();
  auto t = target.begin();
  for (; r != root.end(); ++r, ++t) {
    if (t == target.end() || *r != *t) return std::nullopt;
  }
  // The home folder itself is no provider file.
  if (t == target.end()) return std::nullopt;
  return target.string();
}

ProviderFile probeProviderFileUnder(const std::optional<std::string>& path, const std::string& home) {
  const std::optional<std::string> inside = pathUnderHome(path, home);
  if (!inside) return ProviderFile::binary;
  return probeProviderFile(inside);
}

QString decodeProviderFile(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw MessageException(currentAppLocalizations().nonTextProviderFile().toStdString());
  return text;
}

std::optional<QString> validateProviderUrl(const QString& text) {
  const AppLocalizations& t = currentAppLocalizations();
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return t.emptyTip(QStringLiteral("URL"));
  const QUrl url(trimmed, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return t.providerUrlTip();
  return std::nullopt;
}

std::optional<QString> validateLabel(const QString& text, const std::set<std::string>& reserved, bool optional) {
  const AppLocalizations& t = currentAppLocalizations();
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    if (optional) return std::nullopt;
    return t.emptyTip(t.name());
  }
  if (reserved.count(trimmed.toStdString())) return t.existsTip(t.name());
  return std::nullopt;
}

std::set<std::string> reservedLabels(const std::vector<DirarProvider>& providers, std::optional<Int> except) {
  std::set<std::string> out;
  for (const DirarProvider& p : providers)
    if (!except || p.id != *except) out.insert(p.label);
  return out;
}

std::string uniqueLabel(const std::string& base, const std::set<std::string>& reserved) {
  const std::string fallback = currentAppLocalizations().ruleProviders().toStdString();
  return uniqueLabelFor(base, fallback, [&](const std::string& l) { return reserved.count(l) != 0; });
}

std::string urlLabelBase(const std::string& url) { return fileStem(urlFileName(url).value_or(std::string())); }

std::vector<std::string> batchLabels(const std::vector<std::string>& urls, std::set<std::string> reserved) {
  std::vector<std::string> out;
  for (const std::string& url : urls) {
    std::string label = uniqueLabel(urlLabelBase(url), reserved);
    reserved.insert(label);
    out.push_back(std::move(label));
  }
  return out;
}

std::optional<QString> validateScriptName(const QString& text, const std::vector<Script>& scripts,
                                          std::optional<Int> except) {
  const AppLocalizations& t = currentAppLocalizations();
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return t.emptyTip(t.name());
  if (hasScriptLabel(scripts, trimmed.toStdString(), except)) return t.existsTip(t.name());
  return std::nullopt;
}

std::string uniqueScriptLabel(const std::string& fileName, const std::vector<Script>& scripts) {
  const std::string fallback = currentAppLocalizations().script().toStdString();
  return uniqueLabelFor(fileStem(fileName), fallback,
                        [&](const std::string& l) { return hasScriptLabel(scripts, l); });
}

QString scriptTemplate() { return QStringLiteral("const main = (config) => {\n  return config;\n}"); }

std::optional<QString> validateInterval(const QString& text) {
  const AppLocalizations& t = currentAppLocalizations();
  const QString label = t.resourceUpdateInterval();
  if (text.isEmpty()) return t.emptyTip(label);
  bool ok = false;
  const qlonglong n = text.toLongLong(&ok);
  if (!ok) return t.numberTip(label);
  if (n <= 0) return t.resourceUpdateIntervalTip();
  return std::nullopt;
}

std::optional<Int> parseInterval(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  bool ok = false;
  const qlonglong n = text->toLongLong(&ok);
  if (!ok || n <= 0) return std::nullopt;
  return static_cast<Int>(n);
}

std::string geoFileName(GeoResource resource) {
  switch (resource) {
    case GeoResource::MMDB: return "GEOIP.metadb";
    case GeoResource::ASN: return "ASN.mmdb";
    case GeoResource::GEOIP: return "GEOIP.dat";
    case GeoResource::GEOSITE: return "GEOSITE.dat";
  }
  return {};
}

std::string geoUpdatingKey(GeoResource resource) { return updatingKey(resource); }

std::vector<std::optional<FileInfo>> readFileInfos(const FileInfoRequest& request) {
  const auto join = [](const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); };
  std::vector<std::optional<FileInfo>> out;
  for (GeoResource g : kGeoResources) out.push_back(getFileInfo(join(request.home, geoFileName(g))));
  for (const auto& [id, url] : request.ruleProviders) {
    DirarProvider p;
    p.id = id;
    p.url = url;
    out.push_back(getFileInfo(join(request.ruleProviderCacheDir, p.fileName())));
  }
  for (Int id : request.scriptIds) out.push_back(getFileInfo(join(request.scriptsDir, std::to_string(id) + ".js")));
  return out;
}

std::vector<std::string> fileInfoKeys(const FileInfoRequest& request) {
  std::vector<std::string> keys;
  for (GeoResource g : kGeoResources) keys.push_back(geoUpdatingKey(g));
  for (const auto& entry : request.ruleProviders) keys.push_back("rule_provider_" + std::to_string(entry.first));
  for (Int id : request.scriptIds) keys.push_back("script_" + std::to_string(id));
  return keys;
}

FileInfoMap fileInfoMap(const FileInfoRequest& request, const std::vector<std::optional<FileInfo>>& infos) {
  const std::vector<std::string> keys = fileInfoKeys(request);
  FileInfoMap out;
  for (std::size_t i = 0; i < keys.size() && i < infos.size(); ++i) out[keys[i]] = infos[i];
  return out;
}

ResourceLists listedResources(const std::vector<IconSet>& iconSets, const std::vector<DirarProvider>& providers,
                              const std::vector<Script>& scripts) {
  ResourceLists out;
  for (const IconSet& s : iconSets)
    if (!s.url.empty()) out.iconSets.push_back(s);
  for (const DirarProvider& p : providers)
    if (!p.url.empty()) out.ruleProviders.push_back(p);
  for (const Script& s : scripts)
    if (s.url) out.scripts.push_back(s);
  return out;
}

std::vector<std::string> listedKeys(const ResourceLists& lists) {
  std::vector<std::string> keys;
  for (GeoResource g : kGeoResources) keys.push_back(geoUpdatingKey(g));
  for (const IconSet& s : lists.iconSets) keys.push_back(s.updatingKey());
  for (const DirarProvider& p : lists.ruleProviders) keys.push_back(p.updatingKey());
  for (const Script& s : lists.scripts) keys.push_back(s.updatingKey());
  return keys;
}

}  // namespace quorvex::resources
