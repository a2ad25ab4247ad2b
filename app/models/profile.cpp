/*
 * Creates profiles, derives their labels and file names, and replaces their files on disk. Saving
 * runs in a fixed order: the bytes are staged in a temporary file, the validator checks and may
 * rewrite that file, and commit renames it over the old one. The staged object owns the temporary
 * path throughout, so leaving at any step before the rename removes the file.
 */
#include "app/models/profile.h"

#include "app/models/record_ids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryFile>
#include <QUrl>

#include <filesystem>

namespace quorvex {

QV_RECORD_IMPL(Profile)

namespace {

std::string trim(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// Gives nullopt for an empty or malformed URL, another scheme or a missing host, which makes
// defaultLabel fall back to the id.
std::optional<std::string> webHost(const std::string& url) {
  const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
  if (!u.isValid()) return std::nullopt;
  const QString scheme = u.scheme().toLower();
  if (scheme != "http" && scheme != "https" && scheme != "ftp") return std::nullopt;
  if (u.host().isEmpty()) return std::nullopt;
  return u.host().toStdString();
}

}  // namespace

Profile Profile::normal(const std::optional<std::string>& label, const std::string& url) {
  Profile p;
  p.id = newRecordId();
  p.type = url.empty() ? ProfileType::file : ProfileType::url;
  p.label = label.value_or("");
  p.url = url;
  return p;
}

Profile Profile::custom(const std::string& label) {
  Profile p;
  p.id = newRecordId();
  p.type = ProfileType::custom;
  p.label = label;
  // Dated at creation, while a profile from normal has no date until its file is committed.
  p.lastUpdateDate = localNow();
  p.autoUpdate = false;
  return p;
}

std::string Profile::defaultLabel() const {
  if (auto host = webHost(url)) return *host;
  return std::to_string(id);
}

std::string Profile::realLabel() const {
  // A label of blanks alone counts as no label.
  const std::string own = trim(label);
  if (!own.empty()) return own;
  return trim(defaultLabel());
}

std::string Profile::exportFileName() const {
  // A label such as "..." leaves nothing after sanitising, so the id takes its place. "home"
  // becomes "home.yaml", while "Home.YML" keeps its own ending.
  const std::string name = sanitizeFileName(realLabel()).value_or(std::to_string(id));
  const QString lower = QString::fromStdString(name).toLower();
  if (lower.endsWith(".yaml") || lower.endsWith(".yml")) return name;
  return name + ".yaml";
}

std::string Profile::filePath(const std::string& profilesDir) const {
  // Named by id, so a changed label never moves the file.
  return QDir(QString::fromStdString(profilesDir)).filePath(QString::number(id) + ".yaml").toStdString();
}

std::optional<std::string> sanitizeFileName(const std::string& name) {
  QString out;
  for (const QChar c : QString::fromStdString(name).trimmed()) {
    const ushort u = c.unicode();
    if (u < 0x20 || u == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c)) {
      out += '_';
    } else {
      out += c;
    }
  }
  // Trailing dots and spaces go first, so "CON." becomes "CON" and is still caught by the device
  // name test below.
  out = out.trimmed();
  while (out.endsWith('.') || out.endsWith(' ')) out.chop(1);
  if (out.isEmpty() || out == "." || out == "..") return std::nullopt;
  if (out.startsWith('.')) out.prepend('_');
  static const QStringList reserved = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                       "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6",
                                       "LPT7", "LPT8", "LPT9"};
  // Windows reserves a device name whatever extension follows, hence the test on the part before
  // the first dot: "con.txt" becomes "_con.txt".
  const QString stem = out.section('.', 0, 0).toUpper();
  if (reserved.contains(stem)) out.prepend('_');
  return out.toStdString();
}

std::string downloadLabel(const Profile& profile, const std::optional<std::string>& serverFileName) {
  const std::string own = trim(profile.label);
  if (!own.empty()) return own;
  if (serverFileName) {
    if (auto safe = sanitizeFileName(*serverFileName)) return trim(*safe);
  }
  return trim(profile.defaultLabel());
}

void checkProfileSize(std::size_t bytes) {
  // A body of exactly the cap is accepted.
  if (bytes > kMaxProfileBytes)
    throw FormatException("The profile is larger than " + std::to_string(kMaxProfileBytes / (1024 * 1024)) + " MB");
}

StagedProfileFile::~StagedProfileFile() {
  // An empty path means the file was committed or handed to another object by a move.
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove(path_, ec);  // best effort: a leftover temp file harms nothing
}

StagedProfileFile stageProfileFile(const std::string& profilesDir, const std::string& bytes) {
  checkProfileSize(bytes.size());
  const QString dir = QString::fromStdString(profilesDir);
  if (!QDir().mkpath(dir)) throw AppException("Cannot create the folder " + profilesDir);
  // The temporary file lives beside the target, so the rename stays on one
  // volume and is atomic.
  QTemporaryFile temp(QDir(dir).filePath(QStringLiteral(".profile-XXXXXX.tmp")));
  if (!temp.open()) throw AppException("Cannot create a temporary file in " + profilesDir);
  // Takes ownership before auto-removal is switched off, so the file has an owner at each moment.
  // If the write below fails, this object's destructor removes the file.
  StagedProfileFile staged(temp.fileName().toStdString());
  temp.setAutoRemove(false);  // the staged file owns it now
  if (temp.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !temp.flush()) {
    throw AppException("Cannot write the temporary file: " + temp.errorString().toStdString());
  }
  temp.close();
  return staged;
}

Profile StagedProfileFile::commit(const Profile& profile, const std::string& profilesDir) {
  if (path_.empty() || !QFile::exists(QString::fromStdString(path_)))
    throw AppException("The temporary profile file disappeared");
  std::error_code ec;
  // Replaces an existing target. On failure path_ stays set, so the destructor still cleans up.
  std::filesystem::rename(path_, profile.filePath(profilesDir), ec);
  if (ec) throw AppException("Cannot replace the profile file: " + ec.message());
  path_.clear();  // renamed away
  Profile saved = profile;
  saved.lastUpdateDate = localNow();
  return saved;
}

Profile saveProfileFile(const Profile& profile, const std::string& profilesDir, const std::string& bytes,
                        const ProfileValidator& validator) {
  StagedProfileFile staged = stageProfileFile(profilesDir, bytes);
  // Throwing here destroys staged, which deletes the new file and leaves the old one untouched.
  if (const auto message = validator(staged.path(), profile.ageSecretKey)) throw MessageException(*message);
  return staged.commit(profile, profilesDir);
}

Profile withDownloadInfo(const Profile& profile, const std::optional<std::string>& serverFileName,
                         const std::optional<std::string>& subscriptionUserinfo) {
  Profile out = profile;
  // The label is stored in the copy, so later downloads see it as the user's own and keep it even
  // if the server's file name changes.
  out.label = downloadLabel(profile, serverFileName);
  out.subscriptionInfo = SubscriptionInfo::formHString(subscriptionUserinfo);
  return out;
}

// The pointer refers into the given vector and is valid just until that vector is changed or
// destroyed; nullptr when no id matches.
const Profile* getProfile(const std::vector<Profile>& profiles, Int id) {
  for (const auto& p : profiles)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace quorvex
