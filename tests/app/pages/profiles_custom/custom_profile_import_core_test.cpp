// A custom profile imported from a file through its editor, then checked by
// the stand-in core: the configuration the app builds from the stored
// proxies, groups and rules is one the core accepts.
#include "app/pages/profiles/custom/custom_profile_view.h"

#include "app/providers/actions/setup_action.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/rule_lists.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tests/app/pages/profiles_custom/custom_editor_host.h"
#include "tests/support/real_core.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

constexpr const char* kImport =
    "proxies:\n"
    "  - {name: hk-socks, type: socks5, server: 10.0.0.1, port: 1080}\n"
    "  - {name: jp-ss, type: ss, server: 10.0.0.2, port: 8388, cipher: aes-128-gcm, password: secret}\n"
    "proxy-groups:\n"
    "  - {name: Auto, type: url-test, proxies: [hk-socks, jp-ss], url: 'https://www.gstatic.com/generate_204', "
    "interval: 300}\n"
    "  - {name: Select, type: select, proxies: [Auto, hk-socks, DIRECT]}\n"
    "rules:\n"
    "  - DOMAIN-SUFFIX,example.com,Select\n"
    "  - IP-CIDR,10.0.0.0/8,DIRECT,no-resolve\n"
    "  - DST-PORT,8000-9000,Auto\n"
    "  - SUB-RULE,(NETWORK,tcp),one\n"
    "  - MATCH,Select\n";

class CustomImportCore : public CustomEditorHost {
 protected:
  CoreHandlerInterface* handler() override { return service_.get(); }

  void SetUp() override {
    // The confined core opens only files under its home, so the staged
    // configuration goes there too.
    setenv("QUORVEX_TEMP_DIR", (testHome() + "/tmp").c_str(), 1);
    RealCoreParts parts = makeRealCore(testHome(), [] { return appPath().tempFilePath(); });
    service_ = std::move(parts.service);
    controller_ = std::move(parts.controller);
    ProfilesFixture::SetUp();
    QDir().mkpath(QString::fromStdString(testHome() + "/tmp"));
    startRealCore(*service_, *controller_);
    openHost();
  }
  void TearDown() override {
    closeHost();
    waitFor(service_->close(), std::chrono::seconds(30));
  }

  RuntimeFolder runtime_;
  std::unique_ptr<CoreService> service_;
  std::unique_ptr<CoreController> controller_;
};

TEST_F(CustomImportCore, AProfileImportedFromAFileBuildsAConfigurationTheCoreAccepts) {
  const std::string file = dbDir.filePath("import.yaml").toStdString();
  writeText(file, kImport);
  const Int id = run(action->addCustomProfile("Unnamed"));
  settle();
  auto* page = new pages::CustomProfileView(views::AppServices{*pageCells}, id, true, host.get());
  page->setGeometry(0, 0, 900, 700);
  page->show();
  ASSERT_TRUE(pumpUntil([page] { return page->ready() && page->groupsShown(); }));

  recordedDialogs->pickedFile = QString::fromStdString(file);
  page->importFromFile();
  ASSERT_TRUE(pumpUntil([page] { return !page->importing(); }));
  settle();
  ASSERT_TRUE(pumpUntil([&] { return pageCells->read(state::proxyGroupsProvider(id)).data->size() == 2; }))
      << (alerts.empty() ? "" : alerts[0]);
  EXPECT_EQ(pageCells->read(state::profileRulesProvider(id)).data->size(), 4u) << "the SUB-RULE line is dropped";

  const std::string built = run(setup->getProfileWithId(id));
  ASSERT_FALSE(built.empty()) << (banners.empty() ? "" : banners[0]);
  for (const char* part : {"hk-socks", "jp-ss", "Auto", "Select", "DOMAIN-SUFFIX,example.com,Select", "MATCH,Select"})
    EXPECT_NE(built.find(part), std::string::npos) << part << " in\n" << built;
  EXPECT_EQ(built.find("SUB-RULE"), std::string::npos);
  EXPECT_EQ(run(action->validateConfigWithData(built)), std::nullopt) << built;

  // The same check refuses the configuration once one name no longer matches.
  std::string broken = built;
  broken.replace(broken.find("hk-socks"), 8, "hk-gone!");
  const std::optional<std::string> refused = run(action->validateConfigWithData(broken));
  ASSERT_TRUE(refused.has_value());
  EXPECT_NE(refused->find("unknown proxy"), std::string::npos) << *refused;

  delete page;
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  settle();
  EXPECT_EQ(rowCount(), 1) << "an imported profile is kept";
}

}  // namespace
