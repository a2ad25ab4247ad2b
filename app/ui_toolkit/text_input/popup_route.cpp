/*
 * Builds, lays out and paints an alert dialog: a title, an optional content widget and a row of
 * actions filled from the right edge inwards. One routine walks down the vertical positions.
 * Measuring runs it without moving any child to learn the height, and a resize runs it again to
 * place the children, so the size asked for and the real layout come from the same arithmetic.
 */
#include "app/ui_toolkit/text_input/popup_route.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text_input/input_decoration.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QPainter>

#include <algorithm>

namespace quorvex::ui {

// ---- alert dialog ----

AlertDialog::AlertDialog(AlertDialogArgs args, QWidget* parent) : View(parent), args_(std::move(args)) {
  const ThemePtr theme = Theme::peek(this);
  TextStyle titleStyle = textStyleOf(*theme, args_.formLayout ? AppTextStyle::body : AppTextStyle::headline);
  titleStyle.color = theme->colorScheme()->onSurface;
  title_ = new StyledText(args_.title, titleStyle, std::nullopt, this);
  // The dialog is a card; its fields fill one level deeper.
  new SurfaceScope(this, SurfaceLevel::card);
  contentHost_ = new View(this);
  if (args_.formLayout) {
    new FilledInputTheme(contentHost_, {.borderRadius = AppRadius::all(24),
                                        .contentPadding = QMarginsF(10, 12, 10, 12),
                                        .fillColor = std::nullopt});
  }
  if (args_.content) args_.content->setParent(contentHost_);
  for (QWidget* a : args_.actions) a->setParent(this);
}

QMarginsF AlertDialog::contentPadding() const {
  return args_.formLayout ? QMarginsF(16, 16, 16, 20) : QMarginsF(30, 6, 30, 20);
}

double AlertDialog::contentMaxWidth() const {
  const QMarginsF p = contentPadding();
  // Leaves 348 - 32 = 316 px for the content in the form layout and 348 - 60 = 288 px otherwise.
  return 348 - p.left() - p.right();
}

double AlertDialog::layoutAt(double width, bool apply) const {
  const QMarginsF p = contentPadding();
  // A width above 348 gives the content no more room, and one smaller than the side paddings gives
  // 0 instead of a negative width.
  const double inner = std::max(0.0, std::min(width, 348.0) - p.left() - p.right());
  double y = 24;
  const QSizeF t = measureWidget(title_, BoxConstraints{0, inner, 0, BoxConstraints::kInfinity});
  const double tx = args_.formLayout ? (width - t.width()) / 2 : p.left();
  if (apply) title_->setGeometry(QRectF(tx, y, t.width(), t.height()).toRect());
  y += t.height() + p.top();
  if (args_.content) {
    const QSizeF c = measureWidget(args_.content, BoxConstraints{inner, inner, 0, BoxConstraints::kInfinity});
    if (apply) {
      contentHost_->setGeometry(QRectF(p.left(), y, inner, c.height()).toRect());
      args_.content->setGeometry(0, 0, static_cast<int>(inner), static_cast<int>(std::ceil(c.height())));
    }
    y += c.height();
  }
  y += p.bottom();
  if (!args_.actions.empty()) {
    double x = width - 16, rowH = 0;
    // Walks the actions backwards, so the last one ends 16 px from the right edge. In a width of
    // 348, a last action 60 px wide starts at 272, and the one before it ends at 264.
    for (auto it = args_.actions.rbegin(); it != args_.actions.rend(); ++it) {
      const QSizeF a = measureWidget(*it, BoxConstraints{});
      x -= a.width();
      // Whole pixels that hold the whole label: rounding the width down wraps it.
      if (apply) (*it)->setGeometry(QRectF(x, y, a.width(), a.height()).toAlignedRect());
      x -= 8;
      rowH = std::max(rowH, a.height());
    }
    y += rowH + 16;
  }
  return y;
}

QSizeF AlertDialog::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  // Without a bounded width the dialog takes its full 348 px.
  const double w = std::min(c.hasBoundedWidth() ? c.maxWidth : 348.0, 348.0);
  return c.constrain(QSizeF(w, layoutAt(w, false)));
}

void AlertDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(roundedSuperellipsePath(QRectF(rect()), AppRadius::all(28)),
             colorOf(SurfaceLevel::card, *Theme::peek(this)->colorScheme()).toQColor());
}

void AlertDialog::resizeEvent(QResizeEvent*) { layoutAt(width(), true); }

}  // namespace quorvex::ui
