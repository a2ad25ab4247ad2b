/*
 * Stores scripts on disk, names the cache files of rule sets and icons, parses icon sets, ranks
 * icons against a query and reads file facts. File names come from ids or MD5 hashes, so a changed
 * label never moves a file. Icon search runs from matchIconNames through scoreIcons to
 * rankIconMatches, which removes repeats and sorts.
 */
#include "app/models/resources.h"

#include "app/common/app_exception.h"
#include "app/models/record_ids.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <unordered_set>

namespace quorvex {

QV_RECORD_IMPL(Script)
QV_RECORD_IMPL(DirarProvider)
QV_RECORD_IMPL(IconSetIcon)
QV_RECORD_IMPL(IconSet)
QV_RECORD_IMPL(FileInfo)
QV_RECORD_IMPL(MitmModule)

namespace {

std::string md5Hex(const std::string& text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

std::string joinPath(const std::string& dir, const QString& name) {
  return QDir(QString::fromStdString(dir)).filePath(name).toStdString();
}

// The text before the last "." unless that dot starts the text.
std::string fileStem(const std::string& name) {
  // "a.tar.gz" gives "a.tar", while ".png" stays whole.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

// Keeps only ASCII letters and digits, lower-cased: "Hong_Kong 01" becomes "hongkong01". A text
// with none of them comes out empty, which matchIconNames treats as no match.
std::string compact(const std::string& text) {
  std::string out;
  for (const QChar c : QString::fromStdString(text).toLower()) {
    const ushort u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) out += static_cast<char>(u);
  }
  return out;
}

}  // namespace

Script Script::create(const std::string& label, const std::optional<std::string>& url) {
  Script s;
  s.id = newRecordId();
  s.label = label;
  s.lastUpdateTime = localNow();
  s.url = url;
  return s;
}

std::string Script::path(const std::string& scriptsDir) const {
  return joinPath(scriptsDir, QString::number(id) + ".js");
}

std::optional<std::string> Script::content(const std::string& scriptsDir) const {
  QFile f(QString::fromStdString(path(scriptsDir)));
  // Asked before opening, so that a missing file gives null while one that exists but cannot be
  // opened throws.
  if (!f.exists()) return std::nullopt;
  if (!f.open(QIODevice::ReadOnly)) throw AppException("Cannot read the script: " + f.errorString().toStdString());
  const QByteArray bytes = f.readAll();
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(bytes);
  // The decoder replaces bad bytes instead of stopping, so its error flag has to be checked after
  // decoding.
  if (decoder.hasError()) throw FormatException("The script is not valid UTF-8");
  return text.toStdString();
}

// The object itself is unchanged; the caller has to keep the returned copy to have the new time.
Script Script::save(const std::string& scriptsDir, const std::string& text) const {
  if (!QDir().mkpath(QString::fromStdString(scriptsDir))) throw AppException("Cannot create the folder " + scriptsDir);
  // QSaveFile writes beside the target and renames over it on commit.
  QSaveFile f(QString::fromStdString(path(scriptsDir)));
  if (!f.open(QIODevice::WriteOnly)) throw AppException("Cannot write the script: " + f.errorString().toStdString());
  f.write(text.data(), static_cast<qint64>(text.size()));
  // A failed write is remembered by QSaveFile and makes commit() return false with the old file
  // left in place, so this one check covers the write above too.
  if (!f.commit()) throw AppException("Cannot write the script: " + f.errorString().toStdString());
  Script saved = *this;
  saved.lastUpdateTime = localNow();
  return saved;
}

bool hasScriptLabel(const std::vector<Script>& scripts, const std::string& label, const std::optional<Int>& except) {
  for (const auto& s : scripts) {
    // The script being edited is passed as except, so its own label does not count as taken.
    if (except && s.id == *except) continue;
    if (s.label == label) return true;
  }
  return false;
}

DirarProvider DirarProvider::create(const std::string& label, const std::string& url) {
  DirarProvider p;
  p.id = newRecordId();
  p.label = label;
  p.url = url;
  return p;
}

std::string DirarProvider::fileName() const { return md5Hex(std::to_string(id) + "@" + url); }

std::string DirarProvider::path(const std::string& cacheDir) const {
  return joinPath(cacheDir, QString::fromStdString(fileName()));
}

Json DirarProvider::definition(const std::string& path) const {
  Json d = Json::object();
  d["type"] = "file";
  d["path"] = path;
  d["behavior"] = std::string(enumName(behavior));
  // A compiled set is declared as "mrs" whatever its source format, so the path given here has to
  // be that of the compiled file, as corePath() returns it.
  d["format"] = isCompiled() ? std::string("mrs") : std::string(enumName(format));
  return d;
}

// "hong_kong.png" reads as "hong kong".
const std::string& IconSetIcon::label() const {
  return labelCache_.get([this] {
    std::string stem = fileStem(name);
    std::replace(stem.begin(), stem.end(), '_', ' ');
    return stem;
  });
}

std::string IconSetIcon::cacheFileName() const { return md5Hex(url); }

// Entries that cannot be used are skipped one by one; the whole document is refused only for its
// size, its JSON, its outer shape or when no icon is left.
ParsedIconSet parseIconSet(const std::string& document) {
  if (document.size() > kMaxIconSetBytes) throw FormatException("The icon set is too large");
  const Json doc = Json::parse(document);  // its parse_error passes on
  // The order of the tests matters: a const Json may be indexed only by a key it holds.
  if (!doc.is_object() || !doc.contains("icons") || !doc["icons"].is_array()) throw FormatException("Not an icon set");
  ParsedIconSet out;
  std::unordered_set<std::string> seen;
  for (const auto& item : doc["icons"]) {
    if (!item.is_object()) continue;
    const auto u = item.find("url");
    if (u == item.end() || !u->is_string()) continue;
    const std::string urlText = u->get<std::string>();
    const QUrl url(QString::fromStdString(urlText));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) continue;
    // Repeats are found by the exact URL text, and the first entry wins.
    if (!seen.insert(urlText).second) continue;
    std::string name;
    const auto n = item.find("name");
    if (n != item.end() && n->is_string()) name = QString::fromStdString(n->get<std::string>()).trimmed().toStdString();
    // A missing or blank name falls back to the last path segment, decoded: /icons/hk%20flag.png
    // gives "hk flag.png". Without a segment the name stays empty.
    if (name.empty()) {
      const QStringList segments = url.path(QUrl::FullyDecoded).split('/', Qt::SkipEmptyParts);
      if (!segments.isEmpty()) name = segments.last().toStdString();
    }
    IconSetIcon icon;
    icon.name = name;
    icon.url = urlText;
    out.icons.push_back(std::move(icon));
  }
  if (out.icons.empty()) throw FormatException("An icon set without icons");
  const auto name = doc.find("name");
  if (name != doc.end() && name->is_string())
    out.name = QString::fromStdString(name->get<std::string>()).trimmed().toStdString();
  return out;
}

// Compares compacted stems and scores 3 for equal, 2 for the name inside the query, 1 for the
// query inside the name. The contained side needs at least 3 characters, so short names do not
// match everywhere. For "Hong Kong 01", hongkong01.png scores 3, hongkong.png 2 and
// hongkong01flag.png 1, while hk.png is left out.
std::vector<IconMatch> matchIconNames(const TextList& names, const std::string& query) {
  const std::string q = compact(query);
  std::vector<IconMatch> out;
  if (q.empty()) return out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string n = compact(fileStem(names[i]));
    if (n.empty()) continue;
    int score = 0;
    if (n == q) score = 3;
    else if (n.size() >= 3 && q.find(n) != std::string::npos) score = 2;
    else if (q.size() >= 3 && n.find(q) != std::string::npos) score = 1;
    if (score) out.push_back({i, n.size(), score});
  }
  return out;
}

std::vector<ScoredIcon> scoreIcons(const IconList& icons, const std::string& query) {
  TextList names;
  for (const auto& i : icons) names.push_back(i.name);
  std::vector<ScoredIcon> out;
  // names was filled in the order of icons, so a match's index fits both.
  for (const auto& m : matchIconNames(names, query)) out.push_back({icons[m.index], m.length, m.score});
  return out;
}

IconList rankIconMatches(const std::vector<ScoredIcon>& matches) {
  // Pointers into matches spare copying icons during the sort; they are valid because matches
  // outlives this call.
  std::vector<const ScoredIcon*> unique;
  std::unordered_set<std::string> urls;
  for (const auto& m : matches)
    if (urls.insert(m.icon.url).second) unique.push_back(&m);
  // Higher scores come first, then shorter names: at equal score, length 8 precedes length 12. The
  // stable sort keeps the input order for full ties.
  std::stable_sort(unique.begin(), unique.end(), [](const ScoredIcon* a, const ScoredIcon* b) {
    if (a->score != b->score) return a->score > b->score;
    return a->length < b->length;
  });
  IconList out;
  for (std::size_t i = 0; i < unique.size() && i < 24; ++i) out.push_back(unique[i]->icon);
  return out;
}

std::optional<FileInfo> getFileInfo(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  if (!info.isFile()) return std::nullopt;
  FileInfo out;
  out.size = info.size();
  const QDateTime modified = info.lastModified();
  if (modified.isValid() && modified.toLocalTime().date().year() >= 1971) {
    const QDateTime local = modified.toLocalTime();
    // Takes the local wall-clock reading as if it were UTC, then turns milliseconds into
    // microseconds. A file changed at 10:00 in a UTC+2 zone is stored as 10:00, not 08:00.
    const QDateTime asUtc(local.date(), local.time(), Qt::UTC);
    out.lastModified = DateTime{asUtc.toMSecsSinceEpoch() * 1000, false};
  }
  return out;
}

}  // namespace quorvex
