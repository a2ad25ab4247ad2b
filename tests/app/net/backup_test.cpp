#include "app/database/sql.h"
#include "app/net/backup_archive.h"
#include "tests/app/net/net_test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <sys/stat.h>

namespace quorvex {
namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray sqliteHeader(std::uint32_t userVersion) {
  QByteArray h(100, '\0');
  h.replace(0, 16, "SQLite format 3\0");
  h[60] = static_cast<char>(userVersion >> 24);
  h[61] = static_cast<char>(userVersion >> 16);
  h[62] = static_cast<char>(userVersion >> 8);
  h[63] = static_cast<char>(userVersion);
  return h;
}

// Builds an archive entry by entry, names exactly as given; mode 0 leaves the default.
struct Entry {
  std::string name;
  std::string content;
  std::uint32_t unixMode = 0;
};
void craft(const QString& path, const std::vector<Entry>& entries) {
  int err = 0;
  zip_t* za = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_TRUE(za);
  for (const auto& e : entries) {
    zip_source_t* src = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
    const auto index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
    ASSERT_GE(index, 0) << e.name;
    if (e.unixMode)
      zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, e.unixMode << 16);
  }
  ASSERT_EQ(zip_close(za), 0);
}

// A real store file with one row in every restored table, its user version
// set afterwards (22 is the layout just before the last upgrade step).
void makeStore(const std::string& path, int userVersion) {
  using namespace db;
  auto c = openDatabaseFile(path, {});
  RawProfile profile;
  profile.id = 1;
  profile.type = "url";
  profile.label = "sub";
  profile.url = "http://sub";
  profile.extendType = "standard";
  putRow(*c, tables::profiles(), profile.toCompanion());
  RawRule rule;
  rule.id = 10;
  rule.ruleAction = "DOMAIN";
  rule.content = "a.com";
  rule.ruleTarget = "DIRECT";
  rule.order = "a0";
  putRow(*c, tables::rules(), rule.toCompanion());
  putRow(*c, tables::disabledRules(), RawDisabledRule{1, 10}.toCompanion());
  RawProxyGroup group;
  group.id = 20;
  group.profileId = 1;
  group.name = "G";
  group.type = "select";
  putRow(*c, tables::proxyGroups(), group.toCompanion());
  RawDirarProvider provider;
  provider.id = 30;
  provider.kind = "proxy";
  provider.label = "pp";
  putRow(*c, tables::dirarProviders(), provider.toCompanion());
  RawMitmModule module;
  module.id = 40;
  module.name = "mod";
  putRow(*c, tables::mitmModules(), module.toCompanion());
  c->setUserVersion(userVersion);
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<std::string> entryNames(const QString& path) {
  int err = 0;
  zip_t* za = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &err);
  std::vector<std::string> out;
  if (!za) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) out.push_back(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
  zip_close(za);
  return out;
}

QStringList filesUnder(const QString& root) {
  QStringList out;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  out.sort();
  return out;
}

TEST(BackupEntries, ListOrderAndSafeResourceNames) {
  BackupMitmModule local{"7.txt", std::nullopt, {{"a", "res1.bin"}, {"HTTPS://x/y", "remote.bin"}, {"b", ".."},
                                                {"c", "a/b"}, {"d", "res1.bin"}, {"e", "res2.bin"}}};
  BackupMitmModule remote{"8.txt", std::string("https://m"), {{"z", "res3.bin"}}};
  const auto entries = BackupEntries::of({local, remote}, {3, 1}, {{"abc@", ""}, {"def@https://p", "https://p"}}, {5});
  const std::vector<std::string> expected = {"profiles/3.yaml",      "profiles/1.yaml",        "scripts/5.js",
                                             "providers/rules/abc@", "mitm/modules/7.txt",     "mitm/resources/res1.bin",
                                             "mitm/resources/res2.bin"};
  EXPECT_EQ(entries, expected);
}

TEST(BackupArchive, WriteThenReadKeepsLayoutAndVersions) {
  QTemporaryDir tmp;
  const QString home = tmp.filePath("home");
  writeFile(home + "/profiles/1.yaml", "proxies: []\n");
  writeFile(home + "/scripts/2.js", "main()");
  makeStore(tmp.filePath("snapshot.sqlite").toStdString(), 22);
  const QString archive = tmp.filePath("backup.zip");
  auto writing = backupTask({archive.toStdString(), nlohmann::json{{"version", 1}, {"appSetting", {{"a", 1}}}},
                             tmp.filePath("snapshot.sqlite").toStdString(),
                             {"profiles/1.yaml", "scripts/2.js", "profiles/404.yaml"}, home.toStdString()});
  nettest::run(writing);
  const std::vector<std::string> names = {"config.json", "database.sqlite", "profiles/1.yaml", "scripts/2.js"};
  EXPECT_EQ(entryNames(archive), names);

  auto reading = restoreTask(archive.toStdString(), tmp.filePath("stage").toStdString());
  const BackupContents contents = nettest::run(reading);
  EXPECT_EQ(contents.version, 1);
  EXPECT_EQ(contents.configMap["appSetting"]["a"], 1);
  EXPECT_EQ(contents.schemaVersion, 22);
  ASSERT_TRUE(contents.databasePath);
  // Read through the store after its upgrade, on the staged copy only.
  const auto& lists = contents.lists;
  ASSERT_EQ(lists.profiles.size(), 1u);
  EXPECT_EQ(lists.profiles[0].label, "sub");
  ASSERT_EQ(lists.rules.size(), 1u);
  EXPECT_EQ(lists.rules[0].content, "a.com");
  EXPECT_EQ(lists.disabledRules, (std::vector<db::RawDisabledRule>{{1, 10}}));
  ASSERT_EQ(lists.proxyGroups.size(), 1u);
  ASSERT_EQ(lists.dirarProviders.size(), 1u);
  EXPECT_EQ(lists.dirarProviders[0].kind, "proxy");
  ASSERT_EQ(lists.mitmModules.size(), 1u);
  EXPECT_EQ(lists.mitmModules[0].name, "mod");
  EXPECT_TRUE(lists.scripts.empty());
  const QByteArray stagedDb = fileBytes(QString::fromStdString(*contents.databasePath));
  ASSERT_GE(stagedDb.size(), 64);
  EXPECT_EQ(static_cast<unsigned char>(stagedDb[63]), 23u);
  EXPECT_EQ(static_cast<unsigned char>(fileBytes(tmp.filePath("snapshot.sqlite"))[63]), 22u);
  QFile staged(tmp.filePath("stage/profiles/1.yaml"));
  ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
  EXPECT_EQ(staged.readAll(), "proxies: []\n");
}

TEST(BackupArchive, HostileEntriesWriteNothingOutsideTheStage) {
  QTemporaryDir tmp;
  const QString archive = tmp.filePath("evil.zip");
  // A legacy archive: its profile files are unpacked by name pattern.
  craft(archive, {{"config.json", R"({"legacy":true})"},
                  {"../x", "escape"},
                  {"/abs", "absolute"},
                  {"a/../../x2", "escape"},
                  {"profiles\\1.yaml", "backslash"},
                  {"link", "/etc/passwd", 0120777},
                  {"dir/", ""}});
  const QString stage = tmp.filePath("deep/stage");
  const BackupContents c = readBackupArchive(archive.toStdString(), stage.toStdString());
  EXPECT_EQ(c.version, 0);
  EXPECT_FALSE(c.databasePath);
  EXPECT_EQ(filesUnder(tmp.path()), (QStringList{"deep/stage/config.json", "deep/stage/profiles/1.yaml", "evil.zip"}));
  struct stat st {};
  EXPECT_NE(lstat(QDir(stage).filePath("link").toUtf8().constData(), &st), 0);
}

TEST(BackupArchive, CapsStopOversizedArchives) {
  QTemporaryDir tmp;
  const QString archive = tmp.filePath("big.zip");
  craft(archive, {{"config.json", "{}"}, {"profiles/1.yaml", std::string(200000, 'a')}});
  BackupLimits limits;
  limits.maxTotalBytes = 100000;
  try {
    readBackupArchive(archive.toStdString(), tmp.filePath("s1").toStdString(), limits);
    ADD_FAILURE() << "no failure";
  } catch (const BackupException& e) {
    EXPECT_EQ(e.failure(), BackupFailure::tooLarge);
  }
  EXPECT_FALSE(QFile::exists(tmp.filePath("s1/profiles/1.yaml")));
  limits = {};
  limits.maxEntries = 1;
  EXPECT_THROW(readBackupArchive(archive.toStdString(), tmp.filePath("s2").toStdString(), limits), BackupException);
}

TEST(BackupArchive, VersionAndFormatFailures) {
  QTemporaryDir tmp;
  struct Case {
    std::vector<Entry> entries;
    std::optional<BackupFailure> failure;
    int version;
  };
  const std::string db24(sqliteHeader(24).toStdString());
  makeStore(tmp.filePath("real.sqlite").toStdString(), 23);
  const std::string db23 = fileBytes(tmp.filePath("real.sqlite")).toStdString();
  const Case cases[] = {
      {{{"config.json", R"({"version":2})"}}, BackupFailure::newerVersion, 0},
      {{{"config.json", R"({"version":"1"})"}}, BackupFailure::invalid, 0},
      {{{"config.json", R"({"version":1.5})"}}, BackupFailure::invalid, 0},
      {{{"config.json", "[1]"}}, BackupFailure::invalid, 0},
      {{{"config.json", "{nope"}}, BackupFailure::invalid, 0},
      {{{"other.txt", "x"}}, BackupFailure::invalid, 0},
      {{{"config.json", R"({"version":1})"}, {"database.sqlite", "0123456789"}}, BackupFailure::invalid, 0},
      {{{"config.json", R"({"version":1})"}, {"database.sqlite", db24}}, BackupFailure::newerVersion, 0},
      {{{"config.json", R"({"version":1})"}, {"database.sqlite", db23}}, std::nullopt, 1},
      {{{"config.json", R"({"legacy":true})"}}, std::nullopt, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    const QString archive = tmp.filePath(QString("a%1.zip").arg(n));
    craft(archive, c.entries);
    const std::string stage = tmp.filePath(QString("s%1").arg(n++)).toStdString();
    try {
      const auto contents = readBackupArchive(archive.toStdString(), stage);
      EXPECT_FALSE(c.failure) << "case " << n;
      EXPECT_EQ(contents.version, c.version) << "case " << n;
    } catch (const BackupException& e) {
      ASSERT_TRUE(c.failure) << "case " << n << ": " << e.what();
      EXPECT_EQ(e.failure(), *c.failure) << "case " << n;
    }
  }
  writeFile(tmp.filePath("notzip.zip"), "PK but not really");
  EXPECT_THROW(readBackupArchive(tmp.filePath("notzip.zip").toStdString(), tmp.filePath("sx").toStdString()),
               BackupException);
  EXPECT_STREQ(BackupException(BackupFailure::newerVersion).what(), "BackupException(newerVersion)");
}

// Databases that are not this app's store, bombs and archives re-packed by
// common zip tools.
TEST(backup_hostile, ForeignDatabasesAreInvalidBackups) {
  QTemporaryDir tmp;
  const std::string foreign = tmp.filePath("foreign.sqlite").toStdString();
  {
    db::Connection c(db::OpenOptions{foreign});
    c.script("CREATE TABLE notes(x TEXT); INSERT INTO notes VALUES ('mine');");
    c.setUserVersion(23);
  }
  const std::string tableless = tmp.filePath("tableless.sqlite").toStdString();
  {
    db::Connection c(db::OpenOptions{tableless});
    c.setUserVersion(23);
  }
  const std::string garbage = sqliteHeader(23).toStdString() + std::string(8192, '\x5a');
  const std::pair<const char*, std::string> cases[] = {
      {"garbage", garbage},
      {"foreign", fileBytes(QString::fromStdString(foreign)).toStdString()},
      {"table-less", fileBytes(QString::fromStdString(tableless)).toStdString()},
      {"empty header", sqliteHeader(23).toStdString()},
  };
  for (const auto& [name, bytes] : cases) {
    const QString archive = tmp.filePath(QString("%1.zip").arg(name));
    craft(archive, {{"config.json", R"({"version":1})"}, {"database.sqlite", bytes}});
    try {
      readBackupArchive(archive.toStdString(), tmp.filePath(QString("stage-%1").arg(name)).toStdString());
      ADD_FAILURE() << name << " was read";
    } catch (const BackupException& e) {
      EXPECT_EQ(e.failure(), BackupFailure::invalid) << name;
    } catch (const std::exception& e) {
      ADD_FAILURE() << name << " leaked: " << e.what();
    }
  }
}

TEST(backup_hostile, OnlyWhatTheRestoreUsesIsUnpackedAndBombsStopAtTheCap) {
  QTemporaryDir tmp;
  makeStore(tmp.filePath("store.sqlite").toStdString(), 23);  // names profile 1
  const std::string store = fileBytes(tmp.filePath("store.sqlite")).toStdString();
  const std::string zeros(20 * 1024 * 1024, '\0');
  craft(tmp.filePath("extra.zip"), {{"config.json", R"({"version":1})"},
                                    {"database.sqlite", store},
                                    {"profiles/1.yaml", "proxies: []\n"},
                                    {"profiles/2.yaml", "not named by any row"},
                                    {"junk/a", zeros},
                                    {"junk/b", zeros}});
  const QString stage = tmp.filePath("stage");
  const auto contents = readBackupArchive(tmp.filePath("extra.zip").toStdString(), stage.toStdString());
  EXPECT_EQ(contents.lists.profiles.size(), 1u);
  EXPECT_EQ(filesUnder(stage), (QStringList{"config.json", "database.sqlite", "profiles/1.yaml"}));

  // A named entry that unpacks far beyond its packed size, or past the
  // total, is refused before it is written.
  craft(tmp.filePath("bomb.zip"), {{"config.json", R"({"version":1})"}, {"database.sqlite", zeros}});
  const auto failureOf = [](const QString& archive, const QString& stage, const BackupLimits& limits) {
    try {
      readBackupArchive(archive.toStdString(), stage.toStdString(), limits);
    } catch (const BackupException& e) {
      return e.failure();
    }
    return BackupFailure::invalid;  // read: caught below as not too large
  };
  EXPECT_EQ(failureOf(tmp.filePath("bomb.zip"), tmp.filePath("s-bomb"), {}), BackupFailure::tooLarge);
  EXPECT_FALSE(QFile::exists(tmp.filePath("s-bomb/database.sqlite")));
  BackupLimits small;
  const std::string config = R"({"version":1})";
  small.maxTotalBytes = config.size() + store.size() + 4;
  craft(tmp.filePath("total.zip"), {{"config.json", config}, {"database.sqlite", store},
                                    {"profiles/1.yaml", std::string(64, 'p')}});
  EXPECT_EQ(failureOf(tmp.filePath("total.zip"), tmp.filePath("s-total"), small), BackupFailure::tooLarge);
  EXPECT_FALSE(QFile::exists(tmp.filePath("s-total/profiles/1.yaml")));
}

TEST(backup_hostile, EntriesWithPermissionOnlyModesAreFiles) {
  QTemporaryDir tmp;
  makeStore(tmp.filePath("store.sqlite").toStdString(), 23);
  const std::string store = fileBytes(tmp.filePath("store.sqlite")).toStdString();
  craft(tmp.filePath("repacked.zip"), {{"config.json", R"({"version":1})", 0644},
                                       {"database.sqlite", store, 0644},
                                       {"profiles/1.yaml", "proxies: []\n", 0600}});
  const QString stage = tmp.filePath("stage");
  const auto contents = readBackupArchive(tmp.filePath("repacked.zip").toStdString(), stage.toStdString());
  EXPECT_EQ(contents.version, 1);
  EXPECT_EQ(contents.lists.profiles.size(), 1u);
  EXPECT_EQ(fileBytes(stage + "/profiles/1.yaml"), "proxies: []\n");
}

TEST(BackupArchive, StagedPathTable) {
  const std::string root = "/tmp/stage";
  EXPECT_EQ(stagedEntryPath(root, "profiles\\1.yaml"), "/tmp/stage/profiles/1.yaml");
  EXPECT_EQ(stagedEntryPath(root, "a//./b/../c"), "/tmp/stage/a/c");
  for (const char* bad : {"../x", "/abs", "a/../../x", "..", "", ".", "a/.."})
    EXPECT_EQ(stagedEntryPath(root, bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace quorvex
