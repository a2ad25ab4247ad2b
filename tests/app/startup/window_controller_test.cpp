#include "app/manager/window_controller.h"

#include "app/common/task_wait.h"
#include "tests/app/startup/fake_channel.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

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
  EXPECT_EQ(w.count("maximize"), 0);
}

// A window saved maximised comes back maximised, over its saved normal size
// so that restoring returns to it; a stored file from before the flag reads
// as not maximised.
TEST(WindowController, InitMaximizesAWindowSavedMaximized) {
  test::FakeChannel w("window"), screens("screen_retriever");
  screens.answers["getPrimaryDisplay"] = [](const QVariant&) {
    return ChannelReply::success(QVariantMap{{"size", QVariantMap{{"width", 1920.0}, {"height", 1080.0}}},
                                             {"visiblePosition", QVariantMap{{"dx", 0.0}, {"dy", 0.0}}}});
  };
  screens.answers["getAllDisplays"] = [](const QVariant&) { return ChannelReply::success(QVariantMap{{"displays", QVariantList{}}}); };
  screens.answers["getCursorScreenPoint"] = [](const QVariant&) {
    return ChannelReply::success(QVariantMap{{"dx", 5.0}, {"dy", 5.0}});
  };
  w.answers["getBounds"] = [](const QVariant&) {
    return ChannelReply::success(QVariantMap{{"x", 0.0}, {"y", 0.0}, {"width", 900.0}, {"height", 600.0}});
  };
  Window controller{PluginChannel(&w), PluginChannel(&screens)};
  WindowProps saved = WindowProps::fromJson(Json{{"width", 900.0}, {"height", 600.0}, {"maximized", true}});
  ASSERT_TRUE(saved.maximized);
  EXPECT_EQ(WindowProps::fromJson(saved.toJson()), saved);
  EXPECT_FALSE(WindowProps::fromJson(Json{{"width", 900.0}, {"height", 600.0}}).maximized);

  waitFor(controller.init(saved));
  const std::vector<QString> calls = w.methods();
  const auto at = [&](const char* m) { return std::find(calls.begin(), calls.end(), QString(m)) - calls.begin(); };
  ASSERT_EQ(w.count("maximize"), 1);
  EXPECT_LT(at("setBounds"), at("maximize"));
  EXPECT_LT(at("setMinimumSize"), at("maximize"));
  EXPECT_EQ(w.count("show"), 0);  // shown later, by the app, maximised
  EXPECT_EQ(w.calls[at("setBounds")].second.toMap().value("width").toDouble(), 900.0);
}

}  // namespace
}  // namespace quorvex
