// The pages' decisions without widgets: filter texts, issue messages, the
// checks of typed input, and what an add, edit or delete stores.
#include "app/features/settings/network_settings.h"
#include "app/l10n/app_localizations.h"
#include "app/models/app_settings.h"
#include "app/views/custom_issues.h"
#include "app/views/filter_texts.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

namespace quorvex {
namespace {

// Many expected texts below are written out in English, so they hold only while the current
// localization is the English one.
const AppLocalizations& en() { return currentAppLocalizations(); }

TEST(FilterTexts, PartsDropEmptyPiecesAndJoinRoundTrips) {
  using views::filterParts;
  using views::joinFilterParts;
  // The backtick separates the parts. This text splits into "a", "", "b" and "", and the two empty
  // pieces are dropped.
  EXPECT_EQ(filterParts(std::string("a``b`")), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(filterParts(std::nullopt).empty());
  EXPECT_TRUE(filterParts(std::string("```")).empty());
  // Joining no parts gives no value instead of an empty string, the counterpart of splitting
  // nullopt into an empty list.
  EXPECT_EQ(joinFilterParts({}), std::nullopt);
  // These come back unchanged because none has an empty piece. "a``b`" would return as "a`b".
  for (const std::string text : {"(?i)hk", "a`b", "日本`(?i)jp|japan`x y"})
    EXPECT_EQ(joinFilterParts(filterParts(text)), text) << text;
  EXPECT_EQ(filterParts(joinFilterParts({"x", "y"})), (std::vector<std::string>{"x", "y"}));
}

TEST(CustomIssues, EveryCaseHasItsMessage) {
  // Each row pairs an issue with its full text. The dialer loop names its first proxy twice, a
  // payload issue picks its text by the error code, and the group loop prints the names as given,
  // so the closing A has to be in the list already.
  const std::vector<std::pair<CustomIssue, QString>> cases{
      {DialerLoopIssue{"a", "b"}, "a dials through b, which leads back to a, so the dial loops"},
      {MissingDialerIssue{"d"}, "The dialer proxy d does not exist"},
      {MissingTargetIssue{"x"}, "x is an invalid policy"},
      {MissingSubRuleIssue{"s"}, "s is an invalid SUB_RULE"},
      {MissingRuleSetIssue{"r"}, "r is an invalid rule set"},
      {InvalidPayloadIssue{RulePayloadError::dscpRange}, "A DSCP mark cannot exceed 63"},
      {InvalidPayloadIssue{RulePayloadError::network}, "Only tcp or udp is supported"},
      {InvalidFilterIssue{"HK", "missing )"}, "HK is not a valid regex: missing )"},
      {InvalidEmptyFallbackIssue{"g"}, "The empty fallback must be a proxy, but g does not exist or is a proxy group"},
      {GroupLoopIssue{{"A", "B", "A"}}, "Proxy groups reference each other in a loop: A › B › A"},
      {NoProxySourceIssue{}, "No proxies or proxy providers are selected, so the core rejects this group"},
      {MissingProvidersIssue{{"p1", "p2"}}, "These proxy providers do not exist: p1, p2"},
      {MissingProxiesIssue{{"n"}}, "These proxies or policies do not exist: n"},
      {CoreRejectedIssue{"bad port"}, "The core cannot parse this proxy: bad port"},
      {DuplicateNameIssue{"n"}, "The name n is already used by another proxy or proxy group"},
      {ReservedNameIssue{"DIRECT"}, "DIRECT is a built-in policy name and cannot be used here"},
      {EmptyNameIssue{}, "The name is empty"},
  };
  // debugText names the failing row, since all rows share this one line.
  for (const auto& [issue, text] : cases) EXPECT_EQ(views::customIssueMessage(issue, en()), text) << issue.debugText();
}

TEST(CustomIssues, OneIssueIsUnbulletedAndSeveralAreBulletedOnePerLine) {
  EXPECT_EQ(views::customIssuesMessage({EmptyNameIssue{}}, en()), "The name is empty");
  // The line break stands between the issues, with none after the last.
  EXPECT_EQ(views::customIssuesMessage({EmptyNameIssue{}, MissingTargetIssue{"x"}}, en()),
            "• The name is empty\n• x is an invalid policy");
  EXPECT_EQ(views::customIssuesMessage({}, en()), "");
}

TEST(FilterLibrary, PresetLabelsAndTheElevenDefaults) {
  const Filters& presets = defaultFilters();
  EXPECT_EQ(presets.size(), 11u);
  // Stops the test here, because presets[0] below must not be read from an empty list.
  ASSERT_FALSE(presets.empty());
  // The label is looked up by the regex, so a filter whose regex differs from the presets has
  // none, as the next line shows.
  EXPECT_EQ(views::filterPresetLabel(presets, presets[0].regex), presets[0].label);
  EXPECT_EQ(views::filterPresetLabel(presets, "no such regex"), std::nullopt);
}

TEST(NumberChecks, KeepAliveRangeIsSixtyFourBitAndDigitsPastItAreOutOfRange) {
  const QString label = "TCP keep-alive idle";
  const QString range = en().numberRangeTip(label, "0", "4294967295");
  // The text is trimmed, then judged as a number, then against the range. 4294967295 is the last
  // value allowed and 4294967296 is one too many. The 23-digit text does not fit 64 bits either,
  // yet it still counts as a number out of range, not as something that is no number.
  const std::vector<std::pair<QString, std::optional<QString>>> cases{
      {"40", std::nullopt},
      {" 4294967295 ", std::nullopt},
      {"0", std::nullopt},
      {"4294967296", range},
      {"-1", range},
      {"99999999999999999999999", range},
      {"abc", en().numberTip(label)},
      {"", en().numberTip(label)},
      {"1.5", en().numberTip(label)},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(settings::integerIssue(text, label, 0, settings::kSecondsMax, en()), want) << text.toStdString();
  // Parsing alone applies no such limit: the value just past the range comes back whole, so the
  // range has to be checked separately.
  EXPECT_EQ(settings::parseInteger("4294967296"), 4294967296LL);
}

TEST(NumberChecks, InterfaceNameIsTrimmedBeforeTheEmptyCheck) {
  // Three blanks trim to nothing and are reported as empty, while blanks around a real name are no
  // issue.
  EXPECT_EQ(settings::interfaceNameIssue("   ", en()), "Interface name cannot be empty");
  EXPECT_EQ(settings::interfaceNameIssue(" eth0 ", en()), std::nullopt);
}

TEST(UserAgents, TheDefaultListOnFreshSettings) {
  // An object without keys leaves each setting at its default, as on a first start.
  const AppSettingProps fresh = AppSettingProps::fromJson(Json::object());
  EXPECT_EQ(fresh.userAgents, (TextList{"dirar-verge/v2.4.2", "DirarforWindows/0.19.23"}));
  // With no choice made, nothing is appended and the list shows as stored.
  EXPECT_EQ(settings::visibleUserAgents(fresh.userAgents, std::nullopt), fresh.userAgents);
}

TEST(UserAgents, EntriesDropRepeatsAndAppendAMissingChoice) {
  // The second "a" is dropped, and the choice "c" is added at the end because the list lacks it,
  // so a chosen entry has a row to show.
  EXPECT_EQ(settings::visibleUserAgents({"a", "b", "a"}, std::string("c")), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(settings::visibleUserAgents({"a", "b"}, std::string("b")), (std::vector<std::string>{"a", "b"}));
}

TEST(UserAgents, TheDialogRefusesEmptyDuplicateAndControlCharacters) {
  const std::vector<std::string> shown{"a", "b"};
  const QString ua = "User-Agent";
  // Each row holds the typed text, the entry being edited if there is one, and the expected issue.
  // Trimming comes first, so a trailing CR is gone before control characters are looked for. A
  // line break inside the text stays and is refused, since it would end the User-Agent header and
  // start another.
  const std::vector<std::tuple<QString, std::optional<std::string>, std::optional<QString>>> cases{
      {"   ", std::nullopt, en().emptyTip(ua)},
      {"a", std::nullopt, en().existsTip(ua)},
      {"  a ", std::nullopt, en().existsTip(ua)},
      {" a ", std::string("a"), std::nullopt},  // its own text
      {"b", std::string("a"), en().existsTip(ua)},
      {"curl/8\nX-Injected: 1", std::nullopt, en().controlCharactersTip(ua)},
      {"curl/8\r", std::nullopt, std::nullopt},  // trailing CR goes with the trim
      {"curl/8\r\nHost: x", std::nullopt, en().controlCharactersTip(ua)},
      {"tab\tinside", std::nullopt, en().controlCharactersTip(ua)},
      {"curl/8.4", std::nullopt, std::nullopt},
  };
  for (const auto& [text, editing, want] : cases)
    EXPECT_EQ(settings::userAgentIssue(text, shown, editing, en()), want) << text.toStdString();
}

TEST(UserAgents, EditMovesTheChoiceAndDeleteClearsIt) {
  const std::vector<std::string> shown{"a", "b", "c"};
  // Saving the same text again yields no value, so the caller has nothing to write.
  EXPECT_EQ(settings::userAgentEdited(shown, std::string("b"), "b", "b"), std::nullopt);
  const auto edited = settings::userAgentEdited(shown, std::string("b"), "b", "x");
  ASSERT_TRUE(edited);
  // The new text takes the old one's place, so the order is kept, unlike an edited SSID, which
  // moves to the end.
  EXPECT_EQ(edited->list, (TextList{"a", "x", "c"}));
  // The choice is an optional inside an optional. An empty outer one means to leave the choice
  // alone, and an empty inner one means to clear it. Here "b" was both chosen and edited, so the
  // choice follows to "x".
  EXPECT_EQ(edited->choice, std::optional<std::optional<std::string>>(std::string("x")));
  // The choice is "a" and the edit concerns "b", so the choice is left alone.
  EXPECT_EQ(settings::userAgentEdited(shown, std::string("a"), "b", "x")->choice, std::nullopt);
  const auto deleted = settings::userAgentDeleted(shown, std::string("c"), "c");
  EXPECT_EQ(deleted.list, (TextList{"a", "b"}));
  // The outer value is set and the inner one is empty: the chosen entry was deleted, so the choice
  // is to be cleared.
  EXPECT_EQ(deleted.choice, std::optional<std::optional<std::string>>(std::optional<std::string>()));
  // Without a choice there is nothing to clear, which is reported as no change.
  EXPECT_EQ(settings::userAgentDeleted(shown, std::nullopt, "a").choice, std::nullopt);
}

TEST(Ssids, EmptyOnTheTrimmedTextDuplicatesOnTheExactText) {
  const TextList list{"home", "office"};
  // Blanks count as part of a network's name, so trimming is used only to find a name that is
  // empty. The comparison with the list takes the text as typed.
  EXPECT_EQ(settings::ssidIssue("   ", list, std::nullopt, en()), en().emptyTip("SSID"));
  EXPECT_EQ(settings::ssidIssue("", list, std::nullopt, en()), en().emptyTip("SSID"));
  EXPECT_EQ(settings::ssidIssue("home", list, std::nullopt, en()), en().existsTip("SSID"));
  EXPECT_EQ(settings::ssidIssue(" home ", list, std::nullopt, en()), std::nullopt);  // another network
  // The name being edited does not count as a duplicate of itself.
  EXPECT_EQ(settings::ssidIssue("home", list, std::string("home"), en()), std::nullopt);
}

TEST(Ssids, AnEditedNameMovesToTheEndAndAnUnchangedOneWritesNothing) {
  // The old name is removed and the new one added at the end: a, b, c with a changed to d becomes
  // b, c, d.
  EXPECT_EQ(settings::ssidsAfterPut({"a", "b", "c"}, std::string("a"), "d"), (TextList{"b", "c", "d"}));
  // With no old name this is a plain add, and the blanks are stored as typed.
  EXPECT_EQ(settings::ssidsAfterPut({"a", "b"}, std::nullopt, " a "), (TextList{"a", "b", " a "}));
  EXPECT_EQ(settings::ssidsAfterPut({"a", "b"}, std::string("a"), "a"), std::nullopt);
  EXPECT_EQ(settings::withoutNames({"a", "b", "c"}, {"a", "c"}), (TextList{"b"}));
  const std::set<std::string> all{"a", "b"};
  // One of two selected fills the selection; the next line shows that a full selection is emptied.
  EXPECT_EQ(settings::selectAllToggled({"a", "b"}, {"a"}), all);
  EXPECT_TRUE(settings::selectAllToggled({"a", "b"}, all).empty());
}

TEST(FilterForm, IssuesComeInOrderAndLabelsCompareExactly) {
  using settings::FilterField;
  using settings::FilterIssue;
  const std::set<std::string> taken{"HK"};
  EXPECT_EQ(settings::filterIssue("  ", "", taken, std::nullopt, en()),
            (FilterIssue{FilterField::label, "Label cannot be empty"}));
  // The regex is empty too, but the label's issue comes first and only one is returned.
  EXPECT_EQ(settings::filterIssue("HK", "", taken, std::nullopt, en()),
            (FilterIssue{FilterField::label, "Label already exists"}));
  // "hk" differs from the taken "HK" in case, so the label passes and the regex is looked at next.
  EXPECT_EQ(settings::filterIssue("hk", " ", taken, std::nullopt, en()),
            (FilterIssue{FilterField::regex, "Regex cannot be empty"}));
  // The core's text is passed in as an argument and is used once the form's own checks have
  // passed.
  EXPECT_EQ(settings::filterIssue("hk", "(", taken, QString("missing )"), en()),
            (FilterIssue{FilterField::regex, "missing )"}));
  EXPECT_EQ(settings::filterIssue(" hk ", "x", taken, std::nullopt, en()), std::nullopt);
}

TEST(FilterForm, EditingReplacesEveryFilterWithTheLabelInPlace) {
  const Filters lib{{"A", "a"}, {"B", "b"}, {"A", "a2"}};
  // Labels need not be unique in the list. The edited label is left out of the taken ones, so a
  // filter can be saved under its own name.
  EXPECT_EQ(settings::takenFilterLabels(lib, std::string("A")), (std::set<std::string>{"B"}));
  // Both filters labelled A, at the first and third place, become the new one, and B stays between
  // them.
  EXPECT_EQ(settings::filtersAfterPut(lib, std::string("A"), Filter{"C", "c"}),
            (Filters{{"C", "c"}, {"B", "b"}, {"C", "c"}}));
  EXPECT_EQ(settings::filtersAfterPut(lib, std::nullopt, Filter{"D", "d"}).back(), (Filter{"D", "d"}));
  EXPECT_EQ(settings::filtersWithout(lib, {"A"}), (Filters{{"B", "b"}}));
}

TEST(LoopbackTool, OnlyARegularFileBesideTheExecutableIsStarted) {
  QTemporaryDir dir;
  const std::filesystem::path folder = dir.path().toStdString();
  EXPECT_EQ(settings::loopbackToolPath(folder), std::nullopt);
  // A test that the path merely exists would accept this folder, so the file type has to be
  // checked as well.
  std::filesystem::create_directory(folder / settings::kLoopbackTool);  // a folder of that name
  EXPECT_EQ(settings::loopbackToolPath(folder), std::nullopt);
  // The folder has to go first, because a file cannot be opened for writing under the same name.
  std::filesystem::remove(folder / settings::kLoopbackTool);
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // next line looks for it.
  std::ofstream(folder / settings::kLoopbackTool) << "x";
  EXPECT_EQ(settings::loopbackToolPath(folder), folder / settings::kLoopbackTool);
  // An empty folder gives no tool, so the bare file name is not looked up in the working
  // directory.
  EXPECT_EQ(settings::loopbackToolPath({}), std::nullopt);
  // The quotes keep a path with blanks together as one argument on a command line.
  EXPECT_EQ(settings::quotedPath("C:/Program Files/Q/EnableLoopback.exe"),
            "\"C:/Program Files/Q/EnableLoopback.exe\"");
}

}  // namespace
}  // namespace quorvex
