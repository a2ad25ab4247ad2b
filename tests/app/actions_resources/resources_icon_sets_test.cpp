// Updating everything at once, the automatic update of what is due, and
// the icon-set imports and sync, over in-memory lists.
#include "app/providers/actions/icon_sets_action.h"
#include "app/providers/actions/resources_action.h"
#include "tests/app/actions_resources/resources_fixture.h"

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// One hour in the unit of DateTime::micros: 3600 seconds times 1,000,000.
constexpr Int kHour = 3'600'000'000;

// Ages are counted back from the moment of the call, so hoursAgo(30) is past a 24 hour interval
// whatever day the test runs.
DateTime hoursAgo(Int hours) {
  DateTime t = localNow();
  t.micros -= hours * kHour;
  return t;
}

// The hooks read these fields when they are called, not when the action is built, so a test can
// change the lists, the patch or the connection between two runs and keep the same action.
struct ResourcesActionTest : ResourcesFixture {
  std::unique_ptr<ResourcesAction> resources;
  std::vector<IconSet> sets;
  std::vector<Script> scripts;
  std::vector<DirarProvider> providers;
  // Cache file details by provider id. The hook looks them up with operator[], so an id that was
  // not set reads as nullopt, the same as a provider with no file.
  std::map<Int, std::optional<FileInfo>> ruleFiles;
  PatchDirarConfig patch;
  bool connected = true;
  // What was updated, in order, under the text handed to run(): a bare geo name, or a kind and a
  // label such as "icon Flags".
  std::vector<std::string> ran;
  // Holds the same texts as ran, prefix included: "rule ads" makes that provider fail, while "ads"
  // alone would match nothing.
  std::set<std::string> failing;
  std::optional<Completer<void>> heldGeo;

  void SetUp() override {
    ResourcesFixture::SetUp();
    ResourcesEnvironment e;
    e.iconSets = [this] { return Task<std::vector<IconSet>>::fromValue(sets); };
    e.scripts = [this] { return Task<std::vector<Script>>::fromValue(scripts); };
    e.ruleProviders = [this] { return Task<std::vector<DirarProvider>>::fromValue(providers); };
    e.patch = [this] { return patch; };
    e.coreConnected = [this] { return connected; };
    e.ruleFileInfo = [this](DirarProvider p) { return Task<std::optional<FileInfo>>::fromValue(ruleFiles[p.id]); };
    e.updateGeoQuietly = [this](GeoResource r) { return run(std::string(enumName(r))); };
    e.syncIconSet = [this](IconSet s) { return run("icon " + s.name); };
    e.refreshRuleProvider = [this](DirarProvider p) { return run("rule " + p.label); };
    e.updateScript = [this](Script s) { return run("script " + s.label); };
    resources = std::make_unique<ResourcesAction>(*ctx, std::move(e));
  }
  void TearDown() override {
    // The action was built on the fixture's ctx, so it has to go before the base class tears down.
    resources.reset();
    ResourcesFixture::TearDown();
  }
  // Records the item before deciding whether it fails, so a failed update still appears in ran.
  // The failure travels inside the returned task instead of being thrown from the hook, as a real
  // asynchronous update would report it.
  Task<void> run(const std::string& what) {
    ran.push_back(what);
    if (failing.count(what)) return Task<void>::fromError(std::make_exception_ptr(MessageException(what + " broke")));
    return Task<void>::done();
  }
  static IconSet iconSet(Int id, const std::string& name, const std::string& url) {
    IconSet s;
    s.id = id;
    s.name = name;
    s.url = url;
    return s;
  }
  // A script without a remote source has no url at all, whereas icon sets and rule providers mark
  // the same thing with an empty string.
  static Script script(Int id, const std::string& label, std::optional<std::string> url) {
    Script s;
    s.id = id;
    s.label = label;
    s.url = std::move(url);
    return s;
  }
  static DirarProvider rule(Int id, const std::string& label, const std::string& url) {
    DirarProvider p;
    p.id = id;
    p.label = label;
    p.url = url;
    return p;
  }
};

// Each list holds one item with a URL and one without, and one failure falls early in the run and
// another late, so stopping at the first error would show.
TEST_F(ResourcesActionTest, UpdateAllRunsEveryRemoteItemAndReportsFailuresAsLines) {
  sets = {iconSet(1, "Flags", "https://e.com/flags.json"), iconSet(2, "Local", "")};
  scripts = {script(3, "fix", "https://e.com/fix.js"), script(4, "mine", std::nullopt)};
  providers = {rule(5, "ads", "https://e.com/ads.yaml"), rule(6, "own", "")};
  failing = {"GEOSITE", "rule ads"};
  const std::vector<UpdatingMessage> messages = pump(resources->updateAll());
  // "Local", "mine" and "own" are missing because they have nowhere to download from. Rule
  // providers come before scripts here; the automatic update takes them the other way round.
  EXPECT_EQ(ran, (std::vector<std::string>{"MMDB", "ASN", "GEOIP", "GEOSITE", "icon Flags", "rule ads", "script fix"}));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].label, "GEOSITE");
  EXPECT_EQ(messages[0].message, "GEOSITE broke");
  // The message carries the provider's own label, not the "rule ads" text that run() recorded.
  EXPECT_EQ(messages[1].label, "ads");
  EXPECT_TRUE(marks().state()->empty()) << "single updates end their marks";
}

TEST_F(ResourcesActionTest, UpdateAllSkipsAnItemAlreadyBeingUpdated) {
  sets = {iconSet(1, "Flags", "https://e.com/flags.json")};
  // Should the marked set be updated after all, it would show twice: in ran and as a failure
  // message.
  failing = {"icon Flags"};
  // The mark's key is the kind and the id, so this stands for an update of set 1 already under
  // way. The token is needed to end that same mark.
  const auto token = marks().start("icon_set_1");
  const std::vector<UpdatingMessage> messages = pump(resources->updateAll());
  EXPECT_EQ(ran, (std::vector<std::string>{"MMDB", "ASN", "GEOIP", "GEOSITE"}));
  EXPECT_TRUE(messages.empty());
  marks().stop("icon_set_1", token);
}

TEST_F(ResourcesActionTest, ASingleUpdateHoldsItsMarkAndPassesItsFailureOn) {
  Completer<void> held;
  // Swapping the hook on the live action leaves the update open until the test answers it, which
  // gives a moment to look at the mark.
  resources->environment().syncIconSet = [&held](IconSet) { return held.task(); };
  auto updating = resources->updateIconSet(iconSet(1, "Flags", "https://e.com/flags.json"));
  // Brings the update as far as its wait on the held task; pump would wait for an end that cannot
  // come yet.
  vs.runUntilIdle();
  EXPECT_TRUE(marked("icon_set_1"));
  held.completeError(std::make_exception_ptr(MessageException("offline")));
  // A single update hands the error to its caller, unlike updateAll, which turns it into a
  // message. The mark has to end on this path too, or the item would look busy and be skipped by
  // later runs.
  EXPECT_THROW(pump(updating), MessageException);
  EXPECT_FALSE(marked("icon_set_1"));
}

// With an interval of 24 hours, ages of 2, 1 and 3 hours are not due, 30 and 25 hours are, and an
// item with no recorded time is due at once. Icon sets and scripts go by lastUpdateTime, rule
// providers by the date of their cache file.
TEST_F(ResourcesActionTest, AutoUpdateRunsOnlyWhatIsDueAndOnlyWithGeoAutoUpdateOn) {
  patch.geoUpdateInterval = 24;
  sets = {iconSet(1, "fresh", "https://e.com/a.json"), iconSet(2, "old", "https://e.com/b.json"),
          iconSet(3, "never", "https://e.com/c.json"), iconSet(4, "local", "")};
  sets[0].lastUpdateTime = hoursAgo(2);
  sets[1].lastUpdateTime = hoursAgo(30);
  scripts = {script(5, "stale", "https://e.com/s.js"), script(6, "new", "https://e.com/t.js")};
  scripts[0].lastUpdateTime = hoursAgo(25);
  scripts[1].lastUpdateTime = hoursAgo(1);
  providers = {rule(7, "missing", "https://e.com/m.yaml"), rule(8, "kept", "https://e.com/k.yaml")};
  ruleFiles[7] = std::nullopt;  // no cache file yet: due at once
  ruleFiles[8] = FileInfo{10, hoursAgo(3)};

  // The disabled run comes first, while several items are due, so an empty ran can come from
  // nothing but the switch.
  patch.geoAutoUpdate = false;
  pump(resources->autoUpdate());
  EXPECT_TRUE(ran.empty()) << "no geo auto-update: nothing, icon sets and scripts included";

  patch.geoAutoUpdate = true;
  // The failing item is the first one due, so the three after it show that the run carried on.
  failing = {"icon old"};
  pump(resources->autoUpdate());
  EXPECT_EQ(ran, (std::vector<std::string>{"icon old", "icon never", "script stale", "rule missing"}));
  EXPECT_TRUE(hasWarning("auto update old: ")) << "a failed item is logged and the run goes on";
  EXPECT_FALSE(resources->autoUpdating());

  // The stubbed updates change no time stamps, so the same items are due again and the rule
  // provider is the one difference. "icon old" is still set to fail, which does not end this run
  // either.
  ran.clear();
  connected = false;
  pump(resources->autoUpdate());
  EXPECT_EQ(ran, (std::vector<std::string>{"icon old", "icon never", "script stale"}))
      << "without the core the run ends after the scripts";
}

TEST_F(ResourcesActionTest, ASecondAutoUpdateWhileOneRunsReturnsAtOnce) {
  patch.geoAutoUpdate = true;
  // No lastUpdateTime, so the set is due whatever the interval is.
  sets = {iconSet(1, "slow", "https://e.com/a.json")};
  Completer<void> slow;
  resources->environment().syncIconSet = [&slow, this](IconSet) {
    ran.push_back("slow");
    return slow.task();
  };
  auto first = resources->autoUpdate();
  vs.runUntilIdle();
  EXPECT_TRUE(resources->autoUpdating());
  // This pump can finish while the first run still waits, so the second call neither queues behind
  // it nor starts the item again: ran stays at one entry.
  pump(resources->autoUpdate());
  EXPECT_EQ(ran.size(), 1u);
  // Releases the first run; the busy flag must drop with it, or no later automatic update could
  // start.
  slow.complete();
  pump(first);
  EXPECT_FALSE(resources->autoUpdating());
}

// The loaded list and the stored list are both served from sets, so a change made there by a test
// is what the action finds at its next look.
struct IconSetsActionTest : ResourcesFixture {
  std::unique_ptr<IconSetsAction> icons;
  std::vector<IconSet> sets;
  std::map<std::string, std::string> documents;
  // While set, it takes the place of documents: the download stays open until the test completes
  // it.
  std::optional<Completer<std::string>> heldDownload;
  // Starts well away from the id 1 that a test gives by hand, so a new set cannot replace that one
  // by accident.
  Int nextId = 50;

  void SetUp() override {
    ResourcesFixture::SetUp();
    IconSetsEnvironment e;
    e.downloadText = [this](std::string url) -> Task<std::string> {
      if (heldDownload) return heldDownload->task();
      auto it = documents.find(url);
      if (it == documents.end())
        return Task<std::string>::fromError(std::make_exception_ptr(MessageException("404 " + url)));
      return Task<std::string>::fromValue(it->second);
    };
    e.loadedSets = [this]() -> std::optional<std::vector<IconSet>> { return sets; };
    e.storedSets = [this] { return Task<std::vector<IconSet>>::fromValue(sets); };
    // Replaces a set with the same id in its place and otherwise appends, so after a fresh import
    // the new set is sets.back().
    e.putSet = [this](IconSet s) {
      bool replaced = false;
      for (auto& q : sets)
        if (q.id == s.id) q = s, replaced = true;
      if (!replaced) sets.push_back(s);
      return Task<void>::done();
    };
    e.newId = [this] { return nextId++; };
    icons = std::make_unique<IconSetsAction>(*ctx, std::move(e));
  }
  void TearDown() override {
    icons.reset();
    ResourcesFixture::TearDown();
  }
  // Builds the text by joining, without escaping, so the arguments must hold no quotes or
  // backslashes. document("", "cn") has a name field that is present but empty, and one icon named
  // "cn".
  static std::string document(const std::string& name, const std::string& icon) {
    return R"({"name":")" + name + R"(","icons":[{"url":"https://e.com/)" + icon + R"(.png","name":")" + icon + R"("}]})";
  }
};

// The cases run down the fallbacks: a blank document name counts as none, just the last extension
// is cut ("archive.tar.json" gives "archive.tar"), a leading dot does not start an extension, and
// a blank file name ends at the fixed title.
TEST_F(IconSetsActionTest, AnImportedFileIsNamedByItsDocumentElseByItsFileName) {
  struct Case {
    std::string fileName;
    std::string documentName;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"flags.json", "World flags", "World flags"},
      {"flags.json", "  ", "flags"},
      {"archive.tar.json", "", "archive.tar"},
      {".hidden", "", ".hidden"},
      {" ", "", "Icon sets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    // The list is not cleared between cases. An imported file has no URL to match an older set by,
    // so it is stored as a new one at the end.
    const IconSet set = pump(icons->importContent(c.fileName, document(c.documentName, "cn")));
    EXPECT_EQ(set.name, c.expected);
    EXPECT_TRUE(set.url.empty());
    ASSERT_EQ(set.icons.size(), 1u);
    EXPECT_TRUE(set.lastUpdateTime.has_value());
    EXPECT_EQ(sets.back(), set);
  }
}

// The four texts fail in different ways: no name and no icons, a name without icons, valid JSON
// that is not an object, and no JSON at all. The caller gets the same message for them.
TEST_F(IconSetsActionTest, ADocumentThatIsNoIconSetIsRefusedAndNothingIsStored) {
  for (const std::string& text : {std::string(R"({"icons":[]})"), std::string(R"({"name":"x"})"), std::string("[1,2]"),
                                 std::string("<html>no JSON</html>")}) {
    SCOPED_TRACE(text);
    // Caught by hand because the exact wording is checked, not just the type.
    try {
      pump(icons->importContent("a.json", text));
      ADD_FAILURE() << "accepted";
    } catch (const MessageException& e) {
      EXPECT_STREQ(e.what(), "Not a valid icon set");
    }
  }
  EXPECT_TRUE(sets.empty());
}

// The first import gets id 50. The second finds the set by its URL, so it keeps 50, takes the
// given name and swaps icon "cn" for "us" instead of adding a second row.
TEST_F(IconSetsActionTest, ImportingAUrlAlreadyStoredSyncsThatSetUnderTheGivenName) {
  documents["https://e.com/sets/flags.json"] = document("", "cn");
  const IconSet first = pump(icons->importUrl("https://e.com/sets/flags.json", ""));
  EXPECT_EQ(first.name, "flags") << "the URL's file name without its extension";
  documents["https://e.com/sets/flags.json"] = document("", "us");
  const IconSet again = pump(icons->importUrl("https://e.com/sets/flags.json", "Flags"));
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.name, "Flags");
  EXPECT_EQ(sets[0].icons.front().name, "us");
}

// After the download, sync has to look at the stored set again. Saving the set it was called with
// would bring back a deleted one or undo an edit.
TEST_F(IconSetsActionTest, AChangeMadeDuringTheDownloadWins) {
  struct Case {
    const char* name;
    // Runs after the download has started and before it is answered.
    std::function<void(std::vector<IconSet>&)> meanwhile;
    std::function<void(const IconSet& result, const std::vector<IconSet>& stored)> check;
  };
  const std::vector<Case> cases = {
      {"deleted", [](std::vector<IconSet>& s) { s.clear(); },
       [](const IconSet& r, const std::vector<IconSet>& s) {
         // Nothing is put back, and the caller still gets a set, without the downloaded icons.
         EXPECT_TRUE(s.empty());
         EXPECT_TRUE(r.icons.empty()) << "the set as it was handed in";
       }},
      {"pointed elsewhere", [](std::vector<IconSet>& s) { s[0].url = "https://e.com/other.json"; },
       [](const IconSet& r, const std::vector<IconSet>& s) {
         // The icons came from the old URL and do not belong to the new one, so they are dropped
         // and the edited row is returned untouched.
         EXPECT_EQ(r, s[0]);
         EXPECT_TRUE(s[0].icons.empty());
       }},
      {"renamed", [](std::vector<IconSet>& s) { s[0].name = "Renamed"; },
       [](const IconSet& r, const std::vector<IconSet>& s) {
         // A new name does not make the download stale: the icons are stored and the new name
         // stays.
         EXPECT_EQ(r.name, "Renamed");
         EXPECT_EQ(s[0].icons.size(), 1u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IconSet set;
    set.id = 1;
    set.name = "Flags";
    set.url = "https://e.com/flags.json";
    sets = {set};
    heldDownload.emplace();
    auto syncing = icons->sync(set);
    // Lets sync reach its wait on the download, so that the change below falls in the middle of
    // it.
    vs.runUntilIdle();
    c.meanwhile(sets);
    heldDownload->complete(document("", "cn"));
    // The completer can go once it is answered, since sync already holds the task. The next case
    // makes a new one.
    heldDownload.reset();
    const IconSet result = pump(syncing);
    c.check(result, sets);
  }
}

}  // namespace
