/*
 * Builds five debug pages from fixed data, so that page parts can be looked at without real
 * content. registerDebugRoutes ties each path to a builder function, which fills an argument
 * struct, creates the page and returns it. The builders ignore the services, and two of them read
 * a query argument that puts the page into a certain starting state. Data that callbacks change or
 * share is held by shared pointers captured in them, so it outlives the builder call. Three of the
 * pages stack their content in a SampleColumn.
 */
#include "app/views/debug_samples.h"

#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/views/app_glyphs.h"
#include "app/views/error_banner.h"
#include "app/views/list_item.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"
#include "app/views/list_editor_page.h"
#include "app/views/selection_sheet.h"
#include "app/views/subscription_views.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/buttons/styled_text.h"

#include <memory>

#include <algorithm>
#include <QDateTime>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <vector>

namespace quorvex::views {

namespace {

// Rows top to bottom below the bar, 16 apart; a group's rows touch (their
// separators part them).
class SampleColumn : public ui::View {
 public:
  explicit SampleColumn(QWidget* parent = nullptr) : ui::View(parent) {}
  // The column becomes the child's parent and so its owner. Qt hides a widget when its parent
  // changes, which is why show() follows. Children are placed in the order they are added, and
  // nothing is positioned until the next layout.
  void add(QWidget* child) {
    child->setParent(this);
    children_.push_back(child);
    child->show();
  }
  // A row of a group: its own host carries its place in the group.
  void addGrouped(QWidget* row, ui::ItemPosition position) {
    // The host, not the row, becomes the column's child, so it is the host that goes into grouped_
    // for place() to recognise. The position is set before the row is put in, so the row has it
    // from the start.
    auto* host = new ui::SingleChildView();
    ui::ItemPositionProvider::place(host, position);
    host->setChild(row);
    add(host);
    grouped_.push_back(host);
  }

 protected:
  void layoutChildren() override { place(); }
  // The top padding is looked up from this widget's surroundings, so a change there has to move
  // the rows even if the column keeps its size.
  void dependenciesChanged() override {
    ui::View::dependenciesChanged();
    place();
  }

 private:
  void place() {
    constexpr double kSide = 16;
    double y = ui::contentTopPadding(this);
    // Clamped because a column narrower than the two margins, such as one not yet sized, would
    // otherwise give a negative width.
    const double w = std::max(0.0, width() - 2 * kSide);
    for (std::size_t i = 0; i < children_.size(); ++i) {
      QWidget* c = children_[i];
      if (!c) continue;
      // Each child gets exactly the width w and may be as tall as it likes; the measured height
      // then decides where the next one starts.
      const QSizeF s = ui::measureWidget(c, ui::BoxConstraints{w, w, 0, ui::BoxConstraints::kInfinity});
      // Only the geometry is rounded to whole pixels. y keeps the fractional heights, so rounding
      // errors do not add up down the list.
      c->setGeometry(QRectF(kSide, y, w, s.height()).toRect());
      // Two grouped neighbours touch even if they were meant for different groups, so an ungrouped
      // child has to stand between two groups to part them. After the last row of a group the
      // usual 16 applies again.
      const bool nextInGroup = i + 1 < children_.size() && isGrouped(c) && isGrouped(children_[i + 1]);
      y += s.height() + (nextInGroup ? 0 : 16);
    }
  }
  bool isGrouped(const QWidget* w) const {
    return std::find(grouped_.begin(), grouped_.end(), w) != grouped_.end();
  }
  // QPointer turns null when a widget is deleted elsewhere, and place() then skips the entry.
  std::vector<QPointer<QWidget>> children_;
  // The hosts made by addGrouped, each of which is also in children_.
  std::vector<QPointer<QWidget>> grouped_;
};

ui::IconButtonData sampleAction(ui::GlyphPtr glyph, const char* tooltip, bool loading = false, bool selected = false) {
  ui::IconButtonData d;
  d.glyph = std::move(glyph);
  d.tooltip = QString::fromUtf8(tooltip);
  // Pressing does nothing: the samples show the look of the actions, not an effect.
  d.onPressed = [] {};
  d.isLoading = loading;
  d.isSelected = selected;
  return d;
}

// The widget is returned without a parent, so the caller has to hand it to something that takes
// ownership.
QWidget* caption(const QString& text) {
  return new ui::EmojiText(text, std::nullopt, 3);
}

// The subscription figures as cards and sheets show them: one half used
// with an expiry in a month, one over its total, and the detail list.
QWidget* subscriptionSample(const AppServices&, const RouteArgs&) {
  // The LL suffix makes the product 64 bits wide, as 100 times this value would overflow a 32-bit
  // integer.
  constexpr std::int64_t gb = 1024LL * 1024 * 1024;
  // Seconds since the epoch, 30 times 86400 ahead of now. ChipTitle below takes a QDateTime for
  // the same moment instead.
  const std::int64_t inAMonth = QDateTime::currentSecsSinceEpoch() + 30 * 86400;
  auto* body = new SampleColumn();
  body->add(new ChipTitle({.title = QStringLiteral("Subscription"), .chipLabel = QStringLiteral("12"),
                           .expireDate = QDateTime::currentDateTime().addDays(30)}));
  // 20 and 30 used out of 100 make the half-used case.
  body->add(new SubscriptionInfoView(SubscriptionInfo{20 * gb, 30 * gb, 100 * gb, inAMonth}));
  // 90 and 30 add up to 120 of 100, the case over its total, here with 0 in place of an expiry
  // time.
  body->add(new SubscriptionInfoView(SubscriptionInfo{90 * gb, 30 * gb, 100 * gb, 0}));
  body->add(new SubscriptionInfoDetailView(SubscriptionInfo{20 * gb, 30 * gb, 100 * gb, inAMonth}));
  ScaffoldArgs args;
  args.title = QStringLiteral("Subscription");
  args.body = body;
  return new Scaffold(std::move(args));
}

QWidget* scaffoldSample(const AppServices&, const RouteArgs&) {
  auto* body = new SampleColumn();
  body->add(caption(QStringLiteral("Five bar actions: the first two stay, the rest fold into \"More\" "
                                   "(a loading one as a disabled entry, a selected one checked).")));
  body->add(new ErrorBanner(QStringLiteral("The subscription answered 403: check its address and key.")));
  body->add(caption(QStringLiteral("The five row kinds, grouped:")));
  // The pointers in this list own nothing; the rows get their parents in the loop below, where
  // addGrouped puts each into a host.
  const std::vector<ListItem*> rows{
      ListItem::open(caption(QStringLiteral("Overrides")), [] { return new QWidget(); },
                     {.subtitle = caption(QStringLiteral("Ports, DNS and rules"))}),
      ListItem::input(QStringLiteral("Port"), [](std::optional<QString>) {}, caption(QStringLiteral("7890")),
                      caption(QStringLiteral("Mixed port")), QStringLiteral("7890")),
      ListItem::toggle([](bool) {}, caption(QStringLiteral("Allow LAN")), true),
      ListItem::options<QString>([](const QString&) {}, {QStringLiteral("Rule"), QStringLiteral("Global"),
                                                         QStringLiteral("Direct")},
                                 [](const QString& v) { return v; }, caption(QStringLiteral("Mode")),
                                 QStringLiteral("Rule")),
      new ListItem({.title = caption(QStringLiteral("Check for updates"))}, [] {})};
  // The place in the group is derived from the index and the row count, so a row added to the list
  // above needs no other change.
  for (std::size_t i = 0; i < rows.size(); ++i) body->addGrouped(rows[i], ui::itemPositionOf(i, rows.size()));

  ScaffoldArgs args;
  args.title = QStringLiteral("Scaffold");
  args.body = body;
  // The loading and the selected action stand third and fourth so that they fall among the folded
  // ones. Moving them to the front would leave the disabled and checked menu entries unshown.
  args.actions = {sampleAction(AppGlyphs::chevronRight(), "Open"), sampleAction(AppGlyphs::chevronUpDown(), "Order"),
                  sampleAction(AppGlyphs::errorSign(), "Check", true),
                  sampleAction(AppGlyphs::playPause(0), "Start", false, true),
                  sampleAction(AppGlyphs::playPause(1), "Pause")};
  ui::PopupMenuItem about;
  about.label = QStringLiteral("About this sample");
  about.action = [] {};
  args.menuItems = {about};
  // The handler ignores the text, so the search can be opened here but filters nothing.
  args.searchState = AppBarSearchState{[](const QString&) {}, std::nullopt};
  return new Scaffold(std::move(args));
}

// The order matters: searchSample pairs its rows with these names by index.
const std::vector<QString>& sampleNames() {
  static const std::vector<QString> names{
      "Tokyo 01", "Tokyo 02", "Osaka", "Singapore", "Hong Kong", "Frankfurt", "Amsterdam", "London", "Paris",
      "New York", "Los Angeles", "Seoul", "Sydney", "Toronto", "Stockholm", "Warsaw", "Istanbul", "Dubai"};
  return names;
}

// Opens the page's search once the page has its final place: the route
// facility sizes the window after the page is built, and the search may
// move from the foot to the bar meanwhile. A docked field takes the focus
// on every new place; a bar search opens once (it may then be closed).
class OpenSearchWhenPlaced : public QObject {
 public:
  // The page is the parent, so this helper is deleted with it and page_ needs no guard.
  explicit OpenSearchWhenPlaced(Scaffold* page) : QObject(page), page_(page) { page->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The zero timer runs apply() after the current event has been dealt with, when the page's
    // layout can be read. Several events may queue several calls, which the checks in apply()
    // tolerate. Passing this as the context drops a pending call if the helper is deleted.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
      QTimer::singleShot(0, this, [this] { apply(); });
    // The event is only observed; returning true would keep it from the page.
    return false;
  }

 private:
  void apply() {
    // A page that is not ready returns without setting opened_, so the next resize or show tries
    // again.
    if (opened_ || !page_->isVisible() || !page_->frame() || !page_->appBarState()) return;
    if (page_->appBarState()->searching()) return;
    // Set before openSearch() so that a resize caused by the opening cannot open the search again.
    // A docked search leaves it false, which lets later events through.
    if (!page_->sheetForm().dockedSearch) opened_ = true;
    page_->openSearch();
  }
  Scaffold* page_;
  bool opened_ = false;
};

// A long list in a page that can be searched; `?open=1` opens the search.
QWidget* searchSample(const AppServices&, const RouteArgs& args) {
  auto* body = new SampleColumn();
  // Shared with the search callback, which runs long after this function has returned. Every name
  // adds exactly one entry, in order, so index i means the same here and in sampleNames().
  auto rows = std::make_shared<std::vector<QPointer<QWidget>>>();
  for (const QString& name : sampleNames()) {
    auto* row = caption(name);
    body->add(row);
    rows->push_back(row);
  }
  ScaffoldArgs a;
  a.title = QStringLiteral("Search");
  a.body = body;
  a.actions = {sampleAction(AppGlyphs::sort(), "Order")};
  a.searchActions = {sampleAction(AppGlyphs::chevronUpDown(), "Order")};
  a.searchState = AppBarSearchState{[rows](const QString& text) {
                                      const SearchQuery q(text.toStdString());
                                      // The query is built once for each text and tested against
                                      // every name, so rows hidden by an earlier text come back
                                      // when they match again. Rows already deleted are skipped.
                                      for (std::size_t i = 0; i < rows->size(); ++i)
                                        if (QWidget* w = (*rows)[i])
                                          w->setVisible(q.matches({sampleNames()[i].toStdString()}));
                                    },
                                    std::nullopt};
  auto* scaffold = new Scaffold(std::move(a));
  // The helper needs no owner here, since it makes itself a child of the scaffold.
  if (args.value("open") == std::string("1")) new OpenSearchWhenPlaced(scaffold);
  return scaffold;
}

// A sheet of two sections with the current value far down the list.
QWidget* selectionSample(const AppServices&, const RouteArgs&) {
  SelectionSheetArgs<QString> a;
  a.title = QStringLiteral("Dialer proxy");
  const auto& names = sampleNames();
  a.sections.push_back({QStringLiteral("Groups"), {QStringLiteral("Auto"), QStringLiteral("Fallback")}, nullptr});
  // The function gives an extra text only for names starting with T, so the section holds rows
  // with and without one: Tokyo 01, Tokyo 02 and Toronto have it.
  a.sections.push_back({QStringLiteral("Proxies"), names, [](QWidget*, const QString& name) -> std::optional<QString> {
                          return name.startsWith('T') ? std::optional<QString>(QStringLiteral("Shadowsocks")) : std::nullopt;
                        }});
  a.labelOf = [](const QString& v) { return v; };
  // Both callbacks below share this string, so a choice made in the sheet is what selectedOf
  // reports next. Seoul is the twelfth proxy, after the two groups.
  auto current = std::make_shared<QString>(QStringLiteral("Seoul"));
  a.selectedOf = [current]() -> std::optional<QString> { return *current; };
  a.onSelected = [current](const QString& v) { *current = v; };
  return new SelectionSheet<QString>(std::move(a));
}

// The id identifies a rule while its position changes, so deletion still finds the right one after
// a reorder, and two rules with equal text stay distinct.
struct SampleRule {
  int id;
  QString text;
  bool operator==(const SampleRule&) const = default;
};

// Rules edited in place; `?select=1` starts with two rows selected.
QWidget* listEditorSample(const AppServices&, const RouteArgs& args) {
  auto rules = std::make_shared<std::vector<SampleRule>>();
  int id = 0;
  for (const char* r : {"DOMAIN-SUFFIX,example.com,DIRECT", "DOMAIN-KEYWORD,ads,REJECT", "GEOIP,CN,DIRECT",
                        "IP-CIDR,10.0.0.0/8,DIRECT", "DOMAIN,api.example.org,Proxy", "MATCH,Proxy"})
    rules->push_back({id++, QString::fromLatin1(r)});
  // The callbacks need the page before it exists, so they capture this holder, which is filled
  // once the editor has been made. The QPointer inside does not own the page and reads as null
  // before that and after its deletion.
  auto page = std::make_shared<QPointer<ListEditorPageBase>>();
  ListEditorPageArgs<SampleRule, int> a;
  a.title = QStringLiteral("Rules");
  // Returns a copy of the list, so the page sees later changes only when it asks again; this is
  // why onReorder and onDelete end with refresh().
  a.itemsOf = [rules]() -> std::optional<std::vector<SampleRule>> { return *rules; };
  // The selecting row's look: its check box, filled while selected.
  a.itemBuilder = [](const SampleRule& rule, const ListEditorRow& row) -> QWidget* {
    ui::SelectedDecorationListItem::Args item;
    item.title = new ui::StyledText(rule.text, std::nullopt, 1);
    item.selected = row.selected;
    item.selecting = row.selecting;
    // The toggle and the tap do the same, so a tap on the row also changes its selection.
    item.onToggle = row.toggle;
    item.onTap = row.toggle;
    return new ui::SelectedDecorationListItem(std::move(item));
  };
  a.onReorder = [rules, page](std::size_t from, std::size_t to) {
    // Copied before the erase, which would destroy the element. from must be a valid index.
    const SampleRule moved = (*rules)[from];
    rules->erase(rules->begin() + static_cast<std::ptrdiff_t>(from));
    // to counts positions after the removal: moving A from 0 to 2 in A, B, C, D leaves B, C, D and
    // then gives B, C, A, D. The clamp turns a larger value into an append.
    rules->insert(rules->begin() + static_cast<std::ptrdiff_t>(std::min(to, rules->size())), moved);
    if (*page) (*page)->refresh();
  };
  a.onAdd = [] {};
  a.onQuickEdit = [] {};
  a.emptyText = QStringLiteral("No rules");
  a.idOf = [](const SampleRule& r) { return r.id; };
  a.onDelete = [rules, page](const std::vector<int>& ids) {
    // Ids that match no rule are ignored, and the remaining rules keep their order.
    std::erase_if(*rules, [&](const SampleRule& r) { return std::find(ids.begin(), ids.end(), r.id) != ids.end(); });
    if (*page) (*page)->refresh();
  };
  a.searchTextsOf = [](const SampleRule& r) { return OptionalTexts{r.text.toStdString()}; };
  auto* editor = new ListEditorPage<SampleRule, int>(std::move(a));
  *page = editor;
  if (args.value("select") == std::string("1")) {
    // Ids start at 0 and still equal the positions here, so 1 and 3 are the second and fourth
    // rules.
    editor->toggle(1);
    editor->toggle(3);
  }
  return editor;
}

}  // namespace

// Only the functions are handed over, so no sample page is built here. The routes are unknown to
// the table until this has run.
void registerDebugRoutes() {
  routeTable().add({"tools/debug/scaffold", scaffoldSample});
  routeTable().add({"tools/debug/search", searchSample});
  routeTable().add({"tools/debug/selection", selectionSample});
  routeTable().add({"tools/debug/list-editor", listEditorSample});
  routeTable().add({"tools/debug/subscription", subscriptionSample});
}

}  // namespace quorvex::views
