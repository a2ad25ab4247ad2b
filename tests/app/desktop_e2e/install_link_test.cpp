// An install link reaching the running app: the confirmation shows the
// address; confirmed, the profile is downloaded, checked by the real core and
// stored; dismissed, nothing is stored.
#include "tests/app/desktop_e2e/e2e_support.h"
#include "tests/support/app_dirs.h"
#include "tests/support/recording_dialogs.h"
#include "app/action_wiring.h"
#include "app/application.h"
#include "app/global_state.h"
#include "app/main.h"
#include "app/models/profile.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <httplib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quorvex {
namespace {


using e2e::cells;
using e2e::pumpUntil;

std::vector<Profile> storedProfiles() {
  const state::ProfileList& list = cells().read(state::profilesProvider);
  return list ? *list : std::vector<Profile>{};
}

TEST(InstallLink, ConfirmedItIsDownloadedAndStoredDismissedNothingIs) {
  const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
  if (!QFile::exists(bin + "/QuorvexVimoCore.exe")) GTEST_SKIP() << "the core is not part of this build";

  httplib::Server origin;
  int downloads = 0;
  origin.Get("/sub", [&](const httplib::Request&, httplib::Response& res) {
    ++downloads;
    res.set_content("proxies: []\nrules:\n  - MATCH,DIRECT\n", "text/yaml");
  });
  // One request a connection: a kept-alive connection holds stop() for
  // the keep-alive time-out (5 s) after the test is done.
  origin.set_keep_alive_max_count(1);
  const int port = origin.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { origin.listen_after_bind(); });
  testing::StopServing<httplib::Server, std::thread> stop{origin, serving};

  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString data = testing::useAppDirsUnder(root, bin);

  QWidget window;
  QWidget view(&window);
  const QuorvexAppEntry entry{sizeof(QuorvexAppEntry), &window, &view, 0, nullptr, nullptr};
  ASSERT_EQ(appMain(&entry), 0);
  ASSERT_TRUE(pumpUntil([] {
    return globalState().isReady() && cells().read(state::coreStatusProvider) == CoreStatus::connected;
  })) << "start-up failure: " << initFailure();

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
  EXPECT_TRUE(QFile::exists(data + "/profiles/" + QString::number(added.id) + ".yaml"));
  EXPECT_EQ(cells().read(state::currentProfileIdProvider), std::optional<Int>(added.id)) << "the first profile is current";
}

}  // namespace
}  // namespace quorvex
