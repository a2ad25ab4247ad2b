/*
 * Tests the tray from the state down to the channel messages. AppTray turns a TrayState into a
 * spec of icon, tooltip and menu, TrayCodec numbers and packs the entries, Tray sends them and
 * leads a selected id back to its callback, and TrayManager decides when an update runs. Tray and
 * its manager talk to a fake channel that records the calls. One manager test finishes the updates
 * by hand, so the state can change while one is still open. The icon test reads real files.
 */
#include "app/manager/app_tray.h"
#include "app/manager/tray_manager.h"

#include "app/common/common_print.h"
#include "app/common/task_wait.h"
#include "app/providers/state/loaded_locale.h"
#include "tests/app/desktop/desktop_fixture.h"

#include <QImageReader>

#include <algorithm>
#include <set>

namespace quorvex::testing {
namespace {

// Flattens a menu to its texts, with "-" for a separator, so order and grouping can be compared at
// once. What is neither separator nor action is taken as a checkbox, and std::get throws if
// another kind is ever added.
std::vector<std::string> labels(const std::vector<TrayMenuItem>& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu) {
    if (std::holds_alternative<TrayMenuSeparator>(item)) out.push_back("-");
    else if (auto* a = std::get_if<TrayMenuAction>(&item)) out.push_back(a->label.toStdString());
    else out.push_back(std::get<TrayMenuCheckbox>(item).label.toStdString());
  }
  return out;
}

TEST(TrayMenu, EntriesIconAndTooltipFollowTheState) {
  state::TrayState stopped;
  auto spec = AppTray::spec({}, stopped);
  EXPECT_EQ(spec.icon.asset, "assets/images/tray/windows/status_1.ico");
  EXPECT_EQ(spec.toolTip.toStdString(), "Quorvex_Vimo");
  EXPECT_EQ(labels(spec.menu), (std::vector<std::string>{"Show", "Start", "-", "Rule", "Global", "Direct", "-",
                                                         "Auto launch", "Copy environment variables", "-", "Exit"}));
  state::TrayState running;
  running.isStart = true;
  running.tunEnable = true;
  spec = AppTray::spec({}, running);
  EXPECT_EQ(spec.icon.asset, "assets/images/tray/windows/status_3.ico");
  EXPECT_EQ(labels(spec.menu)[1], "Stop");
  // Position 7 held "Auto launch" in the stopped menu. Here the TUN entry takes that place and
  // pushes the later ones down.
  EXPECT_EQ(labels(spec.menu)[7], "TUN");
  running.safeMode = true;
  EXPECT_EQ(AppTray::spec({}, running).toolTip.toStdString(), "Quorvex_Vimo (Safe mode)");

  HotKeyAction exitKey;
  exitKey.action = HotAction::exit;
  exitKey.key = 0x70014;  // Q
  // Shift is inserted before control, yet the text reads Ctrl+Shift+Q: the order of the modifiers
  // does not depend on how they were added.
  exitKey.modifiers.insert(KeyboardModifier::shift);
  exitKey.modifiers.insert(KeyboardModifier::control);
  stopped.hotKeys.set(HotAction::exit, exitKey);
  const auto menu = AppTray::buildMenu({}, stopped);
  EXPECT_EQ(std::get<TrayMenuAction>(menu.back()).detail.value_or("").toStdString(), "Ctrl+Shift+Q");
}

// The icons the menu names are shipped, at 16 and 32 px, one colour per state.
TEST(TrayMenu, EveryStatusIconIsShippedAtBothSizes) {
  // Has to name the folder that holds data/. When it is unset the path starts at /data and the
  // test fails at canRead().
  const QString bin = qEnvironmentVariable("QV_BIN_DIR");
  struct State {
    bool running, safeMode, tun;
  };
  std::set<QRgb> colours;
  // The four states in turn are stopped, running, running with TUN and running in safe mode.
  for (const State s : {State{false, false, false}, State{true, false, false}, State{true, false, true}, State{true, true, false}}) {
    const QString path = bin + "/data/" + QString::fromStdString(AppTray::getTrayIcon(s.running, false, s.safeMode, s.tun));
    QImageReader reader(path);
    ASSERT_TRUE(reader.canRead()) << path.toStdString();
    std::set<int> sizes;
    QRgb fill = 0;
    // An .ico file holds several pictures, so each one is visited and its width noted.
    for (int i = 0; i < reader.imageCount(); ++i) {
      ASSERT_TRUE(reader.jumpToImage(i));
      const QImage image = reader.read();
      ASSERT_FALSE(image.isNull()) << path.toStdString();
      sizes.insert(image.width());
      // One pixel near the left edge at half height stands for the icon's colour. Without a 32 px
      // picture fill stays 0, and the alpha check below fails.
      if (image.width() == 32) fill = image.pixel(3, 16);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 32})) << path.toStdString();
    EXPECT_EQ(qAlpha(fill), 255);
    colours.insert(fill);
  }
  // A set drops repeats, so 4 means that no two states share a colour.
  EXPECT_EQ(colours.size(), 4u);
}

TEST(TrayCodec, IdsFrom1024AndDetailOnlyWhenGiven) {
  TraySpec spec;
  // Ids are 1024 plus the position, and a separator uses one up too: the separator gets 1024, the
  // checkbox 1025 and the action 1026.
  spec.menu = {TrayMenuSeparator{}, TrayMenuCheckbox{"c", true, QString(), true, {}},
               TrayMenuAction{"a", QString("Ctrl+A"), true, {}}};
  const EncodedTray e = TrayCodec::encode(spec);
  ASSERT_EQ(e.menu.size(), 3);
  EXPECT_EQ(e.menu[0].toMap(), (QVariantMap{{"id", 1024}, {"type", "separator"}}));
  const QVariantMap box = e.menu[1].toMap();
  EXPECT_EQ(box.value("id").toLongLong(), 1025);
  EXPECT_FALSE(box.contains("detail"));
  EXPECT_TRUE(box.value("checked").toBool());
  EXPECT_EQ(e.menu[2].toMap().value("detail").toString(), "Ctrl+A");
  // Encoding the same spec twice has to give an equal comparison value.
  EXPECT_EQ(e.comparison, TrayCodec::encode(spec).comparison);
}

struct TrayTest : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  test::FakeChannel channel{"tray"};
  bool answer = true;
  Tray tray{PluginChannel(&channel), "/opt/qv", "Quorvex_Vimo"};
  // The checkbox adds 1 and the action adds 10, so the sum tells which callback ran.
  int taps = 0;
  TrayTest() {
    // Reads the member at each call, so a test can make the desktop refuse halfway through.
    channel.answers["show"] = [this](const QVariant&) { return ChannelReply::success(answer); };
  }
  TraySpec spec() {
    TraySpec s;
    s.icon.asset = "assets/x.ico";
    s.menu = {TrayMenuSeparator{}, TrayMenuCheckbox{"c", false, {}, true, [this] { ++taps; }},
              TrayMenuAction{"a", {}, true, [this] { taps += 10; }}};
    return s;
  }
};

TEST_F(TrayTest, EqualSpecsSendOneShowAndARefusedShowIsSentAgain) {
  waitFor(tray.show(spec()));
  // spec() builds new callbacks each time, yet no second message goes out, so callbacks take no
  // part in the comparison.
  waitFor(tray.show(spec()));
  EXPECT_EQ(channel.count("show"), 1);
  const QVariantMap sent = channel.calls.front().second.toMap();
  EXPECT_EQ(sent.value("id").toString(), "Quorvex_Vimo");
  EXPECT_EQ(sent.value("icon").toMap().value("path").toString(), "/opt/qv/data/assets/x.ico");

  waitFor(tray.hide());
  waitFor(tray.hide());
  EXPECT_EQ(channel.count("hide"), 1);  // hiding a hidden tray sends nothing
  answer = false;
  std::vector<std::string> lines;
  commonPrint().setBufferSink([&](const LogLine& l) { lines.push_back(l.payload); });
  // A refused show is not remembered as shown, so the equal spec is sent again: one accepted and
  // two refused make 3.
  waitFor(tray.show(spec()));
  waitFor(tray.show(spec()));
  // The sink writes into a local vector, so it has to be removed before that goes out of scope.
  commonPrint().setBufferSink({});
  EXPECT_EQ(channel.count("show"), 3);
  // A desktop without a tray host is said once, not on every update.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("no tray host on this desktop") != std::string::npos; }),
            1);
  EXPECT_FALSE(tray.shown());
  waitFor(tray.openMenu());
  EXPECT_EQ(channel.count("openMenu"), 0);  // only while shown
}

TEST_F(TrayTest, SelectedItemsRunTheirCallbackAndRaiseOneEvent) {
  waitFor(tray.show(spec()));
  int selected = 0;
  auto sub = tray.events().listen([&](const TrayEvent& e) { selected += std::holds_alternative<TrayMenuItemSelected>(e); });
  // 1025 is the second entry, the checkbox, so taps rises by 1 and not by 10.
  channel.callApp("onMenuItemSelected", QVariantMap{{"id", 1025}});
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(selected, 1);
  // None of these may run anything: 1024 is the separator, 9 belongs to no entry, "1026" is text
  // although an action has that number, and the last is not a map at all.
  for (const QVariant& bad : {QVariant(QVariantMap{{"id", 1024}}), QVariant(QVariantMap{{"id", 9}}),
                              QVariant(QVariantMap{{"id", "1026"}}), QVariant(1026)}) {
    channel.callApp("onMenuItemSelected", bad);
  }
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(selected, 1);
}

struct TrayManagerTest : DesktopFixture {};

TEST_F(TrayManagerTest, ChangesDuringAnUpdateGiveExactlyOneMore) {
  test::FakeChannel channel("tray");
  Tray tray(PluginChannel(&channel), "/opt/qv");
  std::vector<Completer<void>> running;
  TrayManagerEnvironment env;
  // The task stays open until the test completes it, so each update counts as running for as long
  // as the test wants.
  env.updateTray = [&] {
    running.emplace_back();
    return running.back().task();
  };
  TrayManager manager(*container, tray, env);
  settle();
  EXPECT_TRUE(running.empty());  // no update at start
  // The first change starts an update and the other nine arrive while it is open. They are merged
  // into one more, which starts when the first completes, although ten flips bring the setting
  // back to where it began.
  for (int i = 0; i < 10; ++i) {
    edit(state::appSettingProvider, [](AppSettingProps p) {
      p.autoLaunch = !p.autoLaunch;
      return p;
    });
  }
  ASSERT_EQ(running.size(), 1u);
  running[0].complete();
  settle();
  ASSERT_EQ(running.size(), 2u);
  running[1].complete();
  settle();
  EXPECT_EQ(running.size(), 2u);
  EXPECT_FALSE(manager.updating());

  // The first locale is no change; another one is.
  edit(state::loadedLocaleProvider, [](auto) { return std::optional<l10n::Locale>(l10n::Locale{"en", "", {}}); });
  EXPECT_EQ(running.size(), 2u);
  // Going from "en" to "fr" changes the menu's language, so this one starts an update.
  edit(state::loadedLocaleProvider, [](auto) { return std::optional<l10n::Locale>(l10n::Locale{"fr", "", {}}); });
  EXPECT_EQ(running.size(), 3u);
  running[2].complete();
  settle();
}

TEST_F(TrayManagerTest, IconClickShowsTheWindowAndAMenuRequestOpensIt) {
  test::FakeChannel channel("tray");
  // The show has to be accepted, because openMenu is sent only while the tray is shown.
  channel.answers["show"] = [](const QVariant&) { return ChannelReply::success(true); };
  Tray tray(PluginChannel(&channel), "/opt/qv");
  int shown = 0;
  TrayManagerEnvironment env;
  env.showWindow = [&] { ++shown; };
  TrayManager manager(*container, tray, env);
  waitFor(tray.show(TraySpec{}));
  channel.callApp("onIconActivated");
  channel.callApp("onMenuRequested");
  settle();
  // The click showed the window once, and the menu request did not show it again.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(channel.count("openMenu"), 1);
}

}  // namespace
}  // namespace quorvex::testing
