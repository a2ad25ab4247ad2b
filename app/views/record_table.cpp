/*
 * Lays out a record table: a header with pressable titles and resize handles, striped rows beneath
 * it, and the frame that holds both. A change of width, sort or theme leads to the frame's
 * rebuild, which a subclass supplies. A drag runs from the resizer's callback through resizeColumn
 * into the frame's widths, and the new widths are put into the existing header and rows, so the
 * handle being dragged survives. A sort press takes a similar path through setSort. Saving is a
 * separate step, at the end of a drag or on a reset.
 */
#include "app/views/record_table.h"

#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/record_glyphs.h"
#include "app/views/record_views.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <cmath>

namespace quorvex::views {

namespace {

constexpr double kArrowSize = 12, kArrowGap = 2;
// The public constant is what column widths are reckoned with, while the arrow is drawn from the
// two values above. If they drifted apart, a sorted title would be cut or leave a hole.
static_assert(kArrowSize + kArrowGap == kRecordSortArrowRoom);

ui::TextStyle headerTitleStyle(QWidget* context, bool sorted) {
  ui::TextStyle s = ui::textStyleOf(context, ui::AppTextStyle::caption1, true);
  // The style's height is a multiple of the font size: at size 12 it becomes 1.33, which gives a
  // line of 16 before text scaling, the same 16 that recordHeaderHeight scales.
  if (s.fontSize) s.height = 16.0 / *s.fontSize;
  const ui::ColorSchemePtr scheme = ui::colorScheme(context);
  s.color = sorted ? scheme->onSurface : scheme->onSurfaceVariant;
  return s;
}

// What a header cell shows: the title in one line and, when sorted by it,
// the arrow.
class RecordHeaderTitle : public ui::View {
 public:
  RecordHeaderTitle(QString title, bool endAligned) : endAligned_(endAligned) {
    // The style callback reads descending_ when it runs, not now, so one callback serves the
    // sorted and the unsorted look.
    text_ = new RecordLineText(
        std::move(title), [this](QWidget* c) { return headerTitleStyle(c, descending_.has_value()); },
        endAligned_ ? Qt::AlignRight : Qt::AlignLeft, 1, this);
  }
  void setDescending(std::optional<bool> descending) {
    // Turning an ascending sort into a descending one changes the glyph alone. The title's colour
    // depends on whether there is a sort here at all, so that is what decides about restyling.
    const bool restyle = descending.has_value() != descending_.has_value();
    descending_ = descending;
    if (descending_) {
      if (!arrow_) {
        arrow_ = new ui::GlyphIcon(RecordGlyphs::arrowUp(), this);
        arrow_->setIconSize(kArrowSize);
        arrow_->show();
      }
      arrow_->setGlyph(*descending_ ? RecordGlyphs::arrowDown() : RecordGlyphs::arrowUp());
    } else if (arrow_) {
      // Hidden at once because deleteLater leaves the widget alive until the event loop runs
      // again. The pointer is cleared before place(), so the title gets the arrow's room back
      // right away.
      arrow_->hide();
      arrow_->deleteLater();
      arrow_ = nullptr;
    }
    // RecordLineText keeps its resolved style until its dependencies change; without this call it
    // would go on painting in the old colour.
    if (restyle) text_->notifyDependencies();
    place();
  }
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, c.maxHeight)); }

 protected:
  void layoutChildren() override { place(); }

 private:
  // The arrow follows the title's end, whichever side the title is aligned to. In a width of 100
  // with an arrow, the room is 100 - 16 - 14 = 70; a title of 50 that is end aligned starts at 28
  // and its arrow at 80, ending at 92, one padding from the edge. A title wider than the room is
  // held to it and shows elided.
  void place() {
    const double pad = kRecordCellPadding;
    const double arrow = arrow_ ? kArrowGap + kArrowSize : 0;
    const double room = std::max(0.0, width() - 2 * pad - arrow);
    const double natural = ui::measureWidget(text_, ui::BoxConstraints{}).width();
    const double w = std::min(room, natural);
    const double x = endAligned_ ? width() - pad - arrow - w : pad;
    text_->setGeometry(QRectF(x, 0, w, height()).toAlignedRect());
    if (arrow_) {
      arrow_->setColor(ui::colorScheme(this)->onSurface);
      arrow_->setGeometry(QRectF(x + w + kArrowGap, (height() - kArrowSize) / 2, kArrowSize, kArrowSize).toAlignedRect());
    }
  }

  bool endAligned_;
  std::optional<bool> descending_;
  RecordLineText* text_;
  ui::GlyphIcon* arrow_ = nullptr;
};

// A header cell: the title inside a surface that fills the cell, so that a
// press anywhere in it sorts (a surface without content would take only a
// tap target in its middle).
class RecordHeaderCell : public ui::View {
 public:
  RecordHeaderCell(QString title, bool endAligned, std::optional<bool> descending, std::function<void()> onTap) {
    surface_ = new ui::PressSurface(this);
    // Fully transparent, so the raised background that RecordTableHeader paints behind the cells
    // shows through.
    surface_->setColor(ui::Color::fromArgb(0));
    surface_->setShape(ui::AppShape::all(6));
    surface_->setLook(ui::PressLook::ink);
    surface_->setSide(ui::BorderSide::none());
    surface_->setOnPressed(std::move(onTap));
    title_ = new RecordHeaderTitle(std::move(title), endAligned);
    surface_->setChild(title_);
    surface_->setChildFills(true);
    title_->setDescending(descending);
  }
  // In place: the cell may be the one whose press changed the sort.
  void setDescending(std::optional<bool> descending) { title_->setDescending(descending); }
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(c.maxWidth, c.maxHeight)); }

 protected:
  void layoutChildren() override { surface_->setGeometry(rect()); }

 private:
  ui::PressSurface* surface_;
  RecordHeaderTitle* title_;
};

}  // namespace

// Just the text part grows with the scale; the 16 of padding stays. At scale 1 a row is 36 high,
// at 1.5 it is 46.
double recordRowHeight(double textScale) { return 20 * textScale + 16; }
double recordHeaderHeight(double textScale) { return 16 * textScale + 16; }

double recordTextScale(const QWidget* context) { return ui::mediaSettingsOf(const_cast<QWidget*>(context)).textScale; }

double recordHeaderWidth(QWidget* context, const QString& title) {
  const ui::TextStyle s = headerTitleStyle(context, false);
  const QFontMetricsF m(s.toQFont(recordTextScale(context)));
  return std::ceil(m.horizontalAdvance(title)) + 16;
}

double recordCellWidth(QWidget* context, const QString& text) {
  const ui::TextStyle s = ui::toTabular(ui::textStyleOf(context, ui::AppTextStyle::subheadline));
  const QFontMetricsF m(s.toQFont(recordTextScale(context)));
  // RecordLineText asks for its rounded advance plus 1, so the last 2 leave the cell a little
  // slack against being elided. An advance of 50.2 gives 51 + 16 + 2 = 69.
  return std::ceil(m.horizontalAdvance(text)) + 2 * kRecordCellPadding + 2;
}

std::vector<double> recordTableWidths(const std::vector<ui::TableColumn>& columns, const RecordColumnWidths& saved,
                                      double available) {
  ui::TableUserWidths user;
  // Only widths of columns the table has, and only usable ones.
  for (const auto& [id, w] : usableColumnWidths(saved))
    for (const auto& c : columns)
      if (c.id == id) user[id] = w;
  return ui::tableColumnWidths(columns, user, std::max(0.0, available));
}

// --- header -------------------------------------------------------------------

RecordTableHeader::RecordTableHeader(RecordHeaderArgs args, QWidget* parent) : ui::View(parent), args_(std::move(args)) {
  buildCells();
}

// Runs from the constructor, where resizer_ is still null and the delete does nothing. The sort
// callback holds a column index, not an id, so the order of args_.columns must stay as it is for
// the header's lifetime.
void RecordTableHeader::buildCells() {
  delete resizer_;
  cells_.clear();
  for (std::size_t i = 0; i < args_.columns.size(); ++i) {
    const auto& c = args_.columns[i];
    std::optional<bool> descending;
    if (args_.sort && args_.sort->columnId == c.id.toStdString()) descending = args_.sort->descending;
    cells_.push_back(new RecordHeaderCell(c.title, c.endAligned, descending, [this, i] {
      if (args_.onSort) args_.onSort(i);
    }));
  }
  const double h = recordHeaderHeight(recordTextScale(this));
  // The cell padding is 0 here because RecordHeaderTitle insets its own text, which lets the press
  // surface fill the whole cell. Rows pass kRecordCellPadding instead, and the texts line up.
  row_ = new ui::TableCells(args_.columns, args_.widths, h, 0, cells_);
  resizer_ = new ui::TableColumnResizer(args_.columns, args_.widths, args_.resize, row_, this);
  resizer_->show();
  if (width() > 0) resizer_->setGeometry(QRectF(kRecordTableMargin, 0, width() - 2 * kRecordTableMargin, height()).toAlignedRect());
}

// The move into the resizer has to stay the last use of the vector; args_ and the cell row take
// copies before it.
void RecordTableHeader::setWidths(std::vector<double> widths) {
  args_.widths = widths;
  row_->setWidths(widths);
  resizer_->setWidths(std::move(widths));
}

void RecordTableHeader::setSort(std::optional<RecordSort> sort) {
  if (sort == args_.sort) return;
  args_.sort = std::move(sort);
  // The cells stay: the press that sorted runs inside one of them.
  for (std::size_t i = 0; i < cells_.size() && i < args_.columns.size(); ++i) {
    std::optional<bool> descending;
    if (args_.sort && args_.sort->columnId == args_.columns[i].id.toStdString()) descending = args_.sort->descending;
    // The cast holds because buildCells puts nothing but RecordHeaderCell into cells_. An empty
    // value takes the arrow away from the column that was sorted before.
    static_cast<RecordHeaderCell*>(cells_[i])->setDescending(descending);
  }
}

QSizeF RecordTableHeader::measure(const ui::BoxConstraints& c) const {
  return c.constrain(QSizeF(c.maxWidth, recordHeaderHeight(recordTextScale(this))));
}

void RecordTableHeader::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  resizer_->setGeometry(QRectF(kRecordTableMargin, 0, std::max(0.0, width() - 2 * kRecordTableMargin), height()).toAlignedRect());
}

void RecordTableHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The same inset as the resizer's geometry, so the background ends where the cells end: a header
  // 736 wide paints from 8 to 728. At a height of 32 the corner radius comes out as 8.
  const QRectF r(kRecordTableMargin, 0, std::max(0.0, width() - 2 * kRecordTableMargin), height());
  const auto shape = ui::AppShape::all(recordCornerRadius(height()));
  p.fillPath(shape.outerPath(r), ui::colorOf(ui::raisedSurfaceLevel(this), *ui::colorScheme(this)).toQColor());
}

// --- row ----------------------------------------------------------------------

RecordTableRow::RecordTableRow(const std::vector<ui::TableColumn>& columns, const std::vector<double>& widths,
                               double rowHeight, std::vector<QWidget*> cells, bool striped, std::function<void()> onTap,
                               QWidget* parent)
    : ui::View(parent), striped_(striped), rowHeight_(rowHeight), columns_(columns.size()),
      surface_(new ui::PressSurface(this)) {
  cells_ = new ui::TableCells(columns, widths, rowHeight, kRecordCellPadding, std::move(cells));
  surface_->setShape(ui::AppShape::all(recordCornerRadius(rowHeight)));
  surface_->setLook(ui::PressLook::ink);
  surface_->setSide(ui::BorderSide::none());
  surface_->setChild(cells_);
  // Without a tap action no press handler is set, so the row stays a plain background for its
  // cells.
  if (onTap) surface_->setOnPressed(std::move(onTap));
  restyle();
}

void RecordTableRow::restyle() {
  // A stripe goes with the row's place: a row that moves or shows another
  // record takes its new one at once.
  surface_->jumpColor(striped_ ? ui::colorOf(ui::raisedSurfaceLevel(this), *ui::colorScheme(this))
                               : ui::Color::fromArgb(0));
}

void RecordTableRow::setStriped(bool striped) {
  if (striped == striped_) return;
  striped_ = striped;
  restyle();
}

void RecordTableRow::setWidths(std::vector<double> widths) { cells_->setWidths(std::move(widths)); }

// The height is fixed when the row is built and has no setter. After a change of text scale a row
// must therefore be built anew, not just given new widths.
QSizeF RecordTableRow::measure(const ui::BoxConstraints& c) const { return c.constrain(QSizeF(c.maxWidth, rowHeight_)); }

void RecordTableRow::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  surface_->setGeometry(QRectF(kRecordTableMargin, 0, std::max(0.0, width() - 2 * kRecordTableMargin), height()).toAlignedRect());
}

void RecordTableRow::dependenciesChanged() {
  restyle();
  ui::View::dependenciesChanged();
}

// The stripe's colour is looked up through the surroundings, and a row may be built before it has
// a parent. Once it is placed, the colour is read again.
bool RecordTableRow::event(QEvent* event) {
  const bool taken = ui::View::event(event);
  if (event->type() == QEvent::ParentChange) restyle();
  return taken;
}

// --- frame --------------------------------------------------------------------

RecordTableFrameBase::RecordTableFrameBase(std::string tableId, state::Container* cells, QWidget* parent)
    : ui::View(parent), tableId_(std::move(tableId)), cells_(cells) {
  // Read once, here. No rebuild follows, because rebuild is pure virtual and the subclass does not
  // exist yet; the first resize event starts the building.
  if (cells_) columnWidths_ = savedColumnWidths(cells_->read(state::appSettingProvider), tableId_);
}

// Works on the columns of the last table built, so before that it does nothing. In a right to left
// layout the sign flips: a delta of -10 goes in as 10. The result is kept in memory and not saved,
// since this runs for the steps of a drag.
void RecordTableFrameBase::resizeColumn(int index, double delta) {
  if (tableColumns_.empty()) return;
  const double d = layoutDirection() == Qt::RightToLeft ? -delta : delta;
  ui::TableUserWidths user(columnWidths_.begin(), columnWidths_.end());
  const ui::TableUserWidths next = ui::resizedTableColumns(tableColumns_, widths_, user, index, d);
  RecordColumnWidths widths(next.begin(), next.end());
  // A drag that is already at a limit yields the same widths; leaving here spares a rebuild.
  if (widths == columnWidths_) return;
  columnWidths_ = std::move(widths);
  rebuild(false);
}

// Goes through the hidden bodies too, so one that is shown again already has the current widths.
// Rows with another column count belong to a different set of columns and are passed over, as
// these widths would not match their cells.
void RecordTableFrameBase::spreadWidths() {
  for (const auto& b : bodies_)
    if (b)
      for (QWidget* w : b->findChildren<QWidget*>())
        if (auto* row = dynamic_cast<RecordTableRow*>(w); row && row->columnCount() == widths_.size())
          row->setWidths(widths_);
}

void RecordTableFrameBase::saveColumnWidths() {
  if (!cells_) return;
  const std::string id = tableId_;
  const RecordColumnWidths widths = columnWidths_;
  cells_->notifier(state::appSettingProvider).update([&](const AppSettingProps& props) {
    return withColumnWidths(props, id, widths);
  });
}

// Unlike a drag, a reset has no end event, so it saves at once, after the table has gone back to
// the columns' own widths.
void RecordTableFrameBase::resetColumnWidths() {
  columnWidths_.clear();
  rebuild(false);
  saveColumnWidths();
}

void RecordTableFrameBase::setSort(std::optional<RecordSort> sort) {
  if (sort == sort_) return;
  sort_ = std::move(sort);
  // The sort is no part of what makes the subclass build a new header, so rebuild(false) would
  // leave the old arrow standing. The header is null while the frame shows list items.
  if (header_) header_->setSort(sort_);
  rebuild(false);
}

// Qt holds a widget's updates off while it hands over a resize made while
// it was hidden (a picture of a page that is not shown yet does that), and
// turns them back on for that widget alone: a child taken in meanwhile
// would keep them off for good and never paint.
void RecordTableFrameBase::adopt(QWidget* child) {
  // True when the updates are off on this widget itself, not by an explicit
  // setUpdatesEnabled(false) and not inherited from a parent. In those other cases a child should
  // take the state over.
  const bool heldByQt = testAttribute(Qt::WA_UpdatesDisabled) && !testAttribute(Qt::WA_ForceUpdatesDisabled) &&
                        (!parentWidget() || parentWidget()->updatesEnabled());
  if (heldByQt) setAttribute(Qt::WA_UpdatesDisabled, false);
  child->setParent(this);
  if (heldByQt) setAttribute(Qt::WA_UpdatesDisabled, true);
}

// Takes ownership and deletes the old header at once. A sort press or a drag runs inside the
// header, which is why those paths use its in-place setters. Passing the current header again must
// return early, or it would be deleted and then used.
void RecordTableFrameBase::setHeader(RecordTableHeader* header) {
  if (header == header_) return;
  delete header_;
  header_ = header;
  if (header_) {
    adopt(header_);
    header_->show();
  }
  place();
}

void RecordTableFrameBase::setBody(QWidget* body) {
  if (body != body_) {
    body_ = body;
    if (body_) adopt(body_);
    // A body is remembered once, however often the builder alternates between bodies. The entries
    // are QPointers, so one that is destroyed elsewhere reads as null and is skipped.
    if (body_ && std::find(bodies_.begin(), bodies_.end(), body_) == bodies_.end()) bodies_.push_back(body_);
  }
  // Only the body of the width now shows; the page keeps the others.
  for (const auto& b : bodies_)
    if (b) b->setVisible(b == body_);
  place();
}

// The header's height is rounded up and the body starts on that same whole pixel, so they neither
// overlap nor leave a gap. At a text scale of 1.1 the header needs 33.6 and gets 34, and in a
// frame 600 high the body gets 566.
void RecordTableFrameBase::place() {
  double y = 0;
  if (header_) {
    const double h = recordHeaderHeight(recordTextScale(this));
    header_->setGeometry(0, 0, width(), int(std::ceil(h)));
    y = std::ceil(h);
  }
  if (body_) body_->setGeometry(0, int(y), width(), std::max(0, height() - int(y)));
}

void RecordTableFrameBase::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  if (width() != lastWidth_) {
    // Starts at -1, so the first resize counts as a change. It is set before the rebuild, so a
    // further event with the same width merely places the parts.
    lastWidth_ = width();
    rebuild(false);
  } else {
    place();
  }
}

void RecordTableFrameBase::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // Before the first resize there is nothing to renew. Afterwards the columns are made again too,
  // since their widths may be measured in a text style or scale that has just changed.
  if (lastWidth_ >= 0) rebuild(true);
}

}  // namespace quorvex::views
