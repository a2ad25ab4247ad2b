/*
 * Lays out one feed's table as a header above a body and decides how much to build again. A new
 * width rebuilds both, a sort or a column resize updates the header in place and rebuilds the
 * body, and new records try to keep the built rows. These paths meet in showBody, which gets the
 * rows from the derived class and shows a plain list, a faded one or the empty text. The user's
 * column widths are read from the settings at construction and written back when a drag ends or
 * the widths are reset.
 */
#include "app/pages/dashboard/dashboard_table.h"

#include "app/l10n/app_localizations.h"
#include "app/pages/dashboard/connection_kit.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/rows/table_layout.h"
#include "app/views/dashboard/dashboard_density.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/record_table.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

using views::DashboardDensity;
using views::DashboardFlex;
using views::FlexAxis;
using views::FlexCross;

RecordColumnWidths dashboardColumnWidths(const RecordColumnWidths& saved) {
  RecordColumnWidths out;
  for (const auto& [id, w] : usableColumnWidths(saved)) out[id] = std::max(w, ui::kTableMinColumnWidth);
  return out;
}

// Saved widths are found by these strings, so changing one leaves the widths saved under it
// unused.
std::string dashboardTableKey(DashboardFeed feed) {
  switch (feed) {
    case DashboardFeed::connections: return "dashboard.connections";
    case DashboardFeed::requests: return "dashboard.requests";
    case DashboardFeed::dns: return "dashboard.dns";
  }
  return {};
}

DashboardTableBase::DashboardTableBase(std::string tableKey, state::Container& cells, double rowHeight, QWidget* parent)
    : ui::View(parent), key_(std::move(tableKey)), cells_(cells), rowHeight_(rowHeight) {
  user_ = dashboardColumnWidths(savedColumnWidths(cells_.read(state::appSettingProvider), key_));
}

void DashboardTableBase::tapHeader(std::size_t index) {
  if (index >= columns_.size()) return;
  sort_ = nextRecordSort(sort_, columns_[index].id.toStdString(), descendingFirst(index));
  // The header stays: this may run inside its own press.
  if (header_) header_->setSort(sort_);
  rebuildBody();
}

void DashboardTableBase::setWidthsInPlace() {
  widths_ = views::recordTableWidths(columns_, user_, std::max(0.0, width() - 2 * views::kRecordTableMargin));
  // In place, so that a running drag keeps its handle.
  if (header_) header_->setWidths(widths_);
  // The built rows were laid out with the old widths, so they are made again.
  rebuildBody();
}

void DashboardTableBase::resizeColumn(int index, double delta) {
  if (columns_.empty()) return;
  // In a right-to-left layout the columns run the other way, so a drag of 10 counts as -10.
  const double d = layoutDirection() == Qt::RightToLeft ? -delta : delta;
  ui::TableUserWidths user(user_.begin(), user_.end());
  const ui::TableUserWidths next = ui::resizedTableColumns(columns_, widths_, user, index, d);
  RecordColumnWidths widths(next.begin(), next.end());
  // A drag step that changes no width would otherwise rebuild the rows for nothing.
  if (widths == user_) return;
  user_ = std::move(widths);
  setWidthsInPlace();
}

void DashboardTableBase::saveWidths() {
  const std::string key = key_;
  // These are the widths the user chose, not the laid-out ones in widths_; after a reset the set
  // is empty.
  const RecordColumnWidths widths = user_;
  cells_.notifier(state::appSettingProvider).update([&](const AppSettingProps& props) {
    return withColumnWidths(props, key, widths);
  });
}

QSizeF DashboardTableBase::measure(const ui::BoxConstraints& c) const {
  // Asks for the header and three rows: at scale 1 with rows of 30 that is 32 + 90 = 122, before
  // the constraints apply.
  const double h = 32 * views::DashboardDensityScope::scaleOf(const_cast<DashboardTableBase*>(this)) + 3 * rowHeight_;
  return c.constrain(QSizeF(c.maxWidth, h));
}

void DashboardTableBase::resizeEvent(QResizeEvent* e) {
  ui::View::resizeEvent(e);
  // A change of height alone leaves the columns as they are, but it can change whether the rows
  // overflow.
  if (width() != builtWidth_ || !header_)
    rebuild();
  else
    rebuildBody();
}

void DashboardTableBase::rebuild() {
  const double w = width();
  // Before the first layout nothing is built and header_ stays null, so the next resize or refresh
  // tries again.
  if (w <= 0) return;
  builtWidth_ = width();
  const double headerHeight = 32 * views::DashboardDensityScope::scaleOf(this);
  // Must come before the widths, which are worked out from the columns it fills.
  refreshColumns(w);
  widths_ = views::recordTableWidths(columns_, user_, std::max(0.0, w - 2 * views::kRecordTableMargin));
  delete headerBox_;
  headerBox_ = nullptr;
  header_ = nullptr;
  views::RecordHeaderArgs h;
  h.columns = columns_;
  h.widths = widths_;
  h.sort = sort_;
  h.onSort = [this](std::size_t i) { tapHeader(i); };
  h.resize.onResize = [this](int index, double delta) { resizeColumn(index, delta); };
  h.resize.onResizeEnd = [this] { saveWidths(); };
  // Drops the user's widths for all columns of this table, then saves the empty set.
  h.resize.onReset = [this] {
    user_.clear();
    setWidthsInPlace();
    saveWidths();
  };
  header_ = new views::RecordTableHeader(std::move(h));
  auto* backdrop = new FillBox(header_);
  backdrop->setParent(this);
  backdrop->setGeometry(0, 0, static_cast<int>(w), static_cast<int>(std::ceil(headerHeight)));
  backdrop->show();
  headerBox_ = backdrop;
  rebuildBody();
}

void DashboardTableBase::refreshRecords() {
  if (!header_)
    rebuild();
  else
    showBody(true);
}

void DashboardTableBase::rebuildBody() { showBody(false); }

void DashboardTableBase::showBody(bool keepRows) {
  const double w = width();
  if (w <= 0 || !header_) return;
  const double headerHeight = 32 * views::DashboardDensityScope::scaleOf(this);
  const double bodyHeight = std::max(0.0, height() - std::ceil(headerHeight));
  // True when the fade would come out as it is now. With rows of 30 and a body of 600, 19 rows
  // need 572 and fit, while 20 need 602 and fade.
  const auto fits = [this, bodyHeight](std::size_t rows) {
    return (double(rows) * rowHeight_ + 2 > bodyHeight) == fades_;
  };
  if (keepRows && body_ && updateBody(fits)) return;
  delete body_;
  body_ = nullptr;
  QWidget* list = buildBody(rowHeight_);
  if (!list) {
    auto* empty =
        liveLine(currentAppLocalizations().noData(), [](QWidget* c) { return views::DashboardText::label(c); });
    auto* box = new DashboardFlex(FlexAxis::column, 0, FlexCross::center);
    box->setCenterMain(true);
    box->setPadding(QMarginsF(0, 0, 0, 24));
    box->add(empty);
    body_ = box;
    fades_ = false;
  } else {
    // Counted after buildBody, since that call is what takes the newest rows.
    fades_ = double(rowCount()) * rowHeight_ + 2 > bodyHeight;
    body_ = fades_ ? new views::DashboardFadeOut(list) : list;
  }
  body_->setParent(this);
  body_->setGeometry(QRectF(0, std::ceil(headerHeight), w, bodyHeight).toAlignedRect());
  // In Qt setParent hides a widget, so the body has to be shown afterwards.
  body_->show();
}

}  // namespace quorvex::pages
