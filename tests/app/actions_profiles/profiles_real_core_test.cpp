// What the stand-in core really accepts, converts and refuses on the road
// of a subscription update and a share-link profile.
#include "app/common/app_exception.h"
#include "app/core/core_controller.h"
#include "app/core/core_service.h"
#include "app/core/desktop/core_launcher.h"
#include "app/core/desktop/pipe_name.h"
#include "app/l10n/app_localizations.h"
#include "app/native/native_lib.h"
#include "tests/app/actions_profiles/profiles_fixture.h"
#include "tests/support/pipe_client/pipe_test_util.h"
#include "tests/support/real_core.h"

#include <mutex>

using namespace quorvex;
using namespace quorvex::testing;
using nettest::LoopbackServer;

namespace {

// Drives profile commands against a running core process, with a loopback server standing in for
// the subscription provider. Each test adds a profile by URL or by share link, lets the core
// convert or check it, then compares the stored file, the label or the alert. The fixture starts
// the core inside the same home folder that the base fixture wipes and fills, which fixes the
// order of its set-up and tear-down. Refusals matter as much as successes here: they must leave
// files and list as they were.
std::string ssLink(const std::string& name, const std::string& server) {
  return "ss://" + QByteArray("aes-128-gcm:secret").toBase64().toStdString() + "@" + server + ":8388#" + name;
}

// Swaps the scripted core for a CoreService by overriding handler(). The container holds only a
// raw pointer to it, so the service must exist before the base SetUp and outlive the base
// TearDown.
class ProfilesRealCore : public ProfilesFixture {
 protected:
  CoreHandlerInterface* handler() override { return service_.get(); }

  void SetUp() override {
    (void)testHome();
    // The path of the temporary file is passed as a callback, so it is worked out when asked for
    // and not at this point.
    RealCoreParts parts = makeRealCore(testHome(), [] { return appPath().coreTempFilePath(); });
    service_ = std::move(parts.service);
    controller_ = std::move(parts.controller);
    ProfilesFixture::SetUp();  // a fresh data folder, then the core's home in it
    // The core starts last because the base SetUp removes the whole home folder; started earlier,
    // it would lose its files.
    startRealCore(*service_, *controller_);
  }
  void TearDown() override {
    // Drops the action and container first, since both can still reach the service through the raw
    // pointer; only then is the service closed.
    ProfilesFixture::TearDown();
    waitFor(service_->close(), std::chrono::seconds(30));
  }

  // Declared first, so destroyed last: the folder outlives the service and the controller.
  RuntimeFolder runtime_;
  std::unique_ptr<CoreService> service_;
  std::unique_ptr<CoreController> controller_;
};

TEST_F(ProfilesRealCore, ShareLinkListIsConvertedAndARefusedUpdateKeepsTheOldFile) {
  std::string body = ssLink("HK", "1.2.3.4") + "\n" + ssLink("JP", "5.6.7.8") + "\n";
  // The server answers on its own thread while the test thread later replaces the body, so both
  // sides take the lock.
  std::mutex m;
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/sub", [&](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(m);
      res.set_content(body, "text/plain");
    });
  });
  run(action->addProfileFromLink(server.url("/sub"), "Sub"));
  ASSERT_EQ(stored().size(), 1u) << (alerts.empty() ? "" : alerts[0]);
  // A copy, not a reference, so the update date from before the refused update is still there to
  // compare with.
  const Profile p = stored()[0];
  const std::string converted = fileText(pathOf(p.id));
  // rfind with position 0 matches only at the start, so this asks whether the file begins with
  // "proxies:". The body served was a plain list of links, so the text must come from the
  // conversion.
  EXPECT_EQ(converted.rfind("proxies:", 0), 0u) << converted;
  EXPECT_NE(converted.find("HK"), std::string::npos);
  EXPECT_NE(converted.find("JP"), std::string::npos);

  {
    std::lock_guard lock(m);
    // Valid YAML, but 99999 lies above the highest port, 65535. The refusal therefore concerns the
    // content and not the syntax.
    body = "mixed-port: 99999\n";
  }
  EXPECT_THROW(run(action->updateProfile(p)), MessageException);
  EXPECT_EQ(fileText(pathOf(p.id)), converted);
  // The date must stay too; otherwise the refused update would count as a successful one.
  EXPECT_EQ(storedSeconds(getProfile(stored(), p.id)->lastUpdateDate), storedSeconds(p.lastUpdateDate));
}

TEST_F(ProfilesRealCore, AWholeProfileIsCheckedInsideTheCoresHomeAndStoredByteForByte) {
  // The leading comment would be lost if the YAML were parsed and written out again, so it shows
  // that the served bytes themselves are stored.
  const std::string whole =
      "# served as it is\n"
      "mixed-port: 7890\n"
      "proxies:\n"
      "  - {name: sample, type: socks5, server: 127.0.0.1, port: 1080}\n"
      "proxy-groups:\n"
      "  - {name: Proxy, type: select, proxies: [sample, DIRECT]}\n"
      "rules:\n"
      "  - DOMAIN,api.example.org,Proxy\n"
      "  - MATCH,Proxy\n";
  // No value means the core accepted the text; a refusal would carry its message.
  EXPECT_EQ(run(action->validateConfigWithData(whole)), std::nullopt);
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/sub", [&](const httplib::Request&, httplib::Response& res) { res.set_content(whole, "text/yaml"); });
  });
  run(action->addProfileFromLink(server.url("/sub"), "Whole"));
  ASSERT_EQ(stored().size(), 1u) << (alerts.empty() ? "" : alerts[0]);
  EXPECT_EQ(fileText(pathOf(stored()[0].id)), whole);
  // Checking works through temporary files, and none may remain after success. A folder that
  // doesn't exist also gives an empty list.
  EXPECT_TRUE(QDir(QString::fromStdString(testHome() + "/temp")).entryList(QDir::Files).isEmpty());
}

TEST_F(ProfilesRealCore, ShareLinksBecomeOneCheckedProfileWithFreeNames) {
  run(action->addProfileFromLink(ssLink("HK", "1.2.3.4")));
  ASSERT_EQ(stored().size(), 1u) << (alerts.empty() ? "" : alerts[0]);
  // No label was passed, so it comes from the part of the link after "#".
  EXPECT_EQ(stored()[0].label, "HK");

  // Two links share the name HK and the third uses DIRECT, which the core reserves for its
  // built-in policy. The names must become HK, HK-01 and DIRECT-01, because a config with repeated
  // or reserved names would be refused.
  run(action->addProfilesFromLinks({ssLink("HK", "1.2.3.4"), ssLink("HK", "1.2.3.5"), ssLink("DIRECT", "1.2.3.6")}));
  ASSERT_EQ(stored().size(), 2u) << (banners.empty() ? "" : banners[0]);
  const Profile& p = stored()[1];
  EXPECT_EQ(p.type, ProfileType::file);
  EXPECT_EQ(p.label, "HK and others (3 proxies)");
  // Reads the stored file back through the core, so the names compared are those the core itself
  // sees.
  const Json config = waitFor(service_->readConfig(pathOf(p.id)));
  std::vector<std::string> names;
  for (const auto& proxy : config.at("proxies")) names.push_back(proxy.at("name").get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"HK", "HK-01", "DIRECT-01"}));

  // An unreadable link is reported in an alert rather than thrown, and the list keeps its two
  // profiles.
  run(action->addProfileFromLink("ss://garbage"));
  EXPECT_EQ(stored().size(), 2u);
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(), "Add profile: No proxy could be read from the links");
}

// A subscription whose provider reads a local file this machine lacks: the
// user hears which provider and what is missing, in their language, and no
// path of the app's own provider folder.
TEST_F(ProfilesRealCore, AProviderWithoutItsFileIsNamedInTheRefusalWithoutAnyPath) {
  struct Case {
    const char* locale;
    const char* body;
    const char* alert;
  };
  const Case cases[] = {
      {"en", "proxy-providers:\n  office: {type: file, path: ./office.yaml}\nrules:\n  - MATCH,DIRECT\n",
       "Add profile: Proxy provider office reads its proxies from a local file that is not there"},
      {"en",
       "rule-providers:\n  ads: {type: file, behavior: domain, path: ./ads.yaml}\n"
       "rules:\n  - RULE-SET,ads,REJECT\n  - MATCH,DIRECT\n",
       "Add profile: Rule provider ads reads its rules from a local file that is not there"},
      {"fr", "proxy-providers:\n  office: {type: file, path: ./office.yaml}\nrules:\n  - MATCH,DIRECT\n",
       "Ajouter un profil: Le fournisseur de proxys office lit ses proxys dans un fichier local qui "
       "n\u2019existe pas"},
  };
  // Captured by reference and set before each request, so one server serves all the cases.
  std::string body;
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/sub", [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "text/yaml"); });
  });
  for (const Case& c : cases) {
    AppLocalizations::load({QString::fromLatin1(c.locale), {}, {}});
    body = c.body;
    // Without this, the count of one alert would hold only for the first case.
    alerts.clear();
    run(action->addProfileFromLink(server.url("/sub"), "Office"));
    EXPECT_TRUE(stored().empty()) << c.alert;
    ASSERT_EQ(alerts.size(), 1u) << c.alert;
    EXPECT_EQ(alerts[0], c.alert);
    // The exact match above already excludes a path; this line states the rule separately, so it
    // still holds if the wording is changed.
    EXPECT_EQ(alerts[0].find("providers/"), std::string::npos) << alerts[0];
  }
  // The loaded language outlives the test, and other tests compare English texts.
  AppLocalizations::load({QStringLiteral("en"), {}, {}});
}

}  // namespace
