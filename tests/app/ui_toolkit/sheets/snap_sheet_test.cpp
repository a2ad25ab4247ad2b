/*
 * Tests sheets from their placement arithmetic up to whole routes shown in a Navigator. The first
 * two tests call the geometry functions directly; the rest build a host widget with theme, strings
 * and view data, push routes and send real Qt mouse and wheel events. Time is virtual, so an
 * animation moves when a test pumps the clock, and settle() runs it to its end. Checks made before
 * settle() therefore see a sheet in mid-movement, and those after it see the stop it came to rest
 * at.
 */
#include "app/ui_toolkit/sheets/sheet_viewport.h"
#include "app/ui_toolkit/sheets/side_sheet.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/sheets/snap_sheet.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/sheets/sheet_scroll.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tests/support/send_mouse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

namespace quorvex::ui::testing {
namespace {

// One frame at about 60 per second, the step in which settle() advances the animations.
constexpr Duration kSheetFrame = std::chrono::microseconds(16667);

TEST(SheetPlacementTest, FloatCoverAndOpening) {
  struct Case {
    SheetPlacementInput in;
    double scale, dx, dy, visibleOnScreen;
  };
  // The scales follow from the margins. Floating 8 in from each side of 400 leaves 384, and 384 /
  // 400 = 0.96; with the float half grown the margin is 4, so 392 / 400 = 0.98. The visible height
  // loses the same margin at the bottom: 400 - 8 = 392 and 400 - 4 = 396.
  const Case cases[] = {
      // Fully floating at the first stop: 8 in from each side, 8 off the bottom.
      {{1, 1, true, 400, 400, 0, 0, 0, 400, 800, 0}, 0.96, 8, 400, 392},
      // Expanded and fully covered by a sheet above: 7.96 % smaller, 10 up.
      {{1, 0, true, 640, 400, 1, 1, 1, 400, 800, 0}, 0.9204, 400 * 0.0796 / 2, 800 - 640 - 10, 650},
      // A covering sheet does not recede a sheet at its first detent.
      {{1, 0, true, 400, 400, 1, 1, 0, 400, 800, 0}, 1, 0, 400, 400},
      // Half-way through the first opening the float is half grown.
      {{0.5, 1, false, 400, 400, 0, 0, 0, 400, 800, 0}, 0.98, 4, 600, 396},
      // Below the first stop: laid out at the stop and moved down.
      {{1, 1, true, 300, 400, 0, 0, 0, 400, 800, 0}, 0.96, 8, 500, 292},
  };
  for (const auto& c : cases) {
    const SheetPlacement at = sheetPlacement(c.in);
    EXPECT_NEAR(at.scale, c.scale, 1e-9);
    EXPECT_NEAR(at.dx, c.dx, 1e-9);
    EXPECT_NEAR(at.dy, c.dy, 1e-9);
    EXPECT_NEAR(at.rectIn(c.in.width).height(), c.visibleOnScreen, 1e-9) << c.in.sheetHeight;
  }
  // With no width, a margin cannot be turned into a ratio of it, so a floating sheet must keep
  // scale 1 instead of dividing by zero.
  SheetPlacementInput zero;
  zero.floatValue = 1;
  zero.width = 0;
  EXPECT_DOUBLE_EQ(sheetPlacement(zero).scale, 1.0);
}

TEST(SideSheetGeometryTest, WidthsAndFormRoom) {
  struct Width {
    double view, width;
  };
  // The five pairs fit 40 percent of the view held between 360 and 560: 1000 gives 400 and 1200
  // gives 480, while 800 would give 320 and is raised, and 1600 would give 640 and is cut.
  for (const auto& c : {Width{800, 360}, Width{1000, 400}, Width{1200, 480}, Width{1600, 560}, Width{0, 360}})
    EXPECT_DOUBLE_EQ(sideSheetWidthFor(c.view), c.width) << c.view;
  // On a page narrower than the sheet it is as wide as the page.
  EXPECT_EQ(sideSheetRect(QSizeF(300, 600), 480, 1), QRectF(0, 0, 300, 600));
  // The last argument is how far the sheet is in: at 0 its left edge sits on the page's right
  // edge, and at 0.5 half of 480 shows, so it starts at 1200 - 240 = 960.
  EXPECT_EQ(sideSheetRect(QSizeF(1200, 600), 480, 0), QRectF(1200, 0, 480, 600));
  EXPECT_EQ(sideSheetRect(QSizeF(1200, 600), 480, 0.5), QRectF(960, 0, 480, 600));

  // A wanted height of 1e9 stands for content without limit, so the height that comes back is the
  // room the form is allowed.
  QRectF form = formSheetRect(QSizeF(700, 500), 0, 1e9);
  EXPECT_DOUBLE_EQ(form.width(), 440);
  EXPECT_LE(form.height(), 420);
  EXPECT_DOUBLE_EQ(form.center().x(), 350);
  form = formSheetRect(QSizeF(1000, 900), 0, 1e9);
  EXPECT_EQ(form.size(), QSizeF(440, 720));
  // Room taken at the bottom lifts the form by that much plus a margin of 40: 900 - 300 - 40 =
  // 560.
  form = formSheetRect(QSizeF(1000, 900), 300, 1e9);
  EXPECT_DOUBLE_EQ(form.bottom(), 900 - 340);
  // A NaN here must not spread into the rectangle; the wanted 200 fits and is used as it is.
  form = formSheetRect(QSizeF(1000, 900), std::nan(""), 200);
  EXPECT_DOUBLE_EQ(form.height(), 200);
}

// The host parents the widgets of a test, and nav, view and home point into that tree without
// owning it. The clock is declared before the host, so it is destroyed after it and is still there
// while the widgets go.
class SnapSheetTest : public ::testing::Test {
 protected:
  // Builds a fresh tree and can be called again within a test: the old host is then deleted, and
  // pointers taken from it are no longer valid. Theme, strings and view data are put on the host
  // before the Navigator gets its first route, so that pages can look them up from their
  // ancestors.
  void make(int width, int height, bool mobile) {
    host = std::make_unique<QWidget>();
    new Theme(host.get(), Theme::fallback());
    // english() hands out a reference to an object that the pointer does not own, hence the
    // deleter that does nothing.
    new Scope<UiLocalizations>(host.get(), std::shared_ptr<const UiLocalizations>(&UiLocalizations::english(),
                                                                                  [](const UiLocalizations*) {}));
    view = new ViewScope(host.get(), ViewData{QSizeF(width, height), mobile, {}});
    host->resize(width, height);
    nav = new Navigator(host.get());
    nav->setGeometry(0, 0, width, height);
    nav->addInitialRoute(new HomeRoute([this] {
      home = new QWidget();
      home->setObjectName("home");
      return home;
    }));
    host->show();
  }
  // Pushes a sheet and waits until it has opened. The content pointer is filled in by the builder,
  // which runs when the route builds its page, so the variable it points to has to live until
  // then.
  SnapSheetRoute* pushSheet(std::vector<double> detents = {0.5, 0.8}, QWidget** content = nullptr) {
    auto* route = new SnapSheetRoute(
        "Close",
        [content] {
          auto* w = new QWidget();
          w->setObjectName("content");
          if (content) *content = w;
          return w;
        },
        QColor(0, 0, 0, 100), {std::move(detents), false, 0});
    detach(nav->push(route));
    settle();
    return route;
  }
  void settle() { clock->pumpUntilIdle(kSheetFrame); }
  // A mouse press, moves of `step` and a release on `w`, in global
  // coordinates, 10 ms apart.
  void mouseDrag(QWidget* w, QPoint at, int steps, int step) {
    const auto send = [&](QEvent::Type type, QPoint local) { testing_support::sendMouse(w, type, local); };
    send(QEvent::MouseButtonPress, at);
    // The path is kept in global coordinates from the press on. Local ones would shift as the
    // sheet moves under the finger, and the drag would feed back into itself.
    const QPoint start = w->mapToGlobal(at);
    QPoint p = at;
    for (int i = 0; i < steps; ++i) {
      clock->pump(std::chrono::milliseconds(10));
      p.ry() += step;
      // The widget may have moved with the sheet: the finger has not.
      const QPoint global = start + QPoint(0, p.y() - at.y());
      QMouseEvent e(QEvent::MouseMove, w->mapFromGlobal(global), global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    }
    clock->pump(std::chrono::milliseconds(100));  // held still: no fling
    const QPoint end = start + QPoint(0, p.y() - at.y());
    // On a release, Qt's set of buttons still held leaves out the one let go, hence NoButton as
    // the second of the two.
    QMouseEvent up(QEvent::MouseButtonRelease, w->mapFromGlobal(end), end, Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &up);
  }
  QWidget* widgetAt(QPoint p) { return nav->childAt(p); }

  ScopedVirtualClock clock;
  std::unique_ptr<QWidget> host;
  Navigator* nav = nullptr;
  ViewScope* view = nullptr;
  QWidget* home = nullptr;
};

// Detents have to be present, ascending and at most 1. The null builder does no harm here, since
// the constructor throws before content is asked for.
TEST_F(SnapSheetTest, RouteRefusesBadDetents) {
  EXPECT_THROW(SnapSheetRoute("Close", nullptr, Qt::black, {{}, false, 0}), std::invalid_argument);
  EXPECT_THROW(SnapSheetRoute("Close", nullptr, Qt::black, {{0.8, 0.5}, false, 0}), std::invalid_argument);
  EXPECT_THROW(SnapSheetRoute("Close", nullptr, Qt::black, {{0.5, 1.5}, false, 0}), std::invalid_argument);
}

TEST_F(SnapSheetTest, ShowsAtTheFirstStopFloatingAndTakesPressesWhereItIsSeen) {
  make(400, 800, true);
  QWidget* content = nullptr;
  SnapSheetRoute* route = pushSheet({0.5, 0.8}, &content);
  ASSERT_TRUE(route->model());
  EXPECT_DOUBLE_EQ(route->presentationValue(), 1.0);
  // Detents are fractions of the view's height: 0.5 and 0.8 of 800.
  EXPECT_EQ(route->model()->stops(), (std::vector<double>{400, 640}));
  EXPECT_DOUBLE_EQ(route->model()->floatValue(), 1.0);
  QWidget* sheet = route->viewport()->sheet();
  // The widget has the floating size itself, 400 - 16 by 400 - 8, so hit testing agrees with what
  // is seen.
  EXPECT_EQ(sheet->geometry(), QRect(8, 400, 384, 392));
  EXPECT_EQ(content->width(), 384);
  // Visibly covered: the content; below the visible height and beside the
  // sheet: the barrier.
  EXPECT_EQ(widgetAt({200, 500}), content);
  // The sheet ends at 400 + 392 = 792, so 796 lies in the gap below it.
  EXPECT_EQ(widgetAt({200, 796})->objectName(), "barrier");
  EXPECT_EQ(widgetAt({3, 500})->objectName(), "barrier");
  EXPECT_EQ(widgetAt({200, 300})->objectName(), "barrier");
}

// A toolkit-style press target: it counts taps the binding gives it.
class TapTarget : public QWidget {
 public:
  // The tap goes through a recognizer rather than mousePressEvent, so it competes with the sheet's
  // drag for the same press and can lose it.
  TapTarget() {
    auto& tap = (new GestureDetector(this))->add<TapGestureRecognizer>();
    tap.onTap = [this] { ++taps; };
  }
  QSize sizeHint() const override { return {300, 300}; }
  int taps = 0;
};

TEST_F(SnapSheetTest, ADragThatStartsOnPressableContentMovesTheSheet) {
  make(400, 800, true);
  TapTarget* target = nullptr;
  auto* route = new SnapSheetRoute(
      "Close",
      [&] {
        target = new TapTarget();
        return target;
      },
      QColor(0, 0, 0, 100), {{0.5, 0.8}, false, 0});
  detach(nav->push(route));
  settle();
  ASSERT_TRUE(target);
  // The stops are 400 and 640, so the sheet has to be past 520 on release to go to the upper one.
  mouseDrag(target, {100, 50}, 8, -20);  // 160 up
  EXPECT_EQ(target->taps, 0) << "the drag took the press";
  EXPECT_EQ(route->model()->phase(), SheetModel::Phase::settling) << route->model()->height();
  settle();
  EXPECT_EQ(route->model()->phaseStop(), 1) << "released nearer the upper stop";
  // A press without a move still reaches the content.
  mouseDrag(target, {100, 50}, 0, 0);
  // With no moves, no drag can claim the press, and the release counts as a tap. The count of 1
  // also shows that the earlier drag left no late tap behind.
  EXPECT_EQ(target->taps, 1);
}

class SheetListTest : public SnapSheetTest {
 protected:
  // The list is 100 rows of 50, so 5000 long, far more than the sheet can show. The options are
  // copied into the builder because they are local here, while route and list are members that the
  // tests read afterwards.
  OrmellListView* pushListSheet(bool fitsContent) {
    OrmellListView::Options o;
    o.itemCount = 100;
    o.estimatedExtent = 50;
    o.itemExtent = 50;
    o.itemBuilder = [](std::size_t, QWidget* reuse) { return reuse ? reuse : new QWidget(); };
    route = new SnapSheetRoute(
        "Close",
        [&, o] {
          list = new OrmellListView(o);
          return list;
        },
        QColor(0, 0, 0, 100), {{0.5, 0.8}, fitsContent, 0});
    detach(nav->push(route));
    settle();
    return list;
  }
  SnapSheetRoute* route = nullptr;
  OrmellListView* list = nullptr;
};

TEST_F(SheetListTest, AListDragGrowsTheSheetUntilOpenThenScrollsAndComesBackDownFromTheTop) {
  make(400, 800, true);
  pushListSheet(true);
  ASSERT_EQ(list->controller(), route->scrollController()) << "the fitting sheet's first list is its own";
  ASSERT_TRUE(dynamic_cast<SheetScrollPosition*>(&list->position()));
  EXPECT_EQ(route->model()->stops(), (std::vector<double>{400, 640}));
  // 320 up (the first 40 pass the slop): 250 open the sheet, the rest
  // scrolls the list.
  mouseDrag(list, {100, 300}, 8, -40);
  settle();
  EXPECT_TRUE(route->model()->isOpen());
  // The sheet grows by 640 - 400 = 240, which at scale 0.96 takes 250 of the finger's way. Of the
  // 320, 40 go to the slop and 250 to the sheet, leaving 30, or 28.8 in the list.
  EXPECT_NEAR(list->position().pixels(), 30 * 0.96, 1e-9) << "in the units of the finger's first scale";
  // Down from a scrolled list: only the list moves, even past its top.
  mouseDrag(list, {100, 100}, 5, 40);
  settle();
  EXPECT_DOUBLE_EQ(list->position().pixels(), 0);
  EXPECT_TRUE(route->model()->isOpen());
  // Down from the top: the sheet comes down a stop.
  mouseDrag(list, {100, 100}, 4, 40);
  settle();
  EXPECT_EQ(route->model()->phaseStop(), 0);
  // Still fully presented: the sheet went down to its first stop and did not start to close.
  EXPECT_DOUBLE_EQ(route->presentationValue(), 1.0);
}

TEST_F(SheetListTest, WheelOverAnUnscrolledListRaisesTheSheetThenScrollsWhileScrubbingNever) {
  make(400, 800, true);
  pushListSheet(true);
  // A negative angle is a wheel turned down. The timestamps passed in lie a second apart, so that
  // each notch counts as a new gesture and not as part of a burst.
  const auto wheel = [&](int angle, quint64 ms) {
    QWheelEvent e(QPointF(100, 100), list->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, angle), Qt::NoButton, {},
                  Qt::NoScrollPhase, false);
    e.setTimestamp(ms);
    QApplication::sendEvent(list, &e);
  };
  wheel(-120, 1000);
  settle();
  EXPECT_EQ(route->model()->phaseStop(), 1);
  EXPECT_DOUBLE_EQ(list->position().pixels(), 0);
  wheel(-120, 2000);  // open now: the list scrolls
  EXPECT_GT(list->position().pixels(), 0);
  // Back to the top without a gesture, since an upward notch over a scrolled list would scroll the
  // list first.
  list->jumpTo(0);
  wheel(120, 3000);  // up at the top lowers the sheet
  settle();
  EXPECT_EQ(route->model()->phaseStop(), 0);
  // While the thumb is dragged the sheet never moves.
  static_cast<SheetScrollPosition&>(list->position()).setScrubbing(true);
  // The sheet is at its first stop and the list at its top, where the same notch raised the sheet
  // before; scrubbing is the difference.
  wheel(-120, 4000);
  settle();
  EXPECT_EQ(route->model()->phaseStop(), 0);
}

TEST_F(SheetListTest, ASheetThatDoesNotFitLeavesItsListAloneAndStartsAtTheInitialOffset) {
  make(400, 800, true);
  pushListSheet(false);
  EXPECT_EQ(list->controller(), nullptr);
  // Content attaches the controller itself; "at the end" lands within the
  // list's range.
  auto* r = new SnapSheetRoute("Close", [] { return new QWidget(); }, QColor(0, 0, 0, 100),
                               {{0.5, 0.8}, false, std::numeric_limits<double>::max()});
  detach(nav->push(r));
  settle();
  OrmellListView::Options o;
  o.itemCount = 100;
  o.itemExtent = 50;
  o.itemBuilder = [](std::size_t, QWidget* reuse) { return reuse ? reuse : new QWidget(); };
  OrmellListView later(o);
  // Sized before the controller is attached, so that the list has a range to bring the huge
  // initial offset into: 5000 - 400 = 4600.
  later.resize(400, 400);
  later.setController(r->scrollController());
  EXPECT_DOUBLE_EQ(later.position().pixels(), 5000 - 400);
}

TEST_F(SnapSheetTest, ShowExtendPushesAPageBuiltOnceOrOpensASideSheet) {
  make(1200, 800, false);
  int built = 0;
  QWidget* shown = nullptr;
  const auto builder = [&] {
    ++built;
    shown = new QWidget();
    return shown;
  };
  detach(showExtend(home, builder, {.forcePage = true}));
  settle();
  // Once, even though the page has been laid out and animated in by now; a second call would throw
  // away the state of the first content.
  EXPECT_EQ(built, 1);
  ASSERT_TRUE(shown);
  // Looked up from the content itself, as a page would do to learn what kind of sheet it is in.
  const auto provider = SheetProvider::maybeOf(shown);
  ASSERT_TRUE(provider);
  EXPECT_EQ(provider->type, SheetType::page);
  EXPECT_EQ(Route::of(shown), nav->currentRoute());
  EXPECT_FALSE(dynamic_cast<SnapSheetRoute*>(nav->currentRoute()));
  EXPECT_EQ(shown->size(), QSize(1200, 800));
  nav->pop();
  settle();
  // The same wide layout without forcePage. The builder runs again, so shown is now the side
  // sheet's content.
  detach(showExtend(home, builder));
  settle();
  EXPECT_TRUE(dynamic_cast<ModalSideSheetRoute*>(nav->currentRoute()));
  EXPECT_EQ(SheetProvider::maybeOf(shown)->type, SheetType::sideSheet);
}

TEST_F(SnapSheetTest, ShowSheetPicksBottomOrSideByLayout) {
  make(400, 800, true);
  detach(showSheet(home, [] { return new QWidget(); }));
  settle();
  auto* bottom = dynamic_cast<SnapSheetRoute*>(nav->currentRoute());
  ASSERT_TRUE(bottom);
  EXPECT_TRUE(bottom->fitsContent());
  EXPECT_EQ(bottom->detents(), (std::vector<double>{0.5625, 0.9}));
  EXPECT_EQ(bottom->barrierLabel(), "Close");

  // Replaces the whole tree, so bottom is dangling from here on.
  make(1200, 800, false);
  detach(showSheet(home, [] { return new QWidget(); }, SheetProps{QColor(Qt::red), {0.5}}));
  settle();
  auto* side = dynamic_cast<ModalSideSheetRoute*>(nav->currentRoute());
  ASSERT_TRUE(side);
  // The view is 1200 wide, which gives a width of 480 and a left edge at 1200 - 480 = 720.
  EXPECT_EQ(side->sheet()->geometry(), QRect(720, 0, 480, 800));
  EXPECT_DOUBLE_EQ(side->clipRightInset(), 480);
  EXPECT_EQ(nav->childAt(QPoint(100, 100))->objectName(), "barrier");
}

TEST_F(SnapSheetTest, SheetOverSheetBarrierIsLighterAndCoverFollows) {
  make(400, 800, true);
  SnapSheetRoute* a = pushSheet();
  SnapSheetRoute* b = pushSheet();
  EXPECT_EQ(b->previousSheet(), a);
  // The tolerance leaves room for the rounding of alpha in QColor.
  EXPECT_NEAR(b->barrierColor().alphaF(), a->barrierColor().alphaF() * 0.6, 1e-3);
  // Cover and reach are separate: cover says that B is fully in above A, reach how far B has gone
  // beyond its first stop. A recedes when both are up and A itself is expanded.
  EXPECT_DOUBLE_EQ(coverOf(a).value(), 1.0);
  // B at its first detent: A does not recede; B expanded: it does.
  EXPECT_DOUBLE_EQ(a->coverReach().value(), 0.0);
  b->model()->settleTowards(1);
  settle();
  EXPECT_DOUBLE_EQ(a->coverReach().value(), 1.0);
  a->model()->settleTowards(1);
  settle();
  // Matches the covered case of the placement test: 1 - 0.0796.
  EXPECT_NEAR(a->viewport()->placement().scale, 0.9204, 1e-9);
  nav->pop();
  settle();
  EXPECT_DOUBLE_EQ(coverOf(a).value(), 0.0);
  EXPECT_DOUBLE_EQ(a->coverReach().value(), 0.0);
  // A is still at its upper stop, where it does not float, so without a cover it is back at full
  // size.
  EXPECT_DOUBLE_EQ(a->viewport()->placement().scale, 1.0);
}

TEST_F(SnapSheetTest, DismissHandlerTakesBarrierTaps) {
  make(400, 800, true);
  SnapSheetRoute* route = pushSheet();
  int asked = 0;
  // While a handler is set, a tap on the barrier calls it instead of closing the sheet; the route
  // must still be current afterwards. Cleared with null, dismiss() closes as usual.
  route->dismissHandler().setValue(std::make_shared<const std::function<void()>>([&] { ++asked; }));
  QWidget* barrier = nav->childAt(QPoint(200, 100));
  ASSERT_EQ(barrier->objectName(), "barrier");
  const QPointF at = barrier->mapFrom(nav, QPointF(200, 100));
  QMouseEvent press(QEvent::MouseButtonPress, at, barrier->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
  QMouseEvent release(QEvent::MouseButtonRelease, at, barrier->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
  QApplication::sendEvent(barrier, &press);
  QApplication::sendEvent(barrier, &release);
  settle();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(nav->currentRoute(), route);
  route->dismissHandler().setValue(nullptr);
  route->dismiss();
  settle();
  EXPECT_NE(nav->currentRoute(), route);
}

TEST_F(SnapSheetTest, DraggedDownAndReleasedTheSheetCloses) {
  make(400, 800, true);
  SnapSheetRoute* route = pushSheet();
  SheetModel* m = route->model();
  m->fingerDown();
  // The model counts upwards, so a negative amount lowers the sheet, the opposite sign to a finger
  // moving in screen coordinates. The sheet is already at its lowest stop, so the presentation
  // gives way: 300 of 400 would leave about a quarter.
  m->dragBy(-300);
  EXPECT_LT(route->presentationValue(), 0.5);
  // The sheet moved down with the presentation.
  EXPECT_GT(route->viewport()->sheet()->y(), 400 + 200);
  m->dragEnd(-800);
  EXPECT_TRUE(route->isPopping());
  // The closing spring carries the fling on.
  clock->pump(kSheetFrame);
  // Checked after a single frame, because after settle() the spring would have no velocity left to
  // look at.
  EXPECT_LT(route->controller()->velocity(), 0);
  settle();
  EXPECT_NE(nav->currentRoute(), route);
}

TEST_F(SnapSheetTest, WheelBurstMovesTheSheetOneStop) {
  make(400, 800, true);
  SnapSheetRoute* route = pushSheet({0.3, 0.5, 0.8});
  QWidget* sheet = route->viewport()->sheet();
  const auto notch = [&](quint64 ms) {
    QWheelEvent e(QPointF(100, 100), sheet->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, -120), Qt::NoButton, {},
                  Qt::NoScrollPhase, false);
    e.setTimestamp(ms);
    QApplication::sendEvent(sheet, &e);
  };
  // Three notches 100 ms apart, sent without pumping the clock, make up one gesture and move one
  // stop, not two. The next comes 600 ms after the last and starts a new one. The event timestamps
  // tell them apart, not the virtual clock.
  notch(1000);
  notch(1100);
  notch(1200);
  settle();
  EXPECT_EQ(route->model()->phaseStop(), 1);
  notch(1800);
  settle();
  EXPECT_EQ(route->model()->phaseStop(), 2);
}

TEST_F(SnapSheetTest, SideSheetFollowsADragBackLinearlyAndLeaves) {
  make(1200, 800, false);
  detach(showSheet(home, [] { return new QWidget(); }));
  settle();
  auto* side = dynamic_cast<ModalSideSheetRoute*>(nav->currentRoute());
  ASSERT_TRUE(side);
  QWidget* card = side->sheet();
  // Taken once before the drag: the card moves with the finger, so positions measured from the
  // card itself would drift.
  const QPointF origin = card->mapToGlobal(QPointF(0, 0));
  const auto send = [&](QEvent::Type type, double x, Qt::MouseButtons buttons) {
    const QPointF at(x, 300);
    QMouseEvent e(type, card->mapFromGlobal(origin + at), origin + at, Qt::LeftButton, buttons, {});
    QApplication::sendEvent(card, &e);
  };
  send(QEvent::MouseButtonPress, 100, Qt::LeftButton);
  send(QEvent::MouseMove, 110, Qt::LeftButton);
  send(QEvent::MouseMove, 340, Qt::LeftButton);
  EXPECT_TRUE(side->draggingBack());
  // Counted from the press at 100, not from where the drag was recognized: (340 - 100) / 480 =
  // 0.5, which puts the card at 720 + 240 = 960.
  EXPECT_NEAR(side->animation().value(), 0.5, 1e-9);
  EXPECT_EQ(card->x(), 960);  // linear while dragged
  // 300 of 480 is more than half-way out, and on release the sheet leaves instead of returning.
  send(QEvent::MouseMove, 400, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, 400, Qt::NoButton);
  EXPECT_FALSE(side->draggingBack());
  settle();
  EXPECT_NE(nav->currentRoute(), side);
}

TEST_F(SnapSheetTest, OpenSnapSheetMovesWithTheLayoutClassAndAnswersOnce) {
  make(400, 800, true);
  Task<QVariant> result = showSnapSheet(home, [] {
    auto* w = new QWidget();
    w->setObjectName("content");
    return w;
  });
  settle();
  auto* bottom = dynamic_cast<SnapSheetRoute*>(nav->currentRoute());
  ASSERT_TRUE(bottom);
  EXPECT_FALSE(bottom->fitsContent());
  // The size stays the same and just the mobile flag flips, so the change of layout class alone
  // turns the bottom sheet into a side sheet.
  view->setData(ViewData{QSizeF(400, 800), false, {}});
  settle();
  auto* side = dynamic_cast<ModalSideSheetRoute*>(nav->currentRoute());
  ASSERT_TRUE(side);
  // Home and one sheet: the side sheet took the bottom sheet's place and was not stacked on it.
  // The caller's task must stay open through the swap and finish with the value of the real pop.
  EXPECT_EQ(nav->routes().size(), 2u);
  EXPECT_FALSE(result.isDone());
  nav->pop(QVariant(7));
  settle();
  ASSERT_TRUE(result.isDone());
  EXPECT_EQ(result.result().toInt(), 7);
}

TEST_F(SnapSheetTest, SheetNavigatorSkipsNestedSheetNavigators) {
  make(400, 800, true);
  auto* outerPage = new QWidget(home);
  auto* inner1 = new Navigator(outerPage);
  // A navigator marked this way lives inside a sheet's page. The search from leaf passes both of
  // them and ends at nav, the navigator that a new sheet belongs on.
  inner1->setCarriesOuterRoute(true);
  auto* middle = new QWidget(inner1);
  auto* inner2 = new Navigator(middle);
  inner2->setCarriesOuterRoute(true);
  auto* leaf = new QWidget(inner2);
  EXPECT_EQ(sheetNavigatorOf(leaf), nav);
  EXPECT_TRUE(isSheetPage(leaf));
  // home has no such navigator above it, so it is not a sheet page, and nav is its nearest one.
  EXPECT_FALSE(isSheetPage(home));
  EXPECT_EQ(sheetNavigatorOf(home), nav);
}

}  // namespace
}  // namespace quorvex::ui::testing
