/*
 * Shows failures as titled groups in a scrolling view: rows of labels on a rounded block, with
 * their shared message beneath. The constructor fills rows_ and footers_ in the order of groups_,
 * so one index finds a group in each of them. layoutAt works out the height for measure,
 * resizeEvent and wheelEvent, and places the widgets when asked. offset_ is the scrolled distance
 * and moves body_, while paintEvent draws the blocks on the view itself from the rows' last
 * geometry.
 */
#include "app/dialogs/failure_details.h"

#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/forms/selectable_text.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace quorvex {

// Groups keep the order in which their message first appears, and labels keep theirs, repeats
// included. A: timeout, B: refused, C: timeout gives timeout with A and C, then refused with B.
std::vector<FailureGroup> groupFailuresByMessage(const std::vector<FailedItem>& failures) {
  std::vector<FailureGroup> groups;
  for (const FailedItem& f : failures) {
    const QString message = QString::fromStdString(f.message);
    auto it = std::find_if(groups.begin(), groups.end(), [&](const FailureGroup& g) { return g.message == message; });
    if (it == groups.end()) {
      groups.push_back({message, {}});
      // Taken anew because push_back may have moved the vector's storage.
      it = groups.end() - 1;
    }
    it->labels.push_back(QString::fromStdString(f.label));
  }
  return groups;
}

namespace {

// Used both to place the rows and to paint their block, so the two stay in step.
constexpr double kRowHeight = 44;
constexpr double kRowInset = 16;

}  // namespace

FailureDetailsView::FailureDetailsView(const std::vector<FailedItem>& failures, QWidget* parent)
    : View(parent), groups_(groupFailuresByMessage(failures)) {
  setObjectName(QStringLiteral("failureDetails"));
  const AppLocalizations* l10n = AppLocalizations::maybeOf(this);
  const AppLocalizations& texts = l10n ? *l10n : currentAppLocalizations();
  const ui::ThemePtr theme = ui::Theme::peek(this);
  const ui::ColorScheme& scheme = *theme->colorScheme();
  ui::TextStyle titleStyle = ui::textStyleOf(*theme, ui::AppTextStyle::headline, true);
  titleStyle.color = scheme.onSurface;
  title_ = new ui::StyledText(texts.errorDetails(), titleStyle, 1, this);
  body_ = new QWidget(this);
  ui::TextStyle rowStyle = ui::textStyleOf(*theme, ui::AppTextStyle::body);
  rowStyle.color = scheme.onSurface;
  ui::TextStyle footStyle = ui::textStyleOf(*theme, ui::AppTextStyle::footnote);
  footStyle.color = scheme.onSurfaceVariant;
  for (const FailureGroup& g : groups_) {
    std::vector<QWidget*> rows;
    for (const QString& label : g.labels) {
      // A label is the subscription's or the core's text: drawn as it is,
      // never as markup, one line long with the whole of it in the tooltip.
      auto* row = new ui::StyledText(label, rowStyle, 1, body_);
      row->setObjectName(QStringLiteral("failureLabel"));
      new ui::Tooltip(row, label);
      rows.push_back(row);
    }
    rows_.push_back(std::move(rows));
    auto* foot = new ui::SelectableText({.data = g.message, .style = footStyle}, body_);
    foot->setObjectName(QStringLiteral("failureMessage"));
    footers_.push_back(foot);
  }
}

// Returns the full content height, safe-area and top padding included. With a title 22 high and
// one group of two rows and a 16 high message, the part between the paddings is 22 + 12 + 88 + 6 +
// 16 + 20 = 164.
double FailureDetailsView::layoutAt(double width, bool place) const {
  auto* self = const_cast<FailureDetailsView*>(this);
  const double inner = std::max(0.0, width - 32);
  double y = ui::sectionsTopPadding(self);
  const QSizeF t = ui::measureWidget(title_, ui::BoxConstraints{0, inner, 0, ui::BoxConstraints::kInfinity});
  if (place) title_->setGeometry(QRectF(16, y, inner, t.height()).toAlignedRect());
  y += t.height() + 12;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    for (QWidget* row : rows_[g]) {
      const double h = ui::measureWidget(row, ui::BoxConstraints{0, inner - 2 * kRowInset, 0, kRowHeight}).height();
      // Centres the label in its slot: one 20 high sits 12 below the slot's top.
      if (place) row->setGeometry(QRectF(16 + kRowInset, y + (kRowHeight - h) / 2, inner - 2 * kRowInset, h).toAlignedRect());
      y += kRowHeight;
    }
    y += 6;
    const double fh = ui::measureWidget(footers_[g], ui::BoxConstraints{0, inner - 2 * kRowInset, 0,
                                                                        ui::BoxConstraints::kInfinity}).height();
    if (place) footers_[g]->setGeometry(QRectF(16 + kRowInset, y, inner - 2 * kRowInset, fh).toAlignedRect());
    y += fh + 20;
  }
  return y + ui::bottomInset(self);
}

QSizeF FailureDetailsView::measure(const ui::BoxConstraints& constraints) const {
  const ui::BoxConstraints c = constraints.sane();
  const double w = c.hasBoundedWidth() ? c.maxWidth : 400;
  return c.constrain(QSizeF(w, layoutAt(w, false)));
}

void FailureDetailsView::resizeEvent(QResizeEvent*) {
  const double h = layoutAt(width(), false);
  // A larger view leaves less to scroll, so the old offset may be too big. With content of 900 and
  // an offset of 400, growing the height from 500 to 700 brings the offset down to 200.
  offset_ = std::clamp(offset_, 0.0, std::max(0.0, h - height()));
  body_->setGeometry(0, static_cast<int>(-offset_), width(), static_cast<int>(std::max<double>(h, height())));
  // The title is created on the view before body_ exists and moves into it here to scroll with the
  // rows. Changing the parent hides it, hence the show(); on later resizes the parent is already
  // right.
  title_->setParent(body_);
  title_->show();
  layoutAt(width(), true);
}

void FailureDetailsView::wheelEvent(QWheelEvent* e) {
  const double h = layoutAt(width(), false);
  // A usual wheel notch reports 120, which scrolls by 48. Turning up gives a positive delta and
  // lowers the offset, and the clamp stops at both ends.
  offset_ = std::clamp(offset_ - e->angleDelta().y() / 120.0 * 48.0, 0.0, std::max(0.0, h - height()));
  body_->move(0, static_cast<int>(-offset_));
  e->accept();
}

void FailureDetailsView::paintEvent(QPaintEvent*) {
  // Each group's rows sit on one block of the raised surface.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::ColorScheme& scheme = *ui::Theme::peek(this)->colorScheme();
  const QColor fill = ui::colorOf(ui::raisedSurfaceLevel(this), scheme).toQColor();
  for (const auto& rows : rows_) {
    if (rows.empty()) continue;
    QRectF r = QRectF(rows.front()->geometry()).united(QRectF(rows.back()->geometry()));
    // Row geometry is relative to body_, so the block is shifted by body_'s position to follow
    // scrolling. A first row at 112 and 20 high puts the block's top at 100; three rows make it
    // 132 high, and an offset of 48 paints it at 52.
    r = QRectF(16, r.top() - (kRowHeight - rows.front()->height()) / 2, width() - 32,
               kRowHeight * static_cast<double>(rows.size()))
            .translated(0, body_->y());
    QPainterPath path;
    path.addRoundedRect(r, 16, 16);
    p.fillPath(path, fill);
  }
}

}  // namespace quorvex
