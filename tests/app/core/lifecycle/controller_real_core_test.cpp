// The controller over the core service and the stand-in core: the shipped
// geo assets, the profile build read back from its spilled file, the
// profile's outbounds and base, and the groups of a set-up configuration.
#include "app/common/task_wait.h"
#include "app/core/core_controller.h"
#include "app/core/core_service.h"
#include "app/core/desktop/core_launcher.h"
#include "app/core/desktop/pipe_name.h"
#include "app/models/yaml_io.h"
#include "app/native/native_lib.h"
#include "tests/support/pipe_client/pipe_test_util.h"
#include "tests/support/real_core.h"
#include "tests/support/file_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

using quorvex::testing::readFileText;


// The tests count on these contents: two proxies, one group that lists a before b, and two rules
// of which one is a MATCH.
const char* kProfile = R"(mode: rule
proxies:
  - {name: a, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: x}
  - {name: b, type: ss, server: 127.0.0.1, port: 2, cipher: aes-128-gcm, password: y}
proxy-groups:
  - {name: G, type: select, proxies: [a, b]}
rules:
  - DOMAIN,example.com,a
  - MATCH,G
)";

// Every test runs its own service, controller and home folder. The parts are only made in SetUp; a
// test starts the core itself through startWithProfile.
class ControllerRealCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quorvex::testing::RealCoreParts parts = quorvex::testing::makeRealCore(
        home(), [this] { return Task<std::string>::fromValue(dir_.path().toStdString() + "/check.yaml"); });
    service_ = std::move(parts.service);
    controller_ = std::move(parts.controller);
  }
  // The service is closed while the temporary folder still exists, since members are destroyed
  // only after TearDown.
  void TearDown() override { waitFor(service_->close(), 30s); }

  std::string home() const { return dir_.path().toStdString() + "/home"; }
  // The file name is the profile's id, so the controller finds this file when a test asks for
  // profile "7".
  std::string profile() const { return home() + "/profiles/7.yaml"; }
  // The core is started first and the profile written afterwards. The file is closed when the
  // function returns, so its text is on disk before a test uses it. A failed open ends only this
  // helper, not the calling test.
  void startWithProfile() {
    quorvex::testing::startRealCore(*service_, *controller_);
    QDir().mkpath(QString::fromStdString(home() + "/profiles"));
    QFile f(QString::fromStdString(profile()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kProfile);
  }

  quorvex::testing::RuntimeFolder runtime_;
  QTemporaryDir dir_;
  std::unique_ptr<CoreService> service_;
  std::unique_ptr<CoreController> controller_;
};

TEST_F(ControllerRealCoreTest, InitCopiesTheShippedGeoAssets) {
  startWithProfile();
  EXPECT_TRUE(waitFor(service_->isInit(), 30s));
  const QString source = qEnvironmentVariable("QV_SOURCE_DIR") + "/assets/data/";
  for (const char* name : kGeoFileNames) {
    const std::string shipped = readFileText(source + name);
    // The reader answers "<missing>" for an absent file. Without this check, files absent on both
    // sides would compare equal and pass.
    ASSERT_NE(shipped, "<missing>") << name;
    EXPECT_EQ(readFileText(QString::fromStdString(appAssetPath(std::string("assets/data/") + name))), shipped) << name;
    EXPECT_EQ(readFileText(QString::fromStdString(home() + "/" + name)), shipped) << name;
  }
}

TEST_F(ControllerRealCoreTest, BuildOutboundsAndBaseOfAProfile) {
  startWithProfile();
  SetupBase base;
  base.path = profile();
  // The overlay wins over the profile's own "mode: rule", while the two proxies come through
  // untouched.
  base.overlay = "mode: global\n";
  const Json built = readYaml(waitFor(controller_->buildProfile(base), 30s));
  EXPECT_EQ(built["mode"], "global");
  EXPECT_EQ(built["proxies"].size(), 2u);
  // The core hands a large answer over as a file in this folder, so an empty folder shows that the
  // controller cleaned up after reading.
  EXPECT_TRUE(QDir(QString::fromStdString(home() + "/responses")).entryList(QDir::Files).isEmpty())
      << "the spilled build is deleted once read";

  const Json outbounds = waitFor(controller_->getProfileOutbounds("7"), 30s);
  // Outbounds are cut down to name and type; server, port and password do not appear.
  EXPECT_EQ(outbounds["proxies"], (Json::array({{{"name", "a"}, {"type", "ss"}}, {{"name", "b"}, {"type", "ss"}}})));
  EXPECT_EQ(outbounds["proxy-groups"][0]["name"], "G");
  EXPECT_EQ(outbounds["rules"].size(), 2u);

  const auto [profileBase, path] = waitFor(controller_->getProfileBase("7"), 30s);
  EXPECT_EQ(path, profile());
  EXPECT_EQ(profileBase.digest.size(), 64u);
  // Only the MATCH rule is listed here, while the rule count below covers the DOMAIN rule as well.
  EXPECT_EQ(profileBase.matchRules, TextList{"MATCH,G"});
  EXPECT_EQ(profileBase.proxies, 2);
  EXPECT_EQ(profileBase.rules, 2);
  // The rules are taken out of the base configuration and remain only as a count and the MATCH
  // list.
  EXPECT_FALSE(profileBase.config.contains("rule"));

  // A configuration the core refuses fails the build with its code.
  base.overlay = "mode: sideways\n";
  // EXPECT_THROW could not look at the code, so the exception is caught by hand, and reaching the
  // line after the wait is itself a failure.
  try {
    waitFor(controller_->buildProfile(base), 30s);
    ADD_FAILURE() << "a refused build succeeded";
  } catch (const CoreMethodException& e) {
    EXPECT_EQ(e.code(), "config_rejected");
  }
}

TEST_F(ControllerRealCoreTest, GroupsOfTheSetUpConfiguration) {
  startWithProfile();
  SetupParams params;
  SetupBase base;
  base.path = profile();
  params.base = base;
  // The choice is b, the second member, because a would also be the result if the selection were
  // ignored.
  params.selectedMap = TextMap{{"G", "b"}};
  int companions = 0;
  auto companion = [&companions] {
    ++companions;
    return Task<void>::done();
  };
  waitFor(controller_->setupConfig(params, companion), 30s);
  EXPECT_EQ(companions, 1);

  // No delays are passed and the order is by name, so the result does not depend on any
  // measurement.
  const auto groups = waitFor(controller_->getProxiesGroups("http://t", {}, params.selectedMap, ProxiesSortType::name), 30s);
  const GroupList list(groups);
  const Group* g = list.getGroup("G");
  // A missing group has to stop the test here, as the pointer is dereferenced below.
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->now, "b");
  ASSERT_EQ(g->all.size(), 2u);
  EXPECT_EQ(g->all[0].name, "a");
  EXPECT_EQ(g->all[1].name, "b");
}

}  // namespace
