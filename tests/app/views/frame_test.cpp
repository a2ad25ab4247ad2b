// The page frame's decisions without a window: folding actions into
// "More", where the search goes and which leading button a place gets, the
// route table's texts, and the play/pause glyph.
#include "app/views/app_glyphs.h"
#include "app/views/custom_profile_entry.h"
#include "app/views/page_host.h"
#include "app/views/record_feed_pages.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"
#include "app/views/scaffold_fold.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <array>
#include <memory>

#include <string>
#include <vector>

namespace quorvex::views {
namespace {

// The name goes into the tooltip, which names() reads back to tell buttons apart. Every button
// gets the same empty handler, so a disabled menu entry can't be put down to a missing one.
ui::IconButtonData act(const char* name, bool loading = false, bool selected = false) {
  ui::IconButtonData d;
  d.tooltip = QString::fromLatin1(name);
  d.onPressed = [] {};
  d.isLoading = loading;
  d.isSelected = selected;
  return d;
}

// n must be 0 to 6: the loop indexes six fixed names without a check.
std::vector<ui::IconButtonData> acts(int n) {
  static const char* names[] = {"a1", "a2", "a3", "a4", "a5", "a6"};
  std::vector<ui::IconButtonData> out;
  for (int i = 0; i < n; ++i) out.push_back(act(names[i]));
  return out;
}

// Joins the tooltips in list order, so a comparison checks order as well as membership; an empty
// list gives "". Every button needs a tooltip, as it is dereferenced unchecked.
std::string names(const std::vector<ui::IconButtonData>& v) {
  std::string s;
  for (const auto& d : v) s += (s.empty() ? "" : ",") + d.tooltip->toStdString();
  return s;
}
// Menu entries are told apart by label, so the fold has to carry a button's tooltip over into the
// label of its entry.
std::string names(const std::vector<ui::PopupMenuItem>& v) {
  std::string s;
  for (const auto& d : v) s += (s.empty() ? "" : ",") + d.label.toStdString();
  return s;
}

struct FoldCase {
  const char* what;
  int actions;
  bool search;
  bool primary;
  bool confirm;
  int selection;  // selection buttons (the first two share a slot)
  // Each trailing view counts as one whole slot, unlike selection buttons.
  int trailing;
  bool menu;
  const char* kept;
  const char* overflow;
};

TEST(frame, FoldsActionsIntoThreeSlotsWithMore) {
  // The rows share one budget of three slots. Search, confirm, reserved slots and a needed More
  // are taken out first, and actions fill the rest from the front. With search and three actions,
  // search and More leave one slot, so a1 stays and a2,a3 fold. Menu entries need More even when
  // every action fits, and they follow the folded actions.
  const FoldCase cases[] = {
      {"nothing", 0, false, false, false, 0, 0, false, "", ""},
      {"three plain stay", 3, false, false, false, 0, 0, false, "a1,a2,a3", ""},
      {"four: two and More", 4, false, false, false, 0, 0, false, "a1,a2", "a3,a4"},
      {"six: two and More in order", 6, false, false, false, 0, 0, false, "a1,a2", "a3,a4,a5,a6"},
      {"search and two stay", 2, true, false, false, 0, 0, false, "a1,a2", ""},
      {"search and three: one and More", 3, true, false, false, 0, 0, false, "a1", "a2,a3"},
      {"search, confirm, one fits", 1, true, false, true, 0, 0, false, "a1,ok", ""},
      {"search, confirm, two all to More", 2, true, false, true, 0, 0, false, "ok", "a1,a2"},
      {"confirm never folds", 5, false, false, true, 0, 0, false, "a1,ok", "a2,a3,a4,a5"},
      {"primary goes first", 3, false, true, false, 0, 0, false, "p,a1", "a2,a3"},
      {"menu entries alone", 0, false, false, false, 0, 0, true, "", "menu"},
      {"menu fits beside two", 2, false, false, false, 0, 0, true, "a1,a2", "menu"},
      {"menu after the folded ones", 3, false, false, false, 0, 0, true, "a1,a2", "a3,menu"},
      {"two selection buttons are one slot", 2, false, false, false, 2, 0, false, "a1,a2", ""},
      {"three selection buttons take two", 2, false, false, false, 3, 0, false, "", "a1,a2"},
      {"a trailing view takes a slot", 3, false, false, false, 0, 1, false, "a1", "a2,a3"},
      {"trailing and search: all fold", 2, true, false, false, 0, 1, false, "", "a1,a2"},
      {"crowded bar still keeps confirm", 6, true, false, true, 3, 2, true, "ok", "a1,a2,a3,a4,a5,a6,menu"},
  };
  for (const FoldCase& c : cases) {
    std::optional<ui::IconButtonData> primary, confirm;
    if (c.primary) primary = act("p");
    if (c.confirm) confirm = act("ok");
    std::vector<ui::PopupMenuItem> menu;
    if (c.menu) menu.push_back(ui::PopupMenuItem{.label = QStringLiteral("menu")});
    // Three selection buttons make two slots, so the crowded row reserves 2 + 2 = 4, more than the
    // bar has. The fold must cope with that and still keep confirm.
    const int reserved = selectionSlots(static_cast<std::size_t>(c.selection)) + c.trailing;
    const FoldedBarActions f = foldBarActions(c.search, acts(c.actions), reserved, primary, confirm, menu);
    EXPECT_EQ(names(f.kept), c.kept) << c.what;
    EXPECT_EQ(names(f.overflow), c.overflow) << c.what;
  }
}

TEST(frame, AFoldedLoadingActionIsADisabledEntryAndASelectedOneIsChecked) {
  // With nothing reserved, four actions leave two in the bar, so the loading and the selected
  // button must stand third and fourth to be folded at all.
  const FoldedBarActions f =
      foldBarActions(false, {act("a1"), act("a2"), act("busy", true), act("on", false, true)}, 0);
  ASSERT_EQ(f.overflow.size(), 2u);
  EXPECT_FALSE(f.overflow[0].enabled());
  // An unset check state and an explicit false both pass here; only the selected entry has to
  // carry true.
  EXPECT_FALSE(f.overflow[0].checked.value_or(false));
  EXPECT_TRUE(f.overflow[1].enabled());
  EXPECT_TRUE(f.overflow[1].checked.value_or(false));
  EXPECT_FALSE(f.overflow[1].destructive);
}

TEST(frame, SearchDocksOrStaysInTheBarByPlace) {
  SheetPlace window;
  // The flags after the place say, in order: there is a confirm action, the search is kept in the
  // bar, there is a search.
  EXPECT_FALSE(sheetFormOf(window, false, false, true).dockedSearch);
  SheetPlace mobileRoot{.mobile = true};
  EXPECT_FALSE(sheetFormOf(mobileRoot, false, false, true).dockedSearch);
  SheetPlace mobilePushed{.canGoBack = true, .mobile = true};
  // Differs from the mobile root only in canGoBack, which is what moves the search out of the bar.
  EXPECT_TRUE(sheetFormOf(mobilePushed, false, false, true).dockedSearch);
  EXPECT_FALSE(sheetFormOf(mobilePushed, false, true, true).dockedSearch);  // kept in the bar
  SheetPlace side{.inSheet = true, .inSideSheet = true, .canGoBack = true, .mobile = true};
  // Mobile with a way back would dock the search, as just above, but being in a side sheet
  // overrides that.
  EXPECT_FALSE(sheetFormOf(side, false, false, true).dockedSearch);
  SheetPlace bottom{.inSheet = true, .inBottomOrFormSheet = true};
  EXPECT_TRUE(sheetFormOf(bottom, false, true, true).dockedSearch);  // docks regardless
  EXPECT_FALSE(sheetFormOf(bottom, false, false, false).dockedSearch);
}

TEST(frame, LeadingButtonAndFootRowFollowTheSheet) {
  // The leading button depends on the place and on the form derived from it, so both arguments
  // must describe the same place.
  EXPECT_EQ(leadingKindOf({}, sheetFormOf({}, false, false, false)), LeadingKind::none);
  const SheetPlace pushed{.canGoBack = true};
  EXPECT_EQ(leadingKindOf(pushed, sheetFormOf(pushed, false, false, false)), LeadingKind::back);

  // A form sheet's first page with a confirm action and no search: the foot
  // row holds Cancel and the confirm action, and the bar has no leading button.
  const SheetPlace form{.inSheet = true, .inBottomOrFormSheet = true, .inFormSheet = true};
  SheetForm f = sheetFormOf(form, true, false, false);
  // pop is tested before it is dereferenced; the foot row's state lives inside it.
  ASSERT_TRUE(f.pop);
  EXPECT_TRUE(f.pop->showsFootActions);
  EXPECT_EQ(leadingKindOf(form, f), LeadingKind::none);
  // With a search the confirm action stays in the bar and the sheet closes.
  f = sheetFormOf(form, true, false, true);
  EXPECT_FALSE(f.pop->showsFootActions);
  EXPECT_EQ(leadingKindOf(form, f), LeadingKind::close);

  // Nested sheet pages: back inside the sheet below the first page.
  const SheetPlace nested{.inSheet = true, .inBottomOrFormSheet = true, .sheetHasNestedPages = true, .canGoBack = true};
  EXPECT_EQ(leadingKindOf(nested, sheetFormOf(nested, false, false, false)), LeadingKind::back);
  SheetPlace firstNested = nested;
  // Only canGoBack changes, and back turns into close: having nested pages does not by itself give
  // a back button.
  firstNested.canGoBack = false;
  EXPECT_EQ(leadingKindOf(firstNested, sheetFormOf(firstNested, false, false, false)), LeadingKind::close);
}

TEST(frame, PlayPauseIsOneTriangleAtZeroAndTwoQuadsOnceMoving) {
  const ui::GlyphPtr play = AppGlyphs::playPause(0);
  ASSERT_EQ(play->parts.size(), 1u);
  // The cast gives null for any other kind of part, so the assert also checks that the glyph is
  // built from polylines.
  auto* triangle = dynamic_cast<const ui::GlyphPolyline*>(play->parts[0].get());
  ASSERT_TRUE(triangle);
  EXPECT_TRUE(triangle->closed());
  ASSERT_EQ(triangle->vertices().size(), 3u);
  EXPECT_DOUBLE_EQ(triangle->vertices()[1].x, 18.8);
  EXPECT_DOUBLE_EQ(triangle->vertices()[1].radius, 1.2);
  // The triangle keeps pointing right in right-to-left layouts.
  EXPECT_FALSE(play->mirrorInRtl);

  // The part count jumps from one to two as soon as the value leaves 0, so the quads must start
  // out looking like the triangle or the animation would visibly jump.
  const ui::GlyphPtr moving = AppGlyphs::playPause(0.001);
  ASSERT_EQ(moving->parts.size(), 2u);
  for (const auto& part : moving->parts) {
    auto* quad = dynamic_cast<const ui::GlyphPolyline*>(part.get());
    ASSERT_TRUE(quad);
    ASSERT_EQ(quad->vertices().size(), 4u);
    // The second and third points still almost meet at the tip.
    EXPECT_NEAR(quad->vertices()[1].x, quad->vertices()[2].x, 0.05);
    EXPECT_NEAR(quad->vertices()[1].y, quad->vertices()[2].y, 0.05);
  }

  // At 1 the bars stand upright: x 14.9..17.1 and 6.9..9.1, y 5.9..18.1.
  const ui::GlyphPtr pause = AppGlyphs::playPause(1);
  // Returns left, top, right, bottom, in that index order. The start values 99 and -99 only work
  // while all coordinates lie between them. Corner radii are not counted, just the vertices.
  auto bounds = [](const ui::GlyphPolyline& p) {
    double l = 99, t = 99, r = -99, b = -99;
    for (const auto& v : p.vertices()) l = std::min(l, v.x), r = std::max(r, v.x), t = std::min(t, v.y), b = std::max(b, v.y);
    return std::array<double, 4>{l, t, r, b};
  };
  // Part 0 is the right-hand bar and part 1 the left-hand one.
  const auto first = bounds(*dynamic_cast<const ui::GlyphPolyline*>(pause->parts[0].get()));
  const auto second = bounds(*dynamic_cast<const ui::GlyphPolyline*>(pause->parts[1].get()));
  EXPECT_NEAR(first[0], 14.9, 1e-9);
  EXPECT_NEAR(first[2], 17.1, 1e-9);
  EXPECT_NEAR(second[0], 6.9, 1e-9);
  EXPECT_NEAR(first[1], 5.9, 1e-9);
  EXPECT_NEAR(first[3], 18.1, 1e-9);
}

TEST(frame, RoutesResolveToTheLongestNameWithSubPagesAndArguments) {
  RouteTable table;
  // Resolving only looks entries up, so this builder is never run and may return null.
  auto builder = [](const AppServices&, const RouteArgs&) -> QWidget* { return nullptr; };
  table.add({"tools", builder, true});
  table.add({"tools/debug/scaffold", builder});
  // The last flag lets an entry take further path segments as sub pages. "tools" lacks it, which
  // is why "tools/nothing" below is unknown rather than "tools" with a sub page.
  table.add({"editor", builder, false, true});

  auto r = table.resolve("tools/debug/scaffold?dark=1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->entry->name, "tools/debug/scaffold");
  EXPECT_EQ(r->args.value("dark"), "1");
  r = table.resolve("tools");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->entry->name, "tools");
  r = table.resolve("editor/a%20b/c?profile=My%20profile&x");
  ASSERT_TRUE(r);
  // Sub pages keep their percent escapes as written, while argument values are decoded: "a%20b"
  // stays, "My%20profile" becomes "My profile".
  EXPECT_EQ(r->args.subPages, (std::vector<std::string>{"a%20b", "c"}));
  EXPECT_EQ(r->args.value("profile"), "My profile");
  // A key without "=" is present with an empty value.
  EXPECT_EQ(r->args.value("x"), "");

  // Names match by whole segments: "toolsx" is not "tools", and the doubled slash is not
  // collapsed. "tools/debug" is only the start of a registered name, which is not enough.
  for (const char* unknown : {"nowhere", "", "/", "tools/debug", "tools//debug", "tools/nothing", "?a=1", "toolsx"})
    EXPECT_FALSE(table.resolve(unknown)) << unknown;
}

// One family opens another's page through the app's table: the route text
// and a typed payload reach the builder; an unregistered route builds
// nothing; a builder's RouteError reaches the caller.
// What a route's text holds is echoed so that a terminal shows all of it:
// control characters, reordering marks and bytes that are no UTF-8 are
// escaped, every other character stays.
TEST(frame, RouteTextIsEchoedEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"profiles/1.yaml", "profiles/1.yaml"},
      {std::string("1.yaml\0.txt", 11), "1.yaml\\x00.txt"},
      {"a\nb\x7f", "a\\x0Ab\\x7F"},
      {"a\xE2\x80\xAE" "b", "a\\u{202E}b"},          // right-to-left override
      {"\xE2\x81\xA6x\xE2\x81\xA9", "\\u{2066}x\\u{2069}"},  // isolates
      {"caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93"},
      {"\xFF\xC0\x80", "\\xFF\\xC0\\x80"},             // no UTF-8, overlong
      {"\xE2\x80", "\\xE2\\x80"},                      // cut short
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(escapedRouteText(text), shown) << shown;
  // what() is a C string, so a raw null byte would end the message after "a"; escaping keeps the
  // rest visible.
  EXPECT_STREQ(RouteError(std::string("no such file: a\0b", 17)).what(), "no such file: a\\x00b");
}

TEST(frame, BuildRouteHandsTheTextAndPayloadToTheRegisteredBuilder) {
  state::Container cells;
  const AppServices services{cells};
  // The table outlives the test: the builder owns what it records into.
  auto recorded = std::make_shared<std::vector<RouteArgs>>();
  const std::vector<RouteArgs>& seen = *recorded;
  // Arguments are recorded before the throw, so a failing build still counts as a call. Without
  // "fail" in the query, value() tests false and a page is made.
  routeTable().add({"tests/opened", [recorded](const AppServices&, const RouteArgs& args) -> QWidget* {
                      recorded->push_back(args);
                      if (args.value("fail")) throw RouteError("no such thing");
                      return new QWidget();
                    }, false, true});

  // The page has no parent, so the caller owns the returned pointer. The payload is passed as a
  // std::string because the cast below needs that exact type; a bare literal would be stored as a
  // const char*.
  std::unique_ptr<QWidget> page(buildRoute(services, "tests/opened/sub?id=7", std::string("callbacks")));
  ASSERT_TRUE(page);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].subPages, std::vector<std::string>{"sub"});
  EXPECT_EQ(seen[0].value("id"), "7");
  ASSERT_NE(std::any_cast<std::string>(&seen[0].payload), nullptr);
  EXPECT_EQ(std::any_cast<std::string>(seen[0].payload), "callbacks");

  page.reset(buildRoute(services, "tests/opened"));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[1].payload.has_value());

  EXPECT_EQ(buildRoute(services, "tests/nowhere", 1), nullptr);
  EXPECT_THROW(buildRoute(services, "tests/opened?fail=1"), RouteError);
  // Two pages and the throwing call make three; the unregistered route never reached the builder.
  EXPECT_EQ(seen.size(), 3u);
}

// The routes the shared entries look up, as the owning families parse them.
TEST(frame, EntryRoutesNameTheirPageInTheirArguments) {
  struct Case {
    RecordFeedPage page;
    bool atNewest;
    const char* route;
  };
  const Case cases[] = {
      {RecordFeedPage::liveConnections, false, "records/feed?page=live"},
      {RecordFeedPage::recentRequests, true, "records/feed?page=recent&newest=1"},
      {RecordFeedPage::dnsQueries, true, "records/feed?page=dns&newest=1"},
  };
  // "newest=1" is appended only when asked for; otherwise the key is left out, not set to 0.
  for (const Case& c : cases) EXPECT_EQ(recordFeedRoute(c.page, c.atNewest), c.route);
  EXPECT_EQ(customProfileRoute(12, false), "custom-profile?id=12");
  EXPECT_EQ(customProfileRoute(3, true), "custom-profile?id=3&new=1");
  // Parsing the built text back checks that writer and parser agree on the format.
  const auto parsed = parseRouteText(customProfileRoute(3, true));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->values.at("new"), "1");
}

// A frame whose size hint grows on demand.
class GrowingFrame : public QWidget {
 public:
  QSize hint{200, 100};
  QSize sizeHint() const override { return hint; }
};

// Gives the test a public way to call hostPage.
class HostOf : public PageHost {
 public:
  explicit HostOf(QWidget* parent) : PageHost(parent) {}
  void take(QWidget* frame) { hostPage(frame); }
};

class CountsLayoutRequests : public QObject {
 public:
  int seen = 0;

 protected:
  // Sees events sent to the object it is installed on, not those of its children. Returning false
  // lets each event carry on, so counting doesn't alter the layout.
  bool eventFilter(QObject*, QEvent* e) override {
    seen += e->type() == QEvent::LayoutRequest;
    return false;
  }
};

TEST(frame, TheScreenHostFillsWithItsFrameAndKeepsTheFramesLayoutRequestsInside) {
  QWidget window;
  CountsLayoutRequests up;
  window.installEventFilter(&up);
  auto* host = new HostOf(&window);
  auto* frame = new GrowingFrame();
  host->take(frame);
  // The window has no layout, so the host gets its size by hand.
  host->resize(300, 200);
  window.show();
  QApplication::sendPostedEvents();
  EXPECT_EQ(frame->geometry(), QRect(0, 0, 300, 200));
  // Showing the window may itself cause layout requests, so only those after this point count.
  const int before = up.seen;
  frame->hint = QSize(500, 400);
  // Changing the hint notifies nobody. This call posts a LayoutRequest to the parent, which
  // arrives only once posted events are sent, and only if the widgets are shown.
  frame->updateGeometry();
  QApplication::sendPostedEvents();
  QApplication::sendPostedEvents();
  EXPECT_EQ(up.seen, before) << "who holds the screen gives it its room";
  EXPECT_EQ(frame->geometry(), QRect(0, 0, 300, 200));
  // No events are pumped before the check: the frame must follow within the resize itself, even to
  // a size well below its 500 by 400 hint.
  host->resize(320, 180);
  EXPECT_EQ(frame->geometry(), QRect(0, 0, 320, 180));
}

}  // namespace
}  // namespace quorvex::views
