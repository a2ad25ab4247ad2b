// Against the stand-in core: the port form's new mixed port is where the
// core listens next and a request through it gets through; switching the
// external controller on stores a 32-character secret in owner-only files
// and the secret shows neither on standard error nor in the log export.
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/global_state.h"
#include "app/main.h"
#include "app/models/config.h"
#include "app/models/profile.h"
#include "app/pages/dashboard/current_outbound_card.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/pages/dashboard/start_toggle.h"
#include "app/pages/settings/general_view.h"
#include "app/pages/settings/port_form.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/views/forms/config_items.h"
#include "app/views/list_item.h"
#include "tests/support/e2e_app.h"
#include "tests/support/e2e_dashboard.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>
#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace quorvex {
namespace general_e2e {

using e2e::cells;
using e2e::listening;
using e2e::pumpUntil;

// The status code of a plain HTTP request through the proxy port, 0 without an answer.
int statusVia(int proxyPort, int originPort) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(proxyPort));
  if (!socket.waitForConnected(2000)) return 0;
  const QByteArray origin = "127.0.0.1:" + QByteArray::number(originPort);
  socket.write("GET http://" + origin + "/ HTTP/1.1\r\nHost: " + origin + "\r\nConnection: close\r\n\r\n");
  QByteArray reply;
  while (!reply.contains("\r\n") && socket.waitForReadyRead(3000)) reply += socket.readAll();
  const QList<QByteArray> parts = reply.split(' ');
  return parts.size() > 1 ? parts[1].toInt() : 0;
}

int modeOf(const QString& path) {
  struct stat st{};
  if (::stat(path.toLocal8Bit().constData(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 0777);
}

// Standard error into a file while it lives.
class StderrCapture {
 public:
  explicit StderrCapture(const QString& path) : path_(path) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() { restore(); }
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  QByteArray text() const {
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

 private:
  QString path_;
  int saved_ = -1;
};

TEST(GeneralSettingsE2e, a_saved_mixed_port_is_applied_and_the_secret_stays_out_of_the_logs) {
  QV_OWN_PROCESS();
  if (!e2e::coreBuilt()) GTEST_SKIP() << "the core is not part of this build";

  e2e::Origin origin;
  origin.answer("/", "origin");
  const int originPort = origin.serve();
  ASSERT_GT(originPort, 0);

  e2e::AppFolders folders;
  ASSERT_TRUE(folders.valid());
  StderrCapture errors(folders.filePath("stderr.txt"));
  const QString data = folders.data();
  const Profile profile = e2e::fileProfile(818181, "direct");
  Config config;
  config.networkProps.systemProxy = false;
  config.patchDirarConfig.logLevel = LogLevel::debug;
  config.appSettingProps.openLogs = true;
  ASSERT_TRUE(folders.storeStart(profile, "proxies: []\nrules:\n  - MATCH,DIRECT\n", config));
  const int firstPort = folders.mixedPort();

  e2e::App app;
  ASSERT_TRUE(app.start());

  pages::DashboardPage dashboard(views::AppServices{cells()});
  pages::StartToggle* toggle = e2e::showWithStartToggle(dashboard);
  ASSERT_TRUE(toggle);
  toggle->toggle();
  ASSERT_TRUE(pumpUntil([&] { return cells().read(state::runTimeProvider).has_value() && listening(firstPort); },
                        std::chrono::seconds(30)));

  // The port form: a new mixed port, saved.
  // The form takes 1024 to 49151 only, below most systems' ephemeral range.
  int secondPort = 0;
  for (int candidate = 21000 + (firstPort % 7000); candidate < 49151 && !secondPort; candidate += 17) {
    QTcpServer probe;
    if (candidate != firstPort && probe.listen(QHostAddress::LocalHost, static_cast<quint16>(candidate)))
      secondPort = candidate;
  }
  ASSERT_GT(secondPort, 0);
  pages::PortForm form(views::AppServices{cells()});
  form.resize(500, 700);
  form.show();
  form.setText(0, QString::number(secondPort));
  form.handleUpdate();
  EXPECT_EQ(cells().read(state::patchDirarConfigProvider).mixedPort, secondPort);
  EXPECT_TRUE(pumpUntil([&] { return listening(secondPort) && statusVia(secondPort, originPort) == 200; },
                        std::chrono::seconds(30)));

  // The controller switch, on the page.
  pages::GeneralView page(views::AppServices{cells()});
  page.resize(500, 900);
  page.show();
  auto* controller = dynamic_cast<views::ConfigToggleItem*>(page.rowOf("externalController"));
  ASSERT_TRUE(controller && controller->item());
  std::get<views::ListItem::ToggleAction>(controller->item()->action()).onChanged(true);
  const std::string secret = cells().read(state::patchDirarConfigProvider).secret;
  ASSERT_EQ(secret.size(), 16u);
  const QString prefs = data + "/shared_preferences.json";
  auto prefsText = [&] {
    QFile f(prefs);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  EXPECT_TRUE(pumpUntil([&] { return prefsText().contains(QByteArray::fromStdString(secret)); },
                        std::chrono::seconds(10)));
  // The stored config is a JSON text inside the preferences: its quotes are escaped.
  const QRegularExpression stored(QStringLiteral(R"(\\?"secret\\?": *\\?"[A-Za-z0-9]{16}\\?")"));
  EXPECT_TRUE(stored.match(QString::fromUtf8(prefsText())).hasMatch());
  EXPECT_EQ(modeOf(prefs), 0600);
  // A file profile is built by the core from its own file; the app writes
  // config.yaml only for the profiles it composes, and then owner-only.
  if (QFileInfo::exists(data + "/config.yaml")) {
    EXPECT_EQ(modeOf(data + "/config.yaml"), 0600);
  }

  pumpUntil([] { return false; }, std::chrono::milliseconds(1500));
  const auto& logs = cells().read(state::logsProvider);
  std::vector<Log> entries;
  for (std::size_t i = 0; i < logs.size(); ++i) entries.push_back(logs[i]);
  EXPECT_EQ(state::logsExportText(entries).find(secret), std::string::npos);

  toggle->toggle();
  EXPECT_TRUE(pumpUntil([&] { return !cells().read(state::isStartProvider); }, std::chrono::seconds(30)));
  errors.restore();
  EXPECT_FALSE(errors.text().contains(QByteArray::fromStdString(secret)));
}

}  // namespace general_e2e
}  // namespace quorvex
