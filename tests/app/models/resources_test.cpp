/*
 * Covers the files a user can add: rule providers, icon sets and scripts. Providers derive their
 * file name and compiled form from their fields, icon documents are cleaned while parsing and then
 * matched and ranked against a name, and scripts are saved to and read from disk.
 */
#include "app/models/resources.h"

#include "app/common/app_exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <utime.h>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

IconSetIcon icon(const std::string& name, const std::string& url) {
  IconSetIcon i;
  i.name = name;
  i.url = url;
  return i;
}

TEST(ResourcesTest, RuleProviderFilesAndDefinition) {
  DirarProvider a = DirarProvider::create("ads", "https://x/ads.yaml");
  DirarProvider b = a;  // a copy cannot change the id; another record can
  b.id += 1;
  // Only the id differs between the two records, so the file name must depend on it.
  EXPECT_NE(a.fileName(), b.fileName());
  EXPECT_EQ(a.fileName().size(), 32u);
  EXPECT_FALSE(a.isCompiled());  // classical
  // Domain rules in a text format are compiled, which gives the .mrs path and format below. A
  // source that is already mrs needs no compiling.
  a.behavior = RuleProviderBehavior::domain;
  EXPECT_TRUE(a.isCompiled());
  EXPECT_EQ(a.corePath("/c"), "/c/" + a.fileName() + ".mrs");
  EXPECT_EQ(a.definition("/p").dump(), R"({"type":"file","path":"/p","behavior":"domain","format":"mrs"})");
  a.format = RuleProviderFormat::mrs;
  EXPECT_FALSE(a.isCompiled());
  EXPECT_EQ(a.updatingKey(), "rule_provider_" + std::to_string(a.id));
}

TEST(ResourcesTest, IconSetDocuments) {
  // Of six entries two remain. The repeated URL keeps its first name, while the ftp link, the bare
  // number and the numeric URL are skipped. The last entry has no name and takes the decoded end
  // of its path, "b c".
  const auto set = parseIconSet(R"({"name":" Flags ","icons":[
      {"url":"https://h/a/hk.png","name":" Hong Kong "},
      {"url":"https://h/a/hk.png","name":"dup"},
      {"url":"ftp://h/x.png"}, 7, {"url":5},
      {"url":"https://h/a/b%20c/"}]})");
  EXPECT_EQ(set.name, "Flags");
  ASSERT_EQ(set.icons.size(), 2u);
  EXPECT_EQ(set.icons[0].name, "Hong Kong");
  EXPECT_EQ(set.icons[1].name, "b c");
  EXPECT_EQ(set.icons[0].cacheFileName().size(), 32u);
  auto formatError = [](const char* doc) {
    try {
      parseIconSet(doc);
    } catch (const FormatException& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(formatError("[]"), "Not an icon set");
  EXPECT_EQ(formatError(R"({"icons":[{"url":"file:///x"}]})"), "An icon set without icons");
  // Broken JSON surfaces as the parser's own error, not as a FormatException.
  EXPECT_THROW(parseIconSet("{"), Json::parse_error);
  // A leading dot does not start an extension, so the name stays whole.
  EXPECT_EQ(icon(".hidden", "u").label(), ".hidden");
  EXPECT_EQ(icon("hong_kong.png", "u").label(), "hong kong");
}

TEST(ResourcesTest, IconMatchingAndRanking) {
  // Matches come back in input order, not by score: an exact match scores 3, a name inside the
  // query 2, and a name that contains the query 1.
  const auto matches = matchIconNames({"hk.png", "hongkong.png", "hong_kong_2.png", "kong.png"}, "Hong Kong");
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[0].index, 1u);
  EXPECT_EQ(matches[0].score, 3);
  EXPECT_EQ(matches[1].index, 2u);
  EXPECT_EQ(matches[1].score, 1);
  EXPECT_EQ(matches[2].score, 2);  // "kong" lies inside the query
  // Nothing in this query can be compared with the file names, so there is no match.
  EXPECT_TRUE(matchIconNames({"a.png"}, "!!! 香港").empty());
  // A query this short must match in full, so hkg.png is left out.
  EXPECT_EQ(matchIconNames({"hk.png", "hkg.png"}, "hk").size(), 1u);

  std::vector<ScoredIcon> scored;
  scored.push_back({icon("x", "u1"), 4, 1});
  scored.push_back({icon("y", "u1"), 2, 3});  // same URL: the first stays
  // Higher scores come first, then the lower second number, then input order. That puts v0, v3 and
  // v6 in front. Of 31 distinct URLs 24 are kept, and u1, left with its first score of 1, falls
  // off the end.
  for (int i = 0; i < 30; ++i) scored.push_back({icon("z", "v" + std::to_string(i)), 5u + i % 3, 2});
  const auto ranked = rankIconMatches(scored);
  ASSERT_EQ(ranked.size(), 24u);
  EXPECT_EQ(ranked[0].url, "v0");
  EXPECT_EQ(ranked[1].url, "v3");
  for (const auto& r : ranked) EXPECT_NE(r.url, "u1");
}

TEST(ResourcesTest, ScriptFilesAndInfo) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/scripts";
  Script s = Script::create("s");
  // A script that was never saved gives an empty result, not an error.
  EXPECT_FALSE(s.content(folder));
  EXPECT_FALSE(getFileInfo(s.path(folder)));
  const Script saved = s.save(folder, "const a = 1;\n");
  EXPECT_EQ(saved.content(folder), "const a = 1;\n");
  const auto info = getFileInfo(s.path(folder));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 13);
  EXPECT_TRUE(info->lastModified);
  // Sets access and modification time to 30 days after the epoch. A date that old is not reported,
  // though the file information still is.
  utimbuf old{86400 * 30, 86400 * 30};
  ASSERT_EQ(utime(s.path(folder).c_str(), &old), 0);
  EXPECT_FALSE(getFileInfo(s.path(folder))->lastModified);
  {
    // The block closes the file, which flushes the bytes before they are read back.
    QFile f(QString::fromStdString(s.path(folder)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xff\xfe bad");
  }
  // Content that is not valid UTF-8 is an error, unlike a missing file.
  EXPECT_THROW(s.content(folder), FormatException);
  const std::vector<Script> scripts = {s, Script::create("t")};
  EXPECT_TRUE(hasScriptLabel(scripts, "s"));
  // Excluding the script's own id lets it keep its label when it is edited.
  EXPECT_FALSE(hasScriptLabel(scripts, "s", s.id));
  EXPECT_EQ(s.toJson().size(), 5u);
}

}  // namespace
}  // namespace quorvex
