// Deleting profiles and adding them from links, files, QR codes and as custom profiles.
#include "tests/app/actions_profiles/profiles_fixture.h"

#include "app/common/app_exception.h"
#include "app/core/core_controller.h"
#include "app/net/http_client.h"
#include "app/providers/actions/setup_action.h"

using namespace quorvex;
using namespace quorvex::testing;
using nettest::LoopbackServer;

// Deletion has to reach four places: the row, the file, the core's state for that id and the
// choice of the current profile, which passes to the one left.
TEST_F(ProfilesFixture, DeletingTheCurrentProfileRemovesRowFileAndCoreStateAndMovesOn) {
  SetupAction setup(*ctx, SetupEnvironment::defaults(*container));
  ProfilesEnvironment env = ProfilesEnvironment::defaults(*container);
  // The defaults are kept except for the directory, so that the files land where pathOf() looks
  // for them.
  env.profilesDir = [this] { return Task<std::string>::fromValue(profilesDir); };
  ProfilesAction withUsage(*ctx, std::move(env), &setup);

  Profile first = Profile::normal(std::string("first"), "");
  Profile second = Profile::normal(std::string("second"), "");
  // The first profile put into an empty list becomes current, so this order decides which one the
  // deletion below has to replace.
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

  // The fixture's own action was built without a setup action, unlike the local one. It must
  // refuse with an error, not delete half of the profile.
  EXPECT_THROW(run(action->deleteProfile(second.id)), StateError) << "no setup action, no deletion";
}

// An import that went on after the deletion could write proxies for a profile that no longer
// exists.
TEST_F(ProfilesFixture, DeletingACustomProfileCancelsItsRunningImportFirst) {
  SetupAction setup(*ctx, SetupEnvironment::defaults(*container));
  ProfilesEnvironment env = ProfilesEnvironment::defaults(*container);
  env.profilesDir = [this] { return Task<std::string>::fromValue(profilesDir); };
  ProfilesAction withUsage(*ctx, std::move(env), &setup);
  const Int id = run(withUsage.addCustomProfile("New"));

  // Started but not awaited, so the import is still open when deleteProfile() runs.
  Task<CustomProfileImport> reading = withUsage.readCustomImport(
      id, "proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 1080}\nrules:\n  - MATCH,a\n");
  run(withUsage.deleteProfile(id));
  // The waiting caller gets a cancellation of its own type, not a result and not a general
  // failure.
  EXPECT_THROW(run(reading), ImportCancelledException);
  settle();
  EXPECT_EQ(rowCount(), 0);
  // The deleted row alone would not prove the cancellation; the proxies table must be empty as
  // well. The count is the first column of the only row.
  EXPECT_EQ(std::get<std::int64_t>(
                waitFor(database->handle().query("SELECT COUNT(*) FROM custom_proxies")).at(0).at(0)),
            0);
}

// ---- adding -------------------------------------------------------------------------

TEST(ShareLinkNames, TakeFreeNamesAndFallBackToTheServer) {
  // One link that decodes to seven proxies, so all names compete in one set.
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
  // In order: "HK" is free; " HK " is trimmed, found taken and numbered; DIRECT is numbered
  // although no other proxy has it, so the name counts as reserved. An empty name and the number
  // -1 fall back to the server. The text "-1" counts as no name either and, without a server,
  // falls back to the type. The last HK gets the next free number, 02.
  EXPECT_EQ(names, (std::vector<std::string>{"HK", "HK-01", "DIRECT-01", "2.2.2.2", "3.3.3.3", "vless", "HK-02"}));

  EXPECT_EQ(shareLinksLabel({Json{{"name", "HK"}}}), "HK");
  // Several proxies are labelled with the first name and the full count, which includes the one
  // named.
  EXPECT_EQ(shareLinksLabel({Json{{"name", "X"}}, Json{{"name", "Y"}}, Json{{"name", "Z"}}}),
            "X and others (3 proxies)");

  // The outer list of decoded has one entry per link. In the second case the first link is
  // readable and the second gives nothing, which is enough to fail. The message names that link by
  // scheme and decoded fragment only, leaving out the password and the host.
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
      // ADD_FAILURE() notes the problem and lets the loop go on to the remaining case, where
      // FAIL() would leave the test.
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
  // The environment holds a plain pointer, so the client has to outlive each download started
  // below.
  action->environment().downloadClient = &client;
  // URLs and share links are mixed on purpose. The share links become one profile at the place of
  // the first of them, between /sub/a and /sub/b; the 404 leaves no row, and the blanks around the
  // last link must be trimmed.
  const std::vector<std::string> links = {server.url("/sub/a"), "ss://k1@h:1#A", server.url("/sub/b"),
                                          "ss://k2@h:1#B", server.url("/gone?token=secret"), " vmess://k3#C "};
  run(action->addProfilesFromLinks(links));

  ASSERT_EQ(stored().size(), 3u);
  EXPECT_EQ(stored()[0].url, server.url("/sub/a"));
  EXPECT_EQ(stored()[1].type, ProfileType::file);
  EXPECT_EQ(stored()[1].label, "A and others (3 proxies)");
  EXPECT_EQ(stored()[2].url, server.url("/sub/b"));
  // The links' order, whichever download ended first.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(stored()[i].order, static_cast<Int>(i)) << i;
  // All three links arrive in a single decode call, in their original order and without the
  // blanks.
  EXPECT_EQ(lines, Json::parse(R"(["ss://k1@h:1#A","ss://k2@h:1#B","vmess://k3#C"])"));
  const std::string text = fileText(pathOf(stored()[1].id));
  for (const char* name : {"A", "B", "C"}) EXPECT_NE(text.find("name: \"" + std::string(name) + "\""), std::string::npos) << text;
  EXPECT_EQ(core.count(CoreMethod::proxyConvert), 0) << "share-link files get only the configuration check";

  ASSERT_EQ(recordedDialogs->failures.size(), 1u);
  ASSERT_EQ(recordedDialogs->failures[0].size(), 1u);
  const FailedItem& gone = recordedDialogs->failures[0][0];
  // The label is the redacted form of the link, since the list is shown to the user and the query
  // may carry a token.
  EXPECT_EQ(gone.label, redactedUrl(server.url("/gone?token=secret")));
  EXPECT_EQ(gone.label.find("secret"), std::string::npos) << "a subscription token never reaches the failure list";
  EXPECT_EQ(ageAsks, 0);
}

TEST_F(ProfilesFixture, AgeEncryptedSubscriptionAsksForTheKeyOnce) {
  LoopbackServer server([](httplib::Server& s) {
    s.Get("/sub", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("-----BEGIN AGE ENCRYPTED FILE-----\nYWdl\n-----END AGE ENCRYPTED FILE-----\n", "text/plain");
    });
  });
  std::vector<std::string> keys;
  // Keeps each key it is given and accepts one only, compared exactly. The blanks around the good
  // answer below must therefore be trimmed before the key gets here.
  core.answers[CoreMethod::configDecrypt] = [&](const Json& args) {
    keys.push_back(args.at("age-secret-key").get<std::string>());
    if (keys.back() != "AGE-SECRET-KEY-1GOOD")
      return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException("decrypt_failed", "wrong key")));
    return Task<CoreResult>::fromValue(CoreResult{kYaml, {}});
  };
  // A closed prompt and a blank answer lead to the same alert, while a wrong key brings the core's
  // own message. Only the last case stores a profile, so the cases need no clean-up between them.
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
    // The second answer is there so that a repeated prompt would find one and show up in the
    // count.
    ageAnswers = {c.answer, std::string("never asked twice")};
    run(action->addProfileFromLink(server.url("/sub")));
    EXPECT_EQ(ageAsks, 1) << c.alert;
    EXPECT_EQ(alerts.empty() ? "" : alerts[0], c.alert);
    EXPECT_EQ(stored().size(), c.stored ? 1u : 0u) << c.alert;
  }
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].ageSecretKey, "AGE-SECRET-KEY-1GOOD") << "kept for later updates";
  // The file holds the decrypted text; the encrypted body is not what gets stored.
  EXPECT_EQ(fileText(pathOf(stored()[0].id)), kYaml);

  // A later update uses the kept key without asking.
  ageAsks = 0;
  // The server still sends the encrypted body, so this update has to decrypt again, with the key
  // kept in the profile.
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

  // No file is picked yet, which stands for a cancelled dialog: neither a profile nor an alert may
  // result.
  run(action->addProfileFormFile());  // dialog closed
  EXPECT_TRUE(stored().empty());
  EXPECT_TRUE(alerts.empty());
  recordedDialogs->pickedFile = QString::fromStdString(picture);
  // Lowered so that the small test file is too large, then set back before the same file is taken
  // again.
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
  // The oversized file counts as well, since the return happens even when the add then fails; the
  // cancelled dialog does not.
  EXPECT_EQ(recordedDialogs->firstRouteReturns, 2) << "each file taken goes back to the profiles page at the first route";

  // Neither text is a usable link, and the two together give one banner, not one each.
  recordedDialogs->qrTexts = std::vector<QString>{"hello", "  "};
  run(action->addProfileFormQrCode());
  EXPECT_EQ(banners, (std::vector<std::string>{"Please upload a valid QR code"}));
  // The unusable first text is passed over and the second one taken. Its address is
  // percent-encoded so that it stays a single value of the url parameter.
  recordedDialogs->qrTexts = std::vector<QString>{
      "ftp:nohost", "quorvex://install-config?url=" + QUrl::toPercentEncoding(QString::fromStdString(server.url("/qr")))};
  run(action->addProfileFormQrCode());
  ASSERT_EQ(stored().size(), 2u);
  EXPECT_EQ(stored()[1].url, server.url("/qr"));

  const Int id = run(action->addCustomProfile("Unnamed"));
  const Profile* custom = getProfile(stored(), id);
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->type, ProfileType::custom);
  // A custom profile has no source to fetch from, so automatic updates are off, yet it gets a date
  // at creation.
  EXPECT_FALSE(custom->autoUpdate);
  EXPECT_TRUE(custom->lastUpdateDate);
  EXPECT_EQ(currentId(), stored()[0].id);
  // Each is stored with its place after the others, not left for the next
  // start to number.
  ASSERT_EQ(stored().size(), 3u);
  for (std::size_t i = 0; i < stored().size(); ++i) EXPECT_EQ(stored()[i].order, static_cast<Int>(i)) << i;
}

TEST_F(ProfilesFixture, AFileTheCoreRefusesIsAddedAsItsProxiesOnlyWhenTheUserSaysSo) {
  QTemporaryDir picked;
  const std::string file = picked.filePath("whole.yaml").toStdString();
  const std::string whole = "mixed-port: 7890\nproxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 1}\n"
                            "rules:\n  - MATCH,Nowhere\n";
  writeText(file, whole);
  // Judges by content: a file that still has the MATCH rule is refused, and one without it is
  // accepted with a null answer. The same core thus rejects the whole file and passes the version
  // cut down to its proxies.
  core.answers[CoreMethod::configValidate] = [](const Json& args) {
    const bool cut = fileText(args.at("path").get<std::string>()).find("MATCH") == std::string::npos;
    return Task<CoreResult>::fromValue(CoreResult{cut ? Json() : Json("unknown target: Nowhere"), {}});
  };
  core.answer(CoreMethod::proxyConvert, Json::array({{{"name", "a"}, {"type", "socks5"}}}));
  recordedDialogs->pickedFile = QString::fromStdString(file);

  // When the user declines, the outcome is that of a plain refusal: nothing is stored and the
  // alert carries the core's reason.
  recordedDialogs->messageAnswer = false;
  run(action->addProfileFormFile());
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(alerts, (std::vector<std::string>{"Add profile: unknown target: Nowhere"}));
  ASSERT_EQ(recordedDialogs->messages.size(), 1u);
  // The question must name the sections that would be lost, so the user knows what agreeing costs.
  EXPECT_NE(recordedDialogs->messages[0].body.indexOf("mixed-port, rules"), -1)
      << recordedDialogs->messages[0].body.toStdString();

  recordedDialogs->messageAnswer = true;
  run(action->addProfileFormFile());
  ASSERT_EQ(stored().size(), 1u);
  // After agreement the stored text is the converted one: the proxies are there, the port setting
  // is gone.
  const std::string kept = fileText(pathOf(stored()[0].id));
  EXPECT_EQ(kept.find("mixed-port"), std::string::npos) << kept;
  EXPECT_NE(kept.find("proxies"), std::string::npos) << kept;
}
