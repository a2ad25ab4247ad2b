// The rule-set library action over an in-memory library, the scripted
// core's compile (which writes the files the real core would) and files in a
// scratch folder.
#include "app/models/name_refs.h"
#include "app/providers/actions/dirar_providers_action.h"
#include "tests/app/actions_resources/resources_fixture.h"

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// The library's hooks work on plain lists, while its files are real ones in the cache folder, so
// the tests can check both what is stored and what is left on disk.
struct RuleSetLibraryTest : ResourcesFixture {
  std::unique_ptr<DirarProvidersAction> library;
  std::vector<DirarProvider> entries;
  // Rows from writeRow are kept apart from entries, so a repair by prepare can be told from an
  // ordinary put.
  std::vector<DirarProvider> rowsWritten;
  std::map<Int, std::vector<Rule>> rules;
  std::vector<bool> applies;  // force of each debounced apply
  // The behaviour and format that the scripted core reports. compileAnswer also decides from them
  // which files appear on disk.
  std::pair<std::string, std::string> detected{"domain", "yaml"};
  // While set, the reply to a compile waits for held->answer; the files are already written by
  // then.
  std::optional<HeldReply> held;

  void SetUp() override {
    ResourcesFixture::SetUp();
    core.answers[CoreMethod::ruleSetCompile] = [this](const Json& a) { return compileAnswer(a); };
    DirarProvidersEnvironment e = DirarProvidersEnvironment::defaults(*container);
    e.cacheDir = [this] { return Task<std::string>::fromValue(cache()); };
    e.loadedProviders = [this]() -> std::optional<std::vector<DirarProvider>> { return entries; };
    e.storedProviders = [this] { return Task<std::vector<DirarProvider>>::fromValue(entries); };
    e.putProvider = [this](DirarProvider p) {
      bool replaced = false;
      for (auto& q : entries)
        if (q.id == p.id) q = p, replaced = true;
      if (!replaced) entries.push_back(p);
      return Task<void>::done();
    };
    e.delProvider = [this](Int id) {
      std::erase_if(entries, [id](const DirarProvider& p) { return p.id == id; });
      return Task<void>::done();
    };
    e.writeRow = [this](DirarProvider p) {
      rowsWritten.push_back(p);
      return Task<void>::done();
    };
    // Takes the id from the container and looks it up in profiles. No id, or an id with no
    // profile, means no current profile.
    e.currentProfile = [this]() -> std::optional<Profile> {
      const auto id = container->read(state::currentProfileIdProvider);
      for (const auto& p : profiles)
        if (id && p.id == *id) return p;
      return std::nullopt;
    };
    e.profiles = [this] { return profiles; };
    e.profileRules = [this](Int id) { return Task<std::vector<Rule>>::fromValue(rules[id]); };
    // No groups anywhere, so a set counts as used through rules or the DNS policy alone.
    e.profileGroups = [](Int) { return Task<std::vector<ProxyGroup>>::fromValue({}); };
    // Searches the rules of every profile, current or not, and gives a profile once however many
    // of its rules name the set.
    e.profileIdsUsingRuleSet = [this](std::string name) {
      std::set<Int> ids;
      for (const auto& [id, list] : rules)
        for (const auto& r : list)
          for (const auto& n : ruleSetsOf(r))
            if (n == name) ids.insert(id);
      return Task<std::set<Int>>::fromValue(ids);
    };
    e.applyProfileDebounce = [this](bool force) { applies.push_back(force); };
    library = std::make_unique<DirarProvidersAction>(*ctx, std::move(e));
  }
  void TearDown() override {
    library.reset();
    ResourcesFixture::TearDown();
  }
  std::string cache() const { return dir("providers/rules"); }

  // Stands in for the core's compile: first the files, then the answer. An empty URL means the
  // named file is already there, so nothing is written over it.
  Task<CoreResult> compileAnswer(const Json& a) {
    const std::string name = a.at("name");
    const std::string url = a.at("url");
    // The core downloads into the named file, and writes the compiled form
    // beside it for domain and ipcidr sets.
    if (!url.empty()) writeFile(cache() + "/" + name, QByteArray("payload:\n  - example.com\n"));
    // "domain" with "yaml" gives a .mrs file beside the text. "classical" gives none, and a set
    // that is already "mrs" needs none.
    if (detected.first != "classical" && detected.second != "mrs") writeFile(cache() + "/" + name + ".mrs", "MRS");
    const Json answer{{"behavior", detected.first}, {"format", detected.second}};
    // Checked after the files are written, so a test that holds the reply has files on disk which
    // the library must then keep or remove.
    if (held) {
      Task<CoreResult> pending = held->hook()(a);
      return pending;
    }
    return Task<CoreResult>::fromValue(CoreResult{answer, {}});
  }

  static DirarProvider entry(Int id, const std::string& label, const std::string& url) {
    DirarProvider p;
    p.id = id;
    p.label = label;
    p.url = url;
    return p;
  }
  // For "ads" the profile gets the single rule RULE-SET,ads,DIRECT. The tests that call this count
  // on the profile being the current one, since a reapply is expected for it.
  Profile& customProfileUsing(const std::string& ruleSet) {
    Profile& p = addProfile(ProfileType::custom);
    rules[p.id] = {Rule::parse("RULE-SET," + ruleSet + ",DIRECT", 1)};
    return p;
  }
  // Settles after the put, so that follow-up work such as a reload or an apply is recorded before
  // the test looks.
  DirarProvider put(DirarProvider p, DirarProvidersAction::PutOptions o = {}) {
    auto putting = library->putProvider(std::move(p), std::move(o));
    const DirarProvider out = pump(putting);
    settle();
    return out;
  }
  std::optional<DirarProvider> find(Int id) const {
    for (const auto& p : entries)
      if (p.id == id) return p;
    return std::nullopt;
  }
};

// The first entry starts without a behaviour from the core and must come back with the detected
// one. The second has nothing to fetch, so it has to equal a freshly built entry field for field.
TEST_F(RuleSetLibraryTest, ANewEntryWithAUrlIsFetchedOneWithoutIsStoredAsItIs) {
  const DirarProvider made = put(entry(1, "ads", "https://example.com/ads.yaml"));
  ASSERT_EQ(core.count(CoreMethod::ruleSetCompile), 1);
  const Json& args = core.last(CoreMethod::ruleSetCompile)->arguments;
  EXPECT_EQ(args.at("name"), made.fileName()) << "a bare name inside the cache folder";
  EXPECT_EQ(args.at("url"), "https://example.com/ads.yaml");
  EXPECT_EQ(made.behavior, RuleProviderBehavior::domain);
  EXPECT_EQ(find(1), made);
  // The default detection is domain and yaml, for which the compiled file is expected.
  EXPECT_TRUE(exists(made.compiledPath(cache())));

  core.calls.clear();
  const DirarProvider local = put(entry(2, "mine", ""));
  EXPECT_EQ(core.count(CoreMethod::ruleSetCompile), 0);
  EXPECT_EQ(find(2), local);
  EXPECT_EQ(local, entry(2, "mine", ""));
}

TEST_F(RuleSetLibraryTest, RenamingOnlyMakesNoCoreCallAndReappliesWithoutForce) {
  customProfileUsing("ads");
  const DirarProvider stored = put(entry(1, "ads", "https://example.com/ads.yaml"));
  // The first put leaves its own traces in both records, so they are emptied before the step under
  // test.
  applies.clear();
  core.calls.clear();
  DirarProvider renamed = stored;
  renamed.label = "adverts";
  DirarProvidersAction::PutOptions o;
  o.previous = stored;
  put(renamed, o);
  EXPECT_EQ(core.count(CoreMethod::ruleSetCompile), 0);
  EXPECT_EQ(find(1)->label, "adverts");
  // One apply, not forced: the label changed but the rule set's content did not.
  EXPECT_EQ(applies, std::vector<bool>{false}) << "the profile named the old label";
}

// Both puts send the same entry; what the core detects makes the difference. Detected as before,
// the running provider is told to reload. Detected as ipcidr, the profile itself is applied again.
TEST_F(RuleSetLibraryTest, ARefreshReloadsAnUnchangedEntryAndReappliesAChangedOne) {
  customProfileUsing("ads");
  const DirarProvider stored = put(entry(1, "ads", "https://example.com/ads.yaml"));
  applies.clear();
  DirarProvidersAction::PutOptions o;
  o.previous = stored;
  // Without this an entry equal to its previous state would not be fetched again.
  o.refresh = true;
  put(stored, o);
  EXPECT_EQ(core.count(CoreMethod::providerUpdate), 1);
  EXPECT_EQ(core.last(CoreMethod::providerUpdate)->arguments.at("name"), "ads");
  EXPECT_TRUE(applies.empty());

  detected = {"ipcidr", "text"};
  put(stored, o);
  EXPECT_EQ(find(1)->behavior, RuleProviderBehavior::ipcidr);
  // Still the one reload from the first refresh, so a changed entry is applied and not reloaded as
  // well.
  EXPECT_EQ(core.count(CoreMethod::providerUpdate), 1);
  EXPECT_EQ(applies, std::vector<bool>{true});
}

// The put succeeds although the reload fails: the error becomes a warning, and the forced apply
// takes the reload's place.
TEST_F(RuleSetLibraryTest, AFailedReloadFallsBackToAForcedApply) {
  customProfileUsing("ads");
  const DirarProvider stored = put(entry(1, "ads", "https://example.com/ads.yaml"));
  applies.clear();
  core.fail(CoreMethod::providerUpdate, "provider_missing", "no such provider");
  DirarProvidersAction::PutOptions o;
  o.previous = stored;
  o.refresh = true;
  put(stored, o);
  EXPECT_EQ(applies, std::vector<bool>{true});
  EXPECT_TRUE(hasWarning("reload ads failed: "));
}

// The file name depends on the URL, so a, the first address, and b, the second, have different
// paths. The files of the first would stay behind as strays if the put did not remove them.
TEST_F(RuleSetLibraryTest, ANewUrlClearsThePreviousFilesAndAClassicalSetHasNoCompiledFile) {
  const DirarProvider first = put(entry(1, "ads", "https://example.com/a.yaml"));
  ASSERT_TRUE(exists(first.path(cache())));
  detected = {"classical", "yaml"};
  DirarProvider moved = first;
  moved.url = "https://example.com/b.yaml";
  // A compiled file left from an earlier detection goes too.
  writeFile(moved.compiledPath(cache()), "old");
  DirarProvidersAction::PutOptions o;
  o.previous = first;
  const DirarProvider next = put(moved, o);
  EXPECT_FALSE(exists(first.path(cache())));
  EXPECT_FALSE(exists(first.compiledPath(cache())));
  EXPECT_TRUE(exists(next.path(cache())));
  EXPECT_FALSE(exists(next.compiledPath(cache())));
  // With no compiled form, the core is pointed at the text file itself.
  EXPECT_EQ(next.corePath(cache()), next.path(cache()));
}

TEST_F(RuleSetLibraryTest, AnEntryDeletedWhileItCompilesIsNotStoredAndItsFilesGo) {
  const DirarProvider stored = put(entry(1, "ads", "https://example.com/a.yaml"));
  // Set after the first put, so that just the second compile waits.
  held.emplace();
  DirarProvider moved = stored;
  moved.url = "https://example.com/b.yaml";
  DirarProvidersAction::PutOptions o;
  o.previous = stored;
  auto putting = library->putProvider(moved, o);
  // The put cannot finish while the reply is held, so it is settled and not pumped. The check
  // below makes sure the compile was really reached.
  settle();
  ASSERT_TRUE(held->completer);
  // Deletes the entry in the gap between the compile's files and its reply. Storing the result
  // afterwards would bring the entry back.
  pump(library->delProvider(stored));
  held->answer(Json{{"behavior", "domain"}, {"format", "yaml"}});
  const DirarProvider out = pump(putting);
  settle();
  EXPECT_TRUE(entries.empty());
  // The caller still gets the entry it asked for, even though nothing was kept.
  EXPECT_EQ(out.url, moved.url);
  EXPECT_FALSE(exists(moved.path(cache())));
  EXPECT_FALSE(exists(moved.compiledPath(cache())));
  EXPECT_FALSE(exists(stored.path(cache())));
}

// The result is a merge: the label comes from the stored entry as it is when the reply arrives,
// the behaviour from the reply. Storing the entry that was passed in would undo the rename.
TEST_F(RuleSetLibraryTest, ARenameMadeDuringTheCompileSurvives) {
  const DirarProvider stored = put(entry(1, "ads", "https://example.com/a.yaml"));
  held.emplace();
  DirarProvidersAction::PutOptions o;
  o.previous = stored;
  // The entry is unchanged, so it takes a refresh to start a compile that can be held.
  o.refresh = true;
  auto putting = library->putProvider(stored, o);
  settle();
  entries.front().label = "renamed";
  held->answer(Json{{"behavior", "ipcidr"}, {"format", "yaml"}});
  const DirarProvider out = pump(putting);
  EXPECT_EQ(out.label, "renamed");
  EXPECT_EQ(out.behavior, RuleProviderBehavior::ipcidr);
  EXPECT_EQ(find(1), out);
}

// Uploaded content is compiled under a temporary name first and gets its final name when the core
// has accepted it, so a refused upload cannot leave a file that looks valid.
TEST_F(RuleSetLibraryTest, ContentIsCompiledFromAnUploadThatNeverStays) {
  struct Case {
    const char* name;
    bool fails;
  };
  for (const Case& c : {Case{"compiled", false}, Case{"refused", true}}) {
    SCOPED_TRACE(c.name);
    entries.clear();
    // Starts the case with an empty folder, so the listing at the end shows the files of this case
    // alone.
    QDir(QString::fromStdString(cache())).removeRecursively();
    if (c.fails) core.fail(CoreMethod::ruleSetCompile, "rule_set_empty", "empty");
    else core.answers[CoreMethod::ruleSetCompile] = [this](const Json& a) { return compileAnswer(a); };
    DirarProvidersAction::PutOptions o;
    o.content = QByteArray("example.com\n");
    const DirarProvider p = entry(5, "local", "");
    if (c.fails) {
      EXPECT_THROW(put(p, o), CoreMethodException);
      EXPECT_TRUE(entries.empty()) << "nothing is stored";
      EXPECT_TRUE(filesIn(cache()).empty());
      continue;
    }
    const DirarProvider made = put(p, o);
    // compileAnswer therefore writes its output as the same name with ".new.mrs". The listing
    // below shows that both files lost the ".new".
    EXPECT_EQ(core.last(CoreMethod::ruleSetCompile)->arguments.at("name"), p.fileName() + ".new");
    // No URL: the core is to read the file that the library has just written.
    EXPECT_EQ(core.last(CoreMethod::ruleSetCompile)->arguments.at("url"), "");
    EXPECT_EQ(readFile(made.path(cache())), "example.com\n");
    EXPECT_EQ(filesIn(cache()), (std::vector<std::string>{made.fileName(), made.fileName() + ".mrs"}));
  }
}

TEST_F(RuleSetLibraryTest, PrepareRepairsAMissingCoreFileAndNeverFails) {
  DirarProvider p = entry(1, "ads", "https://example.com/a.yaml");
  // The same behaviour that the core will report, so the repair changes the files and not the row.
  p.behavior = RuleProviderBehavior::domain;
  const DirarProvider made = pump(library->prepare(p));
  EXPECT_EQ(core.last(CoreMethod::ruleSetCompile)->arguments.at("url"), "https://example.com/a.yaml");
  EXPECT_EQ(made, p);
  EXPECT_TRUE(rowsWritten.empty()) << "unchanged: no write";

  // The first prepare left the compiled file behind, so this one has nothing to do.
  core.calls.clear();
  EXPECT_EQ(pump(library->prepare(p)), p);
  EXPECT_EQ(core.count(CoreMethod::ruleSetCompile), 0) << "the core file exists";

  core.fail(CoreMethod::ruleSetCompile, "rule_set_invalid", "bad");
  // An entry with no file makes prepare call the core again, this time into the failure. The entry
  // comes back as it was, with a warning in place of an exception.
  DirarProvider broken = entry(2, "broken", "https://example.com/x.yaml");
  EXPECT_EQ(pump(library->prepare(broken)), broken);
  EXPECT_TRUE(hasWarning("prepare rule set broken: "));
}

// The first profile does use "ads", but it is of type url, so no apply follows.
TEST_F(RuleSetLibraryTest, OnlyACustomCurrentProfileIsReappliedAndTheDnsPolicyCountsAsAUse) {
  const Int standard = addProfile(ProfileType::url).id;
  rules[standard] = {Rule::parse("RULE-SET,ads,DIRECT", 1)};
  put(entry(1, "ads", "https://example.com/a.yaml"));
  EXPECT_TRUE(applies.empty());

  Profile& dnsOnly = addProfile(ProfileType::custom);
  // The policy is set together with its override key. This profile has no rules, so the DNS policy
  // is its one use of the set.
  dnsOnly.overrides.dnsOverrideKeys.insert(DnsOverrideKey::nameserverPolicy);
  // One key can name several sets: this one stands for "cn" and "ads".
  dnsOnly.overrides.dns.nameserverPolicy.set("rule-set:cn,ads", "https://dns.example/dns-query");
  put(entry(2, "ads", "https://example.com/b.yaml"));
  EXPECT_EQ(applies, std::vector<bool>{true});

  // Looks at all profiles and not just the current custom one, so the url profile is found by its
  // rule and the other by its policy.
  const std::vector<Profile> users = pump(library->profilesReferencing(ProviderKind::rule, "ads"));
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].id, standard);
  EXPECT_EQ(users[1].id, profiles.back().id);
}

TEST_F(RuleSetLibraryTest, TheLibraryEntryBehindACoreProviderIsFoundByItsCorePath) {
  DirarProvider remote = entry(1, "ads", "https://example.com/a.yaml");
  remote.behavior = RuleProviderBehavior::domain;
  entries = {entry(2, "local", ""), remote};
  // This local hides the fixture's scripted core, which the test does not need.
  ExternalProvider core;
  core.name = "ads";
  core.type = "Rule";
  core.vehicleType = "File";
  // A domain set is handed to the core in its compiled form, so that is the path to match, not the
  // one of the text.
  core.path = remote.compiledPath(cache());
  EXPECT_EQ(pump(library->remoteProviderOf(core)), remote);
  // The path still matches; the vehicle type alone rules the provider out.
  core.vehicleType = "HTTP";
  EXPECT_EQ(pump(library->remoteProviderOf(core)), std::nullopt);
}

}  // namespace
