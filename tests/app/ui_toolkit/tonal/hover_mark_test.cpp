#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/layout/spring.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/hover_mark.h"
#include "app/ui_toolkit/tonal/tonal_button.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPointingDevice>
#include <gtest/gtest.h>

#include <memory>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

void enterSlot(QWidget* w, const QPointingDevice* device = QPointingDevice::primaryPointingDevice()) {
  QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), device);
  QApplication::sendEvent(w, &e);
}

void leaveSlot(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

// Toolkit views carry no meta-object of their own, so findChild cannot
// tell them apart; pending deletions are skipped.
template <typename T>
T* childOf(QWidget* w) {
  for (QWidget* c : w->findChildren<QWidget*>()) {
    if (auto* t = dynamic_cast<T*>(c)) return t;
  }
  return nullptr;
}

struct GroupFixture {
  ScopedVirtualClock clock;
  QWidget window;
  TonalButtonGroup* group = nullptr;
  std::vector<IconButton*> buttons;

  explicit GroupFixture(int count, int disabledAt = -1) {
    new Theme(&window, ThemeData::make());
    window.resize(400, 200);
    group = new TonalButtonGroup(
        TonalButtonSize::bar,
        [&](QWidget* row) {
          std::vector<QWidget*> out;
          for (int i = 0; i < count; ++i) {
            std::function<void()> action = nullptr;
            if (i != disabledAt) action = [] {};
            auto* b = new IconButton(new GlyphIcon(Glyphs::search()), IconButtonArgs{.onPressed = action}, row);
            buttons.push_back(b);
            out.push_back(b);
          }
          return out;
        },
        &window);
    group->setGeometry(QRect(QPoint(20, 20), group->sizeHint()));
    window.show();
    clock->pumpUntilIdle();
    // Backgrounds replaced while building go on the next event-loop turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  HoverSlot* slot(int i) const { return childOf<HoverSlot>(buttons[i]); }
  QRectF slotMark(int i) const {
    QWidget* s = slot(i);
    return QRectF(s->mapTo(group->mark()->stack(), QPointF(0, 0)), QSizeF(s->size())).adjusted(2, 4, -2, -4);
  }
};

TEST(HoverMark, EnteringAHiddenGroupFadesInWithoutAGlide) {
  GroupFixture f(3);
  HoverMark* mark = f.group->mark();
  ASSERT_NE(mark, nullptr);
  ASSERT_NE(f.slot(0), nullptr);
  EXPECT_TRUE(mark->hidden());
  EXPECT_EQ(mark->rect(), std::nullopt);
  enterSlot(f.slot(0));
  EXPECT_EQ(mark->slide(), 1.0);
  EXPECT_FALSE(mark->slideSpring().isMoving());
  f.clock->pumpFor(50ms);
  EXPECT_GT(mark->fade(), 0.01);
  EXPECT_LT(mark->fade(), 1.0);
  EXPECT_EQ(mark->rect(), f.slotMark(0));
  f.clock->pumpUntilIdle();
  EXPECT_NEAR(mark->fade(), 1.0, 1e-3);
  // Bar buttons are 44 square: the mark is 40 × 36 behind the first.
  EXPECT_EQ(mark->rect()->size(), QSizeF(40, 36));
}

TEST(HoverMark, MovingToTheNeighbourGlidesFromTheLastRectangle) {
  GroupFixture f(3);
  HoverMark* mark = f.group->mark();
  enterSlot(f.slot(0));
  f.clock->pumpUntilIdle();
  const QRectF first = *mark->rect();
  leaveSlot(f.slot(0));
  enterSlot(f.slot(1));
  EXPECT_EQ(mark->slide(), 0.0);
  EXPECT_EQ(mark->currentSlot(), f.slot(1));
  EXPECT_EQ(mark->rect(), first);  // the glide starts where the mark was
  f.clock->pumpFor(30ms);
  const QRectF mid = *mark->rect();
  EXPECT_GT(mid.left(), first.left());
  EXPECT_LT(mid.left(), f.slotMark(1).left() + 1);  // at most a slight overshoot
  f.clock->pumpUntilIdle();
  EXPECT_EQ(mark->rect(), f.slotMark(1));
  EXPECT_NEAR(mark->fade(), 1.0, 1e-3);
}

TEST(HoverMark, LeavingFadesInPlaceAndReenteringBeforeItHidesGlides) {
  GroupFixture f(3);
  HoverMark* mark = f.group->mark();
  enterSlot(f.slot(2));
  f.clock->pumpUntilIdle();
  const QRectF last = *mark->rect();
  leaveSlot(f.slot(2));
  EXPECT_EQ(mark->currentSlot(), nullptr);
  f.clock->pumpFor(60ms);
  EXPECT_FALSE(mark->hidden());
  EXPECT_EQ(mark->rect(), last);  // fading where it is
  // A stale exit of another slot changes nothing.
  leaveSlot(f.slot(1));
  enterSlot(f.slot(0));
  EXPECT_EQ(mark->slide(), 0.0);
  EXPECT_EQ(mark->rect(), last);
  f.clock->pumpUntilIdle();
  EXPECT_EQ(mark->rect(), f.slotMark(0));

  // Left long enough, it hides and the next entry shows up in place.
  leaveSlot(f.slot(0));
  f.clock->pumpUntilIdle();
  EXPECT_TRUE(mark->hidden());
  EXPECT_EQ(mark->rect(), std::nullopt);
  enterSlot(f.slot(1));
  EXPECT_EQ(mark->slide(), 1.0);
}

TEST(HoverMark, TouchAndDisabledButtonsNeverShowIt) {
  GroupFixture f(3, /*disabledAt=*/1);
  HoverMark* mark = f.group->mark();
  // Owned by the test: a device must not outlive the application.
  const QPointingDevice touch("tonal test touch", 4711, QInputDevice::DeviceType::TouchScreen,
                              QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
  enterSlot(f.slot(0), &touch);
  enterSlot(f.slot(1));
  f.clock->pumpUntilIdle();
  EXPECT_EQ(mark->currentSlot(), nullptr);
  EXPECT_TRUE(mark->hidden());

  // A hovered button that becomes disabled lets the mark fade out.
  enterSlot(f.slot(2));
  f.clock->pumpUntilIdle();
  EXPECT_FALSE(mark->hidden());
  f.buttons[2]->setOnPressed(nullptr);
  EXPECT_EQ(mark->currentSlot(), nullptr);
  f.clock->pumpUntilIdle();
  EXPECT_TRUE(mark->hidden());
}

TEST(HoverMark, AClippedSlotGetsAMarkOverItsVisiblePartOnly) {
  ScopedVirtualClock clock;
  QWidget stack;
  stack.resize(300, 60);
  auto* clipper = new QWidget(&stack);  // a scrolled viewport 100 wide
  clipper->setGeometry(0, 0, 100, 60);
  HoverMark mark(&stack, nullptr);
  auto* slot = new HoverSlot(&mark, true, new QWidget(), clipper);
  slot->setGeometry(60, 8, 80, 44);
  stack.show();
  enterSlot(slot);
  clock->pumpUntilIdle();
  EXPECT_EQ(mark.rect(), QRectF(QPointF(62, 12), QPointF(98, 48)));
  // Scrolled wholly out of view: nothing with a positive size is left.
  slot->move(120, 8);
  const std::optional<QRectF> gone = mark.rect();
  ASSERT_TRUE(gone);
  EXPECT_LE(gone->width(), 0);
}

TEST(HoverMark, AGoneSlotOrGroupIsNotTouchedAgain) {
  GroupFixture f(2);
  HoverMark* mark = f.group->mark();
  enterSlot(f.slot(0));
  f.clock->pumpFor(40ms);
  const QRectF last = *mark->rect();
  // The button (and its slot) goes while hovered: the mark fades where it was.
  delete f.buttons[0];
  EXPECT_EQ(mark->currentSlot(), nullptr);
  f.clock->pumpFor(20ms);
  EXPECT_EQ(mark->rect(), last);

  // The group goes mid-glide: nothing ticks into it afterwards.
  enterSlot(f.slot(1));
  EXPECT_TRUE(mark->slideSpring().isMoving());
  delete f.group;
  f.clock->pumpUntilIdle();
  SUCCEED();
}

TEST(TonalButtonGroup, AGroupOfOneHasNoMarkAndLiftsThroughTheElasticHover) {
  GroupFixture f(1);
  EXPECT_EQ(f.group->mark(), nullptr);
  EXPECT_EQ(childOf<HoverSlot>(f.buttons[0]), nullptr);
  auto* hover = childOf<ElasticHover>(f.buttons[0]);
  ASSERT_NE(hover, nullptr);
  hover->enter();
  EXPECT_TRUE(hover->lending());
  EXPECT_EQ(f.group->press()->hoverCount(), 1);
  hover->exit();

  // With two, the buttons take slots and no lift.
  GroupFixture two(2);
  EXPECT_EQ(childOf<ElasticHover>(two.buttons[0]), nullptr);
  EXPECT_NE(two.slot(0), nullptr);
}

TEST(HoverMarkPainter, PaintsBehindTheButtonsInOnSurface) {
  GroupFixture f(2);
  enterSlot(f.slot(0));
  f.clock->pumpUntilIdle();
  QImage image(f.group->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  f.group->render(&image);
  const QRectF r = *f.group->mark()->rect();
  const QPoint inside = f.group->mark()->stack()->mapTo(f.group, r.center().toPoint() + QPoint(0, 14));
  const QPoint other = f.group->mark()->stack()->mapTo(f.group, f.slotMark(1).center().toPoint() + QPoint(0, 14));
  // The hovered button's place is a shade darker than its neighbour's.
  EXPECT_LT(qGray(image.pixel(inside)), qGray(image.pixel(other)));
}

}  // namespace
}  // namespace quorvex::ui
