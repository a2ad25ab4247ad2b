/*
 * Drives the profile actions against a loopback HTTP server, a core with scripted answers and the
 * fixture's profile list, then checks what is left behind: stored profiles, files in the profiles
 * directory, alerts and requests to re-apply. A typical test scripts the server and the core, puts
 * a row and an old file in place, runs one action and compares both with what was there before.
 * Where something must change during a download, the handler holds the reply. The test waits until
 * it is held, makes the change, releases the reply and only then awaits the update, so the overlap
 * does not depend on timing.
 */
#include "tests/app/actions_profiles/profiles_fixture.h"

#include "app/common/app_exception.h"
#include "app/core/core_controller.h"
#include "app/net/http_client.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/actions/setup_action.h"

using namespace quorvex;
using namespace quorvex::testing;
using nettest::LoopbackServer;
using nettest::Seen;

// ---- download and update --------------------------------------------------------

TEST_F(ProfilesFixture, AddedSubscriptionTakesHeadersFollowsRedirectAndUnpacksGzip) {
  // Declared before the server because the handlers keep a reference to it. Locals are destroyed
  // in reverse order, so the server is gone before the record it writes to.
  Seen seen;
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/sub"); });
    s.Get("/sub", [&](const httplib::Request& r, httplib::Response& res) {
      seen.add(r);
      // The extended filename form is percent-encoded, so %20 has to come out as a space and the
      // label becomes "My Sub.yaml", suffix included.
      res.set_header("Content-Disposition", "attachment; filename*=UTF-8''My%20Sub.yaml");
      // Each field tries another parsing case: 2.9 is cut to 2, the unreadable total becomes 0
      // instead of spoiling the rest, and the capital in Expire makes no difference. The result is
      // {1, 2, 0, 10}.
      res.set_header("Subscription-Userinfo", "upload=1; download=2.9; total=abc; Expire=10");
      // The handler sets no Content-Encoding, so the stored file can equal kYaml only if the gzip
      // body is recognised without that header.
      res.set_content(gzipped(kYaml).toStdString(), "application/octet-stream");
    });
  });

  run(action->addProfileFromLink(server.url("/old")));
  // A failed add ends in an alert and not in an exception, so the first alert is printed here to
  // show why nothing was stored.
  ASSERT_EQ(stored().size(), 1u) << (alerts.empty() ? "" : alerts[0]);
  const Profile first = stored()[0];
  EXPECT_EQ(first.type, ProfileType::url);
  EXPECT_EQ(first.label, "My Sub.yaml");
  ASSERT_TRUE(first.subscriptionInfo);
  EXPECT_EQ(*first.subscriptionInfo, (SubscriptionInfo{1, 2, 0, 10}));
  EXPECT_TRUE(first.lastUpdateDate);
  EXPECT_EQ(fileText(pathOf(first.id)), kYaml);
  EXPECT_EQ(currentId(), first.id) << "the first profile becomes current";
  // Only /sub records its requests. One entry therefore means that the redirect led to a single
  // download.
  EXPECT_EQ(seen.all().size(), 1u);
  EXPECT_EQ(QDir(QString::fromStdString(profilesDir)).entryList(QDir::Files).size(), 1) << "no staged file is left";

  // A label the user typed wins; a second profile leaves the current one alone.
  run(action->addProfileFromLink(server.url("/sub"), "Mine"));
  ASSERT_EQ(stored().size(), 2u);
  EXPECT_EQ(stored()[1].label, "Mine");
  EXPECT_EQ(currentId(), first.id);
  settle();
  EXPECT_EQ(rowCount(), 2);
}

// The body fails both as a configuration and as a proxy list. The edited label is still stored,
// while the file and the update date stay those of the last good download.
TEST_F(ProfilesFixture, RefusedUpdateKeepsTheOldFileAndDateButStoresTheEdits) {
  LoopbackServer server([](httplib::Server& s) {
    s.Get("/sub", [](const httplib::Request&, httplib::Response& res) { res.set_content("garbage", "text/plain"); });
  });
  // The core refuses in two ways here: validation succeeds as a call and returns the problem as
  // its text, while the conversion fails as a call. The user has to see the validation text, not
  // "not a proxy list".
  core.answer(CoreMethod::configValidate, "proxies: not a list");
  core.fail(CoreMethod::proxyConvert, "config_invalid", "not a proxy list");
  Profile p = urlProfile(server.url("/sub"), "Sub");
  p.lastUpdateDate = hoursAgo(5);
  writeText(pathOf(p.id), "old: 1\n");
  run(list().put(p));

  Profile edited = p;
  edited.label = "Edited";
  auto updating = action->updateProfile(edited, /*showLoading=*/true);
  // Read before run() is called, so the key must already be in the set when updateProfile()
  // returns its task.
  EXPECT_TRUE(container->read(state::updatingKeysProvider)->count(p.updatingKey()));
  try {
    run(updating);
    FAIL() << "the refused body must fail the update";
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "proxies: not a list") << "the first problem is the answer";
  }
  EXPECT_EQ(fileText(pathOf(p.id)), "old: 1\n");
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].label, "Edited");
  EXPECT_EQ(storedSeconds(stored()[0].lastUpdateDate), storedSeconds(p.lastUpdateDate));
  // The key has to go on the failing path too, otherwise the profile would count as updating for
  // good.
  EXPECT_TRUE(container->read(state::updatingKeysProvider)->empty());
  EXPECT_EQ(QDir(QString::fromStdString(profilesDir)).entryList(QDir::Files).size(), 1);
}

TEST_F(ProfilesFixture, AnEmptyBodyNeitherUpdatesNorAddsAProfileAndSaysSo) {
  LoopbackServer server([](httplib::Server& s) {
    s.Get("/sub", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
  });
  Profile p = urlProfile(server.url("/sub"), "Sub");
  p.lastUpdateDate = hoursAgo(5);
  writeText(pathOf(p.id), "old: 1\n");
  run(list().put(p));
  try {
    run(action->updateProfile(p));
    FAIL() << "an empty body must fail the update";
  } catch (const MessageException& e) {
    EXPECT_STREQ(e.what(), "The server sent an empty profile");
  }
  EXPECT_EQ(fileText(pathOf(p.id)), "old: 1\n");
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(storedSeconds(stored()[0].lastUpdateDate), storedSeconds(p.lastUpdateDate));

  alerts.clear();
  // The same refusal arrives differently here: updateProfile() throws it, while
  // addProfileFromLink() returns false and puts it in an alert with the "Add profile: " prefix.
  EXPECT_FALSE(run(action->addProfileFromLink(server.url("/sub"))));
  EXPECT_EQ(alerts, (std::vector<std::string>{"Add profile: The server sent an empty profile"}));
  EXPECT_EQ(stored().size(), 1u);
  // The one file is the old one of the stored profile, so the failed add left none of its own.
  EXPECT_EQ(QDir(QString::fromStdString(profilesDir)).entryList(QDir::Files).size(), 1);
}

TEST_F(ProfilesFixture, ProfileDeletedDuringItsDownloadLeavesNoRowAndNoFile) {
  // The handler calls through this pointer, so it must exist before the server is built. It is
  // dereferenced only when a request arrives, which is after the assignment.
  std::unique_ptr<LoopbackServer> server;
  server = std::make_unique<LoopbackServer>([&](httplib::Server& s) {
    s.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
      server->holdUntilReleased();
      res.set_content(kYaml, "text/plain");
    });
  });
  // A core that cannot be reached is only logged.
  core.fail(CoreMethod::profileClearEffect, "core_unavailable", "no core");
  const Profile p = urlProfile(server->url("/slow"), "Slow");
  // The profile was never put in the list, so the row found below was written by the update
  // itself.
  auto updating = action->updateProfile(p);
  ASSERT_TRUE(pumpUntil([&] { return server->isHeld(); }));
  ASSERT_EQ(stored().size(), 1u) << "the row is written before the download";
  // Removes only the row, without deleteProfile(). The update has to notice on its return that the
  // profile is gone, then drop the file and have the core clear its state.
  run(list().del(p.id));
  // The release must come before run(updating), which would otherwise wait for a reply that is
  // still held.
  server->release();
  run(updating);
  settle();
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(rowCount(), 0);
  EXPECT_EQ(fileText(pathOf(p.id)), "<missing>");
  const auto* cleared = core.last(CoreMethod::profileClearEffect);
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->arguments.at("profile-id"), p.id);
}

TEST_F(ProfilesFixture, UpdateReappliesWhereTheProfileIsUsedAndKeepsSelectionsMadeMeanwhile) {
  std::unique_ptr<LoopbackServer> server;
  server = std::make_unique<LoopbackServer>([&](httplib::Server& s) {
    s.Get("/sub", [](const httplib::Request&, httplib::Response& res) { res.set_content(kYaml, "text/plain"); });
    s.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
      server->holdUntilReleased();
      res.set_content(kYaml, "text/plain");
    });
  });
  const Profile current = urlProfile(server->url("/slow"), "Current");
  const Profile other = urlProfile(server->url("/sub"));
  run(action->putProfile(current));
  ASSERT_EQ(currentId(), current.id);

  // A selection as the proxies page makes it.
  ProxiesAction proxies(*ctx, ProxiesEnvironment::defaults(*container));
  core.answer(CoreMethod::proxySelect, Json{{"message", ""}, {"changed", false}});
  auto updating = action->updateProfile(current);
  ASSERT_TRUE(pumpUntil([&] { return server->isHeld(); }));
  // The update was started with a copy of the profile that lacks this selection. If it wrote that
  // copy back whole when the download ends, "HK" would be lost.
  run(proxies.changeProxy("Proxy", "HK"));
  server->release();
  run(updating);
  // The current profile goes through the debounced apply, and the path for custom profiles that
  // refer to it is not taken.
  EXPECT_EQ(debouncedApplies, 1);
  EXPECT_TRUE(referenced.empty());
  const Profile* after = getProfile(stored(), current.id);
  ASSERT_TRUE(after);
  ASSERT_TRUE(after->selectedMap.find("Proxy"));
  EXPECT_EQ(*after->selectedMap.find("Proxy"), "HK");
  EXPECT_TRUE(after->lastUpdateDate);

  // Not current: the custom profiles that use it as a provider are re-applied, forced.
  run(action->updateProfile(other));
  EXPECT_EQ(debouncedApplies, 1);
  ASSERT_EQ(referenced.size(), 1u);
  // This profile was created without a label and /sub sends no file name, so the name passed on is
  // the host of its URL.
  EXPECT_EQ(referenced[0].first, (std::set<std::string>{"127.0.0.1"}));
  EXPECT_TRUE(referenced[0].second);
}

TEST_F(ProfilesFixture, UpdateAllStopsAtTheFirstFailureAutoUpdateGoesOnAndTakesOnlyDueUrlProfiles) {
  Seen seen;
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/gone", [&](const httplib::Request& r, httplib::Response& res) {
      seen.add(r);
      res.status = 404;
    });
    // One path per profile lets the recorded requests tell which profiles were fetched.
    s.Get(R"(/sub/(\w+))", [&](const httplib::Request& r, httplib::Response& res) {
      seen.add(r);
      res.set_content(kYaml, "text/plain");
    });
  });
  Profile gone = urlProfile(server.url("/gone"), "Gone");
  Profile fresh = urlProfile(server.url("/sub/fresh"), "Fresh");
  fresh.lastUpdateDate = hoursAgo(23);  // the default interval is a day
  Profile stale = urlProfile(server.url("/sub/stale"), "Stale");
  stale.lastUpdateDate = hoursAgo(25);
  Profile off = urlProfile(server.url("/sub/off"), "Off");
  // Built by the same helper as the one for /gone, which does get fetched, so the flag alone keeps
  // this profile out.
  off.autoUpdate = false;
  Profile file = Profile::normal("File");
  // The order matters: the failing profile comes first, so updateProfiles() stops after a single
  // request.
  for (const Profile& p : {gone, fresh, stale, off, file}) run(list().put(p));

  EXPECT_THROW(run(action->updateProfiles()), HttpFailure);
  EXPECT_EQ(seen.all().size(), 1u) << "the loop ends at the first failure";

  run(action->autoUpdateProfiles());
  std::vector<std::string> paths;
  for (const auto& r : seen.all()) paths.push_back(r.path);
  // The first /gone is from updateProfiles(), the other two are from the automatic round. That
  // round goes on after the 404 and takes the profile of 25 hours ago, but not the one of 23
  // hours, the one switched off or the one without a URL.
  EXPECT_EQ(paths, (std::vector<std::string>{"/gone", "/gone", "/sub/stale"}));
  const Profile* updated = getProfile(stored(), stale.id);
  ASSERT_TRUE(updated && updated->lastUpdateDate);
  // Because the date is kept, the failed profile is still due and the next automatic round tries
  // it again.
  EXPECT_TRUE(isAutoUpdateDue(*getProfile(stored(), gone.id), localNow())) << "a failure keeps the old date";
  EXPECT_FALSE(isAutoUpdateDue(*updated, localNow()));
}

TEST(AutoUpdateDue, FollowsTheIntervalStrictly) {
  Profile p = Profile::normal("P", "http://h/sub");
  EXPECT_TRUE(isAutoUpdateDue(p, localNow())) << "never updated";
  // Taken once and used for both sides of the comparison. A second localNow() would add the time
  // passed in between and make the exact boundary look overdue.
  const DateTime now = localNow();
  p.lastUpdateDate = now;
  p.lastUpdateDate->micros -= p.autoUpdateDuration;
  EXPECT_FALSE(isAutoUpdateDue(p, now)) << "exactly one interval ago is not yet due";
  // One microsecond beyond the interval is enough to be due.
  p.lastUpdateDate->micros -= 1;
  EXPECT_TRUE(isAutoUpdateDue(p, now));
  p.lastUpdateDate = hoursAgo(23);
  EXPECT_FALSE(isAutoUpdateDue(p, localNow()));
}

TEST_F(ProfilesFixture, SelectedMapChangesOnlyWhenTheSelectionDoes) {
  // Selections as the proxies page makes them.
  ProxiesAction proxies(*ctx, ProxiesEnvironment::defaults(*container));
  core.answer(CoreMethod::proxySelect, Json{{"message", ""}, {"changed", false}});
  run(proxies.changeProxy("Proxy", "HK"));  // no current profile: nothing
  EXPECT_TRUE(stored().empty());
  Profile p = Profile::normal("P");
  p.selectedMap.set("Proxy", "HK");
  run(action->putProfile(p));
  settle();
  // The whole list state is kept for comparison, so a write to any field of the profile would
  // show, not just one to the selection.
  const state::ProfileList before = list().state();
  run(proxies.changeProxy("Proxy", "HK"));
  settle();
  EXPECT_EQ(list().state(), before) << "an unchanged selection writes nothing";

  run(proxies.changeProxy("Proxy", "JP"));
  settle();
  EXPECT_EQ(*stored()[0].selectedMap.find("Proxy"), "JP");
  // Reads the table itself, which proves that the new selection reached the database and not only
  // the list in memory.
  const auto rows = waitFor(database->profilesDao().query().get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0].selectedMap.find("Proxy"), "JP");
}

TEST_F(ProfilesFixture, ClearEffectAndValidateConfigWithData) {
  writeText(pathOf(42), "a: 1\n");
  // No profile with this id is stored: the id alone is enough to delete the file and to tell the
  // core.
  run(action->clearEffect(42));
  EXPECT_EQ(fileText(pathOf(42)), "<missing>");
  EXPECT_EQ(core.last(CoreMethod::profileClearEffect)->arguments.at("profile-id"), 42);

  std::string checked;
  core.answers[CoreMethod::configValidate] = [&](const Json& args) {
    // The file has to be read inside the call, since it no longer exists once validation has
    // ended.
    checked = fileText(args.at("path").get<std::string>());
    return Task<CoreResult>::fromValue(CoreResult{"bad port", {}});
  };
  EXPECT_EQ(run(action->validateConfigWithData("mixed-port: 99999\n")), "bad port");
  EXPECT_EQ(checked, "mixed-port: 99999\n");
  const std::string path = core.last(CoreMethod::configValidate)->arguments.at("path").get<std::string>();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << "the temporary file is removed";
  // rfind() from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(path.rfind(testHome() + "/temp/", 0), 0u) << "the core opens files only inside its home: " << path;
}

TEST_F(ProfilesFixture, AWholeProfileTheCoreRefusesIsNeverCutDownToItsProxies) {
  constexpr const char* kWhole =
      "mixed-port: 7890\nproxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 1}\n"
      "rules:\n  - MATCH,Nowhere\n";
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/sub", [&](const httplib::Request&, httplib::Response& res) { res.set_content(kWhole, "text/yaml"); });
  });
  core.answer(CoreMethod::configValidate, "rule \"MATCH,Nowhere\" names an unknown target: Nowhere");
  // The conversion would succeed, so nothing but the loss of the other sections stands in the way
  // of storing a proxies-only file.
  core.answer(CoreMethod::proxyConvert, Json::array({{{"name", "a"}, {"type", "socks5"}}}));
  Profile p = urlProfile(server.url("/sub"), "Sub");
  writeText(pathOf(p.id), "old: 1\n");
  run(list().put(p));

  // Update, and a new subscription from the same link: both fail with the
  // core's own reason and store nothing of the cut-down text.
  try {
    run(action->updateProfile(p));
    FAIL() << "the refused profile must fail the update";
  } catch (const ProfileConversionOffer& e) {
    EXPECT_NE(std::string(e.what()).find("unknown target: Nowhere"), std::string::npos) << e.what();
    // These are the top-level keys that a conversion would lose; "proxies" is not among them
    // because it is kept.
    EXPECT_EQ(e.dropped(), (std::vector<std::string>{"mixed-port", "rules"}));
  }
  EXPECT_EQ(fileText(pathOf(p.id)), "old: 1\n");
  EXPECT_THROW(run(action->download(urlProfile(server.url("/sub")))), MessageException);
  // Hidden files are counted too, so a leftover with a leading dot would not go unnoticed. The one
  // file is the old one of the stored profile.
  EXPECT_EQ(QDir(QString::fromStdString(profilesDir)).entryList(QDir::Files | QDir::Hidden).size(), 1)
      << "no staged or converted file is left";

  // A body of proxies only loses nothing when it is converted.
  Profile q = urlProfile(server.url("/sub"), "Sub");
  // The counter lives in the stored lambda and survives between calls: call 1 refuses the
  // downloaded body, call 2 returns null, which means accepted, for the converted text.
  core.answers[CoreMethod::configValidate] = [n = 0](const Json&) mutable {
    return Task<CoreResult>::fromValue(CoreResult{++n % 2 == 1 ? Json("not a configuration") : Json(), {}});
  };
  // A second server is needed because /sub on the first one keeps serving the whole profile.
  LoopbackServer links([](httplib::Server& s) {
    s.Get("/sub", [](const httplib::Request&, httplib::Response& res) { res.set_content("socks5://127.0.0.1:1#a\n", "text/plain"); });
  });
  q.url = links.url("/sub");
  // The conversion still uses the proxy list scripted above, and this time download() returns a
  // profile instead of offering a choice.
  const Profile saved = run(action->download(q));
  EXPECT_NE(fileText(pathOf(saved.id)).find("proxies"), std::string::npos);
}
