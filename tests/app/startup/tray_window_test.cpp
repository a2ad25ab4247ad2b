#include "app/manager/app_tray.h"
#include "app/manager/window_controller.h"

#include "app/common/task_wait.h"
#include "tests/app/startup/fake_channel.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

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
  TrayState stopped;
  auto spec = AppTray::spec({}, stopped);
  EXPECT_EQ(spec.icon.path, "assets/images/tray/windows/status_1.ico");
  EXPECT_EQ(spec.toolTip.toStdString(), "Quorvex_Vimo");
  EXPECT_EQ(labels(spec.menu), (std::vector<std::string>{"Show", "Start", "-", "Rule", "Global", "Direct", "-",
                                                         "Auto launch", "Copy environment variables", "-", "Exit"}));

  TrayState suspended;
  suspended.isStart = true;
  suspended.suspended = true;
  spec = AppTray::spec({}, suspended);
  EXPECT_EQ(spec.icon.path, "assets/images/tray/windows/status_1.ico");
  EXPECT_EQ(labels(spec.menu).size(), 14u);
  EXPECT_EQ(labels(spec.menu)[1], "Stop");
  EXPECT_EQ(labels(spec.menu)[7], "TUN");

  TrayState safe;
  safe.isStart = true;
  safe.tunEnable = true;
  safe.safeMode = true;
  spec = AppTray::spec({}, safe);
  EXPECT_EQ(spec.icon.path, "assets/images/tray/windows/status_4.ico");
  EXPECT_EQ(spec.toolTip.toStdString(), "Quorvex_Vimo (Safe mode)");
  safe.safeMode = false;
  EXPECT_EQ(AppTray::spec({}, safe).icon.path, "assets/images/tray/windows/status_3.ico");
  safe.tunEnable = false;
  EXPECT_EQ(AppTray::spec({}, safe).icon.path, "assets/images/tray/windows/status_2.ico");
}

TEST(TrayMenu, ShortcutHintsNeedAKey) {
  TrayState s;
  HotKeyAction exitKey;
  exitKey.action = HotAction::exit;
  exitKey.key = 0x70014;  // Q
  exitKey.modifiers.insert(KeyboardModifier::shift);
  exitKey.modifiers.insert(KeyboardModifier::control);
  HotKeyAction noKey;
  noKey.action = HotAction::view;
  noKey.modifiers.insert(KeyboardModifier::control);
  s.hotKeys = {{HotAction::exit, exitKey}, {HotAction::view, noKey}};
  const auto menu = AppTray::buildMenu({}, s);
  EXPECT_EQ(std::get<TrayMenuAction>(menu.back()).detail.value_or("").toStdString(), "Ctrl+Shift+Q");
  EXPECT_FALSE(std::get<TrayMenuAction>(menu.front()).detail.has_value());
}

TEST(TrayPlugin, SendsChangedSpecsRoutesClicksAndStopsAfterShutdown) {
  test::FakeChannel channel("tray");
  channel.answers["show"] = [](const QVariant&) { return ChannelReply::success(true); };
  Tray plugin(PluginChannel(&channel), "/opt/quorvex");
  AppTray tray(&plugin);
  int toggled = 0;
  TrayActions actions;
  actions.toggleRunning = [&] { ++toggled; };
  TrayState s;

  waitFor(tray.update(actions, s));
  waitFor(tray.update(actions, s));
  EXPECT_EQ(channel.count("show"), 1);  // an equal spec is not sent again
  const QVariantMap sent = channel.calls.front().second.toMap();
  EXPECT_EQ(sent.value("icon").toMap().value("path").toString().toStdString(),
            "/opt/quorvex/assets/images/tray/windows/status_1.ico");
  const QVariantList menu = sent.value("menu").toList();
  EXPECT_EQ(menu.at(0).toMap().value("id").toLongLong(), 1024);
  EXPECT_EQ(menu.at(1).toMap().value("id").toLongLong(), 1025);

  channel.callApp("onMenuItemSelected", QVariantMap{{"id", 1025}});
  EXPECT_EQ(toggled, 1);

  s.isStart = true;
  waitFor(tray.update(actions, s));
  EXPECT_EQ(channel.count("show"), 2);

  waitFor(tray.shutdown());
  waitFor(tray.update(actions, TrayState{}));
  EXPECT_EQ(channel.count("show"), 2);
  EXPECT_EQ(channel.count("hide"), 1);
}

TEST(WindowGeometry, FittedSizesAndRestoredPositions) {
  EXPECT_EQ(fittedWindowSize({1920, 1040}), (Size2{1280, 880}));
  EXPECT_EQ(fittedWindowSize({1280, 720}), (Size2{1152, 648}));

  Display big{{2560, 1440}, Point2{0, 0}, Size2{2560, 1400}, 1.0};
  WindowProps p;
  p.width = 1000;
  p.height = 700;
  p.left = 100;
  p.top = 100;
  p.scale = 1.5;
  EXPECT_EQ(restoredWindowPosition(p, {big}, 1.0), (Point2{150, 150}));
  p.scale.reset();
  EXPECT_EQ(restoredWindowPosition(p, {big}, 2.0), (Point2{100, 100}));
  p.left = 5000;
  p.top = 5000;
  EXPECT_FALSE(restoredWindowPosition(p, {big}, 1.0));
  // Only the bottom-right corner lies on the display.
  p.left = -900;
  p.top = -600;
  p.scale = 1.0;
  EXPECT_EQ(restoredWindowPosition(p, {big}, 1.0), (Point2{-900, -600}));
  Display unplaced{{2560, 1440}, std::nullopt, std::nullopt, std::nullopt};
  p.left = 10;
  p.top = 10;
  EXPECT_FALSE(restoredWindowPosition(p, {unplaced}, 1.0));
}

TEST(WindowController, ShowHideRunInOrderAndTheLastReportWins) {
  test::FakeChannel w("window"), screens("screen_retriever");
  w.answers["isVisible"] = [](const QVariant&) { return ChannelReply::success(false); };
  Window controller{PluginChannel(&w), PluginChannel(&screens)};
  auto shown = controller.show();
  auto hidden = controller.hide();
  waitFor(hidden);
  EXPECT_TRUE(shown.isDone());
  EXPECT_EQ(w.methods(), (std::vector<QString>{"show", "focus", "setSkipTaskbar", "hide", "setSkipTaskbar"}));
  EXPECT_TRUE(w.calls.back().second.toMap().value("value").toBool());

  // A failing step does not block the next one.
  w.calls.clear();
  w.answers["hide"] = [](const QVariant&) { return ChannelReply::error("x", "gone"); };
  auto failing = controller.hide();
  auto toggled = controller.toggle();
  EXPECT_THROW(waitFor(failing), PluginException);
  waitFor(toggled);
  EXPECT_EQ(w.methods(), (std::vector<QString>{"hide", "isVisible", "show", "focus", "setSkipTaskbar"}));
}

TEST(WindowController, InitPreparesHiddenAndCapturesNormalGeometryOnly) {
  test::FakeChannel w("window"), screens("screen_retriever");
  screens.answers["getPrimaryDisplay"] = [](const QVariant&) {
    return ChannelReply::success(QVariantMap{{"size", QVariantMap{{"width", 1920.0}, {"height", 1080.0}}},
                                             {"visiblePosition", QVariantMap{{"dx", 0.0}, {"dy", 0.0}}},
                                             {"visibleSize", QVariantMap{{"width", 1280.0}, {"height", 720.0}}}});
  };
  screens.answers["getAllDisplays"] = [](const QVariant&) { return ChannelReply::success(QVariantMap{{"displays", QVariantList{}}}); };
  screens.answers["getCursorScreenPoint"] = [](const QVariant&) {
    return ChannelReply::success(QVariantMap{{"dx", 5.0}, {"dy", 5.0}});
  };
  w.answers["getBounds"] = [](const QVariant&) {
    return ChannelReply::success(QVariantMap{{"x", 64.0}, {"y", 36.0}, {"width", 1152.0}, {"height", 648.0}});
  };
  for (const char* q : {"isMaximized", "isFullScreen", "isMinimized"})
    w.answers[q] = [](const QVariant&) { return ChannelReply::success(false); };
  int schemes = 0;
  Window controller{PluginChannel(&w), PluginChannel(&screens), [&] { ++schemes; }};

  WindowProps before;
  before.left = 7;
  before.top = 8;
  auto early = waitFor(controller.captureNormalGeometry(before));
  ASSERT_TRUE(early);
  EXPECT_EQ(early->left, 7);  // position kept before init

  w.calls.clear();
  waitFor(controller.init(WindowProps{}));
  EXPECT_EQ(schemes, 1);
  EXPECT_EQ(w.count("show"), 0);
  const auto& bounds = w.calls[2];
  EXPECT_EQ(bounds.first, "setBounds");
  EXPECT_EQ(bounds.second.toMap().value("width").toDouble(), 1152.0);
  EXPECT_EQ(w.calls.back().first, "setPreventClose");

  auto captured = waitFor(controller.captureNormalGeometry(WindowProps{}));
  ASSERT_TRUE(captured);
  EXPECT_EQ(captured->left, 64);
  EXPECT_EQ(captured->scale, 1.0);

  w.answers["isMinimized"] = [](const QVariant&) { return ChannelReply::success(true); };
  EXPECT_FALSE(waitFor(controller.captureNormalGeometry(WindowProps{})));
}

}  // namespace
}  // namespace quorvex
