#include "app/manager/desktop_window.h"
#include "app/manager/window_controller.h"
#include "app/manager/window_manager.h"

#include "app/common/task_wait.h"
#include "app/providers/state/theme_values.h"
#include "tests/app/desktop/desktop_fixture.h"

namespace quorvex::testing {
namespace {

TEST(DesktopWindow, BoundsCarryOnlyTheGivenPartsAndReadBackAsARectangle) {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  test::FakeChannel w("window"), screens("screen_retriever");
  DesktopWindow window{PluginChannel(&w), PluginChannel(&screens)};
  waitFor(window.setBounds(std::nullopt, QSizeF(300, 200)));
  EXPECT_EQ(w.calls.back().second.toMap().keys(), (QStringList{"height", "width"}));
  w.answers["getBounds"] = [](const QVariant&) {
    return ChannelReply::success(QVariantMap{{"x", 10}, {"y", 20}, {"width", 300}, {"height", 200}});
  };
  const QRectF r = waitFor(window.getBounds());
  EXPECT_EQ(r, QRectF(QPointF(10, 20), QPointF(310, 220)));
  w.answers["isVisible"] = [](const QVariant&) { return ChannelReply::success(); };
  try {
    waitFor(window.isVisible());
    ADD_FAILURE() << "a null answer was taken";
  } catch (const PluginException& e) {
    EXPECT_EQ(e.code(), "bad_result");
    EXPECT_STREQ(e.what(), "isVisible answered null");
  }
}

TEST(DesktopWindow, CentresOnTheDisplayUnderThePointerElseThePrimary) {
  DisplayInfo primary{1920, 1080, QPointF(0, 40), QSizeF(1920, 1040), 1.0};
  DisplayInfo right{1280, 1024, QPointF(1920, 0), std::nullopt, 1.0};
  EXPECT_EQ(centredWindowPosition(QSizeF(1000, 800), primary, {primary, right}, QPointF(5, 50)), QPointF(460, 160));
  EXPECT_EQ(centredWindowPosition(QSizeF(1000, 800), primary, {primary, right}, QPointF(2000, 10)), QPointF(2060, 112));
  EXPECT_EQ(centredWindowPosition(QSizeF(1000, 800), primary, {primary, right}, QPointF(-500, -500)), QPointF(460, 160));
  EXPECT_EQ(centredWindowPosition(QSizeF(2000, 1100), primary, {}, QPointF()), QPointF(-40, 10));  // larger than the area: left of it
}

struct Recorder : WindowListener {
  std::vector<std::string>* log;
  std::string name;
  std::function<void()> reaction;
  Recorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  void onWindowGeometryChanged() override {
    log->push_back(name);
    if (reaction) reaction();
  }
};

TEST(DesktopWindow, DispatchSkipsListenersRemovedMeanwhile) {
  test::FakeChannel w("window"), screens("screen_retriever");
  DesktopWindow window{PluginChannel(&w), PluginChannel(&screens)};
  std::vector<std::string> log;
  Recorder a(&log, "a"), b(&log, "b"), c(&log, "c");
  a.reaction = [&] {
    window.removeListener(&a);
    window.removeListener(&b);
  };
  window.addListener(&a);
  window.addListener(&b);
  window.addListener(&c);
  w.callApp("onEvent", QVariantMap{{"name", "geometryChanged"}});
  w.callApp("onEvent", QVariant("geometry-changed"));
  EXPECT_TRUE(log.empty());
  w.callApp("onEvent", QVariantMap{{"name", "geometry-changed"}});
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

struct WindowManagerTest : DesktopFixture {
  test::FakeChannel w{"window"}, screens{"screen_retriever"};
  std::unique_ptr<Window> window;
  std::unique_ptr<WindowManager> manager;
  int bounds = 0;

  void start() {
    for (const char* q : {"isMaximized", "isFullScreen", "isMinimized"})
      w.answers[q] = [](const QVariant&) { return ChannelReply::success(false); };
    w.answers["getBounds"] = [this](const QVariant&) {
      ++bounds;
      return ChannelReply::success(QVariantMap{{"x", 1}, {"y", 2}, {"width", 640}, {"height", 480}});
    };
    w.answers["isEffectSupported"] = [](const QVariant& a) {
      return ChannelReply::success(a.toMap().value("effect").toString() == "blur");
    };
    window = std::make_unique<Window>(PluginChannel(&w), PluginChannel(&screens));
    manager = std::make_unique<WindowManager>(*container, window->desktop(), window.get(), WindowManagerEnvironment{});
    settle();
  }
  void event(const char* name) { w.callApp("onEvent", QVariantMap{{"name", name}}); }
  void TearDown() override {
    manager.reset();
    window.reset();
    DesktopFixture::TearDown();
  }
};

TEST_F(WindowManagerTest, RestoresCoalesceIntoOneCaptureAndMaximizeDropsIt) {
  start();
  event("unmaximize");
  vs.advance(50ms);
  event("restore");
  vs.advance(119ms);
  EXPECT_EQ(bounds, 0);
  vs.advance(1ms);
  settle();
  EXPECT_EQ(bounds, 1);
  EXPECT_EQ(container->read(state::windowSettingProvider).width, 640);

  event("unmaximize");
  vs.advance(60ms);
  event("maximize");
  vs.advance(500ms);
  EXPECT_EQ(bounds, 1);
  EXPECT_EQ(w.count("setRoundedCorners"), 3);
}

// The maximised state is kept beside the normal geometry, which a maximised
// window never overwrites; restoring clears it and captures again.
TEST_F(WindowManagerTest, MaximizedIsKeptWithTheNormalGeometry) {
  start();
  WindowProps normal;
  normal.width = 900;
  normal.height = 600;
  normal.left = 40;
  normal.top = 30;
  container->notifier(state::windowSettingProvider).setValue(normal);
  event("maximize");
  vs.advance(500ms);
  settle();
  WindowProps kept = container->read(state::windowSettingProvider);
  EXPECT_TRUE(kept.maximized);
  EXPECT_EQ(kept.width, 900);
  EXPECT_EQ(kept.left, 40);
  event("minimize");  // minimised from maximised: still maximised
  event("restore");
  vs.advance(500ms);
  settle();
  EXPECT_TRUE(container->read(state::windowSettingProvider).maximized);

  event("unmaximize");
  EXPECT_FALSE(container->read(state::windowSettingProvider).maximized);
  vs.advance(120ms);
  settle();
  kept = container->read(state::windowSettingProvider);
  EXPECT_FALSE(kept.maximized);
  EXPECT_EQ(kept.width, 640);
}

TEST_F(WindowManagerTest, BlurFollowsTheRequestAndOffClearsIt) {
  start();
  auto effect = [this] {
    for (auto it = w.calls.rbegin(); it != w.calls.rend(); ++it)
      if (it->first == "setEffect") return it->second.toMap();
    return QVariantMap();
  };
  EXPECT_EQ(effect().value("effect").toString(), "none");
  auto sidebarBlur = [this](bool on) {
    edit(state::themeSettingProvider, [on](ThemeProps t) {
      t.sidebarBlur = on;
      return t;
    });
  };
  sidebarBlur(true);
  EXPECT_EQ(effect().value("effect").toString(), "blur");
  EXPECT_EQ(effect().value("tint").toLongLong() >> 24, 128);  // half opacity
  EXPECT_EQ(container->read(state::windowBlurProvider), 0.5);
  sidebarBlur(false);
  EXPECT_EQ(effect().value("effect").toString(), "none");
  EXPECT_EQ(container->read(state::windowBlurProvider), std::nullopt);
}

}  // namespace
}  // namespace quorvex::testing
