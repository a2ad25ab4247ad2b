// The pickers: the selection sheet (check marks, the reveal, the search
// threshold and matching, remove-on-select) and the list editor page
// (live selection, Delete and Select all under a search, sort mode, the
// add button, memoised rows), on the virtual frame clock.
#include "app/views/list_editor_page.h"
#include "app/views/selection_sheet.h"
#include "app/views/forms/entry_dialog.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"

#include "app/common/scheduler.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/values/selection_marks.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/find_view.h"
#include "tests/support/qstring_print.h"

#include <map>
#include <memory>
#include <vector>


namespace quorvex::views {
namespace {

using namespace std::chrono_literals;

// Puts a picker in a test window, drives it by direct calls or by real key and mouse events, and
// reads its state back. SheetHost supplies the window, a virtual clock that advances when pumped,
// and a sheet provider that counts closes. sheetOf and editorOf give argument sets that a test may
// alter before it builds the picker. The editor's set works on a RuleState, which plays the owner
// of the list and records what the page asked for. A test that changes that list behind the page
// calls refresh() to have it read again.
struct SheetHost {
  explicit SheetHost(QSize size = {420, 600}, bool mobile = true)
      : host({.size = size, .mobile = mobile, .navigator = false, .theme = ui::Theme::fallback(), .media = true}) {
    ui::SheetProviderData sheet;
    sheet.type = ui::SheetType::bottomSheet;
    // A close is only counted, so the sheet is still there to be asked after its last pick. The
    // lambda holds this, so a SheetHost must stay where it was built.
    sheet.popSheet = [this](const QVariant&) { ++pops; };
    new ui::SheetProvider(&window, std::make_shared<const ui::SheetProviderData>(sheet));
  }
  // Hands the view to the window, which then owns it, and pumps until idle, so first-frame work
  // such as the reveal is done on return. Tests that watch a view before it settles place it by
  // hand instead.
  template <class V>
  V* show(V* view) {
    view->setParent(&window);
    view->setGeometry(window.rect());
    view->show();
    clock->pumpUntilIdle();
    return view;
  }
  // The order of these members matters: the clock is in place before the host is built and
  // outlives it, and window is bound from the host.
  ui::ScopedVirtualClock clock;
  testing_support::ScreenHost host;
  QWidget& window = *host.get();
  int pops = 0;
};

using testing_support::findViewFrom;

// Numbers from zero: names("Group", 3) gives Group 0, Group 1 and Group 2.
std::vector<QString> names(const char* prefix, int n) {
  std::vector<QString> out;
  for (int i = 0; i < n; ++i) out.push_back(QStringLiteral("%1 %2").arg(QString::fromLatin1(prefix)).arg(i));
  return out;
}

// Values are their own labels and a pick does nothing. selectedOf is left unset, so nothing is
// marked unless a test sets it.
SelectionSheetArgs<QString> sheetOf(std::vector<SelectionSection<QString>> sections) {
  SelectionSheetArgs<QString> a;
  a.title = QStringLiteral("Dialer proxy");
  a.sections = std::move(sections);
  a.labelOf = [](const QString& v) { return v; };
  a.onSelected = [](const QString&) {};
  return a;
}

// --- selection sheet -----------------------------------------------------------------

TEST(pickers, RemoveOnSelectClosesOnTheLastPickEvenWhileEarlierPicksStillLeave) {
  SheetHost h;
  std::vector<QString> picked;
  auto a = sheetOf({{std::nullopt, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}});
  a.removeOnSelect = true;
  a.onSelected = [&](const QString& v) { picked.push_back(v); };
  auto* sheet = h.show(new SelectionSheet<QString>(std::move(a)));

  // With removeOnSelect a pick starts the row's leave and leaves the sheet open while other
  // choices remain. Indexes do not shift while rows leave, so 0, 1 and 2 give a, b and c.
  sheet->pick(0);
  EXPECT_TRUE(sheet->leaving(0));
  EXPECT_EQ(h.pops, 0);
  // Short of the full leave, which the next test finds still running at 299 ms, so a is on its way
  // out when b is picked.
  h.clock->pumpFor(100ms);
  sheet->pick(1);
  EXPECT_TRUE(sheet->leaving(0));
  EXPECT_TRUE(sheet->leaving(1));
  sheet->pick(2);
  // Nothing is pumped after the third pick: onSelected and the close both happen inside pick(),
  // without waiting for the leaves.
  EXPECT_EQ(picked, (std::vector<QString>{"a", "b", "c"}));
  EXPECT_EQ(h.pops, 1) << "the last pick closes at once";
  EXPECT_EQ(sheet->closeRequests(), 1);
}

TEST(pickers, ALeftChoiceIsGoneForGoodAndALeaveAfterTheSheetChangesNothing) {
  SheetHost h;
  auto a = sheetOf({{QStringLiteral("Add"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}});
  a.removeOnSelect = true;
  auto* sheet = h.show(new SelectionSheet<QString>(std::move(a)));
  sheet->pick(0);
  // The leave is still running at 299 ms and over after the next pump. Only then does left() turn
  // true and the choice stop counting, so three choices become two.
  h.clock->pumpFor(299ms);
  EXPECT_FALSE(sheet->left(0));
  h.clock->pumpFor(50ms);
  h.clock->pumpUntilIdle();
  EXPECT_TRUE(sheet->left(0));
  EXPECT_EQ(sheet->matchingCount(), 2u);
  // Out of later search results too.
  sheet->handleSearch(QStringLiteral("a"));
  // Only b and c remain, and neither holds an "a". The section's header, Add, does, but a header
  // does not make its items match.
  EXPECT_EQ(sheet->matchingCount(), 0u);
  sheet->handleSearch(QString());

  // A leave still running when the sheet goes reports to no one.
  sheet->pick(1);
  // Deleted while b is leaving. The pump that follows goes past the end of that leave, so anything
  // still scheduled for the sheet would run on a deleted object.
  delete sheet;
  h.clock->pumpFor(400ms);
  EXPECT_EQ(h.pops, 0);
}

TEST(pickers, AValueInTwoSectionsMarksBothAndRevealsTheFirst) {
  SheetHost h;
  // Seoul becomes item 30 here, after Group 0 to Group 29, and item 0 of the second section.
  std::vector<QString> first = names("Group", 30);
  first.push_back(QStringLiteral("Seoul"));
  std::vector<QString> second{QStringLiteral("Seoul")};
  for (const QString& n : names("Proxy", 20)) second.push_back(n);
  auto a = sheetOf({{QStringLiteral("Groups"), first}, {QStringLiteral("Proxies"), second}});
  // Shared, because the arguments are moved into the sheet and the test still has to change the
  // value that selectedOf reads.
  auto current = std::make_shared<std::optional<QString>>(QStringLiteral("Seoul"));
  a.selectedOf = [current] { return *current; };
  auto* sheet = h.show(new SelectionSheet<QString>(std::move(a)));

  EXPECT_TRUE(sheet->rowSelected(0, 30));
  EXPECT_TRUE(sheet->rowSelected(1, 0));
  EXPECT_FALSE(sheet->rowSelected(0, 29));
  EXPECT_TRUE(sheet->rowIsFocusTarget(0, 30));
  EXPECT_FALSE(sheet->rowIsFocusTarget(1, 0));
  EXPECT_TRUE(sheet->revealed());

  // After the first frames the first Seoul is in view, with its check mark.
  h.clock->pumpUntilIdle();
  ui::ScrollView* view = sheet->scrollView();
  ASSERT_TRUE(view);
  EXPECT_GT(view->position().pixels(), 0);
  QWidget* row = sheet->rowWidget(0, 30);
  ASSERT_TRUE(row);
  // The row's top in the scroll view's coordinates. At least 0, and with the row's height added at
  // most the view's extent, means the whole row is in view and not just an edge of it.
  const double top = row->mapTo(view, QPoint(0, 0)).y();
  EXPECT_GE(top, 0);
  EXPECT_LE(top + row->height(), view->mainAxisExtent());
  EXPECT_TRUE(findViewFrom<ui::SelectionCheck>(row));
  EXPECT_FALSE(findViewFrom<ui::SelectionCheck>(sheet->rowWidget(0, 29)));

  // A later change moves the mark, not the list.
  const double offset = view->position().pixels();
  *current = QStringLiteral("Group 2");
  // refresh() reads selectedOf again. Group 2 sits near the top while the list is scrolled to item
  // 30, so a second reveal would change the offset.
  sheet->refresh();
  h.clock->pumpUntilIdle();
  EXPECT_DOUBLE_EQ(sheet->scrollView()->position().pixels(), offset);
  EXPECT_TRUE(sheet->rowSelected(0, 2));
  EXPECT_FALSE(sheet->rowSelected(0, 30));
}

TEST(pickers, NoSelectedValueMarksNothingAndScrollsNowhere) {
  SheetHost h;
  auto a = sheetOf({{std::nullopt, names("Proxy", 40)}});
  a.selectedOf = [] { return std::optional<QString>(QStringLiteral("Elsewhere")); };
  auto* sheet = h.show(new SelectionSheet<QString>(std::move(a)));
  h.clock->pumpUntilIdle();
  // A selected value that is in no section counts as none: there is no row to reveal, and the list
  // stays at its start.
  EXPECT_FALSE(sheet->revealed());
  EXPECT_DOUBLE_EQ(sheet->scrollView()->position().pixels(), 0);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_FALSE(sheet->rowSelected(0, i));
}

TEST(pickers, SearchIsOfferedOverNineItemsAndMatchesEveryTermInLabelOrSubtitle) {
  SheetHost h;
  // The threshold counts items over all sections: 4 + 5 = 9 is not enough, while the 7 + 3 = 10
  // below is.
  auto nine = h.show(new SelectionSheet<QString>(
      sheetOf({{QStringLiteral("A"), names("x", 4)}, {QStringLiteral("B"), names("y", 5)}})));
  EXPECT_FALSE(nine->offersSearch());
  EXPECT_FALSE(nine->scaffold()->args().searchState);
  delete nine;

  // Only the two tokyo entries get a subtitle. Osaka has none, so a query for osaka shadowsocks
  // leaves one term unmatched.
  auto shadow = [](QWidget*, const QString& v) -> std::optional<QString> {
    if (v.startsWith(QStringLiteral("tokyo"))) return QStringLiteral("Shadowsocks");
    return std::nullopt;
  };
  std::vector<QString> proxies{QStringLiteral("tokyo north"), QStringLiteral("tokyo south"), QStringLiteral("osaka")};
  auto* sheet = h.show(new SelectionSheet<QString>(
      sheetOf({{QStringLiteral("Groups"), names("group", 7)}, {QStringLiteral("Proxies"), proxies, shadow}})));
  EXPECT_TRUE(sheet->offersSearch());
  EXPECT_TRUE(sheet->scaffold()->args().searchState);

  struct Case {
    const char* query;
    std::size_t matches;
  };
  const Case cases[] = {
      {"NORTH  TOKYO", 1},            // both words, other order, capitals
      {"tokyo shadowsocks", 2},       // a term in the subtitle
      {"osaka shadowsocks", 0},       // every term must match
      {"  ", 10},                     // no terms: everything
      {"group 3", 1},
  };
  for (const Case& c : cases) {
    sheet->handleSearch(QString::fromLatin1(c.query));
    EXPECT_EQ(sheet->matchingCount(), c.matches) << c.query;
    // The threshold goes by the whole list and not by the matches; otherwise the field would go
    // away as soon as a query left fewer than ten.
    EXPECT_TRUE(sheet->offersSearch()) << c.query;
  }
  // A section left without items disappears with its header.
  sheet->handleSearch(QStringLiteral("osaka"));
  // Osaka is alone in the second section, whose number stays 1 though the first is not shown. A
  // shown row names its place in the arguments, which is also what rowWidget() takes.
  ASSERT_EQ(sheet->shownRows().size(), 1u);
  EXPECT_EQ(sheet->shownRows()[0].section, 1u);
  // Nothing matches: the no-results panel.
  sheet->handleSearch(QStringLiteral("nowhere"));
  h.clock->pumpUntilIdle();
  EXPECT_EQ(sheet->switcher()->slot(), ui::NullStatusSlot::noResults);
}

// Searching on a window bar, as a user does: a result pressed by the
// pointer is the pick; Return in the field picks the first result.
TEST(pickers, APressedSearchResultIsPickedAndReturnPicksTheFirst) {
  for (const auto& [byReturn, mobile] : {std::pair{false, false}, std::pair{false, true}, std::pair{true, false}}) {
    SheetHost h({700, 700}, mobile);
    // Qt reports no focus widget while no window of the application is active, and the keys below
    // are sent to whatever has the focus.
    QApplication::setActiveWindow(&h.window);
    std::vector<QString> picked;
    // Six and six make twelve items, over the threshold, so the search is there to be opened.
    auto args = sheetOf({{std::nullopt, names("Tokyo", 6)}, {QStringLiteral("More"), names("Osaka", 6)}});
    args.onSelected = [&](const QString& v) { picked.push_back(v); };
    auto* sheet = h.show(new SelectionSheet<QString>(args));
    ASSERT_TRUE(sheet->scaffold()->args().searchState);
    sheet->scaffold()->openSearch();
    h.clock->pumpUntilIdle();
    QWidget* field = QApplication::focusWidget();
    ASSERT_TRUE(field);
    for (const char c : std::string("osaka 3")) {
      // Each key to the field that has the keys then, as typing does.
      ASSERT_TRUE(QApplication::focusWidget()) << c;
      QTest::keyClick(QApplication::focusWidget(), c);
      // Frames come from the pumped clock and posted events from Qt's own queue. Both are let
      // through before the next key asks who has the focus.
      h.clock->pumpUntilIdle();
      QCoreApplication::processEvents();
    }
    const auto rows = sheet->shownRows();
    ASSERT_EQ(rows.size(), 1u);
    if (byReturn) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
      QWidget* row = sheet->rowWidget(rows[0].section, rows[0].index);
      ASSERT_TRUE(row);
      // The press goes to the window at the row's centre, not to the row itself, so Qt finds the
      // widget under the pointer. Something lying over the row would take the press and fail the
      // test.
      QWindow* handle = h.window.windowHandle();
      const QPoint at = row->mapTo(&h.window, row->rect().center());
      QTest::mouseMove(handle, at);
      QTest::mouseClick(handle, Qt::LeftButton, {}, at);
    }
    h.clock->pumpUntilIdle();
    EXPECT_EQ(picked, std::vector<QString>{QStringLiteral("Osaka 3")}) << byReturn << mobile;
  }
}

// Opened as callers open it (a sheet route whose pick closes it with the
// value): a search result picked by pointer or by Return closes the sheet
// with that value, the open search notwithstanding.
TEST(pickers, ASearchResultPickedInASheetRouteClosesItWithTheValue) {
  for (const auto& [byReturn, mobile] :
       {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
    ui::ScopedVirtualClock clock;
    testing_support::ScreenHost host({.size = {900, 700}, .mobile = mobile, .activate = true, .media = true});
    QApplication::setActiveWindow(host.get());
    // onSelected is set up before the sheet exists, so it holds this shared slot, which the
    // builder below fills. The QPointer turns null when the sheet is deleted, and a pick after
    // that does nothing.
    auto sheet = std::make_shared<QPointer<SelectionSheet<QString>>>();
    auto args = sheetOf({{std::nullopt, {QStringLiteral("DOMAIN"), QStringLiteral("DST_PORT"), QStringLiteral("GEOIP"),
                                         QStringLiteral("IP_CIDR"), QStringLiteral("MATCH"), QStringLiteral("NETWORK"),
                                         QStringLiteral("PROCESS_NAME"), QStringLiteral("SRC_PORT"),
                                         QStringLiteral("RULE_SET"), QStringLiteral("UID")}}});
    args.selectedOf = []() -> std::optional<QString> { return QStringLiteral("DOMAIN"); };
    args.onSelected = [sheet](const QString& v) {
      if (*sheet) closeRouteWith(*sheet, QVariant(v));
    };
    // The task ends when the route closes and carries the value given to closeRouteWith().
    Task<QVariant> shown = ui::showInSheet(host.home(), [args, sheet]() -> QWidget* {
      auto* s = new SelectionSheet<QString>(args);
      *sheet = s;
      return s;
    });
    clock->pumpUntilIdle();
    QCoreApplication::processEvents();
    clock->pumpUntilIdle();
    ASSERT_TRUE(*sheet);
    SelectionSheet<QString>* s = sheet->data();
    ASSERT_TRUE(s->scaffold()->args().searchState);
    s->scaffold()->openSearch();
    clock->pumpUntilIdle();
    // DST_P is found in DST_PORT alone; SRC_PORT shares only the ending, so a single row is left
    // to pick.
    for (const char c : std::string("DST_P")) {
      ASSERT_TRUE(QApplication::focusWidget()) << c;
      QTest::keyClick(QApplication::focusWidget(), c);
      clock->pumpUntilIdle();
      QCoreApplication::processEvents();
    }
    const auto rows = s->shownRows();
    ASSERT_EQ(rows.size(), 1u) << byReturn << mobile;
    if (byReturn) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
      QWidget* row = s->rowWidget(rows[0].section, rows[0].index);
      ASSERT_TRUE(row);
      QWindow* handle = host.get()->windowHandle();
      const QPoint at = row->mapTo(host.get(), row->rect().center());
      QTest::mouseMove(handle, at);
      QTest::mouseClick(handle, Qt::LeftButton, {}, at);
    }
    // Frames can post events and events can ask for frames, so closing gets several turns. The
    // number is fixed, which makes a sheet that stays open fail at isDone() instead of looping for
    // good.
    for (int i = 0; i < 4; ++i) {
      clock->pumpUntilIdle();
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(shown.isDone()) << "the pick left the sheet open: " << byReturn << mobile;
    EXPECT_EQ(shown.result(), QVariant(QStringLiteral("DST_PORT"))) << byReturn << mobile;
  }
}

TEST(pickers, EmptySheetsAndTheDeferredStatus) {
  SheetHost h;
  // No items, no empty text, no query: the empty list itself.
  auto* bare = h.show(new SelectionSheet<QString>(sheetOf({})));
  EXPECT_EQ(bare->switcher()->slot(), ui::NullStatusSlot::content);
  delete bare;
  auto a = sheetOf({});
  a.emptyText = QStringLiteral("No fonts");
  auto* withText = h.show(new SelectionSheet<QString>(std::move(a)));
  EXPECT_EQ(withText->switcher()->slot(), ui::NullStatusSlot::empty);
  delete withText;

  // A status hides the list, and shows only after 400 ms.
  auto b = sheetOf({{std::nullopt, names("font", 3)}});
  b.status = [] { return new ui::NullStatus(nullptr, QStringLiteral("Loading fonts")); };
  // Placed by hand, as show() would pump until idle and take the choice of how much time has
  // passed away from the test.
  auto* loading = new SelectionSheet<QString>(std::move(b));
  loading->setParent(&h.window);
  loading->setGeometry(h.window.rect());
  loading->show();
  h.window.show();
  // 300 ms falls before the 400 ms mark, when the panel is still blank; the next 150 ms make 450,
  // when the status shows.
  h.clock->pumpFor(300ms);
  EXPECT_TRUE(loading->switcher()->blank());
  h.clock->pumpFor(150ms);
  EXPECT_TRUE(loading->switcher()->showsLoadingStatus());
  EXPECT_FALSE(loading->revealed());
}

// --- list editor page ----------------------------------------------------------------

struct Rule {
  // What selection and deletion go by: the page gets it through idOf, and the delete callback
  // receives a list of these.
  int id;
  QString text;
  // Compares the text as well as the id. The rebuild test changes a text under an unchanged id and
  // expects that row to be built again.
  bool operator==(const Rule&) const = default;
};

// A list held by the "state", and what the page asked of it.
struct RuleState {
  // The page reads this through itemsOf, and the delete callback erases from it.
  std::vector<Rule> rules;
  // One entry for each delete that was confirmed, holding the ids it was given.
  std::vector<std::vector<int>> deletes;
  int adds = 0, quickEdits = 0;
  // The last (selecting, selected) each row was built with, by id.
  std::map<int, std::pair<bool, bool>> built;
  // Counts each call of the row builder. The tests compare differences, since the first layout has
  // already added to it.
  int builds = 0;
};

// The two switches leave out optional parts: without searchable there are no search texts and a
// query is ignored, and without menus there are no row menus and so no sort mode. The callbacks
// refer to the caller's state, which the test goes on reading and changing.
ListEditorPageArgs<Rule, int> editorOf(RuleState& state, bool searchable = true, bool menus = false) {
  ListEditorPageArgs<Rule, int> a;
  a.title = QStringLiteral("rules");
  // Returns a copy of the list. An empty optional would mean that it is still loading, which is a
  // different state from an empty list.
  a.itemsOf = [&state]() -> std::optional<std::vector<Rule>> { return state.rules; };
  a.itemBuilder = [&state](const Rule& r, const ListEditorRow& row) -> QWidget* {
    state.built[r.id] = {row.selecting, row.selected};
    ++state.builds;
    auto* w = new QWidget();
    // The same height as itemExtent below, so the row fits the extent the list reckons with.
    w->setMinimumHeight(48);
    return w;
  };
  a.onReorder = [](std::size_t, std::size_t) {};
  a.onAdd = [&state] { ++state.adds; };
  a.emptyText = QStringLiteral("No rules");
  a.itemExtent = 48;
  a.idOf = [](const Rule& r) { return r.id; };
  // Acts as the owner of the list would: notes the request, then erases the rules with these ids
  // at once.
  a.onDelete = [&state](const std::vector<int>& ids) {
    state.deletes.push_back(ids);
    std::erase_if(state.rules, [&](const Rule& r) { return std::find(ids.begin(), ids.end(), r.id) != ids.end(); });
  };
  if (searchable) a.searchTextsOf = [](const Rule& r) { return OptionalTexts{r.text.toStdString()}; };
  if (menus) a.menuEntriesOf = [](const Rule&) { return std::vector<ui::PopupMenuItem>{{.label = QStringLiteral("Edit")}}; };
  return a;
}

// Ids run from 10 to 14 so they cannot be mistaken for the row indexes 0 to 4: toggle(1) selects
// id 11. As for the queries used below, "direct" is in rows 0, 2 and 3, "reject" in row 1 and
// "match" in row 4.
RuleState fiveRules() {
  RuleState s;
  const char* texts[] = {"DOMAIN-SUFFIX,example.com,DIRECT", "DOMAIN-KEYWORD,ads,REJECT", "GEOIP,CN,DIRECT",
                         "IP-CIDR,10.0.0.0/8,DIRECT", "MATCH,Proxy"};
  for (int i = 0; i < 5; ++i) s.rules.push_back({10 + i, QString::fromLatin1(texts[i])});
  return s;
}

// The page reports its selection as strings, so the expected ids are written out as decimal text.
std::vector<QString> ids(std::initializer_list<int> v) {
  std::vector<QString> out;
  for (int i : v) out.push_back(QString::number(i));
  return out;
}

// Action 0 is Delete and action 1 is Select all; nullptr means there is no such action now. The
// pointer reaches into the scaffold's present arguments, so ask again after a change of selection
// or query instead of keeping it.
const ui::IconButtonData* selectionAction(ListEditorPageBase* page, int i) {
  const auto& actions = page->scaffold()->args().selectionActions;
  return static_cast<std::size_t>(i) < actions.size() ? &actions[i] : nullptr;
}

TEST(pickers, WithAQueryDeleteRemovesOnlyTheMatchingSelectedRowAndKeepsTheHiddenOnes) {
  SheetHost h;
  testing_support::ScopedDialogs dialogs;
  // The question is answered yes as soon as it is asked, so the delete is done when onPressed
  // returns and nothing needs pumping.
  dialogs->messageAnswer = true;
  RuleState state = fiveRules();
  auto* page = h.show(new ListEditorPage<Rule, int>(editorOf(state)));
  page->toggle(0);
  page->toggle(1);
  page->toggle(2);
  page->handleSearch(QStringLiteral("reject"));
  // The query narrows what is seen, not what is selected: three rows stay selected and only id 11
  // of them is visible, which is the one Delete acts on.
  EXPECT_EQ(page->liveSelection(), ids({10, 11, 12}));
  EXPECT_EQ(page->visibleSelection(), ids({11}));
  ASSERT_TRUE(selectionAction(page, 0));
  ASSERT_TRUE(selectionAction(page, 0)->onPressed) << "Delete is enabled";
  selectionAction(page, 0)->onPressed();

  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].body, QStringLiteral("Are you sure you want to delete the selected rules?"));
  EXPECT_TRUE(dialogs->messages[0].options.destructive);
  EXPECT_EQ(dialogs->messages[0].options.confirmText, QStringLiteral("Delete"));
  EXPECT_EQ(state.deletes, (std::vector<std::vector<int>>{{11}}));
  // The callback changed the list behind the page. Once it is read again, id 11 drops out of the
  // selection because no rule has it, and the other two keep selection mode on.
  page->refresh();
  EXPECT_EQ(page->liveSelection(), ids({10, 12}));
  EXPECT_TRUE(page->selecting());

  // Every selected row hidden by the search: Delete is disabled.
  page->handleSearch(QStringLiteral("match"));
  EXPECT_TRUE(page->visibleSelection().empty());
  // A disabled action is still in the list, with an empty onPressed.
  EXPECT_FALSE(selectionAction(page, 0)->onPressed);

  // "Cancel" changes nothing.
  dialogs->messageAnswer = false;
  // Without the query 10 and 12 are visible again, so there is something to delete and the
  // question is asked a second time; the refusal keeps it from reaching the callback.
  page->handleSearch(QString());
  page->deleteSelected();
  EXPECT_EQ(dialogs->messages.size(), 2u);
  EXPECT_EQ(state.deletes.size(), 1u);
  EXPECT_EQ(page->liveSelection(), ids({10, 12}));
}

TEST(pickers, ADeleteAnsweredAfterThePageWentChangesNothing) {
  VirtualScheduler time;
  ScopedScheduler installed(time);
  SheetHost h;
  // The question is answered when the page has gone.
  testing_support::RecordingDialogs dialogs;
  // Questions wait in held until the test completes them, which allows the page to be deleted in
  // between.
  dialogs.holdAnswers = true;
  RuleState state = fiveRules();
  auto args = editorOf(state);
  args.dialogs = &dialogs;
  auto* page = h.show(new ListEditorPage<Rule, int>(std::move(args)));
  page->toggle(0);
  page->deleteSelected();
  delete page;
  // The yes arrives with the page already gone, and running the scheduler gives whatever waited
  // for it the chance to go on. It must neither touch the page nor reach onDelete.
  for (auto& question : dialogs.held) question.complete(true);
  time.runUntilIdle();
  EXPECT_TRUE(state.deletes.empty());
  EXPECT_EQ(state.rules.size(), 5u);
}

TEST(pickers, SelectAllTogglesExactlyTheVisibleRows) {
  SheetHost h;
  RuleState state = fiveRules();
  auto* page = h.show(new ListEditorPage<Rule, int>(editorOf(state)));
  // Selects id 14, which the query then hides.
  page->toggle(4);
  page->handleSearch(QStringLiteral("direct"));
  EXPECT_EQ(page->visible(), (std::vector<std::size_t>{0, 2, 3}));
  ASSERT_TRUE(selectionAction(page, 1));
  // The first press puts the visible rows in place of the old selection, here 10, 12 and 13. The
  // second finds all of them selected and clears them, which ends selection mode and takes its
  // actions away.
  selectionAction(page, 1)->onPressed();
  EXPECT_EQ(page->liveSelection(), ids({10, 12, 13})) << "the hidden selected row is dropped";
  selectionAction(page, 1)->onPressed();
  EXPECT_TRUE(page->liveSelection().empty());
  EXPECT_FALSE(page->selecting());
  EXPECT_TRUE(page->scaffold()->args().selectionActions.empty());
}

TEST(pickers, SelectionFollowsTheItemsThatStillExist) {
  SheetHost h;
  RuleState state = fiveRules();
  auto* page = h.show(new ListEditorPage<Rule, int>(editorOf(state)));
  EXPECT_EQ(page->scaffold()->args().trailing.size(), 1u) << "the add button";
  page->toggle(1);
  page->toggle(3);
  EXPECT_TRUE(page->selecting());
  EXPECT_TRUE(page->scaffold()->args().trailing.empty()) << "no add button while selecting";
  EXPECT_EQ(page->scaffold()->args().selectionActions.size(), 2u);
  // Removed elsewhere: they no longer count, and selection mode ends.
  std::erase_if(state.rules, [](const Rule& r) { return r.id == 11 || r.id == 13; });
  page->refresh();
  EXPECT_FALSE(page->selecting());
  EXPECT_EQ(page->scaffold()->args().trailing.size(), 1u);
  // Coming back later does not bring the old selection back to life...
  // unless the id returns: ids are the identity.
  state.rules.push_back({11, QStringLiteral("DOMAIN-KEYWORD,ads,REJECT")});
  // The live selection is the marked ids that are found in the list, so a mark outlasts its item:
  // 11 is selected again once a rule has that id, and 13 stays out.
  page->refresh();
  EXPECT_EQ(page->liveSelection(), ids({11}));
}

TEST(pickers, SortModeOnlyWithRowMenusNothingSelectedAndTwoRows) {
  struct Case {
    bool menus;
    int rows;
    bool select;
    bool sortable;
  };
  // Each case that is not sortable breaks one condition and keeps the other two: no menus, too few
  // rows, or a row selected.
  const Case cases[] = {{true, 2, false, true}, {false, 5, false, false}, {true, 1, false, false},
                        {true, 5, true, false}, {true, 0, false, false}};
  for (const Case& c : cases) {
    SheetHost h;
    RuleState state = fiveRules();
    // The counts go up to five, so this only cuts the list.
    state.rules.resize(static_cast<std::size_t>(c.rows));
    auto* page = h.show(new ListEditorPage<Rule, int>(editorOf(state, true, c.menus)));
    if (c.select) page->toggle(0);
    EXPECT_EQ(page->sortable(), c.sortable) << c.menus << c.rows << c.select;
    EXPECT_EQ(page->scaffold()->args().sortable, c.sortable) << c.menus << c.rows << c.select;
  }
}

TEST(pickers, WhileSearchingTheListIsPlainAndRowsCannotBeDragged) {
  SheetHost h;
  RuleState state = fiveRules();
  auto* page = h.show(new ListEditorPage<Rule, int>(editorOf(state)));
  EXPECT_TRUE(page->listReorders());
  // The visible rows are now items 0, 2 and 3, so a row's place on screen no longer tells its
  // place in the list. Reordering comes back when the query is cleared.
  page->handleSearch(QStringLiteral("direct"));
  EXPECT_TRUE(page->searching());
  EXPECT_FALSE(page->listReorders());
  page->handleSearch(QString());
  EXPECT_TRUE(page->listReorders());

  // Without search texts a typed query changes nothing.
  SheetHost h2;
  RuleState plain = fiveRules();
  auto* unsearched = h2.show(new ListEditorPage<Rule, int>(editorOf(plain, false)));
  EXPECT_FALSE(unsearched->scaffold()->args().searchState);
  unsearched->handleSearch(QStringLiteral("direct"));
  EXPECT_FALSE(unsearched->searching());
  EXPECT_EQ(unsearched->visible().size(), 5u);
}

TEST(pickers, RowsAreBuiltAgainOnlyWhenTheirValuesChangeAndShowTheirSelection) {
  SheetHost h;
  RuleState state = fiveRules();
  auto* page = h.show(new ListEditorPage<Rule, int>(editorOf(state)));
  h.clock->pumpUntilIdle();
  // Five rows of 48 make 240, well within the 600 of the window, so none is left unbuilt for being
  // out of view.
  ASSERT_EQ(state.built.size(), 5u);
  EXPECT_EQ(state.built[11], std::make_pair(false, false));

  // The first selection changes every row (selecting), ...
  page->toggle(1);
  h.clock->pumpUntilIdle();
  for (int id = 10; id < 15; ++id) EXPECT_TRUE(state.built[id].first) << id;
  EXPECT_EQ(state.built[11], std::make_pair(true, true));
  EXPECT_TRUE(page->rowWidget(1));
  // ... a second one only its own row.
  const int before = state.builds;
  page->toggle(3);
  h.clock->pumpUntilIdle();
  EXPECT_EQ(state.builds, before + 1);
  EXPECT_EQ(state.built[13], std::make_pair(true, true));

  // The same items read again rebuild nothing; a changed item its row.
  const int settled = state.builds;
  page->refresh();
  EXPECT_EQ(state.builds, settled);
  // The id stays 12, so only the text tells the page that this row has to be built again.
  state.rules[2].text = QStringLiteral("GEOIP,US,Proxy");
  page->refresh();
  h.clock->pumpUntilIdle();
  EXPECT_EQ(state.builds, settled + 1);
}

TEST(pickers, APageSelectedBeforeItIsPlacedShowsItsRowsAndNoEmptyPanel) {
  SheetHost h;
  RuleState state = fiveRules();
  auto* page = new ListEditorPage<Rule, int>(editorOf(state));
  // Selected with no parent and no size yet, so the first build of the rows has to carry the
  // selection already.
  page->toggle(1);
  page->toggle(3);
  h.show(page);
  EXPECT_EQ(page->switcher()->slot(), ui::NullStatusSlot::content);
  // A panel may exist in the tree as long as it is not seen. isVisibleTo(page) answers that
  // whether or not the window itself is on screen.
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (auto* status = dynamic_cast<ui::NullStatus*>(w)) {
      EXPECT_FALSE(status->isVisibleTo(page));
    }
  }
  EXPECT_EQ(state.built[11], std::make_pair(true, true));
  // Id 12 is not selected, but it is built knowing that the page is selecting.
  EXPECT_EQ(state.built[12], std::make_pair(true, false));
  ASSERT_TRUE(page->rowWidget(1));
  EXPECT_TRUE(page->rowWidget(1)->isVisibleTo(page));
}

TEST(pickers, TheAddButtonAddsAtOnceOrOpensAMenu) {
  SheetHost h;
  int adds = 0, quick = 0;
  // The values are the add callback, the quick edit callback and further menu entries. With only
  // the first the button adds at once; either of the others is enough to turn it into a menu.
  ListEditorAddAction direct({[&] { ++adds; }, nullptr, {}});
  EXPECT_FALSE(direct.opensMenu());
  EXPECT_TRUE(direct.menuEntries().empty());

  ListEditorAddAction withQuick({[&] { ++adds; }, [&] { ++quick; }, {}});
  ASSERT_TRUE(withQuick.opensMenu());
  auto entries = withQuick.menuEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].label, QStringLiteral("Add"));
  EXPECT_EQ(entries[1].label, QStringLiteral("Quick edit"));
  // The entries run the callbacks given above, so each count goes up by one.
  entries[0].action();
  entries[1].action();
  EXPECT_EQ(adds, 1);
  EXPECT_EQ(quick, 1);

  // No entry is made for the absent quick edit: Add stays first and the preset follows it
  // directly.
  ListEditorAddAction withPresets({[&] { ++adds; }, nullptr, {{.label = QStringLiteral("From a preset")}}});
  ASSERT_TRUE(withPresets.opensMenu());
  entries = withPresets.menuEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].label, QStringLiteral("Add"));
  EXPECT_EQ(entries[1].label, QStringLiteral("From a preset"));
}

TEST(pickers, ListEditorEmptyLoadingAndNoResultPanels) {
  SheetHost h;
  RuleState state;
  bool loaded = false;
  auto a = editorOf(state);
  // Tells apart two states that both have no rows: nullopt while loading, and an empty list once
  // loaded.
  a.itemsOf = [&]() -> std::optional<std::vector<Rule>> {
    if (!loaded) return std::nullopt;
    return state.rules;
  };
  auto* page = new ListEditorPage<Rule, int>(std::move(a));
  // Placed by hand, as with the loading sheet above, so that the test decides how long the page
  // has been loading.
  page->setParent(&h.window);
  page->setGeometry(h.window.rect());
  page->show();
  h.window.show();
  h.clock->pumpFor(450ms);
  EXPECT_TRUE(page->loading());
  EXPECT_EQ(page->switcher()->slot(), ui::NullStatusSlot::loading);
  loaded = true;
  page->refresh();
  h.clock->pumpUntilIdle();
  EXPECT_EQ(page->switcher()->slot(), ui::NullStatusSlot::empty);
  state.rules = fiveRules().rules;
  page->refresh();
  // The list now has five rules and the query matches none, which gives the no-results panel; the
  // empty panel is for a list that has no items of its own.
  page->handleSearch(QStringLiteral("nowhere"));
  h.clock->pumpUntilIdle();
  EXPECT_EQ(page->switcher()->slot(), ui::NullStatusSlot::noResults);
}

}  // namespace
}  // namespace quorvex::views
