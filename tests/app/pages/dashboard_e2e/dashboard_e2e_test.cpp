// The dashboard's cards against the stand-in core: the start toggle opens
// and closes the core's listeners (and a double press starts once), the
// global button makes "GLOBAL" the current group and the core routes by
// the new mode, and with Allow LAN on and an inbound account set the core
// asks for that account; tunnels opened through the mixed port fill the
// connections table within a poll and leave it once closed, and the memory
// release shows loading for at least 500 ms.
#include "app/common/preferences.h"
#include "app/common/task_wait.h"
#include "app/core/core_controller.h"
#include "app/database/database.h"
#include "app/global_state.h"
#include "app/main.h"
#include "app/models/config.h"
#include "app/models/profile.h"
#include "app/pages/dashboard/connections_table_card.h"
#include "app/pages/dashboard/current_outbound_card.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/pages/dashboard/desktop_dashboard.h"
#include "app/pages/dashboard/memory_card.h"
#include "app/pages/dashboard/outbound_mode_card.h"
#include "app/pages/dashboard/proxy_groups_card.h"
#include "app/providers/state/busy_keys.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/pages/dashboard/start_toggle.h"
#include "app/pages/dashboard/takeover_cards.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/rows/table_layout.h"
#include "app/views/record_table.h"
#include "app/views/dashboard/dashboard_controls.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "tests/support/e2e_app.h"
#include "tests/support/e2e_dashboard.h"
#include "tests/support/find_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <map>
#include <optional>

namespace quorvex {
namespace dashboard_e2e {
using testing_support::findView;

using e2e::cells;
using e2e::freePort;
using e2e::pumpUntil;

bool portOpen(int port) { return e2e::listening(port); }

// The status code of one plain HTTP request through the mixed port, 0 when
// no answer came.
int statusThrough(int mixedPort, int originPort, const QByteArray& credentials = {}) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(mixedPort));
  if (!socket.waitForConnected(2000)) return 0;
  QByteArray request = "GET http://127.0.0.1:" + QByteArray::number(originPort) + "/ HTTP/1.1\r\nHost: 127.0.0.1:" +
                       QByteArray::number(originPort) + "\r\nConnection: close\r\n";
  if (!credentials.isEmpty()) request += "Proxy-Authorization: Basic " + credentials.toBase64() + "\r\n";
  request += "\r\n";
  socket.write(request);
  QByteArray reply;
  while (!reply.contains("\r\n") && socket.waitForReadyRead(3000)) reply += socket.readAll();
  const QList<QByteArray> parts = reply.split(' ');
  return parts.size() > 1 ? parts[1].toInt() : 0;
}


TEST(DashboardE2e, toggle_mode_and_allow_lan_against_the_stand_in_core) {
  QV_OWN_PROCESS();
  if (!e2e::coreBuilt()) GTEST_SKIP() << "the core is not part of this build";

  e2e::OriginStart start;
  // By the rules everything is refused; the global mode goes direct.
  Config config;
  config.networkProps.systemProxy = false;
  config.networkProps.authentication.enable = true;
  config.networkProps.authentication.username = "lan";
  config.networkProps.authentication.password = "pw";
  ASSERT_TRUE(start.store(e2e::fileProfile(727272, "rejecting"), "proxies: []\nrules:\n  - MATCH,REJECT\n", config));
  const int originPort = start.originPort();
  const int mixedPort = start.mixedPort();

  e2e::App app;
  ASSERT_TRUE(app.start());

  pages::DashboardPage page(views::AppServices{cells()});
  pages::StartToggle* toggle = e2e::showWithStartToggle(page);
  ASSERT_TRUE(toggle);
  ASSERT_FALSE(cells().read(state::isStartProvider));
  EXPECT_FALSE(portOpen(mixedPort));

  // Two quick presses start once: the second comes while the first runs.
  toggle->toggle();
  toggle->toggle();
  ASSERT_TRUE(pumpUntil([&] { return cells().read(state::runTimeProvider).has_value() && portOpen(mixedPort); },
                        std::chrono::seconds(30)));
  pumpUntil([] { return false; }, std::chrono::milliseconds(1500));
  EXPECT_TRUE(cells().read(state::isStartProvider));
  EXPECT_TRUE(portOpen(mixedPort));
  const QByteArray account = "lan:pw";
  EXPECT_NE(statusThrough(mixedPort, originPort, account), 200);  // refused by the rule

  // The global button.
  auto* mode = findView<pages::OutboundModeCard>(&page);
  ASSERT_NE(mode, nullptr);
  ASSERT_EQ(mode->buttons().size(), 3u);
  views::DashboardConnectedButton* global = mode->buttons()[1];
  ASSERT_GT(global->width(), 0);
  QTest::mouseClick(global, Qt::LeftButton, {}, global->rect().center());
  ASSERT_TRUE(pumpUntil(
      [&] {
        const auto& current = cells().read(state::currentProfileProvider);
        return cells().read(state::patchDirarConfigProvider).mode == Mode::global && current &&
               current->currentGroupName == "GLOBAL";
      },
      std::chrono::seconds(10)));
  EXPECT_TRUE(global->selected());
  EXPECT_TRUE(pumpUntil([&] { return statusThrough(mixedPort, originPort, account) == 200; }, std::chrono::seconds(10)));
  const std::vector<Group> groups = waitFor(coreController().getProxiesGroups("", {}, {}, ProxiesSortType::none));
  EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [](const Group& g) { return g.name == "GLOBAL"; }));

  // Allow LAN, with the inbound account: the core asks for it.
  auto* intranet = findView<pages::IntranetIpCard>(&page);
  ASSERT_NE(intranet, nullptr);
  intranet->allowLanRow()->block()->press()->accessiblePress();
  ASSERT_TRUE(pumpUntil([] { return cells().read(state::patchDirarConfigProvider).allowLan; }, std::chrono::seconds(5)));
  EXPECT_TRUE(pumpUntil([&] { return statusThrough(mixedPort, originPort) == 407; }, std::chrono::seconds(10)));
  EXPECT_EQ(statusThrough(mixedPort, originPort, account), 200);

  // A press stops it: the listeners go.
  toggle->toggle();
  EXPECT_TRUE(pumpUntil([&] { return !cells().read(state::isStartProvider) && !portOpen(mixedPort); },
                        std::chrono::seconds(30)));
}

// A tunnel through the mixed port that stays open while the socket lives.
bool openTunnel(QTcpSocket& socket, int mixedPort, int originPort) {
  socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(mixedPort));
  if (!socket.waitForConnected(2000)) return false;
  const QByteArray target = "127.0.0.1:" + QByteArray::number(originPort);
  socket.write("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
  QByteArray reply;
  while (!reply.contains("\r\n\r\n") && socket.waitForReadyRead(3000)) reply += socket.readAll();
  return reply.contains(" 200");
}

TEST(DashboardE2e, open_connections_fill_the_table_within_a_poll_closed_ones_leave_it_and_release_loads_half_a_second) {
  QV_OWN_PROCESS();
  if (!e2e::coreBuilt()) GTEST_SKIP() << "the core is not part of this build";

  e2e::OriginStart start;
  Config config;
  config.networkProps.systemProxy = false;
  ASSERT_TRUE(start.store(e2e::fileProfile(737373, "direct"), "proxies: []\nrules:\n  - MATCH,DIRECT\n", config));
  const int originPort = start.originPort();
  const int mixedPort = start.mixedPort();

  e2e::App app;
  ASSERT_TRUE(app.start());

  pages::DashboardPage page(views::AppServices{cells()});
  pages::StartToggle* toggle = e2e::showWithStartToggle(page);
  ASSERT_TRUE(toggle);
  ASSERT_TRUE(e2e::pressStart(toggle, mixedPort));

  QWidget host;
  auto* table = new pages::ConnectionsTableCard(views::AppServices{cells()}, &host);
  host.resize(900, 500);
  table->resize(900, 500);
  host.show();
  QTcpSocket first, second;
  ASSERT_TRUE(openTunnel(first, mixedPort, originPort));
  ASSERT_TRUE(openTunnel(second, mixedPort, originPort));
  // Within one poll of a second (and the core's own bookkeeping).
  EXPECT_TRUE(pumpUntil([&] { return table->connectionList().size() >= 2; }, std::chrono::milliseconds(2500)));
  EXPECT_GE(table->tcpCount(), 2);
  EXPECT_GE(table->table()->rowCount(), 2u);

  // The memory sheet's release: its loading lasts at least 500 ms.
  auto* sheet = new pages::MemoryDetailSheet(views::AppServices{cells()}, pages::MemorySnapshot{}, &host);
  QElapsedTimer released;
  released.start();
  sheet->handleRelease();
  ASSERT_TRUE(sheet->busy());
  ASSERT_TRUE(pumpUntil([&] { return !sheet->busy(); }, std::chrono::seconds(10)));
  EXPECT_GE(released.elapsed(), 500);
  EXPECT_GT(sheet->reading().coreBytes, 0);

  // Stopped and closed: the table empties at a following poll.
  toggle->toggle();
  ASSERT_TRUE(pumpUntil([&] { return !cells().read(state::isStartProvider); }, std::chrono::seconds(30)));
  first.close();
  second.close();
  EXPECT_TRUE(pumpUntil([&] { return table->connectionList().empty(); }, std::chrono::seconds(5)));
}

// The saved widths of the connections table as the settings file holds
// them, none when the file or the entry is missing.
std::optional<Config> configOnDisk(const QString& data) {
  Preferences stored(std::make_shared<AtomicFilePreferencesStore>(
      Task<std::string>::fromValue((data + "/shared_preferences.json").toStdString())));
  const std::optional<Json> map = waitFor(stored.getConfigMap());
  if (!map) return std::nullopt;
  return Config::realFromJson(*map);
}

std::map<std::string, double> widthsById(const pages::DashboardTableBase& table) {
  std::map<std::string, double> out;
  for (std::size_t i = 0; i < table.tableColumns().size(); ++i)
    out[table.tableColumns()[i].id.toStdString()] = table.widths()[i];
  return out;
}

TEST(DashboardE2e, dragged_column_widths_survive_a_restart_and_unusable_saved_widths_lay_out) {
  QV_OWN_PROCESS();
  if (!e2e::coreBuilt()) GTEST_SKIP() << "the core is not part of this build";
  e2e::AppFolders folders;
  ASSERT_TRUE(folders.valid());
  Config config;
  config.networkProps.systemProxy = false;
  // An earlier run's file: a zero, a negative, a non-number and a tiny
  // width beside a usable one. (JSON has no infinity; an overflowing
  // number makes the whole file unreadable, which the store reports.)
  Json stored = config.toJson();
  stored["appSettingProps"]["tableColumnWidths"] = {
      {"dashboard.connections", {{"source", 0}, {"exit", -5}, {"rule", "wide"}, {"download", 10}, {"target", 300}}}};
  folders.writePreferences(stored);

  e2e::App app;
  ASSERT_TRUE(app.start());

  QWidget host;
  auto* card = new pages::ConnectionsTableCard(views::AppServices{cells()}, &host);
  host.resize(1000, 500);
  card->resize(1000, 500);
  host.show();
  QCoreApplication::processEvents();
  pages::DashboardTableBase* table = card->table();
  ASSERT_NE(table, nullptr);
  std::map<std::string, double> before = widthsById(*table);
  ASSERT_EQ(before.count("rule"), 1u) << "wide column set";
  double sum = 0;
  for (const auto& [id, w] : before) {
    EXPECT_TRUE(std::isfinite(w) && w > 0) << id << " " << w;
    sum += w;
  }
  EXPECT_NEAR(sum, table->width() - 16, 1e-6);
  // The tiny saved width is raised to 48 before the widths are shared out.
  double uploadOwn = 0;
  for (const auto& c : table->tableColumns())
    if (c.id == "upload") uploadOwn = c.width.value_or(0);
  ASSERT_GT(uploadOwn, 0);
  EXPECT_NEAR(before["download"] / before["upload"], 48.0 / uploadOwn, 1e-9);

  // Drag the boundary after the first column 40 px to the right.
  ui::TableColumnResizer* resizer = table->header()->resizer();
  ASSERT_FALSE(resizer->handles().empty());
  QWidget* handle = resizer->handles()[0];
  const QPointF at(handle->width() / 2.0, handle->height() / 2.0);
  auto mouse = [&](QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, local, handle->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(handle, &e);
  };
  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, at + QPointF(40, 0), Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, at + QPointF(40, 0), Qt::LeftButton, Qt::NoButton);
  const std::map<std::string, double> dragged = widthsById(*table);
  EXPECT_GT(dragged.at("source"), before.at("source") + 1);

  // Written to the settings file.
  std::optional<Config> onDisk;
  ASSERT_TRUE(pumpUntil(
      [&] {
        onDisk = configOnDisk(folders.data());
        if (!onDisk) return false;
        const auto* saved = onDisk->appSettingProps.tableColumnWidths.find("dashboard.connections");
        return saved && saved->find("source") && std::abs(*saved->find("source") - dragged.at("source")) < 1;
      },
      std::chrono::seconds(10)));

  // A second start: the app's state seeded from the file lays the table out
  // as it was left.
  state::Container restarted(state::buildConfigOverrides(*onDisk));
  QWidget again;
  auto* card2 = new pages::ConnectionsTableCard(views::AppServices{restarted}, &again);
  again.resize(1000, 500);
  card2->resize(1000, 500);
  again.show();
  QCoreApplication::processEvents();
  ASSERT_NE(card2->table(), nullptr);
  const std::map<std::string, double> after = widthsById(*card2->table());
  ASSERT_EQ(after.size(), dragged.size());
  for (const auto& [id, w] : dragged) EXPECT_NEAR(after.at(id), w, 0.5) << id;
}

TEST(DashboardE2e, the_groups_card_shows_the_running_groups_and_a_tile_opens_the_proxies_sheet_at_its_group) {
  QV_OWN_PROCESS();
  if (!e2e::coreBuilt()) GTEST_SKIP() << "the core is not part of this build";

  e2e::AppFolders folders;
  ASSERT_TRUE(folders.valid());
  const Profile profile = e2e::fileProfile(747474, "groups");
  Config config;
  config.networkProps.systemProxy = false;
  ASSERT_TRUE(folders.storeStart(profile,
                                 "proxies: []\nproxy-groups:\n  - {name: Alpha, type: select, proxies: [DIRECT]}\n"
                                 "  - {name: Beta, type: select, proxies: [DIRECT, REJECT]}\nrules:\n  - MATCH,Alpha\n",
                                 config));
  const int mixedPort = folders.mixedPort();

  e2e::App app;
  ASSERT_TRUE(app.start());
  // The page in a navigator of its own, so that its sheets have one.
  QWidget host;
  new ui::Theme(&host, ui::Theme::fallback());
  // Wide and tall: the grid's table row, where the groups card shows its tiles.
  new ui::ViewScope(&host, ui::ViewData{QSizeF(1400, 1100), false, {}});
  new ui::Scope<ui::UiLocalizations>(&host, std::shared_ptr<const ui::UiLocalizations>(
                                                &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
  host.resize(1400, 1100);
  auto* navigator = new ui::Navigator(&host);
  navigator->setGeometry(0, 0, 1400, 1100);
  navigator->addInitialRoute(new ui::HomeRoute([] { return new QWidget(); }));
  host.show();
  QPointer<pages::DashboardPage> page;
  Task<QVariant> pushed = navigator->push(new ui::FadePageRoute([&]() -> QWidget* {
    page = new pages::DashboardPage(views::AppServices{cells()});
    return page;
  }));
  pushed.ignoreFailure();
  ASSERT_TRUE(pumpUntil([&] { return page && page->isVisible(); }, std::chrono::seconds(5)));
  pages::StartToggle* toggle = e2e::pressableStartToggle(*page);
  ASSERT_TRUE(toggle);
  ASSERT_TRUE(e2e::pressStart(toggle, mixedPort));

  ASSERT_NE(page->dashboardBody()->grid(), nullptr);
  pages::ProxyGroupsCard* card = page->dashboardBody()->grid()->groupsCard();
  ASSERT_TRUE(card->isVisibleTo(page));
  ASSERT_TRUE(pumpUntil([&] { return card->tiles().size() >= 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(card->tiles().size(), 2u);

  cells().notifier(state::queryProvider(QueryTag::proxies)).setValue(std::string("kept"));
  ui::Route* before = navigator->currentRoute();
  auto* tile = dynamic_cast<views::DashboardBlock*>(card->tiles()[1]);
  ASSERT_NE(tile, nullptr);
  ASSERT_NE(tile->press(), nullptr);
  tile->press()->accessiblePress();
  ASSERT_TRUE(pumpUntil([&] { return navigator->currentRoute() != before; }, std::chrono::seconds(5)));
  EXPECT_EQ(cells().read(state::queryProvider(QueryTag::proxies)), "");
  EXPECT_TRUE(pumpUntil(
      [&] {
        const auto& current = cells().read(state::currentProfileProvider);
        return current && current->currentGroupName == "Beta";
      },
      std::chrono::seconds(5)));
  // Closed: the search comes back.
  navigator->pop();
  EXPECT_TRUE(pumpUntil([&] { return cells().read(state::queryProvider(QueryTag::proxies)) == "kept"; },
                        std::chrono::seconds(5)));
}

}  // namespace dashboard_e2e
}  // namespace quorvex
