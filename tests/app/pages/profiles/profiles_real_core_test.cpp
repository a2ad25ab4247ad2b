// The profiles page's link batch and update-all against the stand-in core
// and loopback subscription servers.
#include "app/common/app_exception.h"
#include "app/pages/editor/editor_route.h"
#include "app/pages/profiles/profiles_view.h"
#include "app/providers/state/profiles.h"
#include "tests/app/actions_profiles/profiles_fixture.h"
#include "tests/support/real_core.h"

#include <atomic>

using namespace quorvex;
using namespace quorvex::testing;
using nettest::LoopbackServer;

namespace {

// Serves both as the servers' reply and as the expected file content, so the comparisons below are
// byte for byte.
constexpr const char* kSubscription = "proxies: []\nrules:\n  - MATCH,DIRECT\n";

class ProfilesPageRealCore : public ProfilesFixture {
 protected:
  CoreHandlerInterface* handler() override { return service_.get(); }

  // The service must exist before the base SetUp runs, because handler() returns service_ and
  // would give null until then. The core is started only after the base is ready.
  void SetUp() override {
    (void)testHome();
    RealCoreParts parts = makeRealCore(testHome(), [] { return appPath().tempFilePath(); });
    service_ = std::move(parts.service);
    controller_ = std::move(parts.controller);
    ProfilesFixture::SetUp();
    startRealCore(*service_, *controller_);
    // The page reaches the commands through its cells.
    ProfilesAction* a = action.get();
    // A child of the base fixture's container that replaces only the profiles action. It holds a
    // raw pointer to that action and a reference to the container, so TearDown drops it before the
    // base cleans up.
    pageCells_ = std::make_unique<state::Container>(
        *container, std::vector<state::Container::Override>{
                        {&state::profilesActionProvider, [a]() -> std::any { return a; }}});
  }
  void TearDown() override {
    pageCells_.reset();
    ProfilesFixture::TearDown();
    waitFor(service_->close(), std::chrono::seconds(30));
  }
  views::AppServices services() { return views::AppServices{*pageCells_}; }

  // Members are destroyed in reverse order, so the runtime folder outlasts the service and the
  // controller.
  RuntimeFolder runtime_;
  std::unique_ptr<CoreService> service_;
  std::unique_ptr<CoreController> controller_;
  std::unique_ptr<state::Container> pageCells_;
};

TEST_F(ProfilesPageRealCore, ABatchOfTwoLinksStoresTwoUrlProfilesAndUpdateAllNamesTheOneThatFails) {
  // The server answers on its own thread while the test flips this flag, hence the atomic. It is
  // declared before the server that captures it by reference, and so outlives it.
  std::atomic<bool> workBroken{false};
  LoopbackServer home([](httplib::Server& s) {
    s.Get("/sub", [](const httplib::Request&, httplib::Response& res) { res.set_content(kSubscription, "text/yaml"); });
  });
  LoopbackServer work([&](httplib::Server& s) {
    s.Get("/sub", [&](const httplib::Request&, httplib::Response& res) {
      if (workBroken) {
        res.status = 500;
        return;
      }
      res.set_content(kSubscription, "text/yaml");
    });
  });
  // Both entries leave the first two fields empty, and the second address ends in two spaces that
  // must not reach the stored profile.
  std::vector<views::NamedUrl> entries{{QString(), QString(), QString::fromStdString(home.url("/sub"))},
                                       {QString(), QString(), QString::fromStdString(work.url("/sub")) + "  "}};
  run(pages::addProfilesFromNamedUrls(services(), entries));
  settle();
  ASSERT_EQ(stored().size(), 2u) << (banners.empty() ? (alerts.empty() ? "" : alerts[0]) : banners[0]);
  for (const Profile& p : stored()) {
    EXPECT_FALSE(p.url.empty());
    EXPECT_EQ(fileText(pathOf(p.id)), kSubscription);
  }
  EXPECT_EQ(stored()[1].url, work.url("/sub"));  // trimmed

  workBroken = true;
  const std::string workLabel = stored()[1].label;
  run(pages::updateAllProfiles(services(), stored()));
  // One report with one entry: the server that still answers must not be listed, and the failure
  // must not stop the whole run with an exception.
  ASSERT_EQ(recordedDialogs->failures.size(), 1u);
  ASSERT_EQ(recordedDialogs->failures[0].size(), 1u);
  EXPECT_EQ(recordedDialogs->failures[0][0].label, workLabel);
  // The failed one keeps its file.
  EXPECT_EQ(fileText(pathOf(stored()[1].id)), kSubscription);
}

// The editor's save of a profile's file goes through the profile's check: a
// text the core refuses is never stored, whether the question is declined or
// the text cannot be read at all; a good one is stored.
TEST_F(ProfilesPageRealCore, TheEditorSavesAProfilesFileOnlyThroughTheProfileCheck) {
  const Profile saved = run(action->saveProfileBytes(Profile::normal("Edited"), kSubscription));
  run(action->putProfile(saved));
  settle();
  ASSERT_EQ(stored().size(), 1u);
  const Int id = stored()[0].id;
  const std::string path = pathOf(id);
  ASSERT_EQ(fileText(path), kSubscription);

  recordedDialogs->messageAnswer = false;
  const std::string refused =
      "proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 1080}\nrules:\n  - NO-SUCH-RULE,x,DIRECT\n";
  // The first text is well-formed but has an unknown rule type; the second has an unclosed bracket
  // and cannot be parsed. Both end in TaskCancelled with the old file intact.
  for (const std::string& text : {refused, std::string("proxies: [\n")}) {
    EXPECT_THROW(run(saveEditorProfileFile(services(), id, text)), TaskCancelled) << text;
    settle();
    EXPECT_EQ(fileText(path), kSubscription) << text;
  }
  // Passes if at least one of the three channels got a message; it is checked once, after both
  // texts.
  EXPECT_FALSE(banners.empty() && alerts.empty() && recordedDialogs->messages.empty()) << "the refusal was said";

  // Differs from the stored text only in the MATCH target, so equality proves that the file was
  // rewritten.
  const std::string edited = "proxies: []\nrules:\n  - MATCH,REJECT\n";
  run(saveEditorProfileFile(services(), id, edited));
  settle();
  EXPECT_EQ(fileText(path), edited);
  // No profile stands behind this id, which is reported as an error and not as a cancelled save.
  EXPECT_THROW(run(saveEditorProfileFile(services(), 99, edited)), AppException);
}

}  // namespace
