/*
 * Takes a profile from JSON decoding through naming to its file on disk. Saving writes the text to
 * a staged file, lets a validator accept, refuse or rewrite it, and only then replaces the stored
 * file, so a failed save leaves the old content in place. After a download, the label and the
 * traffic figures are filled in from what the server sent. The disk tests work in temporary
 * folders that remove themselves.
 */
#include "app/models/profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

// Returns a marker instead of failing, so a missing file shows up as a readable mismatch in the
// comparison.
std::string readFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}

TEST(ProfileTest, DecodeDefaultsAndRequiredKeys) {
  // These two keys are the only required ones, and the fractional id is cut to 12.
  const auto p = Profile::fromJson({{"id", 12.7}, {"autoUpdateDuration", 5}});
  EXPECT_EQ(p.id, 12);
  EXPECT_EQ(p.type, ProfileType::file);
  EXPECT_EQ(p.label, "");
  EXPECT_TRUE(p.autoUpdate);
  EXPECT_EQ(p.extendType, ExtendType::standard);
  EXPECT_TRUE(p.selectedMap.empty());
  EXPECT_EQ(p.overrides, ProfileOverrides{});
  // One required key missing, then the other, then an id of the wrong type, an unknown type and an
  // unreadable date. None of these falls back to a default.
  EXPECT_THROW(Profile::fromJson({{"id", 1}}), DecodeError);
  EXPECT_THROW(Profile::fromJson({{"autoUpdateDuration", 1}}), DecodeError);
  EXPECT_THROW(Profile::fromJson({{"id", "1"}, {"autoUpdateDuration", 1}}), DecodeError);
  EXPECT_THROW(Profile::fromJson({{"id", 1}, {"autoUpdateDuration", 1}, {"type", "ftp"}}), DecodeError);
  EXPECT_THROW(Profile::fromJson({{"id", 1}, {"autoUpdateDuration", 1}, {"lastUpdateDate", "soon"}}), DecodeError);

  Profile full = Profile::normal("Mine", "https://user:pw@example.com/sub?token=abc");
  full.ageSecretKey = "AGE-SECRET-KEY-1XYZ";
  full.lastUpdateDate = parseIsoDateTime("2024-05-01T10:00:00.000");
  full.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
  full.selectedMap.set("G", "A");
  full.unfoldSet.insert("G");
  const Json j = full.toJson();
  EXPECT_EQ(j.size(), 17u);
  EXPECT_EQ(j["lastUpdateDate"], "2024-05-01T10:00:00.000");
  EXPECT_EQ(Profile::fromJson(j), full);
  // Three secrets must stay out of the debug text: the age key, the token in the query and the
  // password in the URL.
  const std::string debug = full.debugText();
  EXPECT_EQ(debug.find("AGE-SECRET"), std::string::npos);
  EXPECT_EQ(debug.find("abc"), std::string::npos);
  EXPECT_EQ(debug.find(":pw@"), std::string::npos);
}

TEST(ProfileTest, Labels) {
  // A label of spaces counts as empty, so the host of the URL is shown instead.
  Profile p = Profile::normal(std::string("  "), "https://sub.example.com/x");
  EXPECT_EQ(p.type, ProfileType::url);
  EXPECT_EQ(p.realLabel(), "sub.example.com");
  EXPECT_EQ(p.updatingKey(), "profile_" + std::to_string(p.id));
  struct Case {
    const char* label;
    const char* url;
    std::string file;
  };
  Profile q = Profile::normal();
  q.id = 42;
  // An extension is recognised in any case and kept, otherwise .yaml is added. Slashes become
  // underscores, and a leading dot or a reserved device name such as con gets an underscore in
  // front. When neither label nor URL gives a usable name, the id is used: 42.yaml.
  for (const auto& c : {Case{"a.YML", "", "a.YML"}, Case{"a", "", "a.yaml"}, Case{"", "not a url", "42.yaml"},
                        Case{"../../etc/passwd", "", "_.._.._etc_passwd.yaml"}, Case{"con", "", "_con.yaml"},
                        Case{"..", "", "42.yaml"}}) {
    q.label = c.label;
    q.url = c.url;
    EXPECT_EQ(q.exportFileName(), c.file) << c.label;
  }
  Profile named = Profile::normal(std::string("Own"), "https://h");
  // The order of choice is the profile's own label, then the trimmed and cleaned server name, then
  // the host of the URL.
  EXPECT_EQ(downloadLabel(named, "server.yaml"), "Own");
  named.label = "";
  EXPECT_EQ(downloadLabel(named, " My Sub.yaml "), "My Sub.yaml");
  EXPECT_EQ(downloadLabel(named, "../x/y"), "_.._x_y");
  EXPECT_EQ(downloadLabel(named, std::nullopt), "h");
  EXPECT_FALSE(sanitizeFileName("  "));
}

TEST(ProfileTest, SaveFileIsAtomicAndValidated) {
  QTemporaryDir dir;
  // This subfolder does not exist yet; saving has to create it.
  const std::string folder = dir.path().toStdString() + "/profiles";
  Profile p = Profile::normal();
  // A validator returns nothing to accept the file, or the message to report when it refuses.
  const auto ok = [](const std::string&, const std::string&) -> std::optional<std::string> { return std::nullopt; };
  const Profile saved = saveProfileFile(p, folder, "first: 1\n", ok);
  ASSERT_TRUE(saved.lastUpdateDate);
  // The time of the update is stored as local time, not UTC.
  EXPECT_FALSE(saved.lastUpdateDate->utc);
  EXPECT_EQ(readFile(p.filePath(folder)), "first: 1\n");

  std::string seenPath;
  const auto refuse = [&](const std::string& path, const std::string&) -> std::optional<std::string> {
    seenPath = path;
    return "bad";
  };
  try {
    saveProfileFile(p, folder, "second: 2\n", refuse);
    // Reached only if the refused save did not throw.
    ADD_FAILURE();
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "bad");
  }
  EXPECT_EQ(readFile(p.filePath(folder)), "first: 1\n");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(seenPath)));
  // The staged file lies in the same folder as the final one, which keeps the last step a rename
  // within one file system.
  EXPECT_EQ(QFileInfo(QString::fromStdString(seenPath)).absolutePath().toStdString(),
            QFileInfo(QString::fromStdString(folder)).absoluteFilePath().toStdString());

  // The validator's rewrite is what gets stored.
  const auto rewrite = [](const std::string& path, const std::string&) -> std::optional<std::string> {
    // The file object closes when the lambda returns, so the new text is on disk before the save
    // goes on.
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("rewritten: 3\n");
    return std::nullopt;
  };
  saveProfileFile(p, folder, "links", rewrite);
  EXPECT_EQ(readFile(p.filePath(folder)), "rewritten: 3\n");
  // Hidden files are listed too, so a staged file left behind by any of the three saves would
  // raise the count.
  EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size(), 1);
  // The limit itself is not tested here, just the first size above it.
  EXPECT_THROW(checkProfileSize(kMaxProfileBytes + 1), FormatException);
}

TEST(ProfileTest, StagedFileAndDownloadInfo) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/profiles";
  std::string stagedPath;
  {
    // The staged file belongs to this object, and leaving the block deletes it.
    StagedProfileFile staged = stageProfileFile(folder, "x: 1\n");
    stagedPath = staged.path();
    EXPECT_EQ(readFile(stagedPath), "x: 1\n");
  }  // dropped without commit, e.g. while an async check failed
  EXPECT_FALSE(QFile::exists(QString::fromStdString(stagedPath)));
  EXPECT_THROW(stageProfileFile(folder, std::string(kMaxProfileBytes + 1, 'a')), FormatException);

  Profile blank = Profile::normal(" ", "https://sub.example.com/x");
  // Stale figures, so that the checks below can tell replaced values from kept ones.
  blank.subscriptionInfo = SubscriptionInfo{9, 9, 9, 9};
  const Profile named = withDownloadInfo(blank, "My Sub.yaml", "upload=1; download=2; total=3");
  EXPECT_EQ(named.label, "My Sub.yaml");
  // The header names no expiry, so the fourth number is 0 and not the old 9.
  EXPECT_EQ(named.subscriptionInfo, (SubscriptionInfo{1, 2, 3, 0}));
  // The header is gone: the old information is replaced by zeros.
  const Profile own = withDownloadInfo(Profile::normal("Own", "https://h/x"), "server.yaml", std::nullopt);
  EXPECT_EQ(own.label, "Own");
  EXPECT_EQ(own.subscriptionInfo, (SubscriptionInfo{}));
  EXPECT_EQ(withDownloadInfo(blank, std::nullopt, std::nullopt).label, "sub.example.com");
}

}  // namespace
}  // namespace quorvex
