/*
 * Checks the layout lookups that a widget answers by searching its ancestors for scopes: insets,
 * adaptive paddings, view data, string tables, pops, motion and settled width. Most tests build a
 * root with media data, put scopes on a middle host and ask from a leaf, so that an answer must
 * travel up the tree. Some lookups fall back to defaults when no scope is found, others throw, and
 * the nullable ones return null. Change counts show which readers are told about a new value and
 * which are not.
 */
#include "app/l10n/app_ui_localizations.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/layout/width_builder.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/view.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// A root with media data, a middle host for scopes, and a leaf that asks.
struct ContextTree {
  // The root comes first because the host and leaf are created under it, and as its children they
  // are deleted with it.
  QWidget root;
  QWidget* host = new QWidget(&root);
  View* leaf = new View(host);
  explicit ContextTree(double topPadding = 0, double bottomPadding = 0, double textScale = 1.0) {
    MediaData m;
    m.size = QSizeF(1280, 720);
    m.padding = QMarginsF(0, topPadding, 0, bottomPadding);
    m.settings.textScale = textScale;
    placeMediaData(&root, m);
  }
};

// The app bar inset is the top padding plus 72, the content starts 12 lower, and sections start
// higher by the list header's top padding. With padding 24 and text scale 0.8 that is 96, 108 and
// 108 - 21.6 = 86.4. In a bottom or form sheet both insets are 68, without the extra 12, and
// sections start at 68 - 24 = 44.
TEST(LayoutContext, InsetsAndPaddingsTable) {
  struct Case {
    const char* name;
    double topPadding;
    double textScale;
    std::optional<SheetType> sheet;
    double appBar, contentTop, sectionsTop;
  };
  const Case cases[] = {
      {"desktop", 0, 1.0, std::nullopt, 72, 84, 60},
      {"top padding 24", 24, 1.0, std::nullopt, 96, 108, 84},
      {"small text", 24, 0.8, std::nullopt, 96, 108, 86.4},
      {"large text is capped", 24, 1.4, std::nullopt, 96, 108, 84},
      {"bottom sheet", 0, 1.0, SheetType::bottomSheet, 68, 68, 44},
      {"form sheet", 0, 1.0, SheetType::formSheet, 68, 68, 44},
      {"side sheet is a page", 0, 1.0, SheetType::sideSheet, 72, 84, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContextTree t(c.topPadding, 0, c.textScale);
    // The provider goes on the host, between root and leaf, and only for rows that name a sheet,
    // so the others take the plain page path.
    if (c.sheet) new SheetProvider(t.host, std::make_shared<const SheetProviderData>(SheetProviderData{*c.sheet, {}}));
    EXPECT_DOUBLE_EQ(appBarInset(t.leaf), c.appBar);
    EXPECT_DOUBLE_EQ(contentTopPadding(t.leaf), c.contentTop);
    EXPECT_NEAR(sectionsTopPadding(t.leaf), c.sectionsTop, 1e-9);
    EXPECT_EQ(isInCompactSheet(t.leaf), c.sheet == SheetType::bottomSheet || c.sheet == SheetType::formSheet);
  }
  // No media data placed at all: the window has no padding.
  QWidget bare;
  EXPECT_DOUBLE_EQ(appBarInset(&bare), 72);
  EXPECT_DOUBLE_EQ(contentTopPadding(&bare), 84);
  EXPECT_DOUBLE_EQ(sectionsTopPadding(&bare), 60);
}

// The factor is (1 + text scale) / 2, capped at 1. For 0.6 it is 0.8, giving 16 × 0.8 = 12.8 and
// 24 × 0.8 = 19.2; for 1.4 it would be 1.2, so the sizes stay at their full values.
TEST(LayoutContext, AdaptiveSizesFollowHalfTheTextScaleAndNeverGrow) {
  struct Case {
    double textScale;
    QMarginsF header;
    double info;
  };
  const Case cases[] = {
      {0.6, {12.8, 19.2, 12.8, 6.4}, 12.8},
      {0.8, {14.4, 21.6, 14.4, 7.2}, 14.4},
      {1.0, {16, 24, 16, 8}, 16},
      {1.4, {16, 24, 16, 8}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textScale);
    ContextTree t(0, 0, c.textScale);
    const QMarginsF h = listHeaderPaddingOf(t.leaf);
    EXPECT_NEAR(h.left(), c.header.left(), 1e-9);
    EXPECT_NEAR(h.top(), c.header.top(), 1e-9);
    EXPECT_NEAR(h.right(), c.header.right(), 1e-9);
    EXPECT_NEAR(h.bottom(), c.header.bottom(), 1e-9);
    EXPECT_NEAR(baseInfoEdgeInsetsOf(t.leaf).top(), c.info, 1e-9);
    // The same factor is applied to any given length: 8 × 0.8 = 6.4 is half of the 12.8 in the
    // first row.
    EXPECT_NEAR(mAp(8, t.leaf), c.info / 2, 1e-9);
  }
}

TEST(LayoutContext, TopAndBottomInsetScopes) {
  ContextTree t(24, 20);
  // A given top inset replaces the computed one altogether, so the media padding of 24 no longer
  // counts. Sections would start at 0 - 24 and are held at 0.
  auto* top = new TopInsetScope(t.host, 0.0);
  EXPECT_DOUBLE_EQ(contentTopPadding(t.leaf), 0);
  EXPECT_DOUBLE_EQ(sectionsTopPadding(t.leaf), 0);  // never negative
  // With no value the scope steps aside and the computed 24 + 72 + 12 = 108 is back.
  top->setInset(std::nullopt);
  EXPECT_DOUBLE_EQ(contentTopPadding(t.leaf), 108);
  EXPECT_DOUBLE_EQ(bottomInset(t.leaf), 20);
  // Unlike the top scope, this one adds to the media padding: 20 + 64 = 84.
  new BottomInsetScope(t.host, 64);
  EXPECT_DOUBLE_EQ(bottomInset(t.leaf), 84);
  // The bar's height takes the place of the whole app bar inset, top padding included, which
  // leaves just the gap of 12 above the content.
  new FloatingBarScope(t.host, 0);
  EXPECT_DOUBLE_EQ(appBarInset(t.leaf), 0);
  EXPECT_DOUBLE_EQ(contentTopPadding(t.leaf), 12);
}

// A view's settled width: its own, moved by what its scope's host has still
// to grow or shrink; its own width without a scope, never below zero.
TEST(LayoutContext, SettledWidthFollowsTheHostsComingWidth) {
  ContextTree t;
  t.host->resize(600, 400);
  t.leaf->resize(560, 400);
  EXPECT_DOUBLE_EQ(SettledWidthScope::settledWidthOf(t.leaf), 560);
  auto* settled = new SettledWidthScope(t.host, 600);
  struct Case {
    double hostSettles;
    double leaf;
  };
  // The host is 600 wide now, so a coming width of 771 moves the leaf by 171, from 560 to 731. A
  // coming width of 20 would give 560 - 580 = -20, which is held at 0.
  for (const Case c : {Case{600, 560}, Case{771, 731}, Case{399, 359}, Case{20, 0}}) {
    settled->setWidth(c.hostSettles);
    EXPECT_DOUBLE_EQ(SettledWidthScope::settledWidthOf(t.leaf), c.leaf) << c.hostSettles;
  }
  EXPECT_DOUBLE_EQ(SettledWidthScope::settledWidthOf(nullptr), 0);
}

TEST(LayoutContext, ValueScopesNotifyOnlyWhenTheValueDiffers) {
  ContextTree t;
  auto* bar = new FloatingBarScope(t.host, 56);
  // This read also makes the leaf a dependant of the scope, so it must come before the change
  // count is taken.
  ASSERT_EQ(FloatingBarScope::of(t.leaf), 56.0);
  const int before = t.leaf->dependencyChanges();
  bar->setHeight(56);  // a new scope value object would be a new identity
  EXPECT_EQ(t.leaf->dependencyChanges(), before);
  bar->setHeight(60);
  EXPECT_EQ(t.leaf->dependencyChanges(), before + 1);
}

TEST(LayoutContext, ViewScopeDependantsHearOnlyTheirAspect) {
  QWidget root;
  auto* scope = new ViewScope(&root, ViewData{QSizeF(800, 600), false, QSizeF()});
  // These readers are stack objects with the root as parent. They must be declared after it, so
  // that they are destroyed first and detach before the root deletes its remaining children.
  QWidget mobileReader(&root), sizeReader(&root), plainReader(&root);
  int mobile = 0, size = 0, plain = 0;
  ViewScope::watch(&mobileReader, ViewScopeAspect::isMobile, [&] { ++mobile; });
  ViewScope::watch(&sizeReader, ViewScopeAspect::size, [&] { ++size; });
  // A watch without an aspect hears a change in any part of the data, so its count rises for the
  // new size and again for the mobile flag.
  ViewScope::watch(&plainReader, std::nullopt, [&] { ++plain; });

  scope->setData(ViewData{QSizeF(820, 600), false, QSizeF()});
  EXPECT_EQ(mobile, 0);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(plain, 1);
  scope->setData(ViewData{QSizeF(820, 600), true, QSizeF()});
  EXPECT_EQ(mobile, 1);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(plain, 2);
  scope->setData(ViewData{QSizeF(820, 600), true, QSizeF()});  // equal: nobody
  EXPECT_EQ(plain, 2);
  EXPECT_TRUE(isMobileView(&mobileReader));
}

TEST(LayoutContext, NullableLookupsAnswerNullWithoutAScopeAndAddNoDependant) {
  QWidget lonely;
  EXPECT_EQ(ViewScope::maybeOf(&lonely), nullptr);
  EXPECT_EQ(MeasureScope::maybeOf(&lonely), nullptr);

  QWidget root;
  auto* view = new ViewScope(&root, ViewData{QSizeF(800, 600), true, QSizeF()});
  auto measure = std::make_shared<Measure>(&root, 1.0);
  auto* measures = new MeasureScope(&root, measure);
  QWidget middle(&root);
  auto* leaf = new View(&middle);
  const ViewData* data = ViewScope::maybeOf(leaf);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->isMobile);
  // The addresses are compared: the lookup hands out the very object held by the scope, not a
  // copy.
  EXPECT_EQ(MeasureScope::maybeOf(leaf), measure.get());

  // A probe is no watch: later changes do not reach the leaf, yet read through.
  const int before = leaf->dependencyChanges();
  view->setData(ViewData{QSizeF(800, 600), false, QSizeF()});
  auto other = std::make_shared<Measure>(&root, 2.0);
  measures->setValue(other);
  EXPECT_EQ(leaf->dependencyChanges(), before);
  // The lookup is made again here, because the pointer taken earlier belongs to the data from
  // before the change.
  EXPECT_FALSE(ViewScope::maybeOf(leaf)->isMobile);
  EXPECT_EQ(MeasureScope::maybeOf(leaf), other.get());
}

TEST(LayoutContext, MissingScopesAreLogicErrorsNamingTheScope) {
  QWidget lonely;
  // Turns a call into the text of its logic error. An error of another type is not caught and
  // fails the test, and "no error" contains none of the scope names, so a call that returns
  // normally fails its check too.
  auto message = [](auto&& f) {
    try {
      f();
    } catch (const std::logic_error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_NE(message([&] { ViewScope::isMobileOf(&lonely); }).find("ViewScope"), std::string::npos);
  EXPECT_NE(message([&] { isMobileView(&lonely); }).find("ViewScope"), std::string::npos);
  EXPECT_NE(message([&] { MeasureScope::of(&lonely); }).find("MeasureScope"), std::string::npos);
  EXPECT_NE(message([&] { requireUiLocalizations(&lonely); }).find("UiLocalizations"), std::string::npos);
}

TEST(LayoutContext, StringTableAnswersFromTheAppsLocalizations) {
  QWidget root;
  QWidget child(&root);
  // The scope is typed by the interface, since lookups search for that type; a scope typed by the
  // concrete class would be a different one.
  new Scope<UiLocalizations>(&root, std::make_shared<const AppUiLocalizations>(AppLocalizations()));
  EXPECT_EQ(requireUiLocalizations(&child).close(), QStringLiteral("Close"));
  EXPECT_EQ(requireUiLocalizations(&child).showMore(), QStringLiteral("Expand"));
}

TEST(LayoutContext, SafeNestedPopPrefersThePagedSheetsInnerPop) {
  ContextTree t;
  int routePops = 0, innerPops = 0;
  new NavigatorPopScope(&t.root, std::make_shared<const NavigatorPop>(NavigatorPop{[&] { ++routePops; }}));
  // With no sheet in the tree, the pop goes to the navigator's scope on the root.
  EXPECT_TRUE(safeNestedPop(t.leaf));
  EXPECT_EQ(routePops, 1);
  new SheetProvider(t.host, std::make_shared<const SheetProviderData>(
                                SheetProviderData{SheetType::bottomSheet, [&] { ++innerPops; }}));
  // The sheet's inner pop is now nearer and takes the call alone, so the route count stays at 1.
  EXPECT_TRUE(safeNestedPop(t.leaf));
  EXPECT_EQ(innerPops, 1);
  EXPECT_EQ(routePops, 1);
  QWidget nowhere;
  // Finding nothing to pop is reported as false, not thrown.
  EXPECT_FALSE(safeNestedPop(&nowhere));
}

TEST(LayoutContext, ReducedMotionInTheMediaDataZeroesDurations) {
  QWidget root;
  QWidget leaf(&root);
  EXPECT_EQ(motionDuration(&leaf, 300ms), Duration(300ms));
  MediaData m;
  m.settings.disableAnimations = true;
  placeMediaData(&root, m);
  // The same leaf gets a new answer without being rebuilt, as the setting is read at each call.
  EXPECT_EQ(motionDuration(&leaf, 300ms), Duration(0));
}

TEST(LayoutContext, WidthBuilderRebuildsOnlyForANewWidthOrBuilder) {
  int calls = 0;
  auto builder = std::make_shared<const WidthBuilder::Builder>([&](QWidget* parent, double) {
    ++calls;
    return new QWidget(parent);
  });
  WidthBuilder w(builder);
  w.resize(300, 40);
  w.show();
  w.resize(300, 80);  // same width, new height
  EXPECT_EQ(calls, 1);
  w.resize(320, 80);
  EXPECT_EQ(calls, 2);
  // Handing over the same shared pointer is no change, so nothing is rebuilt.
  w.setBuilder(builder);
  EXPECT_EQ(calls, 2);
  // The copy behaves the same but is a new object. Builders are told apart by identity, so this
  // rebuilds; a caller that wants to keep its content must keep the pointer.
  w.setBuilder(std::make_shared<const WidthBuilder::Builder>(*builder));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(w.content()->geometry(), QRect(0, 0, 320, 80));
}

TEST(LayoutContext, KeepScopeMarksItsRow) {
  QWidget row;
  QWidget other;
  new KeepScope(new QWidget(), &row);
  // The mark lands on the widget the scope was placed in, and an unrelated widget stays unmarked.
  EXPECT_TRUE(KeepScope::keeps(&row));
  EXPECT_FALSE(KeepScope::keeps(&other));
}

TEST(LayoutContext, CapCentringCentresTheCapBand) {
  // A 40-high box, a 14-pixel cap, a child whose baseline is 18 down.
  const double top = capCenteredChildTop(40, 14, 18);
  EXPECT_DOUBLE_EQ(top, 9);
  // The band from baseline up by the cap height sits centred in the box.
  const double baseline = top + 18;
  EXPECT_DOUBLE_EQ((baseline - 14) - 0, 40 - baseline);
  EXPECT_EQ(capCenteredBaseline(22, 14, 18, 18), std::optional<double>(18 + (22 + 14) / 2.0 - 18));
  // Without a child baseline there is nothing to align, so the answer is empty rather than a
  // guess.
  EXPECT_EQ(capCenteredBaseline(22, 14, std::nullopt, 18), std::nullopt);
  EXPECT_DOUBLE_EQ(capHeightFor(20, 1.5), 21);
}

}  // namespace
}  // namespace quorvex::ui
