// What a shimmering skeleton costs on the window's own frame clock: each
// frame repaints the pill's rectangle and the widgets under it, not the
// window, and not the rest of a clipped card around it.
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/indicators/skeleton.h"
#include "app/ui_toolkit/layer.h"
#include "tests/app/ui_toolkit/indicators/indicator_test_util.h"

#include <QApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <vector>

namespace quorvex::ui {
namespace {

// Paint events of every widget of the process, as area per frame.
struct AreaProbe : QObject {
  long long area = 0;
  int paints = 0;
  std::map<const QObject*, QRegion> regions;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType()) {
      const QRegion r = static_cast<QPaintEvent*>(e)->region();
      for (const QRect& rect : r) area += static_cast<long long>(rect.width()) * rect.height();
      ++paints;
      regions[o] += r;
    }
    return false;
  }
};

// Runs the event loop until `frames` more frames of the process-wide
// scheduler have passed (bounded, so a stopped clock fails instead of hangs).
int runFrames(int frames) {
  FrameScheduler& s = FrameScheduler::instance();
  const std::uint64_t until = s.frameCount() + static_cast<std::uint64_t>(frames);
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (s.frameCount() >= until) loop.quit();
  });
  poll.start(1);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  return static_cast<int>(s.frameCount() - (until - static_cast<std::uint64_t>(frames)));
}

TEST(SkeletonRepaint, AFrameRepaintsThePillNotTheWindowNorTheCardAroundIt) {
  MotionSettings::instance().setAnimationsDisabled(false);
  QWidget window;
  window.resize(640, 480);
  auto* page = new testing::SolidWidget(&window);
  page->setGeometry(window.rect());
  // A card whose children are clipped by a layer (a rounded card does
  // that), with a dozen labels and one skeleton among them.
  auto* card = new QWidget(page);
  card->setGeometry(40, 40, 400, 300);
  std::vector<QWidget*> labels;
  for (int i = 0; i < 12; ++i) {
    auto* label = new testing::SolidWidget(card);
    label->setGeometry(10 + (i % 3) * 130, 10 + (i / 3) * 40, 120, 30);
    labels.push_back(label);
  }
  auto* skeleton = new SkeletonText(120, std::nullopt, card);
  skeleton->setGeometry(10, 200, 120, 22);
  LayerInfo clip;
  clip.clip.addRoundedRect(QRectF(card->rect()), 24, 24);
  setLayer(card, clip);
  window.show();
  ASSERT_GE(runFrames(3), 3);  // shown and settled

  AreaProbe probe;
  qApp->installEventFilter(&probe);
  // Frames come at the display's pace, and near the pulse's turns its
  // painted colour can hold for a while: run until it has moved at least once.
  int frames = 0;
  while (probe.paints == 0 && frames < 240) frames += runFrames(8);
  qApp->removeEventFilter(&probe);
  ASSERT_GE(frames, 8);
  ASSERT_TRUE(skeleton->pill()->isPulsing());
  ASSERT_GT(probe.paints, 0) << "the pulse repaints nothing";

  // The window repainted at most the pill's rectangle (a pixel around it
  // for smoothing), never the whole window.
  const QRect pill(skeleton->pill()->mapTo(&window, QPoint()), skeleton->pill()->size());
  const QRegion top = probe.regions[&window];
  EXPECT_TRUE(pill.adjusted(-2, -2, 2, 2).contains(top.boundingRect())) << top.boundingRect().x() << ","
                                                                          << top.boundingRect().y() << " "
                                                                          << top.boundingRect().width() << "x"
                                                                          << top.boundingRect().height();
  // The labels beside the skeleton are left alone, clip layer or not.
  for (QWidget* label : labels) EXPECT_FALSE(probe.regions.count(label)) << label->geometry().x();
  // Per frame: the pill's area for each of the few widgets stacked there
  // (window, page, card, box, pill), not the window's or the card's.
  const long long perFrame = probe.area / frames;
  EXPECT_LE(perFrame, 6LL * pill.adjusted(-2, -2, 2, 2).width() * pill.adjusted(-2, -2, 2, 2).height());
  // The card's layer drew only the part that changed.
  EXPECT_GT(layerEffectOf(card)->partialCount(), 0);
}

// A frame that the clock takes from the window's update request (the first
// after a rest) paints what the frame changed, here nothing: the request
// is not left to the window, which would repaint all of itself.
TEST(SkeletonRepaint, AFrameFromTheWindowsUpdateRequestPaintsOnlyWhatChanged) {
  FrameScheduler& s = FrameScheduler::instance();
  auto previous = s.setClock(std::make_unique<WindowFrameClock>());
  QWidget window;
  window.resize(320, 240);
  auto* page = new testing::SolidWidget(&window);
  page->setGeometry(window.rect());
  window.show();
  testing::flushPaints();
  ASSERT_TRUE(window.windowHandle() && window.windowHandle()->isExposed());

  AreaProbe probe;
  qApp->installEventFilter(&probe);
  QObject guard;
  bool ran = false;
  s.scheduleFrameCallback([&](Duration) { ran = true; }, &guard);
  ASSERT_GE(runFrames(1), 1);
  testing::flushPaints();
  qApp->removeEventFilter(&probe);
  s.setClock(std::move(previous));
  EXPECT_TRUE(ran);
  EXPECT_EQ(probe.paints, 0) << probe.area << " px repainted";
}

}  // namespace
}  // namespace quorvex::ui
