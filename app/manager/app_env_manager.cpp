/*
 * Listens to the safe mode state and shows or hides a red corner label on the window to match. The
 * label is made the first time safe mode is on, then kept and reused. It is a plain child widget,
 * so it watches its window's events to stay in the corner and on top.
 */
#include "app/manager/app_env_manager.h"

#include "app/providers/state/runtime_cells.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace quorvex {

namespace {
constexpr int kRibbonBox = 110;      // the square the ribbon crosses
constexpr double kRibbonWidth = 22;  // across the band
constexpr double kRibbonInset = 36;  // from the corner to the band's centre line
}  // namespace

SafeModeRibbon::SafeModeRibbon(QWidget* window) : QWidget(window) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  resize(kRibbonBox, kRibbonBox);
  if (window) window->installEventFilter(this);
  follow();
}

void SafeModeRibbon::follow() {
  if (!parentWidget()) return;
  move(parentWidget()->width() - width(), 0);
  raise();
}

bool SafeModeRibbon::eventFilter(QObject* watched, QEvent* event) {
  // A child added later is stacked above the ribbon, so its arrival has to raise the ribbon again.
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) follow();
  return QWidget::eventFilter(watched, event);
}

void SafeModeRibbon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // A band at 45 degrees across the top-right corner.
  p.translate(width(), 0);
  p.rotate(45);
  // After the rotation the y axis runs from the corner to the lower left, so a point 36 in from
  // both edges lies 36 * 1.414 = 50.9 along it. The band spans 39.9 to 61.9 there and reaches at
  // most 87.5 along either edge, inside the box of 110.
  const double centre = kRibbonInset * 1.41421356;
  const QRectF band(-kRibbonBox, centre - kRibbonWidth / 2, 2.0 * kRibbonBox, kRibbonWidth);
  p.fillRect(band, QColor(0xd3, 0x2f, 0x2f));
  QFont font = p.font();
  font.setPointSizeF(10.2);
  font.setWeight(QFont::Black);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(band, Qt::AlignCenter, QStringLiteral("SAFE MODE"));
}

AppEnvManager::AppEnvManager(state::Container& container, QWidget* window) : window_(window) {
  subscription_ = container.listen(
      state::safeModeProvider, [this](const bool*, const bool& safeMode) { apply(safeMode); }, true);
}

void AppEnvManager::apply(bool safeMode) {
  if (!window_) return;
  if (!safeMode) {
    if (ribbon_) ribbon_->hide();
    return;
  }
  if (!ribbon_) ribbon_ = new SafeModeRibbon(window_);
  ribbon_->show();
  ribbon_->raise();
}

}  // namespace quorvex
