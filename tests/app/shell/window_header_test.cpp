/*
 * Drives the window header against fake window and screen channels and checks that its buttons
 * show what the window answers. A press or double click goes through DesktopWindow to the fake
 * channel, whose answers read the fixture's flags, and the tests then look at the header's state
 * and tooltips. Time is virtual, so a test settles after building a header and after pressing
 * before it looks. The hover and focus ring tests work on widget events and painted pixels
 * instead.
 */
#include "app/common/scheduler.h"
#include "app/common/task_wait.h"
#include "app/shell/window_header.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/theme.h"
#include "tests/app/startup/fake_channel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace quorvex {
namespace {

// Member order matters: desktop points at the two channels and scope at vs, so each is declared
// after what it uses and is destroyed before it. The answers capture the fixture and read the
// flags at call time, so a test can change a flag between two calls.
struct HeaderFixture : ::testing::Test {
  HeaderFixture() {
    window.answers["isAlwaysOnTop"] = [this](const QVariant&) { return ChannelReply::success(onTop); };
    window.answers["isMaximized"] = [this](const QVariant&) { return ChannelReply::success(maximized); };
    window.answers["isFullScreen"] = [this](const QVariant&) { return ChannelReply::success(fullScreen); };
    window.answers["maximize"] = [this](const QVariant&) {
      maximized = true;
      // The event reaches the app before the command's own reply does, so the flag is set first
      // for a handler that asks isMaximized at once.
      window.callApp("onEvent", QVariantMap{{"name", "maximize"}});
      return ChannelReply::success();
    };
    window.answers["setAlwaysOnTop"] = [this](const QVariant& a) {
      // A refusal still replies success and only leaves onTop as it was, so the reply alone can't
      // tell the header that the pin failed.
      if (!refuseOnTop) onTop = a.toMap().value("value").toBool();
      return ChannelReply::success();
    };
  }
  void settle() { vs.runUntilIdle(); }

  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  test::FakeChannel window{"window"};
  test::FakeChannel screens{"screen_retriever"};
  DesktopWindow desktop{PluginChannel(&window), PluginChannel(&screens)};
  bool onTop = false, maximized = false, fullScreen = false, refuseOnTop = false;
};

TEST_F(HeaderFixture, DoubleClickMaximisesAndTheMiddleButtonOffersRestoreDown) {
  WindowHeader header(desktop, [] {});
  header.resize(600, 32);
  settle();
  auto* middle = header.button(CaptionButtonKind::maximize);
  EXPECT_FALSE(middle->showsRestore());
  EXPECT_EQ(middle->tooltip(), "Maximize");
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(100, 16), header.mapToGlobal(QPointF(100, 16)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&header, &dbl);
  settle();
  EXPECT_EQ(window.count("maximize"), 1);
  EXPECT_TRUE(middle->showsRestore());
  EXPECT_EQ(middle->tooltip(), "Restore down");
  // In full screen the same button leaves full screen instead.
  fullScreen = true;
  // No settle follows: the new tooltip has to be in place by the time callApp returns.
  window.callApp("onEvent", QVariantMap{{"name", "enter-full-screen"}});
  EXPECT_EQ(middle->tooltip(), "Exit full screen");
  middle->press();
  settle();
  EXPECT_EQ(window.count("setFullScreen"), 1);
  // The maximized flag is still true here, so this shows that full screen takes precedence over
  // restoring.
  EXPECT_EQ(window.count("unmaximize"), 0);
}

// A caption button's tooltip shown under a resting pointer goes when the
// window's new size moves the button away (maximise, restore): no leave
// comes for it.
TEST_F(HeaderFixture, ACaptionTooltipGoesWhenTheButtonMovesAway) {
  WindowHeaderBar bar;
  bar.resize(800, WindowHeaderBar::kHeight);
  bar.show();
  CaptionButton* minimize = bar.button(CaptionButtonKind::minimize);
  minimize->setTooltip(QStringLiteral("Minimize"));
  const QPointF at(minimize->width() / 2.0, minimize->height() / 2.0);
  // The three positions are the button's middle as seen from the button, the bar and the screen.
  QEnterEvent enter(at, minimize->mapTo(&bar, at.toPoint()), minimize->mapToGlobal(at.toPoint()));
  QApplication::sendEvent(minimize, &enter);
  ASSERT_TRUE(minimize->tooltipBox()->isShown());
  ASSERT_TRUE(minimize->hovered());
  bar.resize(1200, WindowHeaderBar::kHeight);
  EXPECT_FALSE(minimize->tooltipBox()->isShown());
  EXPECT_FALSE(minimize->hovered());
}

TEST_F(HeaderFixture, PinShowsTheWindowsAnswerNotTheRequest) {
  WindowHeader header(desktop, [] {});
  settle();
  auto* pin = header.button(CaptionButtonKind::pin);
  refuseOnTop = true;
  pin->press();
  settle();
  EXPECT_EQ(window.count("setAlwaysOnTop"), 1);
  // A header that flipped its state on the press, or on the success reply, would be pinned here.
  EXPECT_FALSE(header.controller().state().isPinned);
  EXPECT_EQ(pin->tooltip(), "Pin window");
  refuseOnTop = false;
  pin->press();
  settle();
  EXPECT_TRUE(header.controller().state().isPinned);
  EXPECT_EQ(pin->tooltip(), "Unpin window");
}

// A caption button that has the keys draws the focus ring in the primary
// colour around its edge, only while the keys move the focus.
TEST_F(HeaderFixture, AFocusedCaptionButtonDrawsItsRingWhileTheKeysMoveTheFocus) {
  WindowHeader header(desktop, [] {});
  header.resize(600, 32);
  header.show();
  settle();
  auto* pin = header.button(CaptionButtonKind::pin);
  auto& keys = ui::FocusMovedByKey::instance();
  keys.attach();
  // A widget reports hasFocus only while its window is the active one, so this comes before
  // setFocus.
  QApplication::setActiveWindow(&header);
  pin->setFocus();
  ASSERT_TRUE(pin->hasFocus());
  const QColor primary = ui::colorScheme(pin)->primary.toQColor();
  auto ringAt = [&](QPoint at) {
    const QColor c = pin->grab().toImage().pixelColor(at);
    // The channel differences are summed to allow for blending at the edge: off by 10, 5 and 10
    // gives 25 and counts as the ring, off by 20 in each gives 60 and does not.
    return std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green()) + std::abs(c.blue() - primary.blue()) < 40;
  };
  const QPoint leftEdge(2, pin->height() / 2);
  for (const bool moved : {true, false}) {
    keys.setMoved(moved);
    EXPECT_EQ(ringAt(leftEdge), moved) << (moved ? "by keys" : "by pointer");
  }
  // The instance is shared by the whole process, so it is detached before other tests run.
  keys.detach();
}

TEST_F(HeaderFixture, FailingCommandsAreCaughtAndKeepTheLastAnswer) {
  // Set before the header is built, so its first reading already finds a maximized window.
  maximized = true;
  WindowHeader header(desktop, [] { throw std::runtime_error("close handler failed"); });
  settle();
  ASSERT_TRUE(header.controller().state().isMaximized);
  // Replaced only after the first settle, so the header holds good answers that the failures could
  // spoil.
  window.answers["isAlwaysOnTop"] = [](const QVariant&) { return ChannelReply::error("boom", "no window"); };
  window.answers["minimize"] = [](const QVariant&) { return ChannelReply::notImplemented(); };
  EXPECT_NO_THROW(header.button(CaptionButtonKind::pin)->press());
  EXPECT_NO_THROW(header.button(CaptionButtonKind::minimize)->press());
  EXPECT_NO_THROW(header.button(CaptionButtonKind::close)->press());
  settle();
  EXPECT_TRUE(header.controller().state().isMaximized);
  EXPECT_FALSE(header.controller().state().isPinned);
  // After disposal, late events change nothing.
  header.controller().dispose();
  window.callApp("onEvent", QVariantMap{{"name", "unmaximize"}});
  EXPECT_TRUE(header.controller().state().isMaximized);
}

}  // namespace
}  // namespace quorvex
