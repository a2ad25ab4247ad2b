// An install link reaching the running app: the confirmation shows the
// address; confirmed, the profile is downloaded, checked by the real core and
// stored; dismissed, nothing is stored.
#include "tests/support/e2e_app.h"
#include "tests/support/recording_dialogs.h"
#include "app/action_wiring.h"
#include "app/application.h"
#include "app/global_state.h"
#include "app/main.h"
#include "app/models/profile.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <httplib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace quorvex {
namespace {

using e2e::cells;
using e2e::pumpUntil;

std::vector<Profile> storedProfiles() {
  const state::ProfileList& list = cells().read(state::profilesProvider);
  return list ? *list : std::vector<Profile>{};
}

TEST(InstallLink, ConfirmedItIsDownloadedAndStoredDismissedNothingIs) {
  QV_OWN_PROCESS();
  if (!e2e::coreBuilt()) GTEST_SKIP() << "the core is not part of this build";

  std::atomic<int> downloads = 0;  // counted on the server's thread
  e2e::Origin origin;
  origin.server.Get("/sub", [&](const httplib::Request&, httplib::Response& res) {
    ++downloads;
    res.set_content("proxies: []\nrules:\n  - MATCH,DIRECT\n", "text/yaml");
  });
  const int port = origin.serve();
  ASSERT_GT(port, 0);

  e2e::AppFolders folders;
  ASSERT_TRUE(folders.valid());

  e2e::App app;
  ASSERT_TRUE(app.start([] {
    return globalState().isReady() && cells().read(state::coreStatusProvider) == CoreStatus::connected;
  }));

  // The application's link handling, fed by this test instead of a second start.
  ApplicationHooks hooks;
  wireApplication(hooks);
  std::function<void(const QUrl&)> deliver;
  ApplicationState application(hooks, [&](std::function<void(const QUrl&)> onLink) -> std::function<void()> {
    deliver = std::move(onLink);
    return [] {};
  });
  application.initState();
  ASSERT_TRUE(pumpUntil([&] { return static_cast<bool>(deliver); }));

  testing_support::ScopedDialogs dialogs;  // answers in place of the user
  const QString sub = QString("http://127.0.0.1:%1/sub?token=k3y").arg(port);
  const QUrl link("quorvex-vimo://install-config?url=" + QUrl::toPercentEncoding(sub));

  dialogs->messageAnswer = std::nullopt;  // dismissed
  deliver(link);
  ASSERT_TRUE(pumpUntil([&] { return dialogs->messages.size() == 1; }));
  EXPECT_EQ(dialogs->messages[0].options.title.value_or(QString()).toStdString(), "Add profile");
  EXPECT_EQ(dialogs->messages[0].body.toStdString(), "Do you want to create a profile from " + sub.toStdString() + "?");
  EXPECT_EQ(dialogs->messages[0].options.emphasis, sub) << "the address stands out in the body";
  pumpUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(storedProfiles().empty());
  EXPECT_EQ(downloads, 0);

  dialogs->messageAnswer = true;
  deliver(link);
  ASSERT_TRUE(pumpUntil([] { return storedProfiles().size() == 1; })) << "confirmed, the profile is added";
  const Profile added = storedProfiles()[0];
  EXPECT_EQ(added.url, sub.toStdString());
  EXPECT_EQ(added.type, ProfileType::url);
  EXPECT_EQ(downloads, 1);
  EXPECT_TRUE(QFile::exists(folders.data() + "/profiles/" + QString::number(added.id) + ".yaml"));
  EXPECT_EQ(cells().read(state::currentProfileIdProvider), std::optional<Int>(added.id)) << "the first profile is current";

  // Being current, it is applied. Set-ups run one after another, so one
  // more ends after that one: nothing is left half done when the app goes.
  SetupAction* setup = cells().read(state::setupActionProvider);
  ASSERT_NE(setup, nullptr);
  EXPECT_TRUE(waitFor(setup->applyProfile(), std::chrono::seconds(30))) << "the added profile is applied";
}

}  // namespace
}  // namespace quorvex
