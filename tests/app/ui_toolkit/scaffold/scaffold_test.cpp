#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/indicators/loading_bar.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scaffold/bar_item_presence.h"
#include "app/ui_toolkit/scaffold/scaffold.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/tonal_button.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {
namespace {

template <class T>
int countOf(QWidget* root) {
  int n = 0;
  for (QWidget* w : root->findChildren<QWidget*>()) n += dynamic_cast<T*>(w) != nullptr;
  return n;
}

class ScaffoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::make_unique<QWidget>();
    new Theme(root.get(), Theme::fallback());
    new ViewScope(root.get(), ViewData{QSizeF(400, 700), false, {}});
    media(30, 0);
    root->resize(400, 700);
  }
  void media(double statusBar, double keyboard) {
    MediaData data;
    data.size = QSizeF(400, 700);
    data.padding = QMarginsF(0, statusBar, 0, 0);
    data.viewInsets = QMarginsF(0, 0, 0, keyboard);
    placeMediaData(root.get(), data);
  }
  ScaffoldBar* bar(bool compact = false) {
    ScaffoldBarArgs args;
    args.compact = compact;
    args.loading = &loading;
    args.builder = [](QWidget*) { return new AppBar(AppBarArgs{}); };
    return new ScaffoldBar(std::move(args));
  }
  OrmellScaffold* make(OrmellScaffoldArgs args) {
    auto* s = new OrmellScaffold(std::move(args), root.get());
    s->setGeometry(0, 0, 400, 700);
    s->show();
    root->show();
    return s;
  }

  ScopedVirtualClock clock;
  ValueNotifier<bool> loading{false};
  std::unique_ptr<QWidget> root;
};

TEST_F(ScaffoldTest, PageBodySeesTheBarInsetsAndAHeaderClearsThem) {
  auto* body = new QWidget();
  ValueNotifier<int> headerOn{0};
  QWidget* madeHeader = nullptr;
  OrmellScaffoldArgs args;
  args.bar = bar();
  args.body = body;
  args.listenable = &headerOn;
  args.headerBuilder = [&](QWidget*) -> QWidget* {
    if (!headerOn.value()) return nullptr;
    madeHeader = new SizedBox(400, 40);
    return madeHeader;
  };
  auto* s = make(std::move(args));
  EXPECT_EQ(s->barArea(), 102);
  EXPECT_EQ(s->bar()->height(), 102);
  EXPECT_EQ(appBarInset(body), 102);
  EXPECT_EQ(contentTopPadding(body), 114);
  EXPECT_EQ(mediaDataOf(body).padding.top(), 102);

  headerOn.setValue(1);
  ASSERT_TRUE(madeHeader);
  EXPECT_EQ(madeHeader->y(), 102);
  EXPECT_EQ(appBarInset(body), 0);
  EXPECT_EQ(contentTopPadding(body), 0);
  EXPECT_EQ(body->mapTo(s, QPoint(0, 0)).y(), 142);

  headerOn.setValue(0);  // no header again: the bar insets are back
  EXPECT_EQ(appBarInset(body), 102);
  EXPECT_EQ(contentTopPadding(body), 114);
}

TEST_F(ScaffoldTest, FootAddsItsHeightToTheBottomInsetEvenWhenHidden) {
  auto* body = new QWidget();
  OrmellScaffoldArgs args;
  args.body = body;
  args.foot = new SizedBox(200, 50);
  args.hideFoot = true;
  auto* s = make(std::move(args));
  EXPECT_EQ(bottomInset(body), 64);
  ASSERT_TRUE(s->footPresence());
  EXPECT_FALSE(s->footPresence()->isVisible());
  s->setHideFoot(false);
  EXPECT_TRUE(s->footPresence()->isVisible());
  EXPECT_EQ(s->footPresence()->geometry(), QRect(100, 650, 200, 50));
}

// A page that builds its frame again hands the same body to the new frame;
// the old one, waiting to be deleted, must not lay it out any more.
TEST_F(ScaffoldTest, ABodyHandedToANewFrameKeepsTheNewFramesSize) {
  auto* body = new QWidget();
  OrmellScaffoldArgs first;
  first.body = body;
  auto* old = make(std::move(first));
  body->setParent(nullptr);
  OrmellScaffoldArgs second;
  second.body = body;
  auto* next = new OrmellScaffold(std::move(second), root.get());
  next->setGeometry(0, 0, 400, 700);
  next->show();
  EXPECT_EQ(body->size(), QSize(400, 700));
  old->resize(200, 300);  // the old frame still hears of sizes until it goes
  notifyDependenciesChanged(old);
  EXPECT_EQ(body->size(), QSize(400, 700));
}

// A page's body hides what it does not show (an empty panel behind a full
// list); building a frame around it must not show that again.
TEST_F(ScaffoldTest, AFrameKeepsWhatItsBodyHid) {
  auto* body = new QWidget();
  auto* shown = new QWidget(body);
  auto* hidden = new QWidget(body);
  hidden->hide();
  OrmellScaffoldArgs args;
  args.bar = bar();
  args.body = body;
  make(std::move(args));
  EXPECT_TRUE(body->isVisible());
  EXPECT_TRUE(shown->isVisible());
  EXPECT_FALSE(hidden->isVisible());
}

TEST_F(ScaffoldTest, BodyIsLiftedAboveTheKeyboardOnlyWhenAvoiding) {
  media(0, 300);
  for (const bool avoid : {true, false}) {
    auto* body = new QWidget();
    OrmellScaffoldArgs args;
    args.body = body;
    args.avoidKeyboard = avoid;
    make(std::move(args));
    const int bottom = body->mapTo(root.get(), QPoint(0, body->height())).y();
    EXPECT_EQ(bottom, avoid ? 400 : 700) << avoid;
    EXPECT_EQ(mediaDataOf(body).viewInsets.bottom(), avoid ? 0 : 300) << avoid;
  }
}

TEST_F(ScaffoldTest, CompactSheetUsesTheSheetToolBarAndA68Top) {
  new SheetProvider(root.get(), std::make_shared<const SheetProviderData>(SheetProviderData{SheetType::formSheet, {}}));
  auto* body = new QWidget();
  OrmellScaffoldArgs args;
  args.bar = bar(true);
  args.body = body;
  auto* s = make(std::move(args));
  EXPECT_TRUE(s->surface().compactSheet);
  EXPECT_EQ(appBarInset(body), 68);
  EXPECT_EQ(contentTopPadding(body), 68);
  EXPECT_TRUE(s->bar()->parentWidget() && dynamic_cast<SheetToolBar*>(s->bar()->parentWidget()));
  EXPECT_EQ(s->bar()->preferredHeight(), 48);
  EXPECT_FALSE(s->bar()->floatingHeader());
  // Under the sheet's header body the body still fills the sheet, also after it resizes.
  EXPECT_EQ(body->mapTo(s, QPoint(0, body->height())).y(), s->height());
  s->resize(s->width(), s->height() - 100);
  QApplication::sendPostedEvents();
  EXPECT_EQ(body->mapTo(s, QPoint(0, body->height())).y(), s->height());
}

TEST_F(ScaffoldTest, SideSheetIsLaidOutLikeAPage) {
  new SheetProvider(root.get(), std::make_shared<const SheetProviderData>(SheetProviderData{SheetType::sideSheet, {}}));
  auto* body = new QWidget();
  OrmellScaffoldArgs args;
  args.bar = bar();
  args.body = body;
  auto* s = make(std::move(args));
  EXPECT_FALSE(s->surface().compactSheet);
  EXPECT_TRUE(s->surface().inSheet);
  EXPECT_EQ(appBarInset(body), 102);
}

TEST_F(ScaffoldTest, FloatingBarHasScrimFractionAndLoadingLineBelowIt) {
  OrmellScaffoldArgs args;
  args.bar = bar();
  args.body = new QWidget();
  auto* s = make(std::move(args));
  ScaffoldBar* b = s->bar();
  ASSERT_TRUE(b->floatingHeader());
  EXPECT_DOUBLE_EQ(ScaffoldBar::solidFraction(30), 30.0 / 102.0);
  ASSERT_TRUE(b->tail());
  EXPECT_EQ(b->tail()->geometry().top(), 102);
  EXPECT_TRUE(b->tail()->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(b->loadingLine()->height(), 3);
  EXPECT_FALSE(b->loadingLine()->active());
  loading.setValue(true);
  EXPECT_TRUE(b->loadingLine()->active());
}

// The floating bar's scrim is the page colour of the theme in force, also
// after the theme changes and for a bar made before it was placed.
TEST_F(ScaffoldTest, FloatingBarScrimFollowsTheTheme) {
  const auto dark = ThemeData::make({.brightness = Brightness::dark});
  const QColor lightPage = colorOf(SurfaceLevel::page, *Theme::fallback()->colorScheme()).toQColor();
  const QColor darkPage = colorOf(SurfaceLevel::page, *dark->colorScheme()).toQColor();
  ASSERT_NE(lightPage, darkPage);

  OrmellScaffoldArgs args;
  args.bar = bar();
  args.body = new QWidget();
  auto* s = make(std::move(args));
  FloatingHeader* header = s->bar()->floatingHeader();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->scrim(), lightPage);
  Theme::nearestTheme(root.get())->setData(dark);
  clock->pumpUntilIdle();
  EXPECT_EQ(s->bar()->floatingHeader()->scrim(), darkPage);

  // Made with no theme above it (the fallback's light page), then placed
  // under the dark one where the header's shape stays the same.
  media(0, 0);
  ScaffoldBar* late = bar();
  ASSERT_TRUE(late->floatingHeader());
  late->setParent(root.get());
  clock->pumpUntilIdle();
  ASSERT_TRUE(late->floatingHeader());
  EXPECT_EQ(late->floatingHeader()->scrim(), darkPage);
}

// How far a list's first row must start below the list's top to clear a bar.
TEST(BarClearance, FromTheBarTheContentTopAndWhereTheListStands) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<double> bar;
    double contentTop, topInHost, expected;
  };
  for (const Case& c : {
           Case{std::nullopt, 114, 0, 0},  // no bar above
           Case{0.0, 114, 0, 0},           // a header already clears it
           Case{102.0, 114, 0, 114},       // page: the content gap below the bar
           Case{68.0, 68, 0, 68},          // compact sheet
           Case{102.0, 4, 0, 102},         // a smaller inset never leaves rows under the bar
           Case{102.0, 114, 40, 74},       // a list lower in the body needs less
           Case{102.0, 114, 102, 0},       // one starting below the bar needs nothing
           Case{102.0, 114, 150, 0},
           Case{inf, 114, 0, 0},
           Case{102.0, inf, 0, 102},
       }) {
    SCOPED_TRACE(::testing::Message() << c.bar.value_or(-1) << " " << c.contentTop << " " << c.topInHost);
    EXPECT_DOUBLE_EQ(barClearance(c.bar, c.contentTop, c.topInHost), c.expected);
  }
}

OrmellListView* rowsList(double top, std::vector<QWidget*>* rows) {
  OrmellListView::Options o;
  o.itemCount = 30;
  o.itemExtent = 50;
  o.padding = EdgeInsets{0, top, 0, 0};
  o.itemBuilder = [rows](std::size_t, QWidget*) -> QWidget* {
    auto* row = new QWidget();
    rows->push_back(row);
    return row;
  };
  return new OrmellListView(std::move(o));
}

// A list that chose its padding without the bar (or read it before it stood
// under one) still starts below the bar, in a page and in a compact sheet;
// a larger padding of its own is kept, and a header that clears the bar
// gives the list its own padding back.
TEST_F(ScaffoldTest, AListStartsBelowTheBarWhateverPaddingItChose) {
  std::vector<QWidget*> rows;
  ValueNotifier<int> headerOn{0};
  OrmellListView* list = rowsList(8, &rows);
  OrmellScaffoldArgs args;
  args.bar = bar();
  args.body = list;
  args.listenable = &headerOn;
  args.headerBuilder = [&](QWidget*) -> QWidget* { return headerOn.value() ? new SizedBox(400, 40) : nullptr; };
  auto* s = make(std::move(args));
  clock->pumpUntilIdle();
  ASSERT_FALSE(rows.empty());
  auto firstTop = [&] { return list->rowFor(0)->mapTo(s, QPoint(0, 0)).y(); };
  EXPECT_EQ(firstTop(), 102 + 12);
  EXPECT_EQ(list->padding().padding().top, 8) << "the owner's padding stays as set";

  headerOn.setValue(1);
  clock->pumpUntilIdle();
  QApplication::sendPostedEvents();
  EXPECT_EQ(firstTop(), 102 + 40 + 8);

  list->padding().setPadding(EdgeInsets{0, 200, 0, 0});
  headerOn.setValue(0);
  clock->pumpUntilIdle();
  QApplication::sendPostedEvents();
  EXPECT_EQ(firstTop(), 200);
}

// A list inside a scrolling page goes under the bar with the page: it keeps
// the padding it was given wherever the page's scroll puts it.
TEST_F(ScaffoldTest, AListInsideAScrollingPageKeepsItsOwnPadding) {
  std::vector<QWidget*> rows;
  OrmellListView::Options outer;
  outer.itemCount = 1;
  OrmellListView* inner = nullptr;
  outer.itemBuilder = [&](std::size_t, QWidget*) -> QWidget* {
    inner = rowsList(8, &rows);
    inner->setShrinkWrap(true);
    return inner;
  };
  outer.padding = EdgeInsets{0, 114, 0, 0};
  auto* page = new OrmellListView(std::move(outer));
  OrmellScaffoldArgs args;
  args.bar = bar();
  args.body = page;
  make(std::move(args));
  clock->pumpUntilIdle();
  QApplication::sendPostedEvents();
  ASSERT_TRUE(inner && inner->rowFor(0));
  EXPECT_EQ(inner->rowFor(0)->y(), 8);
  page->jumpTo(100);  // the inner list's top is now under the bar
  clock->pumpUntilIdle();
  inner->relayout();  // its rows change, say, while it stands there
  QApplication::sendPostedEvents();
  ASSERT_TRUE(inner->rowFor(0));
  EXPECT_EQ(inner->rowFor(0)->y(), 8);
}

TEST_F(ScaffoldTest, AListInACompactSheetStartsBelowTheSheetsToolBar) {
  new SheetProvider(root.get(), std::make_shared<const SheetProviderData>(SheetProviderData{SheetType::formSheet, {}}));
  std::vector<QWidget*> rows;
  OrmellListView* list = rowsList(0, &rows);
  OrmellScaffoldArgs args;
  args.bar = bar(true);
  args.body = list;
  auto* s = make(std::move(args));
  clock->pumpUntilIdle();
  QApplication::sendPostedEvents();
  ASSERT_TRUE(list->rowFor(0));
  EXPECT_EQ(list->rowFor(0)->mapTo(s, QPoint(0, 0)).y(), 68);
}

// Rows scrolled under a floating header never show through it: its whole
// area is the scrim colour, not only the upper part.
TEST(FloatingHeaderPaint, TheHeadersAreaIsBackedInFull) {
  for (const double fraction : {0.0, 0.5}) {
    SCOPED_TRACE(fraction);
    FloatingHeader header(new QWidget(), QColor(200, 0, 0), fraction, 16);
    header.place(QRect(0, 0, 100, 60));
    QImage image(100, 76, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));  // what scrolled under it
    header.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (const int y : {2, 30, 58}) EXPECT_EQ(image.pixelColor(50, y), QColor(200, 0, 0)) << y;
    // Below it the scrim fades out to what lies under it.
    EXPECT_NE(image.pixelColor(50, 66), QColor(200, 0, 0));
    EXPECT_EQ(image.pixelColor(50, 75).blue(), 255);
  }
}

TEST_F(ScaffoldTest, AppBarClearanceStartsBelowTheBar) {
  auto* inner = new QWidget();
  auto* clearance = new AppBarClearance(inner, root.get());
  clearance->setGeometry(0, 0, 400, 700);
  EXPECT_EQ(inner->y(), 102);
  EXPECT_EQ(mediaDataOf(inner).padding.top(), 0);
  EXPECT_EQ(appBarInset(inner), 0);
}

TEST(AppBarActions, GenActionsSeparatesByEightAndEndsWithTheEdgeGap) {
  QWidget a, b, c;
  const auto two = genActions({&a, &b});
  ASSERT_EQ(two.size(), 4u);
  EXPECT_EQ(two[0], &a);
  ASSERT_TRUE(dynamic_cast<SizedBox*>(two[1]));
  EXPECT_EQ(static_cast<SizedBox*>(two[1])->boxWidth(), 8);
  EXPECT_EQ(two[2], &b);
  ASSERT_TRUE(dynamic_cast<ActionEdgeGap*>(two[3]));
  EXPECT_EQ(static_cast<ActionEdgeGap*>(two[3])->edge(), AppBarActionEdge::container);
  const auto none = genActions({});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_TRUE(dynamic_cast<ActionEdgeGap*>(none[0]));
  const auto three = genActions({&a, &b, &c});
  EXPECT_EQ(three.size(), 6u);
  // The gaps are the caller's to own.
  for (auto* list : {&two, &none, &three})
    for (QWidget* w : *list)
      if (w != &a && w != &b && w != &c) delete w;
}

TEST(AppBarActions, SeparatedByWorksOnASnapshotOfTheList) {
  QWidget a, b, c;
  std::vector<QWidget*> list{&a, &b};
  QWidget sep;
  // A separator factory that changes the caller's list while the walk runs.
  const auto out = separatedBy(list, [&] {
    list.push_back(&c);
    list.clear();
    return &sep;
  });
  EXPECT_EQ(out, (std::vector<QWidget*>{&a, &sep, &b}));
  EXPECT_TRUE(separatedBy({}, [&] { return &sep; }).empty());
}

TEST(AppBarActions, EdgeSpacesAndLeadingWidth) {
  QWidget root;
  new Theme(&root, Theme::fallback());
  new ViewScope(&root, ViewData{QSizeF(400, 700), false, {}});
  EXPECT_EQ(appBarActionEdgeSpaceOf(AppBarActionEdge::container, &root, false), 20);
  EXPECT_EQ(appBarActionEdgeSpaceOf(AppBarActionEdge::container, &root, true), 16);
  const double pad = tapPaddingOf(&root);
  EXPECT_EQ(appBarActionEdgeSpaceOf(AppBarActionEdge::action, &root, false), 8 - pad);
  EXPECT_EQ(appBarActionEdgeSpaceOf(AppBarActionEdge::action, &root, true), 4 - pad);
  EXPECT_EQ(appBarLeadingWidth(false), 84);
  EXPECT_EQ(appBarLeadingWidth(true), 76);
}

TEST(AppBarOverlay, LuminanceRuleFlipsTheIconStyle) {
  // Grey levels around relative luminance sqrt(0.15) - 0.05 = 0.3373.
  struct Case {
    float grey;
    bool darkIcons;
  };
  for (const Case c : {Case{0.60f, false}, Case{0.61f, false}, Case{0.63f, true}, Case{1.0f, true}, Case{0.0f, false}}) {
    const Color colour{1, c.grey, c.grey, c.grey};
    EXPECT_EQ(overlayStyleOn(colour).darkIcons, c.darkIcons) << c.grey << " L=" << colour.computeLuminance();
    EXPECT_EQ(overlayStyleOn(colour).statusBarColor, kTransparent);
  }
  EXPECT_LT((Color{1, 0.61f, 0.61f, 0.61f}.computeLuminance()), 0.3373);
  EXPECT_GT((Color{1, 0.63f, 0.63f, 0.63f}.computeLuminance()), 0.3373);
}

TEST(ScaffoldFocus, KeyboardFocusUnderTheBarIsScrolledClear) {
  struct Case {
    double barBottom, focusedTop, scrollTop;
    bool upwards;
    double pixels, want;
  };
  for (const Case c : {Case{102, 80, 0, false, 300, -22},   // half hidden: the list moves down by the overlap
                       Case{102, 120, 0, false, 300, 0},    // already clear
                       Case{102, 80, 110, false, 300, 0},   // the list itself starts below the bar
                       Case{102, 80, 0, true, 300, 22},     // an upward axis moves the other way
                       Case{102, 50, 0, false, 10, -10}}) { // clamped at the start
    EXPECT_EQ(focusRevealOffset(c.barBottom, c.focusedTop, c.scrollTop, c.upwards, c.pixels, 0, 1000), c.want)
        << c.focusedTop << " " << c.upwards;
  }
}

TEST(ScaffoldFocus, KeyboardFocusBelowTheViewIsScrolledUpIntoIt) {
  struct Case {
    double viewBottom, focusedBottom;
    bool upwards;
    double pixels, want;
  };
  for (const Case c : {Case{700, 760, false, 100, 60},    // below the edge: the list moves up by the overlap
                       Case{700, 690, false, 100, 0},     // in view
                       Case{700, 760, true, 100, -60},    // an upward axis moves the other way
                       Case{700, 760, false, 980, 20}}) { // clamped at the end
    EXPECT_EQ(focusRevealBelowOffset(c.viewBottom, c.focusedBottom, c.upwards, c.pixels, 0, 1000), c.want)
        << c.focusedBottom << " " << c.upwards << " " << c.pixels;
  }
}

TEST(AppBarTitle, ScaleIsCappedAndTallTitlesOverflowEvenly) {
  EXPECT_EQ(appBarTitleScale(2.0), 1.34);
  EXPECT_EQ(appBarTitleScale(1.1), 1.1);
  EXPECT_EQ(appBarTitleScale(-1), 0);
  EXPECT_EQ(appBarTitleTop(72, 100), -14);
  EXPECT_EQ(appBarTitleTop(72, 20), 26);
}

TEST_F(ScaffoldTest, AppBarPlacesLeadingTitleAndActionsInTheBottomRow) {
  auto* leading = new SizedBox(40, 40);
  auto* title = new SizedBox(100, 120);  // much taller than the row
  auto* action = new SizedBox(44, 44);
  AppBarArgs args;
  args.leading = leading;
  args.title = title;
  args.actions = genActions({action});
  auto* bar = new AppBar(std::move(args), root.get());
  bar->setGeometry(0, 0, 400, 102);
  root->show();
  EXPECT_EQ(bar->rowRect(), QRectF(0, 30, 400, 72));
  EXPECT_EQ(leading->parentWidget()->mapTo(bar, leading->geometry().topLeft()).y(), 30);
  EXPECT_EQ(leading->width(), 84);
  const QRect t = bar->titleBox()->geometry();
  EXPECT_EQ(t.top() - 30, 102 - t.bottom() - 1);  // equal overflow above and below the row
  EXPECT_EQ(QRectF(t).center().x(), 200);
  EXPECT_EQ(bar->actionsRow()->geometry().right(), 399);
  EXPECT_EQ(bar->actionsRow()->width(), 64);  // 44 + the 20 edge gap
  EXPECT_LE(mediaSettingsOf(title).textScale, 1.34);
}

TEST_F(ScaffoldTest, AppBarClipBehaviourCutsATallTitleToTheRow) {
  // The title overflows the 30..102 row by 24 above and below.
  const auto shown = [&](Clip clip) {
    auto* title = new SizedBox(100, 120);
    title->setAutoFillBackground(true);
    QPalette p = title->palette();
    p.setColor(QPalette::Window, Qt::red);
    title->setPalette(p);
    AppBarArgs args;
    args.title = title;
    args.clipBehavior = clip;
    auto* bar = new AppBar(std::move(args), root.get());
    bar->setGeometry(0, 0, 400, 102);
    root->show();
    const QImage image = bar->grab().toImage();
    delete bar;
    return std::pair{image.pixelColor(200, 20) == QColor(Qt::red), image.pixelColor(200, 60) == QColor(Qt::red)};
  };
  EXPECT_EQ(shown(Clip::none), std::pair(true, true));
  EXPECT_EQ(shown(Clip::hardEdge), std::pair(false, true));
  EXPECT_EQ(shown(Clip::antiAlias), std::pair(false, true));
}

// A view whose natural width changes after it was placed.
class ShrinkingAction : public View {
 public:
  explicit ShrinkingAction(double width) : width_(width) {}
  void setNaturalWidth(double w) {
    width_ = w;
    updateGeometry();
  }
  QSizeF measure(const BoxConstraints& c) const override { return c.constrain(QSizeF(width_, 44)); }

 private:
  double width_;
};

TEST_F(ScaffoldTest, AnActionThatNarrowsGivesItsRoomBackToItsNeighbours) {
  auto* edit = new SizedBox(44, 44);
  auto* status = new ShrinkingAction(176);
  AppBarArgs args;
  args.title = new SizedBox(100, 30);
  args.actions = genActions({edit, status});
  auto* bar = new AppBar(std::move(args), root.get());
  bar->setGeometry(0, 0, 400, 102);
  root->show();
  const int wideRow = bar->actionsRow()->width();
  const int editBefore = edit->mapTo(bar, QPoint(0, 0)).x();
  status->setNaturalWidth(44);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(bar->actionsRow()->width(), wideRow - 132);
  EXPECT_EQ(status->width(), 44);
  // The neighbour moves up to it, and the row still ends at the bar's edge.
  EXPECT_EQ(edit->mapTo(bar, QPoint(0, 0)).x(), editBefore + 132);
  EXPECT_EQ(bar->actionsRow()->geometry().right(), 399);
}

TEST_F(ScaffoldTest, ActionButtonLoadingAndSelectedLooks) {
  int presses = 0;
  auto* loadingButton =
      new AppBarActionButton(IconButtonData{Glyphs::search(), [&] { ++presses; }, QString("Search"), true, false}, nullptr,
                             root.get());
  EXPECT_TRUE(loadingButton->showsSpinner());
  EXPECT_EQ(countOf<ActivityIndicator>(loadingButton), 1);
  EXPECT_EQ(countOf<BarItemGlyph>(loadingButton), 0);
  EXPECT_TRUE(loadingButton->states().has(ControlState::disabled));

  auto* plain = new AppBarActionButton(IconButtonData{Glyphs::search(), [] {}, {}, false, true}, nullptr, root.get());
  EXPECT_EQ(countOf<BarItemGlyph>(plain), 1);
  ASSERT_TRUE(plain->selectedFill());
  EXPECT_EQ(*plain->selectedFill(), Theme::peek(root.get())->colorScheme()->primary);
  // Inside a bar's icon theme the selected glyph still takes the button's foreground.
  auto* row = new QWidget(root.get());
  mergeIconTheme(row, GlyphIconTheme{Color{1, 0.5f, 0.5f, 0.5f}, std::nullopt, 24, std::nullopt});
  auto* inRow = new AppBarActionButton(IconButtonData{Glyphs::search(), [] {}, {}, false, true}, nullptr, row);
  GlyphIcon* glyph = nullptr;
  for (QWidget* w : inRow->findChildren<QWidget*>())
    if (auto* g = dynamic_cast<GlyphIcon*>(w)) glyph = g;
  ASSERT_TRUE(glyph);
  EXPECT_EQ(glyph->shownColor(), Theme::peek(root.get())->colorScheme()->onPrimary);

  auto* glassHost = new QWidget(root.get());
  new TonalButtonTheme(glassHost, TonalButtonThemeArgs{.glass = true});
  auto* onGlass = new AppBarActionButton(IconButtonData{Glyphs::search(), [] {}, {}, false, true}, nullptr, glassHost);
  EXPECT_FALSE(onGlass->selectedFill());
}

}  // namespace
}  // namespace quorvex::ui
