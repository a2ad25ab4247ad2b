// The proxies views on screen over a container of their own: where the
// list's headers, their content and open bodies are laid out, where the
// tab strip stands, and what a tap on a card's delay indicator does.
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/pages/proxies/proxies_list_view.h"
#include "app/pages/proxies/proxies_tab_view.h"
#include "app/pages/proxies/proxies_view.h"
#include "app/pages/proxies/proxies_text.h"
#include "app/pages/proxies/proxy_card.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/state/delay_cells.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/proxies_view.h"
#include "app/providers/state/proxy_groups.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/navigation/tab_view.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"
#include "app/common/scheduler.h"
#include "app/ui_toolkit/scope.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace quorvex::pages {
namespace {

using namespace std::chrono_literals;

class RecordingCore : public CoreHandlerInterface {
 public:
  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration>) override {
    methods.push_back(method);
    if (method == CoreMethod::proxySelect) {
      selections.push_back(arguments);
      if (acceptSelections) return Task<CoreResult>::fromValue(CoreResult{Json{{"message", ""}, {"changed", true}}, {}});
    }
    return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException("core_unavailable", "no core")));
  }
  std::size_t count(CoreMethod m) const { return std::size_t(std::count(methods.begin(), methods.end(), m)); }
  std::vector<CoreMethod> methods;
  std::vector<Json> selections;
  bool acceptSelections = false;
};

Group groupOf(std::string name, GroupType type, std::vector<std::string> members) {
  Group g;
  g.name = std::move(name);
  g.type = type;
  g.hidden = false;
  for (auto& m : members) {
    Proxy p;
    p.name = std::move(m);
    p.type = "Http";
    g.all.push_back(p);
  }
  return g;
}

// Cards carry no meta-object of their own: found by their C++ type.
std::vector<ui::Card*> cardsIn(QWidget* root) {
  std::vector<ui::Card*> out;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* c = dynamic_cast<ui::Card*>(w)) out.push_back(c);
  return out;
}

struct ViewHost {
  explicit ViewHost(QSize size = QSize(1000, 700), std::vector<state::Container::Override> extra = {})
      : cells(overridesWith(std::move(extra))),
        host({.size = size,
              .navigator = false,
              .theme = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}),
              .show = false}) {
    cells.notifier(state::viewSizeProvider).setValue(state::ViewSize{double(size.width()), double(size.height())});
  }
  void setProfile(TextSet unfold, std::optional<std::string> pick = std::nullopt) {
    Profile p = Profile::normal("Sub", "http://example.com/sub");
    p.id = 7;
    p.unfoldSet = std::move(unfold);
    if (pick) p.selectedMap.set("G1", *pick);
    cells.notifier(state::profilesProvider).setValue(std::make_shared<const std::vector<Profile>>(1, p));
    cells.notifier(state::currentProfileIdProvider).setValue(p.id);
  }
  void setGroups(std::vector<Group> groups) {
    cells.notifier(state::groupsProvider).setValue(std::make_shared<const std::vector<Group>>(std::move(groups)));
  }
  views::AppServices services() { return views::AppServices{cells, &dialogs}; }
  std::vector<state::Container::Override> overridesWith(std::vector<state::Container::Override> extra) {
    std::vector<state::Container::Override> o{
        {&state::coreHandlerProvider, [this]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }},
        {&state::profilesProvider,
         []() -> std::any { return state::ProfileList(std::make_shared<const std::vector<Profile>>()); }}};
    for (auto& e : extra) o.push_back(std::move(e));
    return o;
  }
  ui::ScopedVirtualClock clock;
  RecordingCore core;
  state::Container cells;
  testing_support::RecordingDialogs dialogs;
  testing_support::ScreenHost host;
  QWidget& window = *host.get();
};

// The delay test of an open group swaps its button for a spinner and back:
// the keys that pressed it are on the new button once the test ends, not
// on locate beside it.
TEST(ProxiesListLayout, TheDelayTestButtonKeepsTheKeysThroughItsTest) {
  ViewHost h;
  h.setProfile({"G1"});
  h.setGroups({groupOf("G1", GroupType::Selector, {"A", "B"})});
  auto* list = new ProxiesListView(h.services(), &h.window);
  list->setGeometry(0, 0, 1000, 700);
  h.window.show();
  QApplication::setActiveWindow(&h.window);
  QApplication::processEvents();
  list->scrollView()->relayout();
  ListHeader* header = list->headerOf("G1");
  ASSERT_NE(header, nullptr);
  auto buttons = [&] {
    std::vector<ui::IconButton*> out;
    for (QWidget* w : header->findChildren<QWidget*>())
      if (auto* b = dynamic_cast<ui::IconButton*>(w); b && b->isVisibleTo(&h.window)) out.push_back(b);
    std::sort(out.begin(), out.end(), [&](auto* a, auto* b) { return a->mapTo(header, QPoint()).x() < b->mapTo(header, QPoint()).x(); });
    return out;
  };
  ASSERT_EQ(buttons().size(), 3u);  // locate, delay test, fold
  buttons()[1]->setFocus();
  ASSERT_TRUE(buttons()[1]->hasFocus());
  auto& testing = h.cells.notifier(state::delayTestingGroupsProvider);
  ASSERT_TRUE(testing.start("G1"));
  QApplication::processEvents();
  testing.stop("G1");
  QApplication::processEvents();
  ASSERT_EQ(buttons().size(), 3u);
  EXPECT_EQ(QApplication::focusWidget(), buttons()[1]);
}

// Tab reads the list as it stands: each header, its buttons left to right,
// then its members row by row, then the next group's header; buttons made
// again (a delay test's spinner and back) keep their place.
TEST(ProxiesListLayout, TabReadsEachGroupHeaderThenItsButtonsThenItsMembers) {
  ViewHost h;
  h.setProfile({"G1"});
  h.setGroups({groupOf("G1", GroupType::Selector, {"A", "B"}), groupOf("G2", GroupType::Selector, {"D"})});
  auto* list = new ProxiesListView(h.services(), &h.window);
  list->setGeometry(0, 0, 1000, 700);  // G1 on the left, G2 on the right
  h.window.show();
  QApplication::processEvents();
  list->scrollView()->relayout();
  ListHeader* first = list->headerOf("G1");
  ListHeader* second = list->headerOf("G2");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // What each stop is, read from where it stands.
  auto name = [&](QWidget* w) -> std::string {
    for (ListHeader* header : {first, second}) {
      const std::string group = header->input().group.name;
      const std::vector<QWidget*> stops = header->keyStops();
      for (std::size_t i = 0; i < stops.size(); ++i)
        if (stops[i] == w) return group + (i == 0 ? " header" : " button " + std::to_string(i));
    }
    for (ProxyCardRow* row : list->rowsOf("G1"))
      for (ProxyCard* card : row->cards())
        if (card->keyStop() == w) return card->input().member.name;
    return "other";
  };
  auto order = [&] {
    std::vector<std::string> out;
    QWidget* start = first->keyStops().front();
    QWidget* w = start;
    do {
      if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(&h.window) && list->isAncestorOf(w))
        out.push_back(name(w));
      w = w->nextInFocusChain();
    } while (w != start && out.size() < 20);
    return out;
  };
  const std::vector<std::string> expected{"G1 header", "G1 button 1", "G1 button 2", "G1 button 3", "A", "B",
                                          "G2 header", "G2 button 1"};
  EXPECT_EQ(order(), expected);
  auto& testing = h.cells.notifier(state::delayTestingGroupsProvider);
  ASSERT_TRUE(testing.start("G1"));
  QApplication::processEvents();
  testing.stop("G1");
  QApplication::processEvents();
  EXPECT_EQ(order(), expected);
}

// A header's content fills its card; the first headers start under the app
// bar; an open group's body lies under its header, as wide, with its rows.
TEST(ProxiesListLayout, HeadersShowTheirContentUnderTheBarAndAnOpenBodyIsPlacedUnderItsHeader) {
  ViewHost h;
  h.setProfile({"G2"});
  h.setGroups({groupOf("G1", GroupType::Selector, {"A", "B"}), groupOf("G2", GroupType::URLTest, {"A", "B", "C"}),
               groupOf("G3", GroupType::Fallback, {"A"})});
  auto* list = new ProxiesListView(h.services(), &h.window);
  list->setGeometry(0, 0, 1000, 700);
  h.window.show();
  QApplication::processEvents();
  list->scrollView()->relayout();
  const double top = ui::contentTopPadding(list);
  ASSERT_GT(top, 0);
  for (const char* name : {"G1", "G2", "G3"}) {
    ListHeader* header = list->headerOf(name);
    ASSERT_NE(header, nullptr) << name;
    EXPECT_TRUE(header->isVisibleTo(&h.window)) << name;
    EXPECT_GE(header->mapTo(list, QPoint(0, 0)).y(), top - 1) << name;
    ASSERT_EQ(cardsIn(header).size(), 1u) << name;
    ui::Card* card = cardsIn(header).front();
    const QSize content = card->content()->size();
    EXPECT_GT(content.width(), header->width() / 2) << name;
    EXPECT_GT(content.height(), header->height() / 2) << name;
  }
  // Two section columns at 1000 px: G1 and G3 on the left, G2 on the right.
  EXPECT_EQ(list->columns().sections, 2);
  ListHeader* open = list->headerOf("G2");
  QWidget* body = list->bodyOf("G2");
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->isVisibleTo(&h.window));
  EXPECT_EQ(body->x(), open->x());
  EXPECT_EQ(body->width(), open->width());
  EXPECT_GT(body->geometry().bottom(), open->geometry().bottom());
  EXPECT_LT(body->y(), open->geometry().bottom());
  EXPECT_FALSE(list->rowsOf("G2").empty());
  // The open header's locate, delay-test and fold buttons stand side by side.
  std::vector<QRect> buttons;
  // Buttons carry no meta-object of their own: found by their C++ type.
  for (QWidget* w : open->findChildren<QWidget*>())
    if (auto* b = dynamic_cast<ui::IconButton*>(w); b && b->isVisibleTo(&h.window))
      buttons.push_back(QRect(b->mapTo(open, QPoint(0, 0)), b->size()));
  ASSERT_EQ(buttons.size(), 3u);
  for (std::size_t i = 0; i < buttons.size(); ++i)
    for (std::size_t j = i + 1; j < buttons.size(); ++j) EXPECT_FALSE(buttons[i].intersects(buttons[j])) << i << " " << j;
  for (ProxyCardRow* row : list->rowsOf("G2")) EXPECT_GE(row->y(), open->geometry().bottom() - 1);
  EXPECT_FALSE(list->bodyOf("G1")->isVisibleTo(&h.window));

  // Unfolding G1 places its body once the fold has run.
  h.setProfile({"G1", "G2"});
  QApplication::processEvents();
  h.clock->pumpFor(400ms);
  QApplication::processEvents();
  QWidget* opened = list->bodyOf("G1");
  EXPECT_TRUE(opened->isVisibleTo(&h.window));
  EXPECT_EQ(opened->width(), list->headerOf("G1")->width());
  EXPECT_FALSE(list->rowsOf("G1").empty());
}

// The tab strip stands under the app bar and every tab shows its label.
TEST(ProxiesTabLayout, TheStripStandsUnderTheBarAndItsTabsHaveRoomForTheirNames) {
  ViewHost h;
  h.setProfile({});
  h.setGroups({groupOf("G1", GroupType::Selector, {"A", "B"}), groupOf("G2", GroupType::URLTest, {"A"})});
  auto* tabs = new ProxiesTabView(h.services(), &h.window);
  tabs->setGeometry(0, 0, 1000, 700);
  h.window.show();
  QApplication::processEvents();
  h.clock->pumpFor(50ms);
  ASSERT_NE(tabs->controller(), nullptr);
  EXPECT_GE(tabs->tabs()->y(), ui::contentTopPadding(tabs) - 1);
  ASSERT_EQ(tabs->pages().size(), 2u);
  const auto strip = cardsIn(tabs->tabs());
  ASSERT_EQ(strip.size(), 2u);
  for (ui::Card* card : strip) EXPECT_GT(card->content()->width(), 10);
  EXPECT_GT(tabs->pages()[0]->mapTo(tabs, QPoint(0, 0)).y(), tabs->tabs()->geometry().bottom());
  // Rows are one card high, measured in the page's theme.
  Proxy a;
  a.name = "A";
  auto* card = new ProxyCard(h.services(), ProxyCardInput{"G1", a, GroupType::Selector, ProxyCardType::standard, {}}, tabs);
  EXPECT_EQ(tabs->pages()[0]->rowExtent(), card->measure(ui::BoxConstraints{0, 200, 0, 1000}).height() + 8);
}

// The strip's menu of groups is a popup of its own: an item picked after
// the tabs have gone (the page closed under it) does nothing, and while
// they stand it moves the tabs to its group.
TEST(ProxiesTabLayout, AGroupPickedFromTheStripsMenuAfterTheTabsWentDoesNothing) {
  for (const bool goes : {false, true}) {
    ViewHost h(QSize(360, 700));
    h.setProfile({});
    std::vector<Group> groups;
    for (int i = 0; i < 12; ++i)
      groups.push_back(groupOf("A rather long group name " + std::to_string(i), GroupType::Selector, {"A"}));
    h.setGroups(groups);
    QPointer<ProxiesTabView> tabs = new ProxiesTabView(h.services(), &h.window);
    tabs->setGeometry(0, 0, 360, 700);
    h.window.show();
    QApplication::processEvents();
    h.clock->pumpFor(50ms);
    ASSERT_TRUE(tabs->tabs()->overflowing()) << goes;
    auto* more = dynamic_cast<ui::PopupAnchor*>(tabs->tabs()->moreButton());
    ASSERT_NE(more, nullptr) << goes;
    more->open();
    h.clock->pumpFor(50ms);
    std::vector<ui::PopupMenu*> menus;
    for (QWidget* w : h.window.findChildren<QWidget*>())
      if (auto* m = dynamic_cast<ui::PopupMenu*>(w)) menus.push_back(m);
    ASSERT_EQ(menus.size(), 1u) << goes;
    ASSERT_EQ(menus[0]->items().size(), groups.size()) << goes;
    const std::function<void()> pick = menus[0]->items()[5].action;
    if (goes) delete tabs.data();
    pick();
    h.clock->pumpFor(600ms);
    if (!goes) {
      EXPECT_EQ(tabs->controller()->index(), 5);
    }
  }
}

// A style picked from the page's menu is stored and shown, also where the
// page showed a style of its own (a sheet's) that the pick lets go of with
// nothing new to store.
TEST(ProxiesPageStyle, APickedStyleIsStoredAndShown) {
  struct Case {
    ProxiesType stored;
    std::optional<ProxiesType> forced;
    ProxiesType picked;
  };
  for (const Case c : {Case{ProxiesType::tab, std::nullopt, ProxiesType::list},
                       Case{ProxiesType::list, std::nullopt, ProxiesType::tab},
                       Case{ProxiesType::list, ProxiesType::tab, ProxiesType::list},
                       Case{ProxiesType::tab, ProxiesType::list, ProxiesType::tab}}) {
    ViewHost h;
    h.setProfile({});
    h.setGroups({groupOf("G1", GroupType::Selector, {"A", "B"})});
    h.cells.notifier(state::proxiesStyleSettingProvider).update([&](ProxiesStyleProps p) {
      p.type = c.stored;
      return p;
    });
    auto* page = new ProxiesView(h.services(), false, c.forced, &h.window);
    page->setGeometry(0, 0, 1000, 700);
    h.window.show();
    QApplication::processEvents();
    h.clock->pumpFor(50ms);
    const bool tab = c.picked == ProxiesType::tab;
    ASSERT_EQ(page->isTabStyle(), !tab) << int(c.stored) << " " << c.forced.has_value();
    const std::vector<ui::PopupMenuItem> menu = page->buildMenuItems();
    ASSERT_FALSE(menu.empty());
    const std::vector<ui::PopupMenuItem>& styles = menu[0].subItems;
    ASSERT_EQ(styles.size(), 2u);
    styles[tab ? 0 : 1].action();
    QApplication::processEvents();
    h.clock->pumpFor(50ms);
    EXPECT_EQ(h.cells.read(state::proxiesStyleSettingProvider).type, c.picked);
    EXPECT_EQ(page->isTabStyle(), tab);
    EXPECT_EQ(page->tabView() != nullptr, tab);
    EXPECT_EQ(page->listView() != nullptr, !tab);
    // The bar's menu marks the style shown.
    const std::vector<ui::PopupMenuItem> after = page->buildMenuItems();
    EXPECT_TRUE(after[0].subItems[tab ? 0 : 1].checked);
    // A pick from a menu still open when the page has gone stores nothing.
    delete page;
    after[0].subItems[tab ? 1 : 0].action();
    after.back().action();
    QApplication::processEvents();
    h.clock->pumpFor(50ms);
    EXPECT_EQ(h.cells.read(state::proxiesStyleSettingProvider).type, c.picked);
    EXPECT_FALSE(h.cells.read(state::proxiesStyleSettingProvider).hideTimeoutProxies);
  }
}

// A tap on the delay indicator tests that proxy and does not select it.
TEST(ProxyCardTap, ATapOnTheDelayIndicatorTestsAndDoesNotSelect) {
  ViewHost h;
  h.setProfile({}, std::string("A"));
  h.setGroups({groupOf("G1", GroupType::Selector, {"A", "B"})});
  Proxy b;
  b.name = "B";
  b.type = "Http";
  auto* card = new ProxyCard(h.services(), ProxyCardInput{"G1", b, GroupType::Selector, ProxyCardType::standard, {}},
                             &h.window);
  card->setGeometry(0, 0, 240, 90);
  h.window.show();
  QApplication::processEvents();
  auto tapAt = [&](QWidget* target) {
    std::vector<ui::GestureRecognizer*> path;
    for (QWidget* w = target; w; w = w->parentWidget())
      if (const ui::GestureDetector* d = ui::GestureDetector::of(w))
        for (ui::GestureRecognizer* r : d->recognizers()) path.push_back(r);
    ui::PointerEvent e;
    e.kind = ui::PointerDeviceKind::mouse;
    e.position = target->mapToGlobal(QPointF(target->width() / 2.0, target->height() / 2.0));
    e.type = ui::PointerEventType::down;
    e.timeStamp = h.clock->now();
    ui::GestureBinding::instance().handlePointerEvent(e, path);
    e.type = ui::PointerEventType::up;
    ui::GestureBinding::instance().handlePointerEvent(e, {});
    h.clock->pumpFor(300ms);
  };
  // The card's body fills it, so the name and the indicator have room.
  ASSERT_EQ(cardsIn(card).size(), 1u);
  EXPECT_GT(cardsIn(card).front()->content()->width(), 200);
  EXPECT_GT(cardsIn(card).front()->content()->height(), 40);
  QWidget* indicator = card->delayText();
  tapAt(indicator);
  EXPECT_EQ(h.cells.read(state::proxyNameProvider("G1")), std::optional<std::string>("A"));
  EXPECT_EQ(h.core.count(CoreMethod::proxyTestDelay), 1u);
  EXPECT_EQ(h.core.count(CoreMethod::proxySelect), 0u);
}

// The pinned member of a URLTest group: a tap unpins it at once and, past
// the quiet time, asks the core with an empty name; another member moves
// the pin.
TEST(ProxyCardTap, TappingThePinnedUrlTestMemberClearsThePin) {
  VirtualScheduler time;
  ScopedScheduler useTime(time);
  // The action keeps the profile here and shows it through the profile list.
  ProxiesAction* actionNow = nullptr;
  ViewHost h(QSize(1000, 700), {{&state::proxiesActionProvider, [&actionNow] { return std::any(actionNow); }}});
  ActionContext context(h.cells);
  ProxiesEnvironment env = ProxiesEnvironment::defaults(h.cells);
  env.putProfile = [&h](const Profile& p) {
    h.cells.notifier(state::profilesProvider).setValue(std::make_shared<const std::vector<Profile>>(1, p));
  };
  ProxiesAction action(context, std::move(env));
  actionNow = &action;
  h.core.acceptSelections = true;
  h.setProfile({}, std::string("A"));
  h.setGroups({groupOf("G1", GroupType::URLTest, {"A", "B"})});
  auto cardOf = [&](const char* name) {
    Proxy p;
    p.name = name;
    p.type = "Http";
    return new ProxyCard(h.services(), ProxyCardInput{"G1", p, GroupType::URLTest, ProxyCardType::standard, {}}, &h.window);
  };
  ProxyCard* a = cardOf("A");
  ProxyCard* b = cardOf("B");
  time.runUntilIdle();
  const proxies::CardBadge pinned = a->badge();
  EXPECT_TRUE(pinned == proxies::CardBadge::pin || pinned == proxies::CardBadge::pinSubdued);
  EXPECT_EQ(b->badge(), proxies::CardBadge::none);

  a->tap();
  time.runUntilIdle();
  EXPECT_EQ(h.cells.read(state::proxyNameProvider("G1")), std::optional<std::string>(""));
  EXPECT_EQ(a->badge(), proxies::CardBadge::none) << "the pin goes at once";
  EXPECT_TRUE(h.core.selections.empty()) << "the core is asked after the quiet time";
  time.advance(std::chrono::milliseconds(700));
  ASSERT_EQ(h.core.selections.size(), 1u);
  EXPECT_EQ(h.core.selections[0].value("group-name", ""), "G1");
  EXPECT_EQ(h.core.selections[0].value("proxy-name", "x"), "");

  b->tap();
  time.advance(std::chrono::milliseconds(700));
  EXPECT_EQ(h.cells.read(state::proxyNameProvider("G1")), std::optional<std::string>("B"));
  EXPECT_EQ(b->badge(), pinned);
  ASSERT_EQ(h.core.selections.size(), 2u);
  EXPECT_EQ(h.core.selections[1].value("proxy-name", ""), "B");
}

// A new text scale measures the tab pages' rows again.
TEST(ProxiesTabLayout, ANewTextScaleMeasuresThePagesRowsAgain) {
  ViewHost h;
  auto* media = new ui::Scope<ui::MediaSettings>(&h.window, std::make_shared<const ui::MediaSettings>(ui::MediaSettings{}));
  h.setProfile({});
  h.setGroups({groupOf("G1", GroupType::Selector, {"A", "B", "C", "D"})});
  auto* tabs = new ProxiesTabView(h.services(), &h.window);
  tabs->setGeometry(0, 0, 1000, 700);
  h.window.show();
  QApplication::processEvents();
  h.clock->pumpFor(50ms);
  ASSERT_EQ(tabs->pages().size(), 1u);
  const double before = tabs->pages()[0]->listExtent();
  EXPECT_EQ(before, tabs->pages()[0]->rowExtent());

  ui::MediaSettings larger;
  larger.textScale = 1.5;
  media->setValue(std::make_shared<const ui::MediaSettings>(larger));
  QApplication::processEvents();
  h.clock->pumpFor(50ms);
  ASSERT_EQ(tabs->pages().size(), 1u);
  EXPECT_GT(tabs->pages()[0]->rowExtent(), before);
  EXPECT_EQ(tabs->pages()[0]->listExtent(), tabs->pages()[0]->rowExtent());
}

// A card's kept text draws what a fresh layout draws: each input that
// shapes it (text, style, emoji font, text scale, width, lines, alignment)
// lays it out again; a draw with the same inputs does not.
TEST(ProxyCardText, AKeptTextIsLaidOutAgainWhenAnythingThatShapesItChanges) {
  struct Inputs {
    QString text = QStringLiteral("Tokyo 03 Premium offline");
    ui::TextStyle style;
    std::shared_ptr<const ui::EmojiFont> font;
    double scale = 1.0;
    QRectF rect{4, 4, 150, 40};
    int lines = 2;
    Qt::Alignment alignment = Qt::AlignLeft;
  };
  Inputs base;
  base.style.fontSize = 14;
  base.style.fontFamily = QStringLiteral("DejaVu Sans");
  base.style.color = ui::Color::fromArgb(0xFF202020);
  struct Case {
    const char* name;
    std::function<void(Inputs&)> change;
  };
  const Case cases[] = {
      {"same", [](Inputs&) {}},
      {"text", [](Inputs& in) { in.text = QStringLiteral("Osaka 11 Premium offline"); }},
      {"colour", [](Inputs& in) { in.style.color = ui::Color::fromArgb(0xFFC02020); }},
      {"size", [](Inputs& in) { in.style.fontSize = 17; }},
      {"emoji font",
       [](Inputs& in) {
         in.font = std::make_shared<const ui::EmojiFont>(
             ui::EmojiFont{QStringLiteral("DejaVu Serif"), std::make_shared<const QRegularExpression>("[A-Z]")});
       }},
      {"text scale", [](Inputs& in) { in.scale = 1.4; }},
      {"width", [](Inputs& in) { in.rect.setWidth(90); }},
      {"lines", [](Inputs& in) { in.lines = 1; }},
      {"alignment", [](Inputs& in) { in.alignment = Qt::AlignRight; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget context;
    auto* media = new ui::Scope<ui::MediaSettings>(&context, std::make_shared<const ui::MediaSettings>());
    auto place = [&](const Inputs& in) {
      media->setValue(std::make_shared<const ui::MediaSettings>(ui::MediaSettings{.textScale = in.scale}));
      if (in.font) ui::EmojiFont::place(&context, in.font);
    };
    auto paint = [&](const std::function<bool(QPainter&)>& draw, bool* cut = nullptr) {
      QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      QPainter p(&image);
      const bool c = draw(p);
      if (cut) *cut = c;
      return image;
    };
    auto fresh = [&](const Inputs& in, bool* cut) {
      return paint([&](QPainter& p) { return drawText(&context, p, in.text, in.style, in.rect, in.lines, in.alignment); },
                   cut);
    };
    KeptText kept;
    auto keptDraw = [&](const Inputs& in, bool* cut) {
      return paint([&](QPainter& p) { return kept.draw(&context, p, in.text, in.style, in.rect, in.lines, in.alignment); },
                   cut);
    };
    place(base);
    bool cutBase = false;
    const QImage before = fresh(base, &cutBase);
    bool keptCut = false;
    EXPECT_EQ(keptDraw(base, &keptCut), before);
    EXPECT_EQ(keptCut, cutBase);
    Inputs next = base;
    c.change(next);
    place(next);
    bool cutNext = false;
    const QImage after = fresh(next, &cutNext);
    const bool same = std::string(c.name) == "same";
    // Each change shows: a stale layout would be seen.
    if (!same) {
      EXPECT_NE(after, before);
    }
    EXPECT_EQ(keptDraw(next, &keptCut), after);
    EXPECT_EQ(keptCut, cutNext);
    EXPECT_EQ(kept.layouts(), same ? 1 : 2);
  }
}

}  // namespace
}  // namespace quorvex::pages
