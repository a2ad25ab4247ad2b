// The old single-map layout converted into settings, rows and files, on a
// temporary folder with a counting id source.
#include "app/models/profile.h"
#include "app/models/resources.h"
#include "app/models/rules.h"
#include "app/providers/actions/legacy_migration.h"

#include "tests/app/actions_system/file_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

using namespace quorvex;
namespace fs = std::filesystem;
using actions_testing::slurp;
using actions_testing::spit;

namespace {

// Runs migrateLegacyConfig on JSON maps and checks its three outputs against each other: the
// converted configMap, the rows in records and the files below target. SetUp only names the `old`
// and `new` folders inside a fresh temporary directory; a test creates the source files it needs
// with spit before calling run. New ids come from the counter behind newId, which starts at 100,
// and the tests compare ids with one another instead of expecting fixed numbers. That leaves the
// order in which the migration draws ids free to change.
struct LegacyMigrationTest : ::testing::Test {
  QTemporaryDir dir;
  fs::path source, target;
  std::int64_t next = 100;
  // The lambda reaches the counter through this, so a second run in the same test goes on from the
  // last id and does not start at 100 again.
  std::function<std::int64_t()> newId = [this] { return next++; };
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test works on paths
    // below an invalid directory.
    ASSERT_TRUE(dir.isValid());
    source = fs::path(dir.path().toStdString()) / "old";
    target = fs::path(dir.path().toStdString()) / "new";
  }
  LegacyMigration run(const Json& map) { return migrateLegacyConfig(map, source.string(), target.string(), newId); }
};

TEST_F(LegacyMigrationTest, AnEmptyMapGainsTheRenamedKeysAndNoRows) {
  const LegacyMigration m = run(Json::object());
  const Json expected = Json::parse(
      R"({"davProps":null,"appSettingProps":{"restoreStrategy":null},"proxiesStyleProps":null,"currentProfileId":null})");
  // Comparing the whole object also proves that no further key was added. A renamed key appears
  // even when its legacy source is missing, and then holds null.
  EXPECT_EQ(m.configMap, expected);
  EXPECT_TRUE(m.records.rules.empty());
  EXPECT_TRUE(m.records.scripts.empty());
  EXPECT_TRUE(m.records.profiles.empty());
  EXPECT_TRUE(m.records.disabledRules.empty());
}

TEST_F(LegacyMigrationTest, SettingsKeysAreRenamedAndTheLegacyOnesStay) {
  const Json map = Json::parse(R"({
    "isAccessControl": true,
    "accessControl": {"mode": "acceptSelected"},
    "vpnProps": {"enable": true},
    "dav": {"uri": "https://d"},
    "appSetting": {"recoveryStrategy": "override", "locale": "fr"},
    "proxiesStyle": {"cardType": "shrink"}
  })");
  const Json out = run(map).configMap;
  // The separate isAccessControl flag ends up as enable inside the accessControl object, next to
  // the mode already there.
  EXPECT_EQ(out["accessControl"]["enable"], true);
  // vpnProps receives the access settings under two keys, the legacy accessControl and the new
  // accessControlProps. The former top-level mode and flag must both arrive there.
  EXPECT_EQ(out["vpnProps"]["accessControl"]["mode"], "acceptSelected");
  EXPECT_EQ(out["vpnProps"]["accessControlProps"]["enable"], true);
  EXPECT_EQ(out["davProps"]["uri"], "https://d");
  // Inside appSettingProps only the one key changes its name; locale passes through untouched.
  EXPECT_EQ(out["appSettingProps"]["restoreStrategy"], "override");
  EXPECT_EQ(out["appSettingProps"]["locale"], "fr");
  EXPECT_EQ(out["proxiesStyleProps"]["cardType"], "shrink");
  EXPECT_TRUE(out.contains("dav") && out.contains("appSetting") && out.contains("proxiesStyle"));
}

TEST_F(LegacyMigrationTest, ScriptsRulesAndProfilesBecomeRowsAndFilesWithSharedIds) {
  // The files carry the legacy ids as names and must exist before run, which copies them to names
  // made from the new ids.
  spit(source / "profiles" / "p1.yaml", "proxies: [a]\n");
  spit(source / "profiles" / "p2.yaml", "proxies: [b]\n");
  // The entries cover the edge cases together: s2 has no content, one profile has no id, another
  // reuses the text s1, and the disabled list mixes a global rule, the profile's own rule and an
  // id found nowhere.
  const Json map = Json::parse(R"({
    "scripts": [
      {"id": "s1", "label": "Main", "content": "const main = c => c"},
      {"id": "s2", "label": "No content"}
    ],
    "rules": [{"id": "r1", "value": "DOMAIN,example.com,DIRECT"}],
    "currentProfileId": "p2",
    "profiles": [
      {"id": "p1", "label": "Sub", "url": "https://sub", "autoUpdateDuration": 86400000000,
       "overwrite": {"type": "script",
                     "standardOverwrite": {"addedRules": [{"id": "a1", "value": "MATCH,REJECT"}],
                                           "disabledRuleIds": ["r1", "a1", "unknown"]},
                     "scriptOverwrite": {"scriptId": "s1"}}},
      {"id": "p2", "label": "Local", "url": "", "autoUpdateDuration": 86400000000,
       "overwrite": {"scriptOverwrite": {"scriptId": "s2"}}},
      {"label": "no id"},
      {"id": "s1", "label": "Same text as the script", "autoUpdateDuration": 1}
    ]
  })");
  const LegacyMigration m = run(map);

  // Two scripts go in and one row comes out, because s2 brings no content to write into a file.
  ASSERT_EQ(m.records.scripts.size(), 1u);
  const std::int64_t s1 = m.records.scripts[0].id;
  EXPECT_EQ(m.records.scripts[0].label, "Main");
  EXPECT_EQ(slurp(target / "scripts" / (std::to_string(s1) + ".js")), "const main = c => c");

  // The global rule comes first and the one added by a profile's overwrite second; the checks
  // below index the rows by that order.
  ASSERT_EQ(m.records.rules.size(), 2u);
  const Rule& global = m.records.rules[0];
  // An empty profileId is what sets a global rule apart from a rule that belongs to one profile.
  EXPECT_EQ(global.profileId, std::nullopt);
  EXPECT_EQ(global.rawValue(), "DOMAIN,example.com,DIRECT");

  // Four profiles are listed, but the one without an id is dropped, so the entry that reuses s1
  // lands at index 2.
  ASSERT_EQ(m.records.profiles.size(), 3u);
  const Profile& sub = m.records.profiles[0];
  const Profile& local = m.records.profiles[1];
  EXPECT_EQ(sub.type, ProfileType::url);
  EXPECT_EQ(local.type, ProfileType::file);
  EXPECT_EQ(sub.extendType, ExtendType::script);
  EXPECT_EQ(local.extendType, ExtendType::standard);  // an overwrite without a type
  EXPECT_EQ(sub.scriptId, s1);
  EXPECT_EQ(local.scriptId, std::nullopt);  // "s2" never became a script
  // The same legacy text names the same new id, whatever its kind.
  EXPECT_EQ(m.records.profiles[2].id, s1);

  const Rule& added = m.records.rules[1];
  EXPECT_EQ(added.profileId, sub.id);
  EXPECT_EQ(added.rawValue(), "MATCH,REJECT");
  // Three ids are disabled but only r1 and a1 resolve to migrated rules; "unknown" is left out
  // without failing the run. The rows keep the order of the legacy list.
  ASSERT_EQ(m.records.disabledRules.size(), 2u);
  EXPECT_EQ(m.records.disabledRules[0].ruleId, global.id);
  EXPECT_EQ(m.records.disabledRules[1].ruleId, added.id);
  EXPECT_EQ(m.records.disabledRules[0].profileId, sub.id);

  EXPECT_EQ(slurp(target / "profiles" / (std::to_string(sub.id) + ".yaml")), "proxies: [a]\n");
  EXPECT_EQ(slurp(target / "profiles" / (std::to_string(local.id) + ".yaml")), "proxies: [b]\n");
  // References inside the map are rewritten as well: "p2" becomes the new numeric id of the Local
  // row, and the rule left in the map carries the id of its row.
  EXPECT_EQ(m.configMap["currentProfileId"], local.id);
  EXPECT_EQ(m.configMap["rules"][0]["id"], global.id);
}

TEST_F(LegacyMigrationTest, ScriptsListedOnlyUnderScriptPropsAreTaken) {
  // An empty top-level list must not hide the nested one.
  const Json map = Json::parse(R"({"scripts": [], "scriptProps": {"scripts": [{"id": "x", "label": "L", "content": "c"}]}})");
  EXPECT_EQ(run(map).records.scripts.size(), 1u);
}

TEST_F(LegacyMigrationTest, AProfileIdThatIsNoPlainNameNamesNoFile) {
  // "../secret" from <source>/profiles reaches <source>/secret.yaml.
  spit(source / "secret.yaml", "private");
  // The second id is absolute. Joining an absolute path to a folder discards the folder, so this
  // id would leave the source tree altogether if it were used as a path.
  const Json map = Json::parse(R"({"profiles": [
    {"id": "../secret", "label": "x", "autoUpdateDuration": 1},
    {"id": "/etc/hostname", "label": "y", "autoUpdateDuration": 1}]})");
  const LegacyMigration m = run(map);
  ASSERT_EQ(m.records.profiles.size(), 2u);  // the rows still come over
  // Checking for the folder and not for one file covers a copy under any name, since new ids would
  // name the copies.
  EXPECT_FALSE(fs::exists(target / "profiles"));
}

TEST_F(LegacyMigrationTest, AValueOfTheWrongKindFailsTheWholeMigration) {
  // Wrong kinds throw, unlike the missing id or content that merely drops an entry. The exception
  // type is left open.
  EXPECT_ANY_THROW(run(Json::parse(R"({"scripts": [{"id": "s", "label": 5, "content": "c"}]})")));
  EXPECT_ANY_THROW(run(Json::parse(R"({"profiles": ["not a map"]})")));
  EXPECT_ANY_THROW(run(Json::parse(R"({"rules": [{"id": "r", "value": 7}]})")));
}

TEST(PlainNameToken, OnlyOnePlainNameCounts) {
  // The refused names include separators, a drive prefix, leading dots, spaces and device names.
  // "LPT1.txt" shows that neither upper case nor an extension lifts the device rule, while
  // "console" shows that merely starting with "con" does not trigger it.
  const std::pair<const char*, bool> cases[] = {
      {"1700000000000", true}, {"abc_DEF-1.2", true}, {"", false},      {".", false},   {"..", false},
      {".hidden", false},      {"a/b", false},        {"a\\b", false},  {"C:x", false}, {"con", false},
      {"LPT1.txt", false},     {"a b", false},        {"console", true},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(isPlainNameToken(text), plain) << text;
}

}  // namespace
