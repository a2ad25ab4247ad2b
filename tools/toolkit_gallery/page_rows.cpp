// The rows page: grouped sections of card rows, a list in sort mode with
// its handles, a keyed list caught mid-transition, collapsible groups (one
// open, one unfolding) and a table header with resize handles, in a light
// and a dark half.
#include "gallery_pages.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/rows/collapsible_section.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/keyed_animated_list.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/rows/sortable.h"
#include "app/ui_toolkit/rows/table_layout.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/typography.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPointer>

#include <cmath>

namespace quorvex::gallery {

namespace {

// Builds the same column of list widgets twice, once per brightness, and drives it by script so
// that still pictures and a one-line dump show live states. Each half holds its own theme, data
// and callbacks: a reorder edits the item list, a column drag edits the user widths, and the list
// builder and table layout read them back. The page's first resize sizes both halves and then
// stages them, which advances animations on a virtual clock. The dump sends key events to the
// light half and reports what its reorder callback recorded.
constexpr ui::Argb kRowsSeed = 0xFF3F6FB5;

// An empty subtitle leaves that slot unset instead of adding a blank second line, and passing
// false for disclosure leaves the trailing slot unset in the same way.
ui::DecorationListItem* rowsItem(const QString& title, const QString& subtitle, bool disclosure = true) {
  ui::DecorationListItem::Args a;
  a.title = new ui::RowText(title);
  if (!subtitle.isEmpty()) a.subtitle = new ui::RowText(subtitle);
  if (disclosure) a.trailing = new ui::DisclosureIndicator;
  a.onTap = [] {};
  return new ui::DecorationListItem(a);
}

class RowsLabel : public ui::RowText {
 public:
  RowsLabel(const QString& text, QWidget* parent) : ui::RowText(text, 1, parent) {
    setStyle(ui::textStyleOf(this, ui::AppTextStyle::subheadline, true));
  }
};

class RowsHalf : public ui::Surface {
 public:
  RowsHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent) {
    // The theme goes in before any child is made: the labels look their text style up from their
    // own widget and makeCells reads theme_, so both need it in place by then.
    theme_ = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(b, kRowsSeed)});
    new ui::Theme(this, theme_);
    setColor(theme_->scaffoldBackgroundColor());
    const QString suffix = b == ui::Brightness::dark ? QStringLiteral(".dark") : QStringLiteral(".light");

    sections_ = ui::generateSection({rowsItem("Wi-Fi", "Home network"), rowsItem("Proxy", "System proxy on"),
                                     rowsItem("DNS", "")},
                                    QStringLiteral("Network"), QStringLiteral("Rows of one group share one card."));
    sections_->setParent(this);
    sections_->setObjectName("sections" + suffix);

    sortLabel_ = new RowsLabel("Sort mode", this);
    sortHost_ = new QWidget(this);
    // Sort mode is placed on a host that holds just this list, which keeps it off the other lists
    // of this half.
    ui::SortModeScope::place(sortHost_, true);
    ui::OrmellReorderableListView::Options o;
    o.itemCount = items_.size();
    // Rows are looked up by position at build time, so a row built after a reorder shows the new
    // order. The priority follows the position and not the name: whatever stands at index 1 reads
    // "Priority 2".
    o.itemBuilder = [this](std::size_t i) -> QWidget* {
      auto* item = rowsItem(items_[i], QStringLiteral("Priority %1").arg(i + 1), false);
      return new ui::SortableItem(i, item);
    };
    // The target index counts positions after the removal, hence erase first and insert second.
    // Moving 1 to 2 takes "Office" out, leaving Home Wi-Fi, Travel, Fallback, and puts it back at
    // 2, between Travel and Fallback. The name is copied beforehand because erase shifts the later
    // elements over it.
    o.onReorder = [this](std::size_t from, std::size_t to) {
      lastReorder_ = {from, to};
      const QString v = items_[from];
      items_.erase(items_.begin() + static_cast<long>(from));
      items_.insert(items_.begin() + static_cast<long>(to), v);
    };
    sort_ = new ui::OrmellReorderableListView(o, sortHost_);
    sort_->setObjectName("sort" + suffix);

    keyedLabel_ = new RowsLabel("Keyed list, mid-transition", this);
    ui::KeyedAnimatedList::Args k;
    k.keys = {"P", "Q", "R", "S"};
    k.itemBuilder = [](const QString& key) { return rowsItem("Connection " + key, "", false); };
    keyed_ = new ui::KeyedAnimatedList(k, this);
    keyed_->setObjectName("keyed" + suffix);

    groupsLabel_ = new RowsLabel("Collapsible groups", this);
    groups_ = new ui::SliverCollapsibleGroups(
        {{"dns", "DNS", 3, nullptr, "12 ms"}, {"rules", "Rules", 24, nullptr, {}}, {"logs", "Logs", 2, nullptr, {}}},
        [](std::size_t g, std::size_t e) { return rowsItem(QStringLiteral("Entry %1.%2").arg(g + 1).arg(e + 1), "", false); },
        true, 56, this);
    groups_->setObjectName("groups" + suffix);

    tableLabel_ = new RowsLabel("Table", this);
    columns_ = {{"time", "Time", 96, 0, true}, {"process", "Process", std::nullopt, 1.3, false},
                {"rule", "Rule", std::nullopt, 1, false}};
    // A drag works from the widths now on screen plus the user's earlier changes, stores the
    // result in user_ and lays the table out again. The last callback empties user_, so the next
    // layout derives the widths from the columns alone. The columns must be filled before this
    // call, since makeCells reads them too.
    header_ = new ui::TableColumnResizer(columns_, {}, {[this](int i, double d) {
      user_ = ui::resizedTableColumns(columns_, widths_, user_, i, d);
      layoutTable();
    }, nullptr, [this] {
      user_.clear();
      layoutTable();
    }}, makeCells({"Time", "Process", "Rule"}), this);
    header_->setObjectName("table" + suffix);
    row1_ = makeCells({"12:00:01", "browser", "DIRECT"});
    row1_->setParent(this);
    row2_ = makeCells({"12:00:02", "updater", "Proxy"});
    row2_->setParent(this);
  }

  double heightFor(double) const { return 1300; }

  // Brings the moving parts to a moment worth showing.
  void stage() {
    {
      // The first group gets 400 ms of virtual time to itself. The keyed list and the second group
      // then start together and get just 130 ms, which is what catches them part-way. Pumping
      // longer here would lose the mid-transition picture.
      ui::ScopedVirtualClock clock;
      groups_->toggle("dns");
      clock->pumpFor(std::chrono::milliseconds(400));
      // Q and R fold away above S while T unfolds; the rules group unfolds.
      keyed_->setKeys({"S", "P", "T"});
      groups_->toggle("rules");
      clock->pumpFor(std::chrono::milliseconds(130));
    }
    if (!header_->handles().empty()) {
      QEnterEvent enter(QPointF(6, 10), QPointF(6, 10), QPointF(6, 10));
      QApplication::sendEvent(header_->handles()[0], &enter);
    }
  }

  ui::OrmellReorderableListView* sortList() const { return sort_; }
  std::optional<std::pair<std::size_t, std::size_t>> lastReorder() const { return lastReorder_; }
  const std::vector<QString>& items() const { return items_; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    const int w = width() - 32;
    int y = 8;
    // The sections get a fixed width and unbounded height to report their natural height. It is
    // rounded up so that a fractional height does not cut the last pixel row.
    const int sh = static_cast<int>(std::ceil(ui::measureWidget(sections_, ui::BoxConstraints{double(w), double(w), 0, ui::BoxConstraints::kInfinity}).height()));
    sections_->setGeometry(16, y, w, sh);
    sections_->place();
    y += sh + 12;
    sortLabel_->setGeometry(32, y, w, 20);
    y += 24;
    // Four rows of 72 px, matching the four entries of items_; a fifth entry needs a taller host
    // here and a larger step below.
    sortHost_->setGeometry(16, y, w, 4 * 72);
    sort_->setGeometry(0, 0, w, 4 * 72);
    sort_->relayout();
    y += 4 * 72 + 12;
    keyedLabel_->setGeometry(32, y, w, 20);
    y += 24;
    keyed_->setGeometry(16, y, w, 200);
    keyed_->relayout();
    y += 212;
    groupsLabel_->setGeometry(32, y, w, 20);
    y += 24;
    groups_->setGeometry(16, y, w, 330);
    groups_->relayout();
    y += 342;
    tableLabel_->setGeometry(32, y, w, 20);
    y += 24;
    // Top and width are kept because a column drag calls layoutTable without a resize. With
    // sections sh px high the fixed steps put the table at sh + 970, and its three 36 px rows end
    // at sh + 1078, so a 1300 px half has room for sections of up to 222 px.
    tableTop_ = y;
    tableWidth_ = w;
    layoutTable();
  }

 private:
  ui::TableCells* makeCells(std::vector<QString> texts) {
    std::vector<QWidget*> cells;
    for (const QString& t : texts) {
      auto* cell = new ui::RowText(t);
      // The style is looked up from this half because the new cell has no parent yet through which
      // a theme could be found.
      ui::TextStyle style = ui::textStyleOf(this, ui::AppTextStyle::subheadline);
      style.color = theme_->colorScheme()->onSurface;
      cell->setStyle(style);
      cells.push_back(cell);
    }
    return new ui::TableCells(columns_, {}, 36, 8, cells);
  }
  void layoutTable() {
    // Widths are always derived afresh from the columns, the user's changes and the table width,
    // then handed to the header and both rows so that their columns stay aligned.
    widths_ = ui::tableColumnWidths(columns_, user_, tableWidth_);
    header_->setWidths(widths_);
    for (ui::TableCells* c : {static_cast<ui::TableCells*>(nullptr), row1_, row2_})
      if (c) c->setWidths(widths_);
    // The header's own cells were handed to the resizer and no pointer was kept, so they are
    // fetched as its first child. If it has no children, or another kind comes first, this step is
    // skipped.
    if (auto* cells = dynamic_cast<ui::TableCells*>(header_->children().isEmpty() ? nullptr : header_->children().front()))
      cells->setWidths(widths_);
    header_->setGeometry(16, tableTop_, tableWidth_, 36);
    row1_->setGeometry(16, tableTop_ + 36, tableWidth_, 36);
    row2_->setGeometry(16, tableTop_ + 72, tableWidth_, 36);
  }

  ui::ThemePtr theme_;
  std::vector<QString> items_{"Home Wi-Fi", "Office", "Travel", "Fallback"};
  std::optional<std::pair<std::size_t, std::size_t>> lastReorder_;
  ui::GroupColumn* sections_;
  QWidget* sortLabel_;
  QWidget* sortHost_;
  ui::OrmellReorderableListView* sort_;
  QWidget* keyedLabel_;
  ui::KeyedAnimatedList* keyed_;
  QWidget* groupsLabel_;
  ui::SliverCollapsibleGroups* groups_;
  QWidget* tableLabel_;
  std::vector<ui::TableColumn> columns_;
  ui::TableUserWidths user_;
  std::vector<double> widths_;
  ui::TableColumnResizer* header_;
  ui::TableCells* row1_;
  ui::TableCells* row2_;
  int tableTop_ = 0, tableWidth_ = 0;
};

class RowsPage : public ui::View {
 public:
  RowsPage() : light_(new RowsHalf(this, ui::Brightness::light)), dark_(new RowsHalf(this, ui::Brightness::dark)) {}
  RowsHalf* light() const { return light_; }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // Without a width limit the page asks for 1100. From 900 up the halves sit side by side in
    // 1300 px, below that they stack in 2600; resizeEvent uses the same limit, and the two must
    // change together.
    const double w = c.hasBoundedWidth() ? c.maxWidth : 1100;
    return c.constrain({w, w >= 900 ? 1300.0 : 2600.0});
  }
  QSize sizeHint() const override { return {1100, 1300}; }
  void stage() {
    light_->stage();
    dark_->stage();
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (width() >= 900) {
      light_->setGeometry(0, 0, width() / 2, height());
      // The dark half takes the remainder, so an odd width leaves no gap: 1101 splits into 550 and
      // 551.
      dark_->setGeometry(width() / 2, 0, width() - width() / 2, height());
    } else {
      light_->setGeometry(0, 0, width(), height() / 2);
      dark_->setGeometry(0, height() / 2, width(), height() - height() / 2);
    }
    // The flag is set before staging, so a resize arriving meanwhile cannot stage again. A second
    // run would toggle the groups once more.
    if (!staged_) {
      staged_ = true;
      stage();
    }
  }

 private:
  RowsHalf* light_;
  RowsHalf* dark_;
  bool staged_ = false;
};

}  // namespace

QWidget* makeRowListsPage() { return new RowsPage; }

std::string dumpRowListsLine(QWidget* page) {
  // The cast is unchecked: the widget must come from makeRowListsPage. The key events below really
  // change the light half, so a second dump starts from the order the first one left.
  RowsHalf* half = static_cast<RowsPage*>(page)->light();
  ui::OrmellReorderableListView* list = half->sortList();
  // A scripted keyboard move: grab the handle of row 1, move it down.
  ui::SortHandle* handle = nullptr;
  if (QWidget* row = list->rowFor(1))
    for (QObject* o : row->findChildren<QObject*>())
      if (auto* h = dynamic_cast<ui::SortHandle*>(o)) handle = h;
  nlohmann::ordered_json out;
  out["page"] = "lists";
  // A move may rebuild rows and delete the handle while an event is being handled. The guarded
  // pointer then turns null, which stops further events and makes "handleKept" false.
  QPointer<ui::SortHandle> target(handle);
  for (int key : {int(Qt::Key_Space), int(Qt::Key_Down)}) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      if (!target) break;
      QKeyEvent e(type, key, Qt::NoModifier);
      QApplication::sendEvent(target, &e);
    }
  }
  // True only if the very handle that started on row 1 still exists and now reports row 2, so
  // rebuilding the row under a new handle counts as a failure.
  out["handleKept"] = target != nullptr && target->index() == 2;
  if (const auto r = half->lastReorder())
    out["reorder"] = {r->first, r->second};
  else
    out["reorder"] = nullptr;
  std::vector<std::string> items;
  for (const QString& s : half->items()) items.push_back(s.toStdString());
  out["items"] = items;
  return out.dump();
}

}  // namespace quorvex::gallery
