/*
 * Turns a model of numbered values into a scrolling page of sectioned rows and handles search,
 * picks and the sliding out of picked rows. A new model, a refresh, typed text and a finished
 * removal lead to rebuild(), which filters the model into matching_, finds the current value, and
 * then either refreshes the existing rows or builds a new scroll view. Rows are made on demand by
 * buildRow(), which reads matching_, selected_ and located_ at that moment, so these have to be up
 * to date before a list asks for rows. In remove-on-select mode pick() starts a row's leave
 * transition, and handleLeft() drops the value once the transition ends.
 */
#include "app/views/selection_sheet.h"

#include <QPointer>

#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/rows/animated_entries.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scaffold/scaffold.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/values/selection_marks.h"
#include "app/views/null_status_illustration.h"

#include <QResizeEvent>

#include <algorithm>
#include <chrono>

namespace quorvex::views {

namespace {

using namespace std::chrono_literals;

// One row of the sheet: its place in the group is set on the host.
class SheetRowHost : public ui::SingleChildView {
 public:
  explicit SheetRowHost(QWidget* child) { setChild(child); }
};

// The sheet's scroll view owns its slivers: they go before its rows.
class SheetScroll : public ui::ScrollView {
 public:
  ~SheetScroll() override {
    // Members are destroyed before the base class, so the base is handed an empty list first;
    // otherwise it would still hold raw pointers to freed slivers.
    setSlivers({});
    slivers.clear();
  }
  std::vector<std::unique_ptr<ui::Sliver>> slivers;
};

// Transitions know a row by this text, and handleLeft() parses it back into a number, so it has to
// stay plain decimal: 12 becomes "12" and back.
QString keyOfValue(std::size_t value) { return QString::number(value); }

ui::ItemPosition plainPosition(std::size_t i, std::size_t n) { return ui::itemPositionOf(i, n); }

}  // namespace

SelectionSheetBase::SelectionSheetBase(QWidget* parent)
    : PageHost(parent), listController_(std::make_unique<ui::ListController>()),
      scrollController_(std::make_unique<ui::ScrollController>()) {
  ScaffoldArgs args;
  scaffold_ = new Scaffold(std::move(args), this);
  hostPage(scaffold_);
}

// Qt deletes child widgets in the base destructor, after this class's members are gone. Deleting
// the scaffold here lets the rows and lists go while the controllers they use still exist.
SelectionSheetBase::~SelectionSheetBase() {
  // Rows hold the transitions' controllers: they go first.
  delete scaffold_;
  scaffold_ = nullptr;
  if (transitions_) transitions_->dispose();
}

void SelectionSheetBase::setModel(Model model) {
  model_ = std::move(model);
  rebuild();
}

void SelectionSheetBase::refresh() { rebuild(); }

void SelectionSheetBase::handleSearch(const QString& text) {
  query_ = SearchQuery(text.toStdString());
  rebuild();
}

// Counts the whole model, whatever the query hides or earlier picks removed; a value listed in two
// sections counts twice.
std::size_t SelectionSheetBase::totalCount() const {
  std::size_t n = 0;
  for (const auto& s : model_.sections) n += s.values.size();
  return n;
}

// Nine values offer no search, ten do. A query in force keeps the field even if a new model is
// shorter, so the user can still clear the text.
bool SelectionSheetBase::offersSearch() const { return query_.isNotEmpty() || totalCount() > 9; }

std::size_t SelectionSheetBase::matchingCount() const {
  std::size_t n = 0;
  for (const auto& m : matching_) n += m.indices.size();
  return n;
}

// False as well before the first transition object exists, which is the case for sheets that do
// not remove on select.
bool SelectionSheetBase::leaving(std::size_t value) const {
  return transitions_ && transitions_->isLeaving(keyOfValue(value));
}

// Gives the rows to show as positions in the model. Sections left without rows are dropped, so no
// header stands alone, and a place in the result is not a section number: with sections {0, 1} and
// {2} and a query that fits only value 2, the result is one entry, section 1 with index 0.
std::vector<SelectionSheetBase::Matching> SelectionSheetBase::matchingSections() const {
  std::vector<Matching> out;
  // With no query and nothing removed, each item is kept without asking for its label or subtitle.
  // A row still sliding out is not in left_ yet, so it stays in the result until handleLeft().
  const bool filter = query_.isNotEmpty() || !left_.empty();
  for (std::size_t s = 0; s < model_.sections.size(); ++s) {
    const Section& section = model_.sections[s];
    Matching m{s, {}};
    for (std::size_t i = 0; i < section.values.size(); ++i) {
      const std::size_t v = section.values[i];
      if (filter) {
        if (left_.count(v)) continue;
        if (query_.isNotEmpty()) {
          OptionalTexts texts{model_.label ? model_.label(v).toStdString() : std::string()};
          if (model_.subtitle) {
            if (auto sub = model_.subtitle(const_cast<SelectionSheetBase*>(this), s, v)) texts.push_back(sub->toStdString());
            else texts.push_back(std::nullopt);
          }
          if (!query_.matchesText(SearchQuery::textOf(texts))) continue;
        }
      }
      m.indices.push_back(i);
    }
    if (!m.indices.empty()) out.push_back(std::move(m));
  }
  return out;
}

// A call that arrives while another is running returns at once, so the caller's callbacks cannot
// replace matching_ or lists_ in the middle of the work.
void SelectionSheetBase::rebuild() {
  if (building_) return;
  building_ = true;
  // The old grouping is kept for the comparison further down, which decides whether the existing
  // lists can stay.
  std::vector<Matching> before = std::move(matching_);
  matching_ = matchingSections();
  if (model_.removeOnSelect) {
    if (!transitions_)
      transitions_ = std::make_unique<ui::EntryTransitions>(this, [this](const QString& key) { handleLeft(key); });
    // Leaving rows are left out of the placing, so the others take their group positions as if
    // those were gone: of three rows with the last one leaving, the second is handed over as the
    // last of two.
    for (const Matching& m : matching_) {
      std::vector<QString> keys;
      for (std::size_t i : m.indices) {
        const QString key = keyOfValue(model_.sections[m.section].values[i]);
        if (!transitions_->isLeaving(key)) keys.push_back(key);
      }
      transitions_->place(keys);
    }
  }
  selected_ = model_.selected ? model_.selected() : std::nullopt;
  located_.reset();
  // Both parts of located_ count shown rows, not model items. The search stops at the first hit,
  // so a value present in two sections has one focus target although both rows are marked.
  if (selected_) {
    for (std::size_t k = 0; k < matching_.size() && !located_; ++k) {
      const Matching& m = matching_[k];
      for (std::size_t j = 0; j < m.indices.size(); ++j) {
        if (model_.sections[m.section].values[m.indices[j]] == *selected_) {
          located_ = std::make_pair(k, j);
          break;
        }
      }
    }
  }
  const bool hasStatus = static_cast<bool>(model_.status);
  // The flag is set only once there is a row to reveal, so a value that turns up in a later
  // rebuild is still scrolled to. The scroll waits for the end of the frame because it needs the
  // laid-out heights.
  if (!revealed_ && located_ && !hasStatus) {
    revealed_ = true;
    const std::size_t index = located_->second;
    ui::FrameScheduler::instance().addPostFrameCallback([this, index](ui::Duration) { revealSelected(index); }, this);
    ui::FrameScheduler::instance().scheduleFrame();
  }

  ScaffoldArgs args;
  args.title = model_.title;
  if (offersSearch())
    args.searchState = AppBarSearchState{[this](const QString& text) { handleSearch(text); }, std::nullopt,
                                         [this] { submitSearch(); }};
  // The same rows (a new current value, a refresh): they are built again
  // in place, so the list keeps its offset and its measured rows.
  if (scroll_ && switcher_ && !model_.removeOnSelect && before == matching_) {
    refreshRows();
  } else {
    rebuildBody();
  }
  args.body = switcher_;
  scaffold_->setArgs(std::move(args));
  building_ = false;
}

// Builds a new scroll view: top padding, then a header or gap and a list for each matching
// section, then bottom padding. The offset is read first, before the old view loses its
// controller.
void SelectionSheetBase::rebuildBody() {
  const double keep = scroll_ ? scroll_->position().pixels() : 0.0;
  // The old view waits for deletion: it lets go of the controller now.
  if (scroll_) scroll_->setController(nullptr);
  lists_.clear();
  focusRow_ = nullptr;
  auto* scroll = new SheetScroll();
  scroll->setController(scrollController_.get());
  // The slivers of the old view go with it; new ones belong to the new.
  std::vector<std::unique_ptr<ui::Sliver>> slivers;
  // `slivers` owns everything, while `order` names only the outer slivers the view lays out. One
  // section gives six owned slivers (top, two paddings, header, list, bottom) but four in order.
  std::vector<ui::Sliver*> order;
  auto* top = new ui::SizedBox(1, ui::sectionsTopPadding(this));
  slivers.push_back(std::make_unique<ui::WidgetSliver>(top, scroll));
  order.push_back(slivers.back().get());
  for (std::size_t k = 0; k < matching_.size(); ++k) {
    const Section& section = model_.sections[matching_[k].section];
    QWidget* header = section.title ? static_cast<QWidget*>(new ui::ListHeader(*section.title))
                                    : static_cast<QWidget*>(new ui::ListSectionGap());
    auto headerSliver = std::make_unique<ui::WidgetSliver>(header, scroll);
    slivers.push_back(std::make_unique<ui::SliverPadding>(ui::EdgeInsets{16, 0, 16, 0}, headerSliver.get()));
    order.push_back(slivers.back().get());
    slivers.push_back(std::move(headerSliver));

    ui::SliverOrmellList::Options options;
    options.itemCount = matching_[k].indices.size();
    options.estimatedExtent = 64;
    options.itemBuilder = [this, k](std::size_t j, QWidget* recycled) { return buildRow(k, j, recycled); };
    // The controller goes to the one list that holds the located row, so the index given to
    // revealSelected() is a position within that list.
    if (located_ && located_->first == k) options.controller = listController_.get();
    if (model_.removeOnSelect) {
      options.keyOf = [this, k](std::size_t j) {
        return keyOfValue(model_.sections[matching_[k].section].values[matching_[k].indices[j]]);
      };
      // Positions shift when a row leaves: with keys 0, 1, 2 and 1 gone, key 2 is found at
      // position 1. A key that is no longer shown gives nullopt.
      options.findChildIndexCallback = [this, k](const QString& key) -> std::optional<std::size_t> {
        const Matching& m = matching_[k];
        for (std::size_t j = 0; j < m.indices.size(); ++j)
          if (keyOfValue(model_.sections[m.section].values[m.indices[j]]) == key) return j;
        return std::nullopt;
      };
    }
    auto list = std::make_unique<ui::SliverOrmellList>(std::move(options), scroll);
    lists_.push_back(list.get());
    slivers.push_back(std::make_unique<ui::SliverPadding>(ui::EdgeInsets{16, 0, 16, 0}, list.get()));
    order.push_back(slivers.back().get());
    slivers.push_back(std::move(list));
  }
  auto* bottom = new ui::SizedBox(1, ui::mediaDataOf(this).padding.bottom() + 20);
  slivers.push_back(std::make_unique<ui::WidgetSliver>(bottom, scroll));
  order.push_back(slivers.back().get());
  scroll->setSlivers(order);

  ui::NullStatusSwitcher::Parts parts;
  parts.content = scroll;
  parts.empty = new ui::NullStatus(illustrationOf(NullStatusIllustration::data), model_.emptyText.value_or(QString()));
  parts.loading = model_.status ? static_cast<QWidget*>(model_.status()) : nullptr;
  const bool loading = static_cast<bool>(model_.status);
  parts.deferLoading = loading;
  // With no rows, the empty panel needs either a text from the caller or a query; without both,
  // the bare list stays.
  const bool empty = matching_.empty() && (model_.emptyText.has_value() || query_.isNotEmpty());
  // Made under the sheet: its no-results panel reads the texts where it stands.
  auto* switcher = new ui::NullStatusSwitcher(parts, loading, empty, query_.isNotEmpty(), this);
  // Moving the vector hands over ownership without moving the slivers themselves, so the pointers
  // already given to setSlivers() stay valid.
  scroll->slivers = std::move(slivers);
  switcher_ = switcher;
  scroll_ = scroll;
  if (keep > 0) scroll->jumpTo(keep);
}

// Relies on matching_ being equal to the grouping the lists were built for, since their builders
// hold a section's place k and look it up again on each call. buildRow() sets focusRow_ anew if it
// makes that row.
void SelectionSheetBase::refreshRows() {
  focusRow_ = nullptr;
  for (ui::SliverOrmellList* list : lists_) list->itemsChanged(list->itemCount());
  scroll_->relayout();
  const bool empty = matching_.empty() && (model_.emptyText.has_value() || query_.isNotEmpty());
  switcher_->update(static_cast<bool>(model_.status), empty, query_.isNotEmpty());
}

// Goes from shown place to value in two steps: if a section holds values 4, 7, 9 and the filter
// keeps only the last, j = 0 gives item index 2 and value 9.
QWidget* SelectionSheetBase::buildRow(std::size_t k, std::size_t j, QWidget*) {
  const Matching& m = matching_[k];
  const std::size_t i = m.indices[j];
  const std::size_t v = model_.sections[m.section].values[i];
  const bool selected = selected_ && *selected_ == v;
  const bool focusTarget = located_ && located_->first == k && located_->second == j;

  ui::ItemPosition position = plainPosition(j, m.indices.size());
  // The transitions' position replaces the plain one, which would still count rows that are
  // leaving.
  if (model_.removeOnSelect && transitions_) position = transitions_->positionOf(keyOfValue(v));

  auto* labelText = new ui::StyledText(model_.label ? model_.label(v) : QString(), std::nullopt, 1);
  QWidget* label = new ui::TooltipText(labelText);
  QWidget* content = model_.decorate ? model_.decorate(v, label) : label;
  QWidget* subtitle = nullptr;
  if (model_.subtitle) {
    if (auto text = model_.subtitle(this, m.section, v)) subtitle = new ui::TooltipLabel(*text, std::nullopt, 2);
  }
  ui::DecorationListItem::Args args;
  args.title = content;
  args.subtitle = subtitle;
  if (selected) args.trailing = new ui::SelectionCheck();
  args.selected = selected;
  args.onTap = [this, v] { pick(v); };
  QWidget* row = new ui::DecorationListItem(std::move(args));
  if (model_.removeOnSelect && transitions_) {
    auto* entry = new ui::EntryTransition(row);
    const QString key = keyOfValue(v);
    entry->setAnimation(transitions_->animationOf(key), transitions_->isLeaving(key));
    row = entry;
  }
  auto* host = new SheetRowHost(row);
  ui::ItemPositionProvider::place(host, position);
  // Holds the model's section and item index, which stay the same while a query changes the shown
  // positions.
  host->setProperty("qv_row", QVariant::fromValue(QPoint(int(m.section), int(i))));
  if (focusTarget) focusRow_ = host;
  return host;
}

std::vector<SelectionSheetBase::ShownRow> SelectionSheetBase::shownRows() const {
  std::vector<ShownRow> out;
  for (const Matching& m : matching_)
    for (std::size_t i : m.indices) out.push_back({m.section, i, model_.sections[m.section].values[i]});
  return out;
}

// Takes model positions and relies on lists_ running parallel to matching_. With kept indices {1,
// 4}, index 4 asks the list for its row 1; a filtered-out index gives null.
QWidget* SelectionSheetBase::rowWidget(std::size_t section, std::size_t index) const {
  for (std::size_t k = 0; k < matching_.size() && k < lists_.size(); ++k) {
    if (matching_[k].section != section) continue;
    const auto& ids = matching_[k].indices;
    const auto it = std::find(ids.begin(), ids.end(), index);
    if (it == ids.end()) return nullptr;
    return lists_[k]->rowFor(static_cast<std::size_t>(it - ids.begin()));
  }
  return nullptr;
}

// Checks the model, not the view, so it also answers for a row the query hides; positions out of
// range give false.
bool SelectionSheetBase::rowSelected(std::size_t section, std::size_t index) const {
  if (section >= model_.sections.size() || index >= model_.sections[section].values.size()) return false;
  return selected_ && model_.sections[section].values[index] == *selected_;
}

bool SelectionSheetBase::rowIsFocusTarget(std::size_t section, std::size_t index) const {
  if (!located_) return false;
  const Matching& m = matching_[located_->first];
  return m.section == section && m.indices[located_->second] == index;
}

// Takes the first shown row that is not already sliding out; with an empty query, or no such row,
// nothing happens.
void SelectionSheetBase::submitSearch() {
  if (!query_.isNotEmpty()) return;
  for (const ShownRow& r : shownRows()) {
    if (leaving(r.value)) continue;
    // After the key: the pick may close this sheet (the microtask is
    // dropped with it).
    const std::size_t value = r.value;
    ui::FrameScheduler::instance().scheduleMicrotask([this, value] { pick(value); }, this);
    return;
  }
}

void SelectionSheetBase::pick(std::size_t value) {
  // The pick's own handler may close (and delete) this sheet.
  QPointer<SelectionSheetBase> self(this);
  if (model_.onSelected) model_.onSelected(value);
  if (!self || !model_.removeOnSelect) return;
  // The last one still to pick closes the sheet at once.
  bool last = true;
  // Looks through the whole model, so values hidden by a query still keep the sheet open. With 0
  // gone, 1 leaving and 2 just picked, nothing is left and the sheet closes without a slide.
  for (const Section& s : model_.sections)
    for (std::size_t v : s.values)
      if (v != value && !left_.count(v) && !leaving(v)) last = false;
  if (last) {
    closeSheet();
    return;
  }
  if (!transitions_)
    transitions_ = std::make_unique<ui::EntryTransitions>(this, [this](const QString& key) { handleLeft(key); });
  transitions_->leave(keyOfValue(value), ui::motionDuration(this, 300ms));
  // Unwraps the layers buildRow() put around a row, host then transition, to bring the rows
  // already on screen in step with the leave that has just begun.
  for (auto* list : lists_) {
    for (const auto& [item, row] : list->liveRows()) {
      if (auto* host = dynamic_cast<SheetRowHost*>(row))
        if (auto* entry = dynamic_cast<ui::EntryTransition*>(host->child())) {
          Q_UNUSED(item);
          entry->sync();
        }
    }
  }
  // Rows pick up their leave animation.
  rebuild();
}

// From here on matchingSections() skips the value, in every section that lists it, because equal
// items share one number.
void SelectionSheetBase::handleLeft(const QString& key) {
  // Called by the transitions, which end with this sheet.
  left_.insert(static_cast<std::size_t>(key.toULongLong()));
  rebuild();
}

// The request is counted before anything is popped. A surface that offers its own way to pop the
// sheet takes precedence over the nested navigator.
void SelectionSheetBase::closeSheet() {
  ++closeRequests_;
  const ui::ScaffoldSurface surface = ui::ScaffoldSurface::of(this);
  if (surface.provider && surface.provider->popSheet) {
    surface.provider->popSheet(QVariant());
    return;
  }
  ui::safeNestedPop(this);
}

// Runs after the frame, by which time the view may have been replaced or not yet have a position;
// then it does nothing.
void SelectionSheetBase::revealSelected(std::size_t index) {
  if (!scroll_ || scroll_->controller() != scrollController_.get() || !scrollController_->position()) return;
  ui::ScrollView* view = scroll_;
  // Lists build rows on demand, so a far-off target may have no widget to measure. The list
  // controller then jumps by index, and the offset is pulled back if it lies beyond the end.
  if (!focusRow_) {
    if (!listController_->isAttached()) return;
    listController_->jumpToItem(index, *scrollController_);
    const double max = view->position().maxScrollExtent();
    if (view->position().pixels() > max) view->jumpTo(max);
    return;
  }
  QWidget* row = focusRow_;
  if (row->height() <= 0) return;
  const double pixels = view->position().pixels();
  // mapTo() gives the place relative to the visible area; adding the offset turns it into a place
  // in the whole content.
  const double top = row->mapTo(view, QPoint(0, 0)).y() + pixels;
  const double h = row->height();
  const double viewport = view->mainAxisExtent();
  const double atTop = top;
  const double atBottom = top + h - viewport;
  // A fully visible row is left where it is. With a viewport of 600 and a 64 high row at 1000,
  // offsets from 464 to 1000 show it whole; from offset 0 the view jumps to 1000 - 268 = 732,
  // which centres it, within the scroll limits.
  if (pixels >= atBottom && pixels <= atTop) return;
  const double centred = top - (viewport - h) / 2;
  view->jumpTo(std::clamp(centred, view->position().minScrollExtent(), view->position().maxScrollExtent()));
}

}  // namespace quorvex::views
