// A file profile edited through its edit page and checked by the stand-in
// core, which opens files only inside its home folder: the user's file is
// stored exactly as saved, and a text the core refuses never replaces it.
#include "app/pages/profiles/profile_edit_page.h"

#include "app/common/app_path.h"
#include "app/common/config_build.h"
#include "tests/app/pages/profiles_custom/custom_editor_host.h"
#include "tests/support/real_core.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// A whole profile with the profile's own file providers, whose files live
// where the build points them, not beside the profile.
constexpr const char* kProfile =
    "# my profile\n"
    "mixed-port: 7890\n"
    "proxies:\n"
    "  - {name: sample, type: socks5, server: 127.0.0.1, port: 1080}\n"
    "  - {name: Tokyo 01, type: http, server: 127.0.0.1, port: 1081}\n"
    "proxy-groups:\n"
    "  - {name: Proxy, type: select, proxies: [sample, Tokyo 01, Local, DIRECT]}\n"
    "  - {name: Local, type: select, use: [Local nodes]}\n"
    "proxy-providers:\n"
    "  Local nodes: {type: file}\n"
    "rule-providers:\n"
    "  Local rules: {type: file, behavior: domain}\n"
    "rules:\n"
    "  - DOMAIN,api.example.org,Proxy\n"
    "  - RULE-SET,Local rules,Local\n"
    "  - MATCH,Proxy\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

class keeps_the_user_file : public CustomEditorHost {
 protected:
  CoreHandlerInterface* handler() override { return service_.get(); }

  void SetUp() override {
    // The app's own choice of staging folder, not one the test makes for it.
    RealCoreParts parts = makeRealCore(testHome(), [] { return appPath().coreTempFilePath(); });
    service_ = std::move(parts.service);
    controller_ = std::move(parts.controller);
    ProfilesFixture::SetUp();
    startRealCore(*service_, *controller_);
    openHost();

    profile_ = Profile::normal(std::string("Local"));
    profile_.id = 1;
    profile_.type = ProfileType::file;
    writeText(pathOf(1), kProfile);
    writeText(getProvidersFilePathInner(profilesDir, 1, "proxies", "proxy-providers/Local nodes"),
              "proxies:\n  - {name: Local 01, type: socks5, server: 127.0.0.1, port: 1091}\n");
    writeText(getProvidersFilePathInner(profilesDir, 1, "rules", "rule-providers/Local rules"),
              "payload:\n  - '+.intranet.example'\n");
    run(list().put(profile_));
    settle();
  }
  void TearDown() override {
    closeHost();
    waitFor(service_->close(), std::chrono::seconds(30));
  }

  pages::EditProfileView* openPage() {
    auto* page = new pages::EditProfileView(services(), profile_, host.get());
    page->onClose = [this] { ++closed_; };
    page->setGeometry(0, 0, 500, 700);
    page->show();
    settle();
    return page;
  }
  // What the editor's save does before it hands the text back to the page.
  std::optional<std::string> editorCheck(const std::string& text) {
    return run(action->validateConfigWithData(text, profile_.id));
  }
  int coreTempFiles() {
    return static_cast<int>(QDir(QString::fromStdString(testHome() + "/temp")).entryList(QDir::Files).size());
  }

  Profile profile_;
  int closed_ = 0;
  RuntimeFolder runtime_;
  std::unique_ptr<CoreService> service_;
  std::unique_ptr<CoreController> controller_;
};

TEST_F(keeps_the_user_file, an_edited_port_is_stored_byte_for_byte_and_the_core_accepts_what_is_built) {
  const std::string edited = replaced(kProfile, "mixed-port: 7890", "mixed-port: 7891");
  EXPECT_EQ(editorCheck(edited), std::nullopt);
  EXPECT_EQ(coreTempFiles(), 0) << "the check's staged files are removed";

  pages::EditProfileView* page = openPage();
  page->setEditedBytes(edited);
  run(page->confirm());
  settle();
  EXPECT_EQ(closed_, 1) << (alerts.empty() ? (banners.empty() ? "" : banners[0]) : alerts[0]);
  EXPECT_EQ(fileText(pathOf(1)), edited);
  EXPECT_TRUE(recordedDialogs->messages.empty());
  EXPECT_TRUE(banners.empty()) << banners[0];

  const std::string built = run(setup->getProfileWithId(1));
  EXPECT_NE(built.find("mixed-port"), std::string::npos);
  EXPECT_EQ(run(action->validateConfigWithData(built)), std::nullopt) << built;
  EXPECT_EQ(run(controller_->validateConfigWithData(edited, ProfileCheckScope{1, profilesDir, "", false})),
            std::nullopt);
  delete page;
}

TEST_F(keeps_the_user_file, a_text_the_core_refuses_leaves_the_stored_file_and_shows_why) {
  const std::string refused = replaced(kProfile, "MATCH,Proxy", "MATCH,Nowhere");
  const std::optional<std::string> problem = editorCheck(refused);
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find("Nowhere"), std::string::npos) << *problem;
  EXPECT_EQ(problem->find(testHome()), std::string::npos) << "no machine path: " << *problem;

  // The user saves it anyway (a failed editor check still closes the editor)
  // and says no to keeping only the proxies.
  recordedDialogs->messageAnswer = false;
  pages::EditProfileView* page = openPage();
  page->setEditedBytes(refused);
  run(page->confirm());
  settle();
  EXPECT_EQ(fileText(pathOf(1)), kProfile);
  EXPECT_EQ(closed_, 0) << "the page stays open with the user's text";
  ASSERT_EQ(recordedDialogs->messages.size(), 1u);
  const std::string asked = recordedDialogs->messages[0].body.toStdString();
  EXPECT_NE(asked.find("Nowhere"), std::string::npos) << asked;
  for (const char* section : {"mixed-port", "proxy-groups", "proxy-providers", "rule-providers", "rules"})
    EXPECT_NE(asked.find(section), std::string::npos) << section << " named in: " << asked;
  EXPECT_EQ(coreTempFiles(), 0);
  EXPECT_TRUE(QDir(QString::fromStdString(profilesDir)).entryList({".profile-*"}, QDir::Files | QDir::Hidden).isEmpty());

  // Saying yes is the one way the file becomes its proxies only.
  recordedDialogs->messageAnswer = true;
  run(page->confirm());
  settle();
  EXPECT_EQ(closed_, 1);
  const std::string kept = fileText(pathOf(1));
  EXPECT_NE(kept.find("Tokyo 01"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("mixed-port"), std::string::npos) << kept;
  delete page;
}

}  // namespace
