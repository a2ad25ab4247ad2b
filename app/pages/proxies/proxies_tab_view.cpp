/*
 * Shows proxy groups as a strip of tabs over a pager with one scrolling page of cards per group.
 * State cells feed sync(), which swaps the tab controller when the list of names changes and then
 * updates the pages, or shows an empty status instead. The strip and the pager share that
 * controller, so a tap, a swipe or a pick from the overflow menu moves both, and its listener
 * reports the current group back through an action. Group data and names arrive separately, so
 * pages are built just while the two lists agree. Scroll controllers are kept by group name and
 * outlive a rebuilt pager.
 */
#include "app/pages/proxies/proxies_tab_view.h"

#include "app/l10n/app_localizations.h"
#include "app/models/view_states.h"
#include "app/pages/proxies/proxies_text.h"
#include "app/pages/proxies/proxy_card.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/proxies_view.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/navigation/tab_view.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/ui_toolkit/tonal/tonal_metrics.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/null_status_illustration.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace quorvex::pages {

namespace {

constexpr double kGap = 8;
// Used by the card lists and by the tab strip alike, so the first tab lines up with the left edge
// of the cards.
constexpr double kPageSide = 16;
constexpr double kStripGap = 16;
constexpr double kTabPadding = 16;
constexpr double kTabMinWidth = 64;
constexpr double kFade = 24;

// Keeps the order of the groups, so comparing the result with names_ detects a reordering as well
// as an added or removed group.
std::vector<std::string> namesOf(const std::vector<Group>& groups) {
  std::vector<std::string> out;
  for (const Group& g : groups) out.push_back(g.name);
  return out;
}

ui::NullStatus* makeEmpty(QWidget* context, bool searching, QWidget* parent) {
  const QString title = searching ? ui::UiLocalizations::of(context).noSearchResults()
                                  : textsOf(context).noProxiesYet();
  auto* s = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::proxies), title);
  s->setParent(parent);
  return s;
}

}  // namespace

// Does nothing while no view is attached to the controller. The target is clamped to the scroll
// range, so a row near the end scrolls as far as the list goes instead of past it.
void animateScrollTo(ui::ScrollController& controller, double offset) {
  ui::ScrollView* view = controller.view();
  if (!view) return;
  const ui::ScrollPosition& p = view->position();
  view->animateTo(proxies::clampScrollTarget(offset, p.minScrollExtent(), p.maxScrollExtent()),
                  std::chrono::milliseconds(300), ui::Curves::easeOutCubic());
}

// ---- ProxiesTabView ---------------------------------------------------------------------------

ProxiesTabView::ProxiesTabView(const views::AppServices& services, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells) {
  // Made before the watches below, because their callbacks reach tabs_ through sync() and
  // resizeEvent().
  tabs_ = new GroupTabs(this);
  bindings_.watch(state::proxiesTabStateProvider, [this](const ProxiesTabState& s) {
    groups_ = s.groups;
    currentName_ = s.currentGroupName;
    cardType_ = s.proxyCardType;
    sync();
  });
  bindings_.watch(state::proxiesTabControllerStateProvider, [this](const ProxiesTabControllerState&) { sync(); });
  bindings_.watchField(state::proxiesStyleSettingProvider, &ProxiesStyleProps::layout, [this](ProxiesLayout l) {
    layout_ = l;
    // A layout change can alter the column count. resizeEvent() works the count out again and
    // rebuilds the pages if it differs; it ignores its event, so null is fine here.
    resizeEvent(nullptr);
  });
  bindings_.watch(state::queryProvider(QueryTag::proxies), [this](const std::string& q) {
    const bool searching = !q.empty();
    // Typing more letters into a running search changes nothing here: what matters is the step
    // between an empty and a non-empty query, which selects the title of the empty status.
    if (searching == searching_) return;
    searching_ = searching;
    if (empty_) {
      delete empty_;
      empty_ = nullptr;
      showEmpty(true);
    }
  });
}

ProxiesTabView::~ProxiesTabView() {
  // Cleared first so that no cell callback runs on a view being torn down. The child widgets go
  // later, in the QWidget destructor, when controller_ is already destroyed; this is why GroupTabs
  // checks a lifetime token before touching it.
  bindings_.clear();
  if (controller_) {
    if (controllerListenerId_) controller_->removeListener(controllerListenerId_);
    controller_->dispose();
  }
}

std::optional<Group> ProxiesTabView::currentGroup() const {
  if (!controller_) return std::nullopt;
  const int i = controller_->index();
  // groups_ can be shorter than the controller's range, for example when a search empties it while
  // the old controller stays in place. The result is then nullopt, and callers do nothing.
  if (i < 0 || static_cast<std::size_t>(i) >= groups_.size()) return std::nullopt;
  return groups_[static_cast<std::size_t>(i)];
}

void ProxiesTabView::delayTestCurrentGroup() {
  const auto group = currentGroup();
  if (!group) return;
  // The task captures copies of the services and the name, so it depends neither on this view nor
  // on groups_, which may change while the test runs.
  const views::AppServices services = services_;
  const std::string name = group->name;
  detach(services.run([services, name] { return services.action(state::proxiesActionProvider).delayTestPageGroup(name); }));
}

void ProxiesTabView::scrollToGroupSelected() {
  const auto group = currentGroup();
  if (!group) return;
  const auto it = scrollControllers_.find(group->name);
  if (it == scrollControllers_.end()) return;
  const auto& selected = services_.cells.read(state::selectedProxyNameProvider(group->name));
  // Computed with the same card type and text lines as the pages use for their row extent, so the
  // offset found below falls on a real row of the list.
  const double extent = proxies::getRowExtent(cardType_, cardLinesAt(this));
  if (auto offset = proxies::selectedRowOffset(columns_, group->all, selected.value_or(""), extent))
    animateScrollTo(*it->second, *offset);
}

void ProxiesTabView::sync() {
  const ProxiesTabControllerState& cs = services_.cells.read(state::proxiesTabControllerStateProvider);
  // An empty name list keeps the present controller and its tab, so a search without results does
  // not reset the position.
  if (!cs.groupNames.empty() && cs.groupNames != names_) {
    // A new list of names: a new controller at the current group.
    if (controller_) {
      if (controllerListenerId_) controller_->removeListener(controllerListenerId_);
      controller_->dispose();
    }
    names_ = cs.groupNames;
    // With names A, B, C and current name B the index becomes 1. A missing or unknown current name
    // falls back to 0.
    int index = 0;
    if (cs.currentGroupName) {
      const auto it = std::find(names_.begin(), names_.end(), *cs.currentGroupName);
      if (it != names_.end()) index = static_cast<int>(it - names_.begin());
    }
    auto next = std::make_unique<ui::TabController>(index, static_cast<int>(names_.size()), this);
    ui::TabController* c = next.get();
    // Keeps the old controller allocated until this block ends, since tabs_ and pager_ still point
    // to it until they are switched over or deleted below.
    std::unique_ptr<ui::TabController> old = std::move(controller_);
    controller_ = std::move(next);
    controllerListenerId_ = c->addListener([this] { controllerListener(std::nullopt); }, this);
    tabs_->setController(c, names_);
    if (pager_) {
      // The pager was built on the old controller, so it cannot be reused. pages_ holds plain
      // pointers to its pages and is emptied along with it; rebuildPages() then takes its building
      // branch.
      delete pager_;
      pager_ = nullptr;
      pages_.clear();
    }
    // Reports the starting tab explicitly. If the stored current name was not in the list, this
    // passes on the first name in its place.
    controllerListener(index);
  }
  // The two watched cells can change one after the other. While their names differ the existing
  // pages are left as they are, and the callback for the second cell brings the lists together.
  const bool matches = controller_ && namesOf(groups_) == names_;
  if (matches) rebuildPages();
  showEmpty(groups_.empty() || !controller_);
  resizeEvent(nullptr);
}

// Without an index it reads the controller's present one. The name is looked up now, so a further
// tab change before the timer fires does not alter what this call reports.
void ProxiesTabView::controllerListener(std::optional<int> index) {
  if (!controller_) return;
  const int i = index.value_or(controller_->index());
  if (i < 0 || static_cast<std::size_t>(i) >= names_.size()) return;
  const std::string name = names_[static_cast<std::size_t>(i)];
  const views::AppServices services = services_;
  // Deferred to the event loop because the update can change the watched state and so re-enter
  // sync(), which may replace the controller that is still notifying. Having this view as context
  // drops the call if the view is destroyed first.
  QTimer::singleShot(0, this, [services, name] {
    services.action(state::proxiesActionProvider).updateCurrentGroupName(name);
  });
}

void ProxiesTabView::rebuildPages() {
  // One page per tab: a group list the controller does not follow yet (a
  // search that left nothing, names not yet taken over) builds no pager.
  if (!controller_ || namesOf(groups_) != names_) return;
  const auto profileId = services_.cells.read(state::currentProfileIdProvider);
  const int columns = proxies::tabColumnsFor(width(), layout_);
  // Remembered for resizeEvent(), which compares against it and so rebuilds when the width crosses
  // a column threshold, not on each pixel of a drag.
  columns_ = columns;
  // Updating in place keeps the page widgets. Matching by index is valid because the names were
  // compared above and sync() drops the pager whenever names_ changes, so page i still belongs to
  // group i.
  if (pager_ && pages_.size() == groups_.size()) {
    for (std::size_t i = 0; i < groups_.size(); ++i) pages_[i]->setGroup(groups_[i], columns, cardType_);
  } else {
    std::vector<QWidget*> children;
    pages_.clear();
    for (const Group& g : groups_) {
      // Looked up by name, so a group that survives a change of the name list gets its earlier
      // controller again.
      auto& scroll = scrollControllers_[g.name];
      if (!scroll) scroll = std::make_unique<ui::ScrollController>();
      // Made under the view, so its row extent is measured in the view's theme.
      auto* page = new ProxyGroupView(services_, g, scroll.get(), columns, cardType_,
                                      proxies::tabPageStorageKey(profileId, g.name), this);
      pages_.push_back(page);
      children.push_back(page);
    }
    if (pager_) delete pager_;
    pager_ = new ui::TabBarView(controller_.get(), children, this);
    // Qt does not show a child added to an already visible parent by itself.
    pager_->show();
  }
  // Controllers of groups no longer shown go after the frame.
  std::vector<std::unique_ptr<ui::ScrollController>> gone;
  for (auto it = scrollControllers_.begin(); it != scrollControllers_.end();) {
    if (std::find(names_.begin(), names_.end(), it->first) == names_.end()) {
      // Moved out before the erase, which would otherwise destroy the controller at once.
      gone.push_back(std::move(it->second));
      it = scrollControllers_.erase(it);
    } else {
      ++it;
    }
  }
  if (!gone.empty()) {
    // The shared pointer makes the lambda copyable although the vector holds unique pointers. The
    // timer has no context object, so the release does not depend on this view still existing.
    auto held = std::make_shared<std::vector<std::unique_ptr<ui::ScrollController>>>(std::move(gone));
    QTimer::singleShot(0, [held] { held->clear(); });
  }
}

// Hiding leaves the status widget in place for the next time, and it is created at first need. The
// non-empty path returns without a layout, which sync() does right afterwards.
void ProxiesTabView::showEmpty(bool empty) {
  if (!empty) {
    if (empty_) empty_->hide();
    tabs_->show();
    if (pager_) pager_->show();
    return;
  }
  if (!empty_) empty_ = makeEmpty(this, searching_, this);
  empty_->show();
  tabs_->hide();
  if (pager_) pager_->hide();
  resizeEvent(nullptr);
}

void ProxiesTabView::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // Card heights are measured text; the top padding follows the bar.
  if (pager_) rebuildPages();
  resizeEvent(nullptr);
}

// Also called directly with null to redo the layout, so the event must stay unused.
void ProxiesTabView::resizeEvent(QResizeEvent*) {
  if (empty_) empty_->setGeometry(rect());
  // The strip stands under the app bar; the pages fill the rest.
  const double top = ui::contentTopPadding(this);
  const double stripH = tabs_->measure(ui::BoxConstraints{0, double(width()), 0, ui::BoxConstraints::kInfinity}).height();
  tabs_->setGeometry(QRectF(0, top, width(), stripH).toAlignedRect());
  if (pager_) {
    // With a top padding of 60 and a strip 40 high, the pages begin at 116 and take 484 of a 600
    // high view. A view shorter than that start gives them height 0.
    const double pagesTop = top + stripH + kStripGap;
    pager_->setGeometry(QRectF(0, pagesTop, width(), std::max(0.0, height() - pagesTop)).toAlignedRect());
    const int columns = proxies::tabColumnsFor(width(), layout_);
    if (columns != columns_) rebuildPages();
  }
}

// ---- ProxyGroupView --------------------------------------------------------------------------

ProxyGroupView::ProxyGroupView(const views::AppServices& services, Group group, ui::ScrollController* scroll,
                               int columns, ProxyCardType cardType, std::string storageKey, QWidget* parent)
    : ui::View(parent), services_(services), group_(std::move(group)), columns_(columns), cardType_(cardType),
      storageKey_(std::move(storageKey)) {
  ui::OrmellListView::Options o;
  o.itemBuilder = [this](std::size_t row, QWidget* recycled) { return buildRow(row, recycled); };
  o.itemExtent = extent_ = rowExtent();
  o.padding = ui::EdgeInsets{kPageSide, 0, kPageSide, ui::bottomInset(this) + kPageSide};
  // Rounds up so that a partly filled last row counts: 7 proxies in 3 columns give (7 + 2) / 3 = 3
  // rows, and none give 0. The column count must be at least 1.
  o.itemCount = (group_.all.size() + static_cast<std::size_t>(columns_) - 1) / static_cast<std::size_t>(columns_);
  list_ = new ui::OrmellListView(o, this);
  list_->setController(scroll);
  // The offset was stored under this key by the destructor of an earlier page, so a position
  // survives the page being rebuilt. It is applied after the controller is attached.
  if (auto offset = proxies::pageListStoreMap().read(storageKey_)) list_->jumpTo(*offset);
}

// list_ is a child widget, deleted later by the QWidget destructor, so its position can still be
// read here.
ProxyGroupView::~ProxyGroupView() { proxies::pageListStoreMap().write(storageKey_, list_->position().pixels()); }

double ProxyGroupView::rowExtent() const {
  return proxies::getRowExtent(cardType_, cardLinesAt(const_cast<ProxyGroupView*>(this)));
}

// Chooses between three costs: nothing for an equal group and shape, a refresh of the rows for new
// data, and a new list when columns, card type or row extent differ, since the list takes its item
// extent at construction.
void ProxyGroupView::setGroup(Group group, int columns, ProxyCardType cardType) {
  // The row extent is measured text: a new text scale or theme changes it too.
  const bool shape = columns != columns_ || cardType != cardType_ || proxies::getRowExtent(cardType, cardLinesAt(this)) != extent_;
  if (!shape && group == group_) return;
  group_ = std::move(group);
  columns_ = columns;
  cardType_ = cardType;
  const std::size_t rows = (group_.all.size() + static_cast<std::size_t>(columns_) - 1) / static_cast<std::size_t>(columns_);
  if (shape) {
    // Another row extent: a new list over the same controller.
    const double pixels = list_->position().pixels();
    // Position and controller are both read from the old list before it is deleted.
    ui::ScrollController* scroll = list_->controller();
    delete list_;
    ui::OrmellListView::Options o;
    o.itemBuilder = [this](std::size_t row, QWidget* recycled) { return buildRow(row, recycled); };
    o.itemExtent = extent_ = rowExtent();
    o.padding = ui::EdgeInsets{kPageSide, 0, kPageSide, ui::bottomInset(this) + kPageSide};
    o.itemCount = rows;
    list_ = new ui::OrmellListView(o, this);
    list_->setController(scroll);
    list_->setGeometry(rect());
    list_->show();
    // Comes after the geometry is set, as the scroll range depends on the list's size. The pixel
    // offset is kept, not the row: offset 300 is row 5 at extent 60 but row 3 at extent 100.
    list_->jumpTo(pixels);
    return;
  }
  list_->itemsChanged(rows);
}

// Reads group_, columns_ and cardType_ at call time, so itemsChanged() is enough to bring new data
// into the rows. A null recycled widget, or one of another type, fails the cast and a new row is
// made.
QWidget* ProxyGroupView::buildRow(std::size_t row, QWidget* recycled) {
  auto* r = dynamic_cast<ProxyCardRow*>(recycled);
  if (!r) r = new ProxyCardRow(services_);
  r->setCards(group_, row, columns_, cardType_);
  return r;
}

void ProxyGroupView::layoutChildren() { list_->setGeometry(rect()); }

// ---- GroupTabs ---------------------------------------------------------------------------------

class GroupTabLabel : public ui::View {
 public:
  explicit GroupTabLabel(QString name) : name_(std::move(name)) {}
  // The tab's whole inner room: the card loosens its child's constraints.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    return QSizeF(c.constrainWidth(c.maxWidth), c.constrainHeight(c.maxHeight));
  }
  void setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const auto scheme = ui::colorScheme(this);
    ui::TextStyle style = ui::textStyleOf(this, ui::AppTextStyle::subheadline, true);
    // The card is filled when selected, so the text switches to the colour meant for that fill.
    style.color = selected_ ? scheme->onPrimary : scheme->onSurfaceVariant;
    drawText(this, p, name_, style, QRectF(rect()), 1, Qt::AlignLeft, true);
  }

 private:
  QString name_;
  bool selected_ = false;
};

class GroupTabs::Row : public ui::View {
 public:
  explicit Row(GroupTabs* owner) : owner_(owner) {}
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // The trailing margin is dropped on overflow, where the strip ends at the menu button and no
    // longer at the page edge.
    const double end = owner_->overflowing_ ? 0 : kPageSide;
    return QSizeF(kPageSide + owner_->extents_.total + end, c.constrainHeight(c.maxHeight));
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const auto& e = owner_->extents_;
    // Bounded by both lists, because setController() replaces the tabs before their widths are
    // measured and a layout in between can see lists of different lengths.
    for (std::size_t i = 0; i < owner_->tabs_.size() && i < e.widths.size(); ++i)
      owner_->tabs_[i]->setGeometry(QRectF(kPageSide + e.starts[i], 0, e.widths[i], height()).toAlignedRect());
  }

 private:
  GroupTabs* owner_;
};

// The end fade: the strip's own background over its last 24 px.
class GroupTabs::Fade : public QWidget {
 public:
  // Lies over the last visible tab, so mouse events must pass through it to the card below.
  explicit Fade(GroupTabs* owner) : QWidget(owner), owner_(owner) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (owner_->endFade_ <= 0) return;
    QPainter p(this);
    // Both gradient stops use the strip's own background and differ in alpha alone, so tabs seem
    // to dissolve into the surface.
    const ui::Color bg = ui::colorOf(ui::SurfaceScope::of(owner_), *ui::colorScheme(owner_));
    QLinearGradient g(0, 0, width(), 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    g.setColorAt(rtl ? 1 : 0, bg.withAlpha(0).toQColor());
    g.setColorAt(rtl ? 0 : 1, bg.withAlpha(owner_->endFade_).toQColor());
    p.fillRect(rect(), g);
  }

 private:
  GroupTabs* owner_;
};

GroupTabs::GroupTabs(QWidget* parent) : ui::View(parent) {
  strip_ = new ui::ScrollView(this);
  strip_->setAxisDirection(ui::AxisDirection::right);
  row_ = new Row(this);
  sliver_ = std::make_unique<ui::WidgetSliver>(row_, strip_);
  strip_->setSlivers({sliver_.get()});
  strip_->addScrollListener([this] { handleMetrics(); }, this);
  fade_ = new Fade(this);
}

GroupTabs::~GroupTabs() {
  // The controller belongs to the page view and may already be gone; controllerAlive_ is tested
  // before the pointer is followed. A listener id of 0 means that none is registered.
  if (controller_ && !controllerAlive_.expired() && animationListener_ && controller_->animation())
    controller_->animation()->removeListener(animationListener_);
  // The sliver is a member and is destroyed before the child widget strip_, so the strip must let
  // go of its pointer first.
  strip_->setSlivers({});
}

QSizeF GroupTabs::measure(const ui::BoxConstraints& c) const {
  return QSizeF(c.constrainWidth(c.maxWidth), c.constrainHeight(ui::sideOf(ui::TonalButtonSize::section)));
}

void GroupTabs::setController(ui::TabController* controller, std::vector<std::string> names) {
  if (controller_ && !controllerAlive_.expired() && animationListener_ && controller_->animation())
    controller_->animation()->removeListener(animationListener_);
  controller_ = controller;
  controllerAlive_ = controller ? controller->lifetime() : std::weak_ptr<const bool>();
  animationListener_ = 0;
  // Unchanged names keep the tab widgets, and just the listener and the selection move to the new
  // controller.
  if (names != names_) {
    names_ = std::move(names);
    for (QWidget* t : tabs_) delete t;
    tabs_.clear();
    labels_.clear();
    for (std::size_t i = 0; i < names_.size(); ++i) {
      auto* label = new GroupTabLabel(QString::fromStdString(names_[i]));
      ui::CardArgs args;
      args.padding = QMarginsF(kTabPadding, 0, kTabPadding, 0);
      args.fillWhenSelected = true;
      const int index = static_cast<int>(i);
      // Looks up controller_ when pressed instead of capturing it, so the tab follows whichever
      // controller is set by then.
      args.onPressed = [this, index] {
        if (controller_ && !controllerAlive_.expired()) controller_->animateTo(index);
      };
      labels_.push_back(label);
      auto* card = new ui::Card(label, args, row_);
      card->show();
      tabs_.push_back(card);
    }
    extentsKey_.clear();
  }
  buildMore();
  measureTabs();
  follow();
}

void GroupTabs::measureTabs() {
  // Measured only when what the widths depend on changed.
  const ui::TextStyle style = ui::textStyleOf(this, ui::AppTextStyle::subheadline, true);
  QString key;
  // The separator keeps different lists apart: without it, the names ab, c and a, bc would give
  // the same key and the old widths would be kept.
  for (const auto& n : names_) key += QString::fromStdString(n) + QChar(0x1F);
  key += QString::number(textScaleAt(this)) + QString::number(style.fontWeight.value_or(0)) +
         QString::number(layoutDirection()) + locale().name();
  if (key == extentsKey_) return;
  extentsKey_ = key;
  std::vector<double> widths;
  for (const auto& n : names_) widths.push_back(textWidthAt(this, QString::fromStdString(n), style));
  extents_ = proxies::tabExtentsOf(widths, kTabPadding, kTabMinWidth);
  place();
}

// Sets the selection on all tabs, as after a new controller nothing is known about their state;
// handleAnimation() later touches just the two tabs that change.
void GroupTabs::follow() {
  if (!controller_) return;
  selected_ = controller_->index();
  if (controller_->animation())
    animationListener_ = controller_->animation()->addListener([this] { handleAnimation(); }, this);
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    auto* card = static_cast<ui::Card*>(tabs_[i]);
    ui::CardArgs a = card->args();
    a.selected = static_cast<int>(i) == selected_;
    card->setArgs(a);
    static_cast<GroupTabLabel*>(labels_[i])->setSelected(a.selected);
  }
  // Deferred until the strip has been laid out, since the target depends on its width and scroll
  // range. It jumps, as a first position needs no motion.
  QTimer::singleShot(0, this, [this] { reveal(false); });
}

void GroupTabs::handleAnimation() {
  if (!controller_ || controllerAlive_.expired() || !controller_->animation()) return;
  // During a change to a chosen tab the target index counts at once, so going from 0 to 3 does not
  // light up 1 and 2 on the way. During a swipe the nearest tab counts: 1.4 gives 1 and 1.5 gives
  // 2.
  const int next = controller_->indexIsChanging() ? controller_->index()
                                                  : static_cast<int>(std::lround(controller_->animation()->value()));
  if (next == selected_) return;
  const int old = selected_;
  selected_ = next;
  for (int i : {old, next}) {
    if (i < 0 || static_cast<std::size_t>(i) >= tabs_.size()) continue;
    auto* card = static_cast<ui::Card*>(tabs_[static_cast<std::size_t>(i)]);
    ui::CardArgs a = card->args();
    a.selected = i == selected_;
    card->setArgs(a);
    static_cast<GroupTabLabel*>(labels_[static_cast<std::size_t>(i)])->setSelected(a.selected);
  }
  reveal(true);
}

// A hidden strip skips the animated form but still accepts a jump, so it is already in position
// when shown. No target means there is nothing to scroll.
void GroupTabs::reveal(bool animate) {
  if (!isVisible() && animate) return;
  const ui::ScrollPosition& p = strip_->position();
  const auto target = proxies::revealTabTarget(extents_, selected_, strip_->width(), p.maxScrollExtent());
  if (!target) return;
  if (animate) strip_->animateTo(*target, std::chrono::milliseconds(300), ui::Curves::easeOutCubic());
  else strip_->jumpTo(*target);
}

void GroupTabs::handleMetrics() {
  const ui::ScrollPosition& p = strip_->position();
  const double fade = proxies::tabEndFade(p.maxScrollExtent(), p.pixels());
  const bool overflowing = p.maxScrollExtent() > 0;
  if (fade != endFade_) {
    endFade_ = fade;
    fade_->update();
  }
  if (overflowing != overflowing_) {
    // Set before place(), which resizes the strip and can bring this listener back; the nested
    // call then sees the new value and does not repeat the switch.
    overflowing_ = overflowing;
    place();
    // The button takes room from the strip, so the selected tab may have slipped out of sight; it
    // is revealed once the new layout is in effect.
    QTimer::singleShot(0, this, [this] { reveal(false); });
  }
}

void GroupTabs::buildMore() {
  // Rebuilt with each setController() call because the menu builder holds its own copy of the
  // names.
  delete more_;
  more_ = nullptr;
  const QString tooltip = textsOf(this).proxyGroup();
  std::vector<std::string> names = names_;
  auto* anchor = new ui::PopupAnchor(
      [tooltip](std::function<void()> open) -> QWidget* {
        auto* b = new ui::TonalButton(ui::TonalButtonSize::section, ui::Glyphs::chevronDown(), QString(), std::move(open));
        new ui::Tooltip(b, tooltip);
        return b;
      },
      // The anchor is the tabs' child; the menu it opens is a window of its
      // own that may outlast them: its items are guarded by their scope.
      [this, names](QWidget*) -> QWidget* {
        std::vector<ui::PopupMenuItem> items;
        for (std::size_t i = 0; i < names.size(); ++i) {
          ui::PopupMenuItem item;
          item.label = QString::fromStdString(names[i]);
          // Evaluated when the menu is built, so the check mark follows the selection at that
          // moment.
          item.checked = selected_ == static_cast<int>(i);
          const int index = static_cast<int>(i);
          item.action = tasks_.guard([this, index] {
            if (controller_ && !controllerAlive_.expired()) controller_->animateTo(index);
          });
          items.push_back(item);
        }
        auto* menu = new ui::PopupMenu(items);
        menu->setMaxVisibleItems(7);
        return menu;
      },
      ui::PopupPlacement::overAnchorEnd);
  anchor->setParent(this);
  more_ = anchor;
  place();
}

// With width 400 and a button side of 40, an overflowing strip is 400 - 16 - 40 - 8 = 336 wide,
// the button starts at 344 and the fade covers 312 to 336. Without overflow the strip takes the
// whole width.
void GroupTabs::place() {
  const double h = height();
  const double side = ui::sideOf(ui::TonalButtonSize::section);
  double stripW = width();
  if (more_) {
    more_->setVisible(overflowing_);
    if (overflowing_) {
      more_->setGeometry(QRectF(width() - kPageSide - side, (h - side) / 2, side, side).toAlignedRect());
      stripW = width() - kPageSide - side - kGap;
    }
  }
  strip_->setGeometry(QRectF(0, 0, std::max(0.0, stripW), h).toAlignedRect());
  fade_->setGeometry(QRectF(std::max(0.0, stripW - kFade), 0, std::min(kFade, stripW), h).toAlignedRect());
  // Siblings paint in stacking order, so the fade has to be above the strip.
  fade_->raise();
  // The row's width depends on overflowing_ and the tab extents, which can change while the
  // strip's geometry stays the same and no resize would follow.
  strip_->relayout();
}

void GroupTabs::layoutChildren() { place(); }

void GroupTabs::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // Returns early unless the text scale, weight, direction or locale changed the key, so frequent
  // notifications cost little.
  measureTabs();
}

}  // namespace quorvex::pages
