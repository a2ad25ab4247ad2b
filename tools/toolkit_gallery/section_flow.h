// The two layouts most gallery halves use: a title, then either titled
// sections whose demo cells run left to right and wrap, each with an
// optional caption below it, or a grid of equal cells with a caption above.
#pragma once

#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/view.h"

#include <QRectF>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace quorvex::gallery {

struct FlowCell {
  QWidget* widget;
  ui::StyledText* caption;
  bool full = false;  // fills the line
};

struct FlowSection {
  ui::StyledText* title;
  std::vector<FlowCell> cells;
};

// A caption or title in the half's muted text colour; it lets the pointer
// through to the demos.
inline ui::StyledText* flowText(const ui::ThemeData& theme, QWidget* parent, const QString& t, ui::AppTextStyle style) {
  ui::TextStyle ts = ui::textStyleOf(theme, style);
  ts.color = theme.colorScheme()->onSurfaceVariant;
  auto* w = new ui::StyledText(t, ts, std::nullopt, parent);
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  return w;
}

// Lays the flow out at `width` (placing only when `apply`) and returns its
// height. `maxWidthOf` may narrow a cell below the inner width.
inline double layOutFlow(ui::StyledText* title, const std::vector<FlowSection>& sections, double width, double pad,
                         double gap, bool apply, const std::function<double(QWidget*, double inner)>& maxWidthOf = {}) {
  const double inner = std::max(0.0, width - 2 * pad);
  double y = pad;
  auto place = [apply](QWidget* w, QRectF r) {
    if (apply) w->setGeometry(r.toRect());
  };
  auto measure = [](QWidget* w, double maxW) {
    return ui::measureWidget(w, ui::BoxConstraints{0, maxW, 0, ui::BoxConstraints::kInfinity});
  };
  const QSizeF t = measure(title, inner);
  place(title, QRectF(pad, y, inner, t.height()));
  y += t.height() + gap;
  for (const FlowSection& sec : sections) {
    const QSizeF st = measure(sec.title, inner);
    place(sec.title, QRectF(pad, y, inner, st.height()));
    y += st.height() + 6;
    double x = pad, rowHeight = 0;
    for (const FlowCell& c : sec.cells) {
      QSizeF s = measure(c.widget, maxWidthOf ? maxWidthOf(c.widget, inner) : inner);
      if (c.full) s.setWidth(inner);
      const QSizeF cs = c.caption ? measure(c.caption, inner) : QSizeF();
      const double w = std::max(s.width(), cs.width());
      if (x > pad && (c.full || x + w > pad + inner)) {
        x = pad;
        y += rowHeight + gap;
        rowHeight = 0;
      }
      place(c.widget, QRectF(x, y, s.width(), s.height()));
      if (c.caption) place(c.caption, QRectF(x, y + s.height() + 2, cs.width(), cs.height()));
      rowHeight = std::max(rowHeight, s.height() + (c.caption ? 2 + cs.height() : 0));
      x += w + gap;
    }
    y += rowHeight + gap + 4;
  }
  return y + pad;
}

struct GridCell {
  QWidget* widget;
  ui::StyledText* caption;
};

// A title or a line of the half in its text colour.
inline ui::StyledText* gridText(const ui::ThemeData& theme, QWidget* parent, const QString& s, ui::AppTextStyle style) {
  ui::TextStyle st = ui::textStyleOf(theme, style);
  st.color = theme.colorScheme()->onSurface;
  auto* t = new ui::StyledText(s, st, std::nullopt, parent);
  t->setAttribute(Qt::WA_TransparentForMouseEvents);
  return t;
}

// A cell's one-line caption.
inline ui::StyledText* gridCaption(const ui::ThemeData& theme, QWidget* parent, const char* s) {
  ui::TextStyle st = ui::textStyleOf(theme, ui::AppTextStyle::caption1);
  st.color = theme.colorScheme()->onSurfaceVariant;
  auto* t = new ui::StyledText(QString::fromUtf8(s), st, 1, parent);
  t->setAttribute(Qt::WA_TransparentForMouseEvents);
  return t;
}

// Lays the grid out at `width` in as many columns of `cellWidth` as fit
// and returns its height. Cells fill their column, unless `keepsOwnWidth`.
inline double layOutGrid(ui::StyledText* title, const std::vector<GridCell>& cells, double width, double pad, double gap,
                         double cellWidth, bool apply, const std::function<bool(QWidget*)>& keepsOwnWidth = {}) {
  const double inner = std::max(160.0, width - 2 * pad);
  const double cellW = std::min(cellWidth, inner);
  const int columns = std::max(1, static_cast<int>((inner + gap) / (cellW + gap)));
  double y = pad;
  auto place = [apply](QWidget* w, QRectF r) {
    if (apply) w->setGeometry(r.toRect());
  };
  const QSizeF t = ui::measureWidget(title, ui::BoxConstraints{0, inner, 0, ui::BoxConstraints::kInfinity});
  place(title, QRectF(pad, y, inner, t.height()));
  y += t.height() + 10;
  for (std::size_t i = 0; i < cells.size(); i += static_cast<std::size_t>(columns)) {
    double rowH = 0;
    for (std::size_t j = i; j < std::min(cells.size(), i + static_cast<std::size_t>(columns)); ++j) {
      const double x = pad + static_cast<double>(j - i) * (cellW + gap);
      const GridCell& c = cells[j];
      const QSizeF cs = ui::measureWidget(c.caption, ui::BoxConstraints{0, cellW, 0, ui::BoxConstraints::kInfinity});
      const bool own = keepsOwnWidth && keepsOwnWidth(c.widget);
      const QSizeF fs = ui::measureWidget(c.widget, ui::BoxConstraints{own ? 0 : cellW, cellW, 0, ui::BoxConstraints::kInfinity});
      place(c.caption, QRectF(x, y, cellW, cs.height()));
      place(c.widget, QRectF(x, y + cs.height() + 4, own ? fs.width() : cellW, fs.height()));
      rowH = std::max(rowH, cs.height() + 4 + fs.height());
    }
    y += rowH + gap;
  }
  return y + pad;
}

}  // namespace quorvex::gallery
