// The MITM logic the screens stand on: the module merge for the core, the
// lines written into local modules (each read back by the module reader),
// and the texts and numbers of the exchange list, detail, hex view and menu.
#include "app/mitm/mitm_lines.h"
#include "app/mitm/mitm_merge.h"
#include "app/mitm/mitm_module.h"
#include "app/mitm/mitm_view_text.h"
#include "app/mitm/module_text.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(MitmMerge, HostnamesAreTheConfigurationsThenEveryInsertedThenEveryAppended) {
  MitmModuleContent a;
  a.insertedHostnames = {"a"};
  a.appendedHostnames = {"b"};
  a.urlRewrite = {"^http://a reject"};
  a.rules = {"DOMAIN,a.example,REJECT"};
  MitmModuleContent b;
  b.insertedHostnames = {"c", "x"};
  b.urlRewrite = {"^http://b reject"};
  b.script = {"s1 type=http-request pattern=^http://b script-path=0123"};
  b.rules = {"DOMAIN,b.example,DIRECT"};
  const auto [rules, moduleRules] = mergeMitmModules({"x"}, {a, b});
  // Nothing is de-duplicated: "x" comes twice.
  EXPECT_EQ(rules.hostname, (TextList{"x", "a", "c", "x", "b"}));
  EXPECT_EQ(rules.urlRewrite, (TextList{"^http://a reject", "^http://b reject"}));
  EXPECT_EQ(rules.script, b.script);
  EXPECT_EQ(moduleRules, (TextList{"DOMAIN,a.example,REJECT", "DOMAIN,b.example,DIRECT"}));

  const Json j = rules.toJson();
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"hostname", "url-rewrite", "header-rewrite", "body-rewrite", "map-local",
                                            "script"}));

  const auto [none, noRules] = mergeMitmModules({"x"}, {});
  EXPECT_EQ(none.hostname, TextList{"x"});
  EXPECT_TRUE(none.urlRewrite.empty() && none.mapLocal.empty() && noRules.empty());
}

// The line under its section, read by the module reader: taken whole, with
// nothing skipped.
void expectReadBack(const std::string& section, const std::string& line, const TextMap& resources = {}) {
  const MitmModuleContent c = parseMitmModule("[" + section + "]\n" + line + "\n", {}, resources);
  EXPECT_TRUE(c.skipped.empty()) << line << ": " << (c.skipped.empty() ? "" : c.skipped[0].entry);
  const TextList& read = section == "URL Rewrite" ? c.urlRewrite : c.mapLocal;
  ASSERT_EQ(read.size(), 1u) << line;
  // The written pattern comes back as the first field.
  const auto written = mitm::tokens(line);
  ASSERT_TRUE(written && !written->empty());
  EXPECT_NE(read[0].find((*written)[0].text), std::string::npos) << read[0];
}

TEST(MitmLines, WrittenLinesAndTheirPlaceInAModule) {
  const std::string stored = "0123456789abcdef0123456789abcdef.json";
  struct Case {
    const char* what;
    std::string line;
    std::string expected;
    std::string section;
  };
  const Case cases[] = {
      {"query and fragment are cut, dots escaped", mitmRejectLine("https://a.example.com/p/x.js?q=1#top"),
       R"x(^https://a\.example\.com/p/x\.js(\?|$) reject)x", "URL Rewrite"},
      {"a space in the path quotes the pattern", mitmRejectLine("http://h.example/a b"),
       R"x("^http://h\.example/a b(\?|$)" reject)x", "URL Rewrite"},
      {"map local without attachment, status 200",
       mitmMapLocalLine("https://h.example/x", "text/html; charset=utf-8", std::nullopt, 200),
       R"x(^https://h\.example/x(\?|$) data-type=text data="" header="Content-Type:text/html; charset=utf-8")x",
       "Map Local"},
      {"map local with attachment and status", mitmMapLocalLine("https://h.example/a.json", "application/json",
                                                                std::string("a.json"), 404),
       R"x(^https://h\.example/a\.json(\?|$) data-type=file data=a.json status-code=404 header=Content-Type:application/json)x",
       "Map Local"},
      {"status out of range and no content type", mitmMapLocalLine("https://h.example/x", "", std::nullopt, 1000),
       R"x(^https://h\.example/x(\?|$) data-type=text data="")x", "Map Local"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.line, c.expected) << c.what;
    expectReadBack(c.section, c.line, {{"a.json", stored}});
  }
  EXPECT_EQ(mitmUrlPattern("https://h/(a)[b]{c}+*^$|\\"), R"x(^https://h/\(a\)\[b\]\{c\}\+\*\^\$\|\\(\?|$))x");

  struct Add {
    const char* what;
    std::string text;
    std::string expected;
  };
  const Add adds[] = {
      {"absent: a blank line and a new section", "#!name=M\n\n", "#!name=M\n\n[URL Rewrite]\nL\n"},
      {"empty text starts with the header", "", "[URL Rewrite]\nL\n"},
      {"present: after its last entry, above the blank lines",
       "[URL Rewrite]\nA reject\n\n\n[MITM]\nhostname = %APPEND%\n",
       "[URL Rewrite]\nA reject\nL\n\n\n[MITM]\nhostname = %APPEND%\n"},
      {"present with no entries", "[URL Rewrite]\n\n[MITM]\n", "[URL Rewrite]\nL\n\n[MITM]\n"},
      {"another case", "[url rewrite]\nA reject", "[url rewrite]\nA reject\nL"},
  };
  for (const auto& a : adds) EXPECT_EQ(mitmAddLine(a.text, "URL Rewrite", "L"), a.expected) << a.what;
  EXPECT_EQ(mitmAddLine("http:\n  url-rewrite:\n    - a b\n", "URL Rewrite", "L"), std::nullopt) << "a YAML override";
  EXPECT_TRUE(isHeader("  [Map Local]  ", "map local"));
  EXPECT_FALSE(isHeader("[Map Local]", "URL Rewrite"));

  struct Name {
    std::string url;
    std::set<std::string> used;
    std::string expected;
  };
  const Name names[] = {
      {"https://h.example/d/data.json?x=1", {"data.json", "data-2.json"}, "data-3.json"},
      {"https://h.example/d/dir/", {}, "dir"},
      {"https://h.example", {}, "response"},
      {"https://h.example/.env", {}, "response.env"},
      {"https://h.example/a%20b+c.js", {}, "a_b_c.js"},
      {"https://h.example/noext", {"noext"}, "noext-2"},
  };
  for (const auto& n : names) EXPECT_EQ(mitmAttachmentName(n.url, n.used), n.expected) << n.url;
}

TEST(MitmHex, LinesKeepTheirTextColumnAndTheWidthSteps) {
  QByteArray bytes;
  for (int i = 0; i < 20; ++i) bytes.append(char(i < 4 ? 0x41 + i : i));
  const QString first = mitmHexLine(bytes, 0, 16);
  const QString last = mitmHexLine(bytes, 16, 16);
  EXPECT_EQ(first, QStringLiteral("000000  41 42 43 44 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f  ABCD............"));
  EXPECT_EQ(last, QStringLiteral("000010  10 11 12 13") + QString(12 * 3, QLatin1Char(' ')) + QStringLiteral("  ...."));
  // The text column starts at the same place on the short line.
  EXPECT_EQ(last.size() - 4, first.size() - 16);

  EXPECT_EQ(mitmHexOffsetDigits(16 * 1024 * 1024), 7);
  EXPECT_EQ(mitmHexOffsetDigits(16 * 1024 * 1024 - 1), 6);
  EXPECT_EQ(mitmHexOffsetDigits(0), 6);

  // (6 + 4 n + 3) x 8: 584 for 16, 456 for 12, 328 for 8.
  const std::pair<double, int> widths[] = {{700, 16}, {584, 16}, {583, 12}, {456, 12}, {400, 8}, {100, 4}, {0, 4}};
  for (const auto& [available, perLine] : widths) EXPECT_EQ(mitmHexPerLine(available, 8, 20), perLine) << available;
  // A 16 MiB body's wider offset costs a step on the edge.
  EXPECT_EQ(mitmHexPerLine(584, 8, 16 * 1024 * 1024), 12);
}

TEST(MitmViewText, DurationsTargetsFileNamesAndMenuEntries) {
  EXPECT_EQ(mitmMillis(999), QStringLiteral("999 ms"));
  EXPECT_EQ(mitmMillis(1000), QStringLiteral("1.0 s"));
  EXPECT_EQ(mitmMillis(1500), QStringLiteral("1.5 s"));
  const std::pair<std::string, QString> targets[] = {
      {"https://h.example", "/"},
      {"https://h.example/a/b?x=1&y=2", "/a/b?x=1&y=2"},
      {"not a url", "not a url"},
      {"/relative/only", "/relative/only"},
  };
  for (const auto& [url, target] : targets) EXPECT_EQ(mitmPathOf(url), target) << url;

  EXPECT_EQ(mitmHarFileName("https://api.example.org/x", 7), QStringLiteral("api.example.org-7.har"));
  EXPECT_EQ(mitmHarFileName("http://[2001:db8::1]:8080/x", 7), QStringLiteral("2001_db8__1-7.har"));
  EXPECT_EQ(mitmHarFileName("nothing", 7), QStringLiteral("Quorvex_Vimo-7.har"));

  const MitmMenuShown pending = mitmMenuShown(true, 10, 200);
  EXPECT_TRUE(pending.copyResponse);
  EXPECT_FALSE(pending.copyResponseBody || pending.addMapLocalRule);
  const MitmMenuShown noStatus = mitmMenuShown(false, 10, 0);
  EXPECT_FALSE(noStatus.copyResponse || noStatus.addMapLocalRule);
  EXPECT_TRUE(noStatus.copyResponseBody);
  EXPECT_FALSE(mitmMenuShown(false, 0, 200).copyResponseBody);
}

}  // namespace
}  // namespace quorvex
