/*
 * Checks the rules behind the resources pages without opening a page: what counts as an editable
 * provider file, which names and addresses are accepted, how labels are made unique, and which
 * files and keys the lists report. The file tests build real files, folders and links in temporary
 * directories and compare what the functions read from them. The validators share one convention:
 * no value means the input is accepted, otherwise they return the message for the user. The label
 * tests chain two steps, first a base taken from the URL, then a numbered suffix while that name
 * is taken.
 */
#include "app/common/app_exception.h"
#include "app/features/resources/resources_model.h"
#include "app/pages/resources/resources_parts.h"
#include "app/pages/resources/resources_view.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using resources::ProviderFile;

// Returns the full path, so a file can be made in the middle of a table of cases. The stream is a
// temporary that closes at the end of its statement, so the bytes are on disk before the path is
// used. Binary mode and the string's own length keep zero bytes intact.
std::string writeBytes(const QTemporaryDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = (fs::path(dir.path().toStdString()) / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(ProviderFileProbe, KindsByPathAndHead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string magic("\x28\xB5\x2F\xFD", 4);
  struct Case {
    const char* what;
    std::optional<std::string> path;
    ProviderFile kind;
  };
  // The head is the first 512 bytes. After 511 letters the zero is at index 511, the last byte
  // looked at, and makes the file binary; after 512 letters it is at index 512 and goes unseen.
  // The magic is tested before the zeros, or the 600 zeros behind it would make that file binary.
  // Three of its four bytes are not enough. A missing or empty file counts as text, while a folder
  // or an absent path does not.
  const std::vector<Case> cases{
      {"no path", std::nullopt, ProviderFile::binary},
      {"empty path", std::string(), ProviderFile::binary},
      {"missing file", (fs::path(dir.path().toStdString()) / "absent.yaml").string(), ProviderFile::text},
      {"empty file", writeBytes(dir, "empty", ""), ProviderFile::text},
      {"plain text", writeBytes(dir, "rules.yaml", "payload:\n  - DOMAIN,a.com\n"), ProviderFile::text},
      {"rule set magic", writeBytes(dir, "set.mrs", magic + std::string(600, '\0')), ProviderFile::ruleSet},
      {"magic cut short", writeBytes(dir, "short", magic.substr(0, 3)), ProviderFile::text},
      {"zero inside the head", writeBytes(dir, "zero511", std::string(511, 'a') + '\0'), ProviderFile::binary},
      {"zero just past the head", writeBytes(dir, "zero512", std::string(512, 'a') + '\0'), ProviderFile::text},
      {"a folder", dir.path().toStdString(), ProviderFile::binary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(resources::probeProviderFile(c.path), c.kind);
  }
}

// The probe must judge a path by where it really leads, not by how it is spelled.
TEST(ProviderFileProbe, OnlyFilesInsideHomeAreTouched) {
  QTemporaryDir home, outside;
  ASSERT_TRUE(home.isValid() && outside.isValid());
  const std::string homePath = home.path().toStdString();
  const std::string secret = writeBytes(outside, "secret.yaml", "text outside\n");
  const std::string inside = writeBytes(home, "inside.yaml", "text inside\n");
  const std::string link = (fs::path(homePath) / "link.yaml").string();
  // One link stands for a file and the other for a folder, so both a linked last part and a linked
  // part in the middle of a path are covered.
  fs::create_symlink(secret, link);
  const std::string linkedDir = (fs::path(homePath) / "away").string();
  fs::create_directory_symlink(outside.path().toStdString(), linkedDir);

  // The result is the canonical path. The expected value is made canonical too, because the
  // temporary directory may itself be reached through a link.
  EXPECT_EQ(resources::pathUnderHome(inside, homePath), fs::canonical(inside).string());
  EXPECT_EQ(resources::probeProviderFileUnder(inside, homePath), ProviderFile::text);
  // A file not made yet in a folder of home is text (it opens empty).
  EXPECT_EQ(resources::probeProviderFileUnder(homePath + "/providers/new.yaml", homePath), ProviderFile::text);
  // Links and ".." out of home: nothing is read, the row is binary.
  for (const std::string& path : {link, linkedDir + "/secret.yaml", homePath + "/../" +
                                                                        fs::path(secret).parent_path().filename().string() +
                                                                        "/secret.yaml", secret, homePath}) {
    // The path with ".." works because both temporary directories lie side by side in the same
    // parent. The last two cases use no trick: a plain path outside, and home itself, which does
    // not count as being inside home.
    SCOPED_TRACE(path);
    EXPECT_EQ(resources::pathUnderHome(path, homePath), std::nullopt);
    // The file outside holds plain text, so a probe that did read it would answer text. Binary
    // shows that the path was turned away before its content mattered.
    EXPECT_EQ(resources::probeProviderFileUnder(path, homePath), ProviderFile::binary);
  }
}

TEST(ProviderFileText, StrictUtf8) {
  EXPECT_EQ(resources::decodeProviderFile(QByteArray("payload: \xc3\xa9")), QString::fromUtf8("payload: \xc3\xa9"));
  // Three ways to be invalid: a two-byte sequence cut off after its first byte, bytes that cannot
  // occur in UTF-8 at all, and an encoded surrogate, which a lenient decoder might let through.
  for (const QByteArray& bad : {QByteArray("ab\xc3"), QByteArray("\xff\xfe"), QByteArray("a\xed\xa0\x80")}) {
    try {
      resources::decodeProviderFile(bad);
      // Reached only if nothing was thrown. The bytes are printed in hex since they are not
      // printable text.
      ADD_FAILURE() << "decoded " << bad.toHex().toStdString();
    } catch (const MessageException& e) {
      EXPECT_STREQ(e.what(), "This external resource is not a text file");
    }
  }
}

TEST(RuleProviderChecks, UrlAndLabel) {
  struct UrlCase {
    QString text;
    std::optional<QString> issue;
  };
  // The one answer for everything that is not an http or https address, whether it has another
  // scheme or is no address at all.
  const QString only = QStringLiteral("Only remote providers are supported");
  // Surrounding blanks are ignored: three spaces count as empty, and the padded http address
  // passes.
  for (const UrlCase& c : std::vector<UrlCase>{{"", QStringLiteral("URL cannot be empty")},
                                               {"   ", QStringLiteral("URL cannot be empty")},
                                               {"ftp://host/rules.yaml", only},
                                               {"not a uri at all", only},
                                               {"file:///etc/passwd", only},
                                               {"https://host/rules.yaml", std::nullopt},
                                               {"  http://host/a?b=1  ", std::nullopt}}) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(resources::validateProviderUrl(c.text), c.issue);
  }

  const std::vector<DirarProvider> providers{DirarProvider::create("ads"), DirarProvider::create("cn")};
  const std::set<std::string> all = resources::reservedLabels(providers);
  // Leaves out the provider being edited, so that saving it under its unchanged name is no clash
  // with itself.
  const std::set<std::string> butAds = resources::reservedLabels(providers, providers[0].id);
  // The name is trimmed before it is compared, so " ads " meets the taken "ads".
  EXPECT_EQ(resources::validateLabel(" ads ", all), QStringLiteral("Name already exists"));
  EXPECT_EQ(resources::validateLabel("ads", butAds), std::nullopt);
  EXPECT_EQ(resources::validateLabel("  ", all), QStringLiteral("Name cannot be empty"));
  // With the optional flag a blank name passes; a name that is taken is a separate check.
  EXPECT_EQ(resources::validateLabel("  ", all, /*optional=*/true), std::nullopt);
  // The comparison is by exact case.
  EXPECT_EQ(resources::validateLabel("Ads", all), std::nullopt);
}

TEST(RuleProviderLabels, FromUrlsSingleAndBatch) {
  EXPECT_EQ(resources::uniqueLabel(resources::urlLabelBase("https://h/x/rules.yaml"), {}), "rules");
  // The suffix counts up from 1 to the first free name: with "rules" and "rules(1)" taken, the
  // next is "rules(2)".
  EXPECT_EQ(resources::uniqueLabel(resources::urlLabelBase("https://h/x/rules.yaml"), {"rules"}), "rules(1)");
  EXPECT_EQ(resources::uniqueLabel(resources::urlLabelBase("https://h/x/rules.yaml"), {"rules", "rules(1)"}), "rules(2)");
  // A URL without a file name falls back to a fixed label, which is numbered like any other when
  // it is taken.
  EXPECT_EQ(resources::uniqueLabel(resources::urlLabelBase("https://h"), {}), "Rule providers");
  EXPECT_EQ(resources::uniqueLabel(resources::urlLabelBase("https://h/"), {"Rule providers"}), "Rule providers(1)");
  // A dot in front is no extension.
  EXPECT_EQ(resources::urlLabelBase("https://h/.hidden"), ".hidden");

  // Two URLs ending in the same file name give two labels, also past a
  // label already taken.
  EXPECT_EQ(resources::batchLabels({"https://a/list.txt", "https://b/list.txt"}, {}),
            (std::vector<std::string>{"list", "list(1)"}));
  // Each label given out counts as taken for the next. "list" is in use, so the first URL gets
  // "list(1)" and the second "list(2)", although their extensions differ. The third has no file
  // name and gets the fallback.
  EXPECT_EQ(resources::batchLabels({"https://a/list.txt", "https://b/list.yaml", "https://c/"}, {"list"}),
            (std::vector<std::string>{"list(1)", "list(2)", "Rule providers"}));
}

TEST(ScriptChecks, NamesAndImportLabels) {
  Script a = Script::create("filter");
  std::vector<Script> scripts{a};
  EXPECT_EQ(resources::validateScriptName("filter", scripts, std::nullopt), QStringLiteral("Name already exists"));
  // Passing the script's own id lets it keep its name.
  EXPECT_EQ(resources::validateScriptName("filter", scripts, a.id), std::nullopt);
  // Exact: another case is another name.
  EXPECT_EQ(resources::validateScriptName("Filter", scripts, std::nullopt), std::nullopt);
  EXPECT_EQ(resources::validateScriptName(" ", scripts, std::nullopt), QStringLiteral("Name cannot be empty"));
  // The extension is dropped before the clash is looked for: "filter.js" becomes "filter", which
  // is taken, and so "filter(1)".
  EXPECT_EQ(resources::uniqueScriptLabel("filter.js", scripts), "filter(1)");
  // An empty name falls back to "Script", which is then numbered in the same way.
  EXPECT_EQ(resources::uniqueScriptLabel("", {}), "Script");
  EXPECT_EQ(resources::uniqueScriptLabel("", {Script::create("Script")}), "Script(1)");
  EXPECT_EQ(resources::scriptTemplate(), QStringLiteral("const main = (config) => {\n  return config;\n}"));
}

TEST(ResourceFileInfos, MissingFolderAndEpochFiles) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const std::string h = home.path().toStdString();
  const std::string cache = h + "/providers/rules";
  const std::string scripts = h + "/scripts";
  fs::create_directories(cache);
  fs::create_directories(scripts);
  // MMDB: a real file; ASN: missing; GEOIP: a folder; GEOSITE: dated 1970.
  writeBytes(home, "GEOIP.metadb", std::string(1536, 'x'));
  // Something with the right name exists here but is not a regular file, so it has to be reported
  // like a missing one.
  fs::create_directory(fs::path(h) / "GEOIP.dat");
  const std::string old = writeBytes(home, "GEOSITE.dat", "abc");
  {
    QFile f(QString::fromStdString(old));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // A hundred days after the epoch, still within 1970. Qt can set the time only on an open file,
    // and the surrounding block closes it again before the infos are read.
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(3600 * 24 * 100), QFileDevice::FileModificationTime));
  }
  DirarProvider p;
  p.id = 7;
  p.url = "https://h/rules.yaml";
  // The provider itself is asked for its cache path, so the test does not repeat the naming rule.
  std::ofstream(p.path(cache)) << "payload: []\n";
  std::ofstream(scripts + "/9.js") << "const main = (c) => c";

  // Providers and scripts each come as a pair with one file present and one absent: 7 and 9 exist,
  // 8 and 10 do not.
  resources::FileInfoRequest request{h, {{p.id, p.url}, {8, "https://h/gone"}}, cache, {9, 10}, scripts};
  const auto infos = resources::readFileInfos(request);
  const auto map = resources::fileInfoMap(request, infos);
  // The order is fixed: the four geo files, then providers, then scripts, each in the order of the
  // request.
  ASSERT_EQ(resources::fileInfoKeys(request),
            (std::vector<std::string>{"geo_resource_MMDB", "geo_resource_ASN", "geo_resource_GEOIP",
                                      "geo_resource_GEOSITE", "rule_provider_7", "rule_provider_8", "script_9",
                                      "script_10"}));
  // Four geo files, two providers and two scripts. An absent file keeps its key with an empty
  // value, so at() is fine for all eight.
  ASSERT_EQ(map.size(), 8u);
  ASSERT_TRUE(map.at("geo_resource_MMDB"));
  EXPECT_EQ(map.at("geo_resource_MMDB")->size, 1536);
  EXPECT_TRUE(map.at("geo_resource_MMDB")->lastModified);
  EXPECT_EQ(map.at("geo_resource_ASN"), std::nullopt);
  EXPECT_EQ(map.at("geo_resource_GEOIP"), std::nullopt);
  ASSERT_TRUE(map.at("geo_resource_GEOSITE"));
  EXPECT_EQ(map.at("geo_resource_GEOSITE")->size, 3);
  // The 1970 date is treated as no date, while the size of the same file is still reported.
  EXPECT_EQ(map.at("geo_resource_GEOSITE")->lastModified, std::nullopt);
  EXPECT_TRUE(map.at("rule_provider_7"));
  EXPECT_EQ(map.at("rule_provider_8"), std::nullopt);
  EXPECT_TRUE(map.at("script_9"));
  EXPECT_EQ(map.at("script_10"), std::nullopt);
}

// Each kind gets one entry with a URL and one without, and only the first may be listed.
TEST(ResourceLists, OnlyEntriesWithUrlAndTheirKeys) {
  IconSet withUrl, without;
  withUrl.id = 1;
  withUrl.url = "https://h/icons.json";
  without.id = 2;
  DirarProvider remote = DirarProvider::create("r", "https://h/r.yaml");
  DirarProvider local = DirarProvider::create("l");
  Script s1 = Script::create("s1", std::string("https://h/s.js"));
  Script s2 = Script::create("s2");
  const resources::ResourceLists lists = resources::listedResources({withUrl, without}, {remote, local}, {s1, s2});
  ASSERT_EQ(lists.iconSets.size(), 1u);
  ASSERT_EQ(lists.ruleProviders.size(), 1u);
  ASSERT_EQ(lists.scripts.size(), 1u);
  // The geo keys come first whatever the lists hold, followed by icon sets, rule providers and
  // scripts.
  EXPECT_EQ(resources::listedKeys(lists),
            (std::vector<std::string>{"geo_resource_MMDB", "geo_resource_ASN", "geo_resource_GEOIP",
                                      "geo_resource_GEOSITE", "icon_set_1", remote.updatingKey(), s1.updatingKey()}));
}

TEST(ResourceDialogs, IntervalAndGeoUrlChecks) {
  EXPECT_EQ(resources::validateInterval(""), QStringLiteral("Auto-update interval cannot be empty"));
  EXPECT_EQ(resources::validateInterval("0"), QStringLiteral("The auto-update interval must be greater than 0"));
  // The number is what counts, not the text: several zeros are still zero.
  EXPECT_EQ(resources::validateInterval("000"), QStringLiteral("The auto-update interval must be greater than 0"));
  EXPECT_EQ(resources::validateInterval("12"), std::nullopt);
  // Parsing gives no reason for a refusal: absent, zero, empty and non-numeric input all yield no
  // value, where the validator above has a message for each kind it checks.
  EXPECT_EQ(resources::parseInterval(QStringLiteral("12")), 12);
  for (const std::optional<QString>& no : {std::optional<QString>(), std::optional<QString>("0"),
                                           std::optional<QString>(""), std::optional<QString>("x")})
    EXPECT_EQ(resources::parseInterval(no), std::nullopt);
  // The field takes digits only, six at most: a seventh is not typed.
  const ui::TextInputFormatterPtr digits = pages::digitsFormatter(6);
  // The full field before the edit. The seventh digit is not taken, and the text stays "123456".
  const ui::TextEditingValue six{QStringLiteral("123456"), ui::TextSelection::collapsed(6)};
  EXPECT_EQ(digits->formatEditUpdate(six, {QStringLiteral("1234567"), ui::TextSelection::collapsed(7)}).text,
            QStringLiteral("123456"));
  // An edit with a stray letter is not thrown away as a whole; only the letter goes, so "1a2"
  // becomes "12".
  EXPECT_EQ(digits->formatEditUpdate({}, {QStringLiteral("1a2"), ui::TextSelection::collapsed(3)}).text,
            QStringLiteral("12"));

  EXPECT_EQ(pages::geoUrlIssue(""), QStringLiteral("cannot be empty"));
  EXPECT_EQ(pages::geoUrlIssue("nope"), QStringLiteral("must be a URL"));
  // Looser than the check for provider URLs, which turns the ftp scheme down.
  EXPECT_EQ(pages::geoUrlIssue("ftp://h/geoip.dat"), std::nullopt);
}

}  // namespace
}  // namespace quorvex
