/*
 * Exercises sheets that hold their own stack of pages, along with the header, tool bar and foot
 * widgets used on those pages. The fixture builds a themed host with an outer Navigator, and tests
 * push a sheet route onto it whose content is usually a NestedPagedSheet with an inner navigator.
 * Animations advance when the virtual clock is pumped, so a test acts, settles, then reads
 * geometry, routes or the route's SheetModel. Input arrives as mouse events sent straight to
 * widgets, or as drags on the model or a scroll position.
 */
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/sheets/sheet_scroll.h"
#include "app/ui_toolkit/sheets/sheet_viewport.h"
#include "app/ui_toolkit/sheets/sheet_model.h"
#include "app/ui_toolkit/sheets/side_sheet.h"

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/sheets/snap_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/view.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace quorvex::ui::testing {
namespace {

// One frame at about 60 Hz. Tests that look at a transition midway pump single frames of this
// length instead of settling.
constexpr Duration kPagedFrame = std::chrono::microseconds(16667);

TEST(FloatingHeaderScrimTest, SolidHalfThenEasedOut) {
  const auto stops = floatingHeaderScrim(60, 0.5, 0);
  // The ten stops are one at the top, one where the solid part ends, and eight even steps to the
  // bottom. With half of the height solid a step is 0.5 / 8 = 0.0625, which puts stops[2] at
  // 0.5625.
  ASSERT_EQ(stops.size(), 10u);
  EXPECT_DOUBLE_EQ(stops[0].at, 0);
  EXPECT_DOUBLE_EQ(stops[1].at, 0.5);
  EXPECT_DOUBLE_EQ(stops[2].at, 0.5625);
  EXPECT_DOUBLE_EQ(stops[9].at, 1.0);
  EXPECT_DOUBLE_EQ(stops[0].alpha, 0.9);
  EXPECT_DOUBLE_EQ(stops[1].alpha, 0.9);
  EXPECT_DOUBLE_EQ(stops[9].alpha, 0.0);
  // The fade must drop at each step. Two equal neighbours would show as a flat band in the
  // gradient.
  for (std::size_t i = 2; i < stops.size(); ++i) EXPECT_LT(stops[i].alpha, stops[i - 1].alpha);
  // With an extension the solid part covers the header only.
  const auto extended = floatingHeaderScrim(72, 1.0, 16);
  // Positions are fractions of header plus extension, so a fully solid 72 header with 16 below it
  // ends its solid part at 72 / 88, about 0.818.
  EXPECT_NEAR(extended[1].at, 72.0 / 88.0, 1e-12);
  // A header of no height would divide zero by zero here, and the solid end has to come out as 0
  // instead.
  EXPECT_DOUBLE_EQ(floatingHeaderScrim(0, 0.5, 0)[1].at, 0.0);
}

TEST(FloatingHeaderTest, ScrimRunsBelowButTakesNoPressesThere) {
  QWidget page;
  auto* header = new FloatingHeader(new QWidget(), Qt::white, 0.5, 16, &page);
  header->place(QRect(0, 0, 400, 60));
  // The widget is taller than the rect it was placed at, 60 + 16 = 76, so that the scrim has room
  // to fade, while the child keeps the 60 it was given.
  EXPECT_EQ(header->geometry(), QRect(0, 0, 400, 76));
  EXPECT_EQ(header->child()->geometry(), QRect(0, 0, 400, 60));
  EXPECT_TRUE(header->mask().contains(QPoint(200, 30)));
  // A point at y 70 is inside the widget but outside its mask, so Qt delivers a press there to
  // whatever lies beneath the header.
  EXPECT_FALSE(header->mask().contains(QPoint(200, 70)));
}

TEST(CardRadiusTest, FollowsTheSheetType) {
  QWidget root;
  auto* page = new QWidget(&root);
  // With no provider above the page there is no sheet, and the radius is zero rather than a
  // default.
  EXPECT_TRUE(PagedSheetRoute::cardRadiusOf(page).isZero());
  auto* provider = new SheetProvider(&root, std::make_shared<const SheetProviderData>(SheetProviderData{SheetType::formSheet, {}}));
  EXPECT_EQ(PagedSheetRoute::cardRadiusOf(page), AppRadius::all(34));
  provider->setValue(std::make_shared<const SheetProviderData>(SheetProviderData{SheetType::sideSheet, {}}));
  EXPECT_TRUE(PagedSheetRoute::cardRadiusOf(page).isZero());
  provider->setValue(std::make_shared<const SheetProviderData>(SheetProviderData{SheetType::bottomSheet, {}}));
  EXPECT_EQ(PagedSheetRoute::cardRadiusOf(page), bottomSheetRadiusOf(page));
  EXPECT_EQ(bottomSheetRadiusOf(page), (CornerRadii{28, 28, 0, 0}));
  SheetValue<CornerRadii> corners(AppRadius::all(12));
  // The type is still bottomSheet here, whose radius was 28 a moment ago. A corners scope takes
  // precedence over the radius derived from the type, so the card gets 12.
  new SheetCornersScope(&root, std::make_shared<const SheetCorners>(SheetCorners{&corners}));
  EXPECT_EQ(PagedSheetRoute::cardRadiusOf(page), AppRadius::all(12));
}

class PagedSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<QWidget>();
    new Theme(host.get(), Theme::fallback());
    // The English strings are returned by reference and are not the test's to free, so the shared
    // pointer gets a deleter that does nothing.
    new Scope<UiLocalizations>(host.get(), std::shared_ptr<const UiLocalizations>(&UiLocalizations::english(),
                                                                                  [](const UiLocalizations*) {}));
    new ViewScope(host.get(), ViewData{QSizeF(400, 800), true, {}});
    host->resize(400, 800);
    nav = new Navigator(host.get());
    nav->setGeometry(0, 0, 400, 800);
    nav->addInitialRoute(new HomeRoute([this] {
      home = new QWidget();
      return home;
    }));
    host->show();
  }
  // Pushes a sheet with one page and returns once its entrance has finished. In the 800 high view
  // its stops are 400 and 640. `sheet` and `first` are set by the builders, so they refer to the
  // latest sheet opened. A caller that passes `task` keeps the push's result to read later;
  // otherwise the task is detached.
  SnapSheetRoute* open(NestedPagedSheet::DismissHook hook, std::optional<Task<QVariant>>* task = nullptr) {
    auto* route = new SnapSheetRoute(
        "Close",
        [this, hook] {
          sheet = new NestedPagedSheet(
              [this] {
                first = new QWidget();
                first->setObjectName("first");
                return first;
              },
              nullptr, hook);
          return sheet;
        },
        QColor(0, 0, 0, 100), {{0.5, 0.8}, false, 0});
    Task<QVariant> t = nav->push(route);
    if (task)
      task->emplace(std::move(t));
    else
      detach(t);
    settle();
    return route;
  }
  // Presses and releases at a point above the sheet, whose first stop reaches only halfway up the
  // view. The name check makes sure the barrier is hit and not a page. A failed ASSERT returns
  // from this helper only, so the calling test would still go on.
  void tapBarrier() {
    QWidget* barrier = nav->childAt(QPoint(200, 50));
    ASSERT_TRUE(barrier);
    ASSERT_EQ(barrier->objectName(), "barrier");
    // sendEvent bypasses Qt's own hit testing and coordinate mapping, so the position has to be
    // converted to the barrier's coordinates by hand.
    const QPointF at = barrier->mapFrom(nav, QPointF(200, 50));
    QMouseEvent press(QEvent::MouseButtonPress, at, barrier->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, barrier->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(barrier, &press);
    QApplication::sendEvent(barrier, &release);
  }
  void settle() { clock->pumpUntilIdle(kPagedFrame); }

  // Members are destroyed in reverse order, so declaring the clock first keeps it alive until the
  // host and its child widgets are gone.
  ScopedVirtualClock clock;
  std::unique_ptr<QWidget> host;
  Navigator* nav = nullptr;
  QWidget* home = nullptr;
  NestedPagedSheet* sheet = nullptr;
  QWidget* first = nullptr;
};

TEST_F(PagedSheetTest, PagesOpenInsideTheSheetAndTheHookIsAskedFirst) {
  std::vector<bool> asked;
  SnapSheetRoute* route = open([&](bool pushed) { asked.push_back(pushed); });
  ASSERT_TRUE(first);
  EXPECT_TRUE(isSheetPage(first));
  EXPECT_TRUE(sheet->showsHandle());
  EXPECT_EQ(sheetNavigatorOf(first), nav);
  // Opening from a page inside the sheet pushes onto the sheet's inner navigator. The outer
  // navigator still shows the same route, which the two checks below tell apart.
  detach(showInSheet(first, [] { return new QWidget(); }));
  settle();
  EXPECT_EQ(sheet->pages()->routes().size(), 2u);
  EXPECT_EQ(nav->currentRoute(), route);
  tapBarrier();
  settle();
  // The hook receives true because a pushed page is showing. Having a hook also means the tap
  // alone closes nothing, so the outer route stays current.
  EXPECT_EQ(asked, (std::vector<bool>{true}));
  EXPECT_EQ(nav->currentRoute(), route);
  // Back pops the inner page first, then closes the sheet; the hook is
  // only asked about dismissals.
  EXPECT_TRUE(nav->maybePop());
  settle();
  EXPECT_EQ(sheet->pages()->routes().size(), 1u);
  EXPECT_EQ(nav->currentRoute(), route);
  EXPECT_TRUE(nav->maybePop());
  settle();
  EXPECT_NE(nav->currentRoute(), route);
  // Still the single question from the barrier tap: neither of the two back steps went through the
  // hook.
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(PagedSheetTest, WithoutAHookADismissalClosesAndPopSheetCarriesTheResult) {
  SnapSheetRoute* route = open(nullptr);
  tapBarrier();
  settle();
  EXPECT_NE(nav->currentRoute(), route);

  std::optional<Task<QVariant>> task;
  // This second open replaces `sheet`, so popSheet below acts on the new sheet and its value
  // completes the new push's task.
  open(nullptr, &task);
  sheet->popSheet(QVariant(42));
  settle();
  ASSERT_TRUE(task->isDone());
  EXPECT_EQ(task->result().toInt(), 42);
}

// A page of a given height.
class TallPage : public QWidget {
 public:
  // The height is reported through sizeHint alone, so a sheet that measures its page sees exactly
  // this number while layout may still give the widget another size.
  explicit TallPage(int h) : h_(h) {}
  QSize sizeHint() const override { return {300, h_}; }

 private:
  int h_;
};

TEST_F(PagedSheetTest, ThePagesTellTheirProviderHowToGoBackAndCloseTheSheet) {
  std::optional<Task<QVariant>> task;
  open(nullptr, &task);
  EXPECT_TRUE(first->isVisible()) << "the first page is built and shown once the sheet is";
  const auto provider = SheetProvider::maybeOf(first);
  ASSERT_TRUE(provider);
  EXPECT_EQ(provider->type, SheetType::bottomSheet);
  // Both callbacks have to be set, since a page reaches its sheet through the provider alone: one
  // goes back a page, the other closes the sheet with a result.
  ASSERT_TRUE(provider->nestedPop && provider->popSheet);
  detach(showInSheet(first, [] { return new QWidget(); }));
  settle();
  // The close callback pops a pushed page first (the scaffold's close).
  EXPECT_TRUE(safeNestedPop(first));
  settle();
  EXPECT_EQ(sheet->pages()->routes().size(), 1u);
  // Popping an inner page must leave the outer push pending. Its task completes when the sheet
  // itself closes, with the value given to popSheet.
  EXPECT_FALSE(task->isDone());
  provider->popSheet(QVariant(QStringLiteral("done")));
  settle();
  ASSERT_TRUE(task->isDone());
  EXPECT_EQ(task->result().toString(), "done");
}

TEST_F(PagedSheetTest, APagesListScrollsWithAControllerBoundToTheSheet) {
  OrmellListView* list = nullptr;
  auto* route = new SnapSheetRoute(
      "Close",
      [&] {
        sheet = new NestedPagedSheet([&] {
          OrmellListView::Options o;
          // 50 items of 50 make 2500 pixels, far more than either stop, so the list has something
          // to scroll.
          o.itemCount = 50;
          o.itemExtent = 50;
          o.itemBuilder = [](std::size_t, QWidget* reuse) { return reuse ? reuse : new QWidget(); };
          list = new OrmellListView(o);
          return list;
        });
        return sheet;
      },
      QColor(0, 0, 0, 100), {{0.5, 0.8}, false, 0});
  detach(nav->push(route));
  settle();
  ASSERT_TRUE(list);
  // The route nearest to the list is the inner page's, not the SnapSheetRoute around it. The cast
  // fails if the page was opened as some other kind of route.
  auto* page = dynamic_cast<PagedSheetRoute*>(Route::of(list));
  ASSERT_TRUE(page && page->scrollController());
  EXPECT_EQ(list->controller(), page->scrollController());
  EXPECT_NE(page->scrollController(), route->scrollController()) << "a controller of the page's own";
  auto* position = dynamic_cast<SheetScrollPosition*>(&list->position());
  ASSERT_TRUE(position);
  // The controller belongs to the page, yet its position drives the outer route's model. That link
  // is what lets a drag on the list resize the sheet.
  EXPECT_EQ(position->model(), route->model());
  // Its drags move the sheet: up over the unscrolled list grows it.
  position->userDragBegan(false);
  // A return of 0 means nothing of the drag is left for the list: the sheet took the 100 pixels
  // and grew beyond its first stop of 0.5 * 800 = 400.
  EXPECT_DOUBLE_EQ(position->userDragUpdated(-100), 0);
  EXPECT_GT(route->model()->height(), 400);
  position->userDragEnded(0);
  settle();
}

TEST_F(PagedSheetTest, AFittingSheetFollowsTheHeightOfThePageItShows) {
  auto* route = new SnapSheetRoute(
      "Close",
      [this] {
        sheet = new NestedPagedSheet([this] {
          first = new TallPage(200);
          return first;
        });
        return sheet;
      },
      QColor(0, 0, 0, 100), {{0.5, 0.8}, true, 0});
  detach(nav->push(route));
  settle();
  // Shorter than the first detent: the sheet rests there, its content is
  // the page's height.
  SheetModel* m = route->model();
  EXPECT_DOUBLE_EQ(m->height(), 400);
  EXPECT_DOUBLE_EQ(m->contentHeight(), 200);
  detach(showInSheet(first, [] { return new TallPage(300); }));
  // Two frames are too few to finish the page transition, so the content height is caught on its
  // way from 200 to 300.
  clock->pump(kPagedFrame);
  clock->pump(kPagedFrame);
  EXPECT_GT(m->contentHeight(), 200);
  EXPECT_LT(m->contentHeight(), 300) << "it moves between the two pages' heights";
  settle();
  EXPECT_DOUBLE_EQ(m->contentHeight(), 300);
  // Going back has to run the height the other way too, from 300 to the first page's 200.
  sheet->handlePop();
  settle();
  EXPECT_DOUBLE_EQ(m->contentHeight(), 200);
}

// A page that fills a floating sheet at its first stop (a list) ends at the
// sheet's visible bottom: its foot lies inside the rounded edge.
TEST_F(PagedSheetTest, AFillingPageEndsAtTheFloatingSheetsVisibleBottom) {
  // Both modes must give the same result: a list taller than the stops leaves a fitting sheet no
  // shorter than one that ignores its content.
  for (const bool fits : {true, false}) {
  SCOPED_TRACE(fits ? "fits its content" : "fills its stops");
  QWidget* foot = nullptr;
  const auto listPage = [&] {
    OrmellListView::Options o;
    o.itemCount = 40;
    o.itemExtent = 56;
    o.itemBuilder = [](std::size_t, QWidget* reuse) { return reuse ? reuse : new QWidget(); };
    // Each call replaces `foot`, so after a second page is opened the checks further down measure
    // that page's foot and not the first one's.
    foot = new TallPage(44);
    return new FloatingHeaderBody(std::nullopt, new SheetToolBar(new TallPage(40), true), new OrmellListView(o), foot);
  };
  auto* route = new SnapSheetRoute(
      "Close",
      [&] {
        sheet = new NestedPagedSheet([&] { return listPage(); });
        return sheet;
      },
      QColor(0, 0, 0, 100), {{0.5, 0.8}, fits, 0});
  detach(nav->push(route));
  settle();
  QApplication::sendPostedEvents();  // the pages follow the sheet's room after its layout
  ASSERT_TRUE(foot);
  ASSERT_DOUBLE_EQ(route->model()->height(), 400);  // at its first stop
  ASSERT_DOUBLE_EQ(route->model()->floatValue(), 1);
  QWidget* drawn = route->viewport()->sheet();
  const int sheetBottom = drawn->mapTo(nav, QPoint(0, drawn->height())).y();
  // A fully floating sheet keeps a gap of 8 below it, so its visible bottom is at 792 in the 800
  // high view.
  EXPECT_EQ(sheetBottom, 800 - 8);
  const int footBottom = foot->mapTo(nav, QPoint(0, foot->height())).y();
  EXPECT_LE(footBottom, sheetBottom);
  // Together with the check above this allows one pixel for rounding: the foot may end at 791 or
  // 792, neither cut off nor leaving a visible gap.
  EXPECT_GE(footBottom, sheetBottom - 1);
  EXPECT_LE(sheet->pages()->height(), sheet->height());
  QWidget* page = sheet->pages()->currentRoute()->page();
  EXPECT_LE(page->mapTo(nav, QPoint(0, page->height())).y(), sheetBottom);
  // A page opened inside the sheet ends there too.
  QWidget* next = nullptr;
  detach(showInSheet(page, [&] {
    next = listPage();
    return next;
  }));
  settle();
  QApplication::sendPostedEvents();
  ASSERT_TRUE(next);
  EXPECT_EQ(route->model()->height(), 400);
  EXPECT_LE(foot->mapTo(nav, QPoint(0, foot->height())).y(), sheetBottom);
  EXPECT_GE(foot->mapTo(nav, QPoint(0, foot->height())).y(), sheetBottom - 1);
  EXPECT_LE(next->mapTo(nav, QPoint(0, next->height())).y(), sheetBottom);
  // Closes the outer sheet so that the next round of the loop starts from the home route.
  nav->pop();
  settle();
  }
}

// The sheet's rounded corners are painted anti-aliased: along the arc the
// pixels lie between the colour behind and the sheet's, and the content
// keeps off them.
TEST_F(PagedSheetTest, TheSheetsCornersBlendWithWhatLiesBehind) {
  SnapSheetRoute* route = open(nullptr);
  QWidget* drawn = route->viewport()->sheet();
  const QPoint at = drawn->mapTo(host.get(), QPoint(0, 0));
  QImage shot(host->size(), QImage::Format_ARGB32_Premultiplied);
  shot.fill(Qt::white);
  host->render(&shot);
  // The sheet's top left pixel lies outside the rounded arc, so it shows the background. The
  // sample 40 pixels in is past the 28 radius and shows the sheet's own colour.
  const QRgb behind = shot.pixel(at);
  const QRgb sheetColour = shot.pixel(at + QPoint(40, 40));
  // With equal colours no pixel could lie between them, and the count below would say nothing
  // about the edge.
  ASSERT_NE(behind, sheetColour);
  int between = 0;
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 28; ++x) {
      const QRgb c = shot.pixel(at + QPoint(x, y));
      if (c == behind || c == sheetColour) continue;
      const auto inside = [](int v, int a, int b) { return v > std::min(a, b) && v < std::max(a, b); };
      // Every channel that differs lies strictly between the two.
      bool blended = true;
      // The shifts pick red, green and blue out of a QRgb. If a channel is 155 behind and 255 on
      // the sheet, 200 counts as blended but 155 or 255 does not; a channel equal on both sides is
      // skipped.
      for (const int shift : {16, 8, 0}) {
        const int a = (behind >> shift) & 0xFF, b = (sheetColour >> shift) & 0xFF, v = (c >> shift) & 0xFF;
        if (a != b && !inside(v, a, b)) blended = false;
      }
      between += blended;
    }
  // An edge without anti-aliasing has pixels of the two plain colours only and would count 0.
  EXPECT_GE(between, 12) << "the corner arc is stepped";
}

TEST_F(PagedSheetTest, InASideSheetAPressAboveShortPagesDismissesAndOneOnThemDoesNot) {
  host->resize(1200, 800);
  nav->setGeometry(0, 0, 1200, 800);
  std::vector<bool> asked;
  auto* route = new ModalSideSheetRoute(
      [&] {
        sheet = new NestedPagedSheet(
            [this] {
              first = new TallPage(300);
              return first;
            },
            nullptr, [&](bool pushed) { asked.push_back(pushed); });
        return sheet;
      },
      std::nullopt, QColor(0, 0, 0, 100), "Close");
  detach(nav->push(route));
  settle();
  ASSERT_EQ(sheet->height(), 800);
  // A side sheet spans the full 800, but a page of 300 sits at its foot, so the drawn part starts
  // at 800 - 300 = 500.
  EXPECT_EQ(sheet->sheetRect(), QRect(0, 500, sheet->width(), 300));
  EXPECT_FALSE(sheet->showsHandle());
  const auto click = [&](QPoint at) {
    // childAt returns null where no child lies, as in the empty part above the page, and the sheet
    // itself then has to get the press.
    QWidget* target = sheet->childAt(at) ? sheet->childAt(at) : sheet;
    const QPoint local = target->mapFrom(sheet, at);
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
  };
  click({100, 600});
  EXPECT_TRUE(asked.empty());
  click({100, 200});
  // The press at y 200 is above the page and asks for a dismissal, with false since no page has
  // been pushed. The one at y 600 asked nothing.
  EXPECT_EQ(asked, (std::vector<bool>{false}));
  EXPECT_EQ(nav->currentRoute(), route) << "the hook decides";
}

// A page that takes all the room it is given, as a scaffold does.
class FillingPage : public View {
 public:
  // Asks for the largest size the constraints allow, so its height shows how much room the sheet
  // really offered.
  QSizeF measure(const BoxConstraints& c) const override { return c.sane().biggest(); }
};

TEST_F(PagedSheetTest, InASideSheetAFillingPageTakesTheWholeHeightAndFollowsAResize) {
  host->resize(1280, 720);
  nav->setGeometry(0, 0, 1280, 720);
  auto* route = new ModalSideSheetRoute(
      [&] {
        // Built before the sheet is placed, at a fresh widget's size.
        sheet = new NestedPagedSheet([this] {
          first = new FillingPage();
          return first;
        });
        return sheet;
      },
      std::nullopt, QColor(0, 0, 0, 100), "Close");
  detach(nav->push(route));
  settle();
  ASSERT_EQ(sheet->height(), 720);
  // With a page that fills the height, the drawn part is the entire sheet and no empty strip is
  // left above it.
  EXPECT_EQ(sheet->sheetRect(), sheet->rect());
  EXPECT_EQ(first->mapTo(sheet, QPoint(0, 0)).y(), 0);
  EXPECT_EQ(first->height(), 720);
  host->resize(1280, 900);
  // The navigator's geometry is set by hand in these tests, so it is resized together with the
  // host.
  nav->setGeometry(0, 0, 1280, 900);
  settle();
  EXPECT_EQ(sheet->sheetRect(), QRect(0, 0, sheet->width(), 900));
  EXPECT_EQ(first->height(), 900);
}

TEST_F(PagedSheetTest, ALaterRegistrationIsLeftAloneByAnEarlierSheet) {
  // Declared before `root` so that it outlives the sheets parented there, which still reach for it
  // when they are destroyed.
  ValueNotifier<SheetDismissHandler> handler;
  QWidget root;
  new SheetDismissScope(&root, std::make_shared<const SheetDismiss>(SheetDismiss{&handler}));
  auto* a = new NestedPagedSheet([] { return new QWidget(); }, nullptr, nullptr, &root);
  EXPECT_FALSE(a->showsHandle());  // not in a bottom sheet
  const SheetDismissHandler ofA = handler.value();
  ASSERT_TRUE(ofA);
  auto* b = new NestedPagedSheet([] { return new QWidget(); }, nullptr, nullptr, &root);
  const SheetDismissHandler ofB = handler.value();
  EXPECT_NE(ofA, ofB);
  // The first sheet may clear the handler only while it is still its own. Clearing it regardless
  // would leave the second sheet, still alive, without one.
  delete a;
  EXPECT_EQ(handler.value(), ofB);
  delete b;
  EXPECT_FALSE(handler.value());
}

TEST_F(PagedSheetTest, ToolBarShowsItsHandleOnlyOutsideSheetPages) {
  QWidget plain;
  auto* bar = new SheetToolBar(new QWidget(), true, &plain);
  EXPECT_TRUE(bar->showsHandle());
  open(nullptr);
  auto* inPage = new SheetToolBar(new QWidget(), true, first);
  // The bar asks for a handle just like the one above, but the sheet around this page already
  // shows its own, and a second would double it.
  EXPECT_FALSE(inPage->showsHandle());
  auto* sideBar = new SheetToolBar(new QWidget(), false, &plain);
  EXPECT_FALSE(sideBar->showsHandle());
}

TEST_F(PagedSheetTest, FootStaysOnScreenWhileTheSheetIsDraggedDown) {
  SheetValue<double> lift(0.0);
  QWidget page;
  auto* foot = new SheetOverhangLift(new QWidget(), &page);
  foot->setBaseGeometry(QRect(0, 700, 400, 60));
  foot->setLift(&lift);
  EXPECT_EQ(foot->geometry(), QRect(0, 700, 400, 60));
  // The foot moves as soon as the lift changes, with no layout pass between: 700 - 120 = 580. Its
  // child keeps its place inside it.
  lift.setValue(120);
  EXPECT_EQ(foot->geometry(), QRect(0, 580, 400, 60));
  EXPECT_EQ(foot->child()->geometry(), QRect(0, 0, 400, 60));
}

TEST_F(PagedSheetTest, AFloatingHeaderBodyFloatsItsBarAndKeepsItsFootOnScreen) {
  FloatingHeaderBody* page = nullptr;
  QWidget* body = nullptr;
  QWidget* foot = nullptr;
  auto* route = new SnapSheetRoute(
      "Close",
      [&] {
        body = new TallPage(500);
        foot = new TallPage(50);
        page = new FloatingHeaderBody(std::nullopt, new SheetToolBar(new TallPage(40), true), body, foot);
        return page;
      },
      QColor(0, 0, 0, 100), {{0.5, 0.8}, false, 0});
  detach(nav->push(route));
  settle();
  ASSERT_TRUE(page);
  // The bar (handle, bar, spacing) floats over the body, which fills the
  // page and hears of the room taken above and below.
  EXPECT_EQ(page->header()->child()->geometry().height(), 10 + 40 + 10);
  EXPECT_EQ(body->geometry(), QRect(QPoint(0, 0), page->size()));
  EXPECT_EQ(FloatingBarScope::of(body), 60);
  EXPECT_EQ(BottomInsetScope::of(body), 50);
  EXPECT_EQ(page->header()->scrim(), colorOf(SurfaceLevel::page, *Theme::fallback()->colorScheme()).toQColor());
  // Dragged down below the first stop, the foot stays where it was on screen.
  const QPoint footOnScreen = foot->mapToGlobal(QPoint(0, 0));
  SheetModel* m = route->model();
  m->fingerDown();
  m->dragBy(-100);
  EXPECT_GT(m->lift().value(), 0);
  // The sheet slides down and the foot is lifted by the same amount, so its screen position holds.
  // One pixel is allowed for rounding to whole widget coordinates.
  EXPECT_NEAR(foot->mapToGlobal(QPoint(0, 0)).y(), footOnScreen.y(), 1);
  m->dragEnd(0);
  settle();
}

TEST_F(PagedSheetTest, TheSheetLiftFollowsADragBelowTheFirstStop) {
  SnapSheetRoute* route = open(nullptr);
  SheetModel* m = route->model();
  m->fingerDown();
  m->dragBy(-100);
  // A floating sheet moves 0.96 of the finger: the lift is what it slid.
  EXPECT_NEAR(m->lift().value(), 96, 1e-9);
  // The presentation is measured against the first stop of 400, so a slide of 96 leaves 1 - 0.24 =
  // 0.76.
  EXPECT_NEAR(route->presentationValue(), 1 - 96.0 / 400, 1e-9);
  // Closing lowers the presentation further, but the lift must stay at 96. Otherwise the foot
  // would hang on screen while the sheet leaves from under it.
  route->controller()->reverse();
  clock->pump(kPagedFrame);
  EXPECT_NEAR(m->lift().value(), 96, 1e-9);  // no longer follows while closing
}

}  // namespace
}  // namespace quorvex::ui::testing
