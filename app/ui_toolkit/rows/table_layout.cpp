/*
 * Turns column settings, dragged widths and the available room into pixel widths, then places
 * cells and drag handles by them. A handle reports mouse steps to the resizer, which mirrors them
 * for right-to-left text and passes them to its owner's callbacks. Neither the row nor the resizer
 * changes its own widths during a drag: new ones take effect through setWidths. Widths and handle
 * starts are counted from the start side and flipped only when a widget is placed. The text cache
 * is shared state, used on the application's thread only.
 */
#include "app/ui_toolkit/rows/table_layout.h"

#include <utility>

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/layout/context.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

// A dragged width wins over the column's fixed width; a column with neither is flexible and shares
// what the others leave. With 400 available, one fixed column of 100 and flexes of 1 and 2, the
// room is 300 and the result is 100, 100, 200.
std::vector<double> tableColumnWidths(const std::vector<TableColumn>& columns, const TableUserWidths& user,
                                      double available) {
  const std::size_t count = columns.size();
  std::vector<std::optional<double>> own(count);
  std::size_t flexible = 0;
  double flexSum = 0, taken = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto it = user.find(columns[i].id);
    if (it != user.end())
      own[i] = it->second;
    else if (columns[i].width)
      own[i] = columns[i].width;
    if (own[i]) {
      taken += *own[i];
    } else {
      ++flexible;
      flexSum += std::max(0.0, columns[i].flex);
    }
  }
  std::vector<double> out(count, 0);
  const double room = available - taken;
  // Without dragged widths this branch is always taken, so fixed columns keep their exact widths
  // even if they don't fill the table. Once the user has dragged, it needs at least 48 for each
  // flexible column; otherwise all columns are scaled below.
  if (user.empty() || (flexible > 0 && room >= kTableMinColumnWidth * static_cast<double>(flexible))) {
    // Fixed widths can exceed the space, which makes the room negative; flexible columns then get
    // zero.
    const double share = std::max(room, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
      if (own[i]) {
        out[i] = *own[i];
      } else if (flexSum > 0) {
        out[i] = std::max(0.0, columns[i].flex) * share / flexSum;
      } else {
        // Weights that add up to nothing share the room equally.
        out[i] = share / static_cast<double>(flexible);
      }
    }
    return out;
  }
  // Scales every column by one factor to fill the space: own widths of 150 and 50 in 400 become
  // 300 and 100. An infinite sum is left unscaled, since zero times infinity would give NaN.
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = own[i] ? *own[i] : kTableMinColumnWidth;
    sum += out[i];
  }
  // Nothing to scale when the columns add up to nothing.
  if (sum > 0 && std::isfinite(sum)) {
    const double factor = available / sum;
    for (double& w : out) w *= factor;
  }
  return out;
}

// Works on a copy of the shown widths and records only the columns that moved, on top of the
// earlier user widths. An invalid index or a non-finite delta returns those unchanged.
TableUserWidths resizedTableColumns(const std::vector<TableColumn>& columns, const std::vector<double>& widths,
                                    const TableUserWidths& user, int index, double delta) {
  TableUserWidths result = user;
  const int count = static_cast<int>(std::min(columns.size(), widths.size()));
  // The last column has no end edge to drag.
  if (index < 0 || index + 1 >= count || !std::isfinite(delta)) return result;
  std::vector<double> next = widths;
  const auto i = static_cast<std::size_t>(index);
  // Growing takes from the following columns in order, each down to 48. Widths of 100, 60, 100
  // with the first dragged by 30 take 12 and then 18, giving 130, 48, 82. When they have no more
  // to give, the rest of the delta is dropped.
  if (delta > 0) {
    double left = delta, taken = 0;
    for (std::size_t j = i + 1; j < next.size() && left > 0; ++j) {
      const double take = std::min(left, std::max(next[j] - kTableMinColumnWidth, 0.0));
      next[j] -= take;
      left -= take;
      taken += take;
    }
    next[i] += taken;
  } else {
    // Shrinking stops at 48 and gives the space to the next column alone. A column already at or
    // below 48 gives nothing, as the inner max keeps the amount from going negative.
    const double give = std::min(-delta, std::max(next[i] - kTableMinColumnWidth, 0.0));
    next[i] -= give;
    next[i + 1] += give;
  }
  for (int j = 0; j < count; ++j) {
    const auto k = static_cast<std::size_t>(j);
    // Untouched widths compare exactly equal, so a flexible column outside the drag gets no entry
    // and stays flexible.
    if (next[k] != widths[k]) result[columns[k].id] = next[k];
  }
  return result;
}

// Widths of 100, 80, 60 with a handle of 12 give 94 and 174. Comparing i + 1 with the size also
// keeps an empty list from wrapping below zero.
std::vector<double> tableHandleStarts(const std::vector<double>& widths, double handleWidth) {
  std::vector<double> out;
  double edge = 0;
  for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
    edge += widths[i];
    out.push_back(edge - handleWidth / 2);
  }
  return out;
}

// ---- text widths

namespace {

struct FontAdvances {
  QFont font;
  QHash<QString, double> advances;
};

// Freed with the application, before its fonts go.
std::vector<FontAdvances>* advanceCache = nullptr;

// Resetting the pointer lets a later application object build a new cache and register this
// routine again.
void dropAdvanceCache() {
  delete advanceCache;
  advanceCache = nullptr;
}

}  // namespace

double tableTextAdvance(const QFont& font, const QString& text) {
  const QCoreApplication* app = QCoreApplication::instance();
  // The cache has no lock, so other threads, and calls made without an application, measure
  // directly.
  if (!app || QThread::currentThread() != app->thread()) return QFontMetricsF(font).horizontalAdvance(text);
  if (!advanceCache) {
    advanceCache = new std::vector<FontAdvances>();
    qAddPostRoutine(dropAdvanceCache);
  }
  std::vector<FontAdvances>& cache = *advanceCache;
  auto at = std::find_if(cache.begin(), cache.end(), [&](const FontAdvances& f) { return f.font == font; });
  if (at == cache.end()) {
    // The font added first goes first, however recently it was used. Erasing and adding invalidate
    // iterators, so the entry is looked up again afterwards.
    if (cache.size() >= kTableTextAdvanceFonts) cache.erase(cache.begin());
    cache.push_back({font, {}});
    at = cache.end() - 1;
  }
  if (const auto hit = at->advances.constFind(text); hit != at->advances.cend()) return *hit;
  const double advance = QFontMetricsF(font).horizontalAdvance(text);
  // Bounded: a full cache starts again rather than tracking use.
  if (static_cast<std::size_t>(at->advances.size()) >= kTableTextAdvanceTexts) at->advances.clear();
  at->advances.insert(text, advance);
  return advance;
}

// ---- TableCells

TableCells::TableCells(std::vector<TableColumn> columns, std::vector<double> widths, double rowHeight,
                       double cellPadding, std::vector<QWidget*> cells, QWidget* parent)
    : View(parent),
      columns_(std::move(columns)),
      widths_(std::move(widths)),
      rowHeight_(rowHeight),
      cellPadding_(cellPadding),
      cells_(std::move(cells)) {
  for (QWidget* c : cells_)
    if (c) c->setParent(this);
}

void TableCells::setWidths(std::vector<double> widths) {
  if (widths == widths_) return;
  widths_ = std::move(widths);
  place();
}

// The height is the fixed row height; the cells' own heights play no part.
QSizeF TableCells::measure(const BoxConstraints& constraints) const {
  double w = 0;
  for (double x : widths_) w += x;
  return constraints.constrain({w, rowHeight_});
}

// For a column starting at 50, 100 wide with padding 8, the box is 84. Content 40 wide starts at
// 58, or at 102 when end-aligned. In a right-to-left row 300 wide, 58 becomes 300 - 58 - 40 = 202.
// A missing cell gives an empty rectangle.
QRectF TableCells::cellRect(std::size_t column) const {
  if (column >= cells_.size() || column >= widths_.size() || !cells_[column]) return {};
  double start = 0;
  for (std::size_t i = 0; i < column; ++i) start += widths_[i];
  const double boxW = std::max(0.0, widths_[column] - 2 * cellPadding_);
  const QSizeF s = measureWidget(cells_[column], BoxConstraints{0, boxW, 0, rowHeight_});
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  double x = columns_.size() > column && columns_[column].endAligned ? start + cellPadding_ + boxW - s.width()
                                                                     : start + cellPadding_;
  if (rtl) x = width() - x - s.width();
  return {x, (rowHeight_ - s.height()) / 2, s.width(), s.height()};
}

void TableCells::layoutChildren() { place(); }

void TableCells::refit(std::size_t column) {
  if (column >= cells_.size() || !cells_[column]) return;
  // Most updated figures keep their width: such a cell stays as it is.
  const QRect r = cellRect(column).toAlignedRect();
  if (r != cells_[column]->geometry()) cells_[column]->setGeometry(r);
}

// Takes ownership of the new cell in every case: for a column that doesn't exist it is deleted at
// once. A null cell leaves the column empty.
void TableCells::replaceCell(std::size_t column, QWidget* cell) {
  if (column >= cells_.size()) {
    delete cell;
    return;
  }
  QWidget* old = std::exchange(cells_[column], cell);
  // Must come before the delete, or passing the current cell again would destroy it.
  if (old == cell) return;
  delete old;
  if (!cell) return;
  cell->setParent(this);
  cell->setGeometry(cellRect(column).toAlignedRect());
  // Qt doesn't show a child added to a parent that is already visible.
  if (isVisible()) cell->show();
}

void TableCells::place() {
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i]) cells_[i]->setGeometry(cellRect(i).toAlignedRect());
}

// ---- TableColumnResizer

TableColumnResizer::TableColumnResizer(std::vector<TableColumn> columns, std::vector<double> widths,
                                       Callbacks callbacks, QWidget* child, QWidget* parent)
    : View(parent), columns_(std::move(columns)), widths_(std::move(widths)), callbacks_(std::move(callbacks)),
      child_(child) {
  if (child_) child_->setParent(this);
  rebuildHandles();
}

void TableColumnResizer::setWidths(std::vector<double> widths) {
  if (widths == widths_) return;
  widths_ = std::move(widths);
  place();
}

QSizeF TableColumnResizer::measure(const BoxConstraints& constraints) const {
  return child_ ? measureWidget(child_, constraints) : constraints.smallest();
}

void TableColumnResizer::rebuildHandles() {
  for (TableResizeHandle* h : handles_) delete h;
  handles_.clear();
  for (std::size_t i = 0; i + 1 < columns_.size(); ++i) {
    // Copied into the callback, which runs long after the loop has ended.
    const int index = static_cast<int>(i);
    auto* h = new TableResizeHandle(
        [this, index](double d) {
          // Drags are told from the start side: mirrored in right-to-left text.
          const double delta = layoutDirection() == Qt::RightToLeft ? -d : d;
          if (callbacks_.onResize) callbacks_.onResize(index, delta);
        },
        [this] {
          if (callbacks_.onResizeEnd) callbacks_.onResizeEnd();
        },
        [this] {
          if (callbacks_.onReset) callbacks_.onReset();
        },
        this);
    handles_.push_back(h);
  }
  place();
}

void TableColumnResizer::layoutChildren() { place(); }

void TableColumnResizer::changeEvent(QEvent* event) {
  // A change of direction need not change the size, so the handles are mirrored here explicitly.
  if (event->type() == QEvent::LayoutDirectionChange) place();
  View::changeEvent(event);
}

void TableColumnResizer::place() {
  if (child_) child_->setGeometry(rect());
  const std::vector<double> starts = tableHandleStarts(widths_, TableResizeHandle::kWidth);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    const double s = i < starts.size() ? starts[i] : 0;
    // With a width of 300 and a start of 94 this gives 194, which centres the handle on 200, the
    // mirror of the boundary at 100.
    const double x = rtl ? width() - s - TableResizeHandle::kWidth : s;
    handles_[i]->setGeometry(static_cast<int>(std::lround(x)), 0, TableResizeHandle::kWidth, height());
    // The child covers the whole area, so the handles must lie above it to receive the mouse.
    handles_[i]->raise();
  }
}

// ---- TableResizeHandle

TableResizeHandle::TableResizeHandle(std::function<void(double)> onDelta, std::function<void()> onEnd,
                                     std::function<void()> onDoubleTap, QWidget* parent)
    : QWidget(parent), onDelta_(std::move(onDelta)), onEnd_(std::move(onEnd)), onDoubleTap_(std::move(onDoubleTap)) {
  setCursor(Qt::SplitHCursor);
  setAttribute(Qt::WA_Hover);
}

void TableResizeHandle::enterEvent(QEnterEvent*) {
  hovering_ = true;
  update();
}

void TableResizeHandle::leaveEvent(QEvent*) {
  hovering_ = false;
  update();
}

void TableResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  // Global coordinates, because the handle itself moves when the columns are resized, which would
  // distort positions relative to it.
  lastX_ = event->globalPosition().x();
  update();
}

void TableResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const double x = event->globalPosition().x();
  const double d = x - lastX_;
  // Stored before the callback runs, so each report covers only the movement since the previous
  // event.
  lastX_ = x;
  if (d != 0 && onDelta_) onDelta_(d);
}

void TableResizeHandle::mouseReleaseEvent(QMouseEvent*) {
  if (!dragging_) return;
  dragging_ = false;
  update();
  if (onEnd_) onEnd_();
}

// Qt sends the second press of a double click here instead of to mousePressEvent, so it starts no
// drag and its release reports no end.
void TableResizeHandle::mouseDoubleClickEvent(QMouseEvent*) {
  if (onDoubleTap_) onDoubleTap_();
}

void TableResizeHandle::paintEvent(QPaintEvent*) {
  if (!pillVisible()) return;
  const ColorSchemePtr scheme = contextColorScheme(this);
  if (!scheme) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Centred in the handle: at a width of 12 and a height of 40 the pill starts at 5, 12.
  const QRectF pill((width() - 2) / 2.0, (height() - 16) / 2.0, 2, 16);
  QPainterPath path;
  path.addRoundedRect(pill, 1, 1);
  p.fillPath(path, scheme->outline.toQColor());
}

}  // namespace quorvex::ui
