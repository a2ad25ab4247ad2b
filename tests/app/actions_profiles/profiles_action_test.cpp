#include "tests/app/actions_profiles/profiles_fixture.h"

#include "app/common/app_exception.h"
#include "app/core/core_controller.h"
#include "app/net/http_client.h"
#include "app/providers/actions/setup_action.h"

using namespace quorvex;
using namespace quorvex::testing;
using nettest::LoopbackServer;
using nettest::Seen;

namespace {

constexpr const char* kYaml = "proxies: []\nrules:\n  - MATCH,DIRECT\n";

Profile urlProfile(const std::string& url, const std::string& label = "") {
  return Profile::normal(label.empty() ? std::nullopt : std::optional<std::string>(label), url);
}

DateTime hoursAgo(int hours) {
  DateTime t = localNow();
  t.micros -= static_cast<Int>(hours) * 3600LL * 1000000LL;
  return t;
}

}  // namespace

// ---- download and update --------------------------------------------------------

TEST_F(ProfilesFixture, AddedSubscriptionTakesHeadersFollowsRedirectAndUnpacksGzip) {
  Seen seen;
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/sub"); });
    s.Get("/sub", [&](const httplib::Request& r, httplib::Response& res) {
      seen.add(r);
      res.set_header("Content-Disposition", "attachment; filename*=UTF-8''My%20Sub.yaml");
      res.set_header("Subscription-Userinfo", "upload=1; download=2.9; total=abc; Expire=10");
      res.set_content(gzipped(kYaml).toStdString(), "application/octet-stream");
    });
  });

  run(action->addProfileFromLink(server.url("/old")));
  ASSERT_EQ(stored().size(), 1u) << (alerts.empty() ? "" : alerts[0]);
  const Profile first = stored()[0];
  EXPECT_EQ(first.type, ProfileType::url);
  EXPECT_EQ(first.label, "My Sub.yaml");
  ASSERT_TRUE(first.subscriptionInfo);
  EXPECT_EQ(*first.subscriptionInfo, (SubscriptionInfo{1, 2, 0, 10}));
  EXPECT_TRUE(first.lastUpdateDate);
  EXPECT_EQ(fileText(pathOf(first.id)), kYaml);
  EXPECT_EQ(currentId(), first.id) << "the first profile becomes current";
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

TEST_F(ProfilesFixture, RefusedUpdateKeepsTheOldFileAndDateButStoresTheEdits) {
  LoopbackServer server([](httplib::Server& s) {
    s.Get("/sub", [](const httplib::Request&, httplib::Response& res) { res.set_content("garbage", "text/plain"); });
  });
  core.answer(CoreMethod::configValidate, "proxies: not a list");
  core.fail(CoreMethod::proxyConvert, "config_invalid", "not a proxy list");
  Profile p = urlProfile(server.url("/sub"), "Sub");
  p.lastUpdateDate = hoursAgo(5);
  writeText(pathOf(p.id), "old: 1\n");
  run(list().put(p));

  Profile edited = p;
  edited.label = "Edited";
  auto updating = action->updateProfile(edited, /*showLoading=*/true);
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
  EXPECT_TRUE(container->read(state::updatingKeysProvider)->empty());
  EXPECT_EQ(QDir(QString::fromStdString(profilesDir)).entryList(QDir::Files).size(), 1);
}

TEST_F(ProfilesFixture, ProfileDeletedDuringItsDownloadLeavesNoRowAndNoFile) {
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
  auto updating = action->updateProfile(p);
  ASSERT_TRUE(pumpUntil([&] { return server->isHeld(); }));
  ASSERT_EQ(stored().size(), 1u) << "the row is written before the download";
  run(list().del(p.id));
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

  auto updating = action->updateProfile(current);
  ASSERT_TRUE(pumpUntil([&] { return server->isHeld(); }));
  action->updateCurrentSelectedMap("Proxy", "HK");
  server->release();
  run(updating);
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
  off.autoUpdate = false;
  Profile file = Profile::normal("File");
  for (const Profile& p : {gone, fresh, stale, off, file}) run(list().put(p));

  EXPECT_THROW(run(action->updateProfiles()), HttpFailure);
  EXPECT_EQ(seen.all().size(), 1u) << "the loop ends at the first failure";

  run(action->autoUpdateProfiles());
  std::vector<std::string> paths;
  for (const auto& r : seen.all()) paths.push_back(r.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/gone", "/gone", "/sub/stale"}));
  const Profile* updated = getProfile(stored(), stale.id);
  ASSERT_TRUE(updated && updated->lastUpdateDate);
  EXPECT_TRUE(isAutoUpdateDue(*getProfile(stored(), gone.id), localNow())) << "a failure keeps the old date";
  EXPECT_FALSE(isAutoUpdateDue(*updated, localNow()));
}

TEST(AutoUpdateDue, FollowsTheIntervalStrictly) {
  Profile p = Profile::normal("P", "http://h/sub");
  EXPECT_TRUE(isAutoUpdateDue(p, localNow())) << "never updated";
  const DateTime now = localNow();
  p.lastUpdateDate = now;
  p.lastUpdateDate->micros -= p.autoUpdateDuration;
  EXPECT_FALSE(isAutoUpdateDue(p, now)) << "exactly one interval ago is not yet due";
  p.lastUpdateDate->micros -= 1;
  EXPECT_TRUE(isAutoUpdateDue(p, now));
  p.lastUpdateDate = hoursAgo(23);
  EXPECT_FALSE(isAutoUpdateDue(p, localNow()));
}

TEST_F(ProfilesFixture, SelectedMapChangesOnlyWhenTheSelectionDoes) {
  action->updateCurrentSelectedMap("Proxy", "HK");  // no current profile: nothing
  Profile p = Profile::normal("P");
  p.selectedMap.set("Proxy", "HK");
  run(action->putProfile(p));
  settle();
  const state::ProfileList before = list().state();
  action->updateCurrentSelectedMap("Proxy", "HK");
  settle();
  EXPECT_EQ(list().state(), before) << "an unchanged selection writes nothing";

  action->updateCurrentSelectedMap("Proxy", "JP");
  settle();
  EXPECT_EQ(*stored()[0].selectedMap.find("Proxy"), "JP");
  const auto rows = waitFor(database->profilesDao().query().get());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0].selectedMap.find("Proxy"), "JP");
}

TEST_F(ProfilesFixture, ClearEffectAndValidateConfigWithData) {
  writeText(pathOf(42), "a: 1\n");
  run(action->clearEffect(42));
  EXPECT_EQ(fileText(pathOf(42)), "<missing>");
  EXPECT_EQ(core.last(CoreMethod::profileClearEffect)->arguments.at("profile-id"), 42);

  std::string checked;
  core.answers[CoreMethod::configValidate] = [&](const Json& args) {
    checked = fileText(args.at("path").get<std::string>());
    return Task<CoreResult>::fromValue(CoreResult{"bad port", {}});
  };
  EXPECT_EQ(run(action->validateConfigWithData("mixed-port: 99999\n")), "bad port");
  EXPECT_EQ(checked, "mixed-port: 99999\n");
  const std::string path = core.last(CoreMethod::configValidate)->arguments.at("path").get<std::string>();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << "the temporary file is removed";
}

TEST_F(ProfilesFixture, DeletingTheCurrentProfileRemovesRowFileAndCoreStateAndMovesOn) {
  SetupAction setup(*ctx, SetupEnvironment::defaults(*container));
  ProfilesEnvironment env = ProfilesEnvironment::defaults(*container);
  env.profilesDir = [this] { return Task<std::string>::fromValue(profilesDir); };
  ProfilesAction withUsage(*ctx, std::move(env), &setup);

  Profile first = Profile::normal(std::string("first"), "");
  Profile second = Profile::normal(std::string("second"), "");
  run(withUsage.putProfile(first));
  run(withUsage.putProfile(second));
  writeText(pathOf(first.id), kYaml);
  writeText(pathOf(second.id), kYaml);
  ASSERT_EQ(currentId(), first.id);

  run(withUsage.deleteProfile(first.id));
  settle();
  EXPECT_EQ(rowCount(), 1);
  EXPECT_EQ(fileText(pathOf(first.id)), "<missing>");
  EXPECT_EQ(fileText(pathOf(second.id)), kYaml);
  EXPECT_EQ(core.last(CoreMethod::profileClearEffect)->arguments.at("profile-id"), first.id);
  EXPECT_EQ(currentId(), second.id);

  EXPECT_THROW(run(action->deleteProfile(second.id)), StateError) << "no setup action, no deletion";
}

TEST_F(ProfilesFixture, DeletingACustomProfileCancelsItsRunningImportFirst) {
  SetupAction setup(*ctx, SetupEnvironment::defaults(*container));
  ProfilesEnvironment env = ProfilesEnvironment::defaults(*container);
  env.profilesDir = [this] { return Task<std::string>::fromValue(profilesDir); };
  ProfilesAction withUsage(*ctx, std::move(env), &setup);
  const Int id = run(withUsage.addCustomProfile("New"));

  Task<CustomProfileImport> reading = withUsage.readCustomImport(
      id, "proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 1080}\nrules:\n  - MATCH,a\n");
  run(withUsage.deleteProfile(id));
  EXPECT_THROW(run(reading), ImportCancelledException);
  settle();
  EXPECT_EQ(rowCount(), 0);
  EXPECT_EQ(std::get<std::int64_t>(
                waitFor(database->handle().query("SELECT COUNT(*) FROM custom_proxies")).at(0).at(0)),
            0);
}

// ---- adding -------------------------------------------------------------------------

TEST(ShareLinkNames, TakeFreeNamesAndFallBackToTheServer) {
  const std::vector<std::string> one = {"ss://a"};
  const std::vector<std::vector<Json>> decoded = {{
      Json{{"name", "HK"}, {"type", "ss"}, {"server", "1.1.1.1"}},
      Json{{"name", " HK "}, {"type", "ss"}, {"server", "1.1.1.2"}},
      Json{{"name", "DIRECT"}, {"type", "ss"}, {"server", "1.1.1.3"}},
      Json{{"name", ""}, {"type", "ss"}, {"server", "2.2.2.2"}},
      Json{{"name", -1}, {"type", "ss"}, {"server", "3.3.3.3"}},
      Json{{"name", "-1"}, {"type", "vless"}},
      Json{{"name", "HK"}, {"type", "ss"}, {"server", "1.1.1.4"}},
  }};
  std::vector<std::string> names;
  for (const Json& p : nameShareLinkProxies(one, decoded)) names.push_back(p.at("name").get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"HK", "HK-01", "DIRECT-01", "2.2.2.2", "3.3.3.3", "vless", "HK-02"}));

  EXPECT_EQ(shareLinksLabel({Json{{"name", "HK"}}}), "HK");
  EXPECT_EQ(shareLinksLabel({Json{{"name", "X"}}, Json{{"name", "Y"}}, Json{{"name", "Z"}}}),
            "X and others (3 proxies)");

  const struct {
    std::vector<std::string> links;
    std::vector<std::vector<Json>> decoded;
    std::string message;
  } failing[] = {
      {{"ss://a"}, {{}}, "No proxy could be read from the links"},
      {{"ss://a", "trojan://secret@host:443#Tokyo%20A"}, {{Json{{"name", "a"}}}, {}},
       "No proxy could be read from trojan://…#Tokyo A"},
  };
  for (const auto& c : failing) {
    try {
      nameShareLinkProxies(c.links, c.decoded);
      ADD_FAILURE() << c.message;
    } catch (const MessageException& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST_F(ProfilesFixture, LinksBatchGivesOneProfilePerUrlAndOneForAllShareLinks) {
  LoopbackServer server([](httplib::Server& s) {
    s.Get(R"(/sub/(\w+))", [](const httplib::Request&, httplib::Response& res) { res.set_content(kYaml, "text/plain"); });
    s.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  });
  Json lines;
  core.answers[CoreMethod::shareLinkDecode] = [&](const Json& args) {
    lines = args.at("lines");
    Json out = Json::array();
    for (const auto& l : lines) {
      const std::string link = l.get<std::string>();
      out.push_back(Json::array({Json{{"name", link.substr(link.find('#') + 1)}, {"type", "ss"}, {"server", "1.2.3.4"}, {"port", 1}}}));
    }
    return Task<CoreResult>::fromValue(CoreResult{out, {}});
  };
  // Its own client, gone before the server: parallel downloads may leave an
  // idle connection that would hold the server's stop for its read time-out.
  HttpClient client;
  action->environment().downloadClient = &client;
  const std::vector<std::string> links = {server.url("/sub/a"), "ss://k1@h:1#A", server.url("/sub/b"),
                                          "ss://k2@h:1#B", server.url("/gone?token=secret"), " vmess://k3#C "};
  run(action->addProfilesFromLinks(links));

  ASSERT_EQ(stored().size(), 3u);
  EXPECT_EQ(stored()[0].url, server.url("/sub/a"));
  EXPECT_EQ(stored()[1].type, ProfileType::file);
  EXPECT_EQ(stored()[1].label, "A and others (3 proxies)");
  EXPECT_EQ(stored()[2].url, server.url("/sub/b"));
  EXPECT_EQ(lines, Json::parse(R"(["ss://k1@h:1#A","ss://k2@h:1#B","vmess://k3#C"])"));
  const std::string text = fileText(pathOf(stored()[1].id));
  for (const char* name : {"A", "B", "C"}) EXPECT_NE(text.find("name: \"" + std::string(name) + "\""), std::string::npos) << text;
  EXPECT_EQ(core.count(CoreMethod::proxyConvert), 0) << "share-link files get only the configuration check";

  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0].rfind(redactedUrl(server.url("/gone?token=secret")) + ": ", 0), 0u) << banners[0];
  EXPECT_EQ(banners[0].find("secret"), std::string::npos) << "a subscription token never reaches a banner";
  EXPECT_EQ(ageAsks, 0);
}

TEST_F(ProfilesFixture, AgeEncryptedSubscriptionAsksForTheKeyOnce) {
  LoopbackServer server([](httplib::Server& s) {
    s.Get("/sub", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("-----BEGIN AGE ENCRYPTED FILE-----\nYWdl\n-----END AGE ENCRYPTED FILE-----\n", "text/plain");
    });
  });
  std::vector<std::string> keys;
  core.answers[CoreMethod::configDecrypt] = [&](const Json& args) {
    keys.push_back(args.at("age-secret-key").get<std::string>());
    if (keys.back() != "AGE-SECRET-KEY-1GOOD")
      return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException("decrypt_failed", "wrong key")));
    return Task<CoreResult>::fromValue(CoreResult{kYaml, {}});
  };
  const struct {
    std::optional<std::string> answer;
    bool stored;
    std::string alert;
  } cases[] = {
      {std::nullopt, false, "Add profile: This profile is encrypted with age and needs an age secret key to decrypt"},
      {"   ", false, "Add profile: This profile is encrypted with age and needs an age secret key to decrypt"},
      {"AGE-SECRET-KEY-1BAD", false, "Add profile: wrong key"},
      {" AGE-SECRET-KEY-1GOOD ", true, ""},
  };
  for (const auto& c : cases) {
    ageAsks = 0;
    alerts.clear();
    ageAnswers = {c.answer, std::string("never asked twice")};
    run(action->addProfileFromLink(server.url("/sub")));
    EXPECT_EQ(ageAsks, 1) << c.alert;
    EXPECT_EQ(alerts.empty() ? "" : alerts[0], c.alert);
    EXPECT_EQ(stored().size(), c.stored ? 1u : 0u) << c.alert;
  }
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].ageSecretKey, "AGE-SECRET-KEY-1GOOD") << "kept for later updates";
  EXPECT_EQ(fileText(pathOf(stored()[0].id)), kYaml);

  // A later update uses the kept key without asking.
  ageAsks = 0;
  run(action->updateProfile(stored()[0]));
  EXPECT_EQ(ageAsks, 0);
  EXPECT_EQ(keys.back(), "AGE-SECRET-KEY-1GOOD");
}

TEST_F(ProfilesFixture, FileAndQrCodeAndCustomProfiles) {
  LoopbackServer server([](httplib::Server& s) {
    s.Get("/qr", [](const httplib::Request&, httplib::Response& res) { res.set_content(kYaml, "text/plain"); });
  });
  QTemporaryDir picked;
  const std::string picture = picked.filePath("home.yaml").toStdString();
  writeText(picture, kYaml);
  std::optional<std::string> pick;
  action->environment().pickFile = [&] { return Task<std::optional<std::string>>::fromValue(pick); };
  std::optional<std::vector<std::string>> scan;
  action->environment().scanQrCodes = [&] { return Task<std::optional<std::vector<std::string>>>::fromValue(scan); };

  run(action->addProfileFormFile());  // dialog closed
  EXPECT_TRUE(stored().empty());
  EXPECT_TRUE(alerts.empty());
  pick = picture;
  action->environment().maxProfileBytes = 8;
  run(action->addProfileFormFile());
  EXPECT_EQ(alerts, (std::vector<std::string>{"Add profile: The profile is larger than 8 bytes"}));
  EXPECT_TRUE(stored().empty());
  action->environment().maxProfileBytes = kMaxProfileBytes;
  run(action->addProfileFormFile());
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].type, ProfileType::file);
  EXPECT_EQ(stored()[0].label, "home.yaml");
  EXPECT_EQ(fileText(pathOf(stored()[0].id)), kYaml);
  EXPECT_EQ(container->read(state::currentPageLabelProvider), PageLabel::profiles);

  scan = std::vector<std::string>{"hello", "  "};
  run(action->addProfileFormQrCode());
  EXPECT_EQ(banners, (std::vector<std::string>{"Please upload a valid QR code"}));
  scan = std::vector<std::string>{"ftp:nohost", "quorvex://install-config?url=" +
                                                    QUrl::toPercentEncoding(QString::fromStdString(server.url("/qr")))
                                                        .toStdString()};
  run(action->addProfileFormQrCode());
  ASSERT_EQ(stored().size(), 2u);
  EXPECT_EQ(stored()[1].url, server.url("/qr"));

  const Int id = run(action->addCustomProfile("Unnamed"));
  const Profile* custom = getProfile(stored(), id);
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->type, ProfileType::custom);
  EXPECT_FALSE(custom->autoUpdate);
  EXPECT_TRUE(custom->lastUpdateDate);
  EXPECT_EQ(currentId(), stored()[0].id);
}
