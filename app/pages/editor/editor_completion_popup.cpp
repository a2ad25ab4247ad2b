/*
 * Sizes, paints and scrolls a list of code suggestions and reports a pressed row through onAccept.
 * The popup holds the suggestions, the selected index and the text style; the row widget inside it
 * reads them from the popup when it paints or hit-tests, and keeps for itself the scroll offset
 * and the hovered and pressed rows. Painting, hit testing, measuring and revealing share one row
 * height and one top inset, so a change to either must reach them all. New data comes in through
 * reconfigure(), which fits the offset to the new list before a changed selection is revealed.
 */
#include "app/pages/editor/editor_completion_popup.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quorvex {

namespace {

constexpr double kDefaultFontSize = 14;
constexpr double kBarWidth = 4;
constexpr double kBarInsetY = 8;

// Rounded up to a whole pixel: a text 41.2 wide asks for 42 and is not elided for want of a
// fraction.
double textWidth(const QFont& font, const QString& text) { return std::ceil(QFontMetricsF(font).horizontalAdvance(text)); }

}  // namespace

// The rows, painted; only those in view are drawn.
class EditorCompletionRows : public QWidget {
 public:
  explicit EditorCompletionRows(EditorCompletionPopup* popup) : QWidget(popup), popup_(popup) {
    // Without tracking, move events come only while a button is held, and the hover highlight
    // would not follow the pointer.
    setMouseTracking(true);
    // A press must not take the keyboard focus from the editor.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
  }

  double offset() const { return offset_; }
  // The rows plus the inset above and below: 20 rows of 32 px give 20 * 32 + 12 = 652. Keep this
  // sum equal to the one in the popup's measure().
  double contentHeight() const {
    return static_cast<double>(popup_->details_.suggestions.size()) * popup_->itemExtent() + 2 * EditorCompletionPopup::kListInsetY;
  }
  double maxOffset() const { return std::max(contentHeight() - height(), 0.0); }
  // Each change of offset_ goes through here, which keeps it within 0 and maxOffset(). An offset
  // that stays the same after clamping causes no repaint.
  void jumpTo(double offset) {
    const double clamped = std::clamp(offset, 0.0, maxOffset());
    if (clamped == offset_) return;
    offset_ = clamped;
    update();
  }
  void clampOffset() { jumpTo(offset_); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The rows keep inside the popup's rounded shape; the popup itself
    // takes no clip layer, which would drop its shadow.
    if (const auto& shape = popup_->shape())
      p.setClipPath(shape->outerPath(QRectF(popup_->rect())).translated(-QPointF(pos())));
    const ui::ColorScheme& scheme = *ui::colorScheme(this);
    const auto& list = popup_->details_.suggestions;
    const double e = popup_->itemExtent();
    const double popupWidth = width();
    const double contentWidth = std::max(popupWidth - EditorCompletionPopup::kWidthAllowance, 0.0);
    const auto [wanted, labelWidths] = popup_->measureWidths();
    const QFont labelFont = popup_->textStyle_.toQFont();
    const QFont detailFont = popup_->detailStyle().toQFont();
    // The first row that reaches into view. With 32 px rows and an offset of 70, (70 - 6) / 32 =
    // 2, and row 2 starts at 6 + 64 - 70 = 0. Near the top the quotient can be negative, hence the
    // max with 0.
    const int first = std::max(0, static_cast<int>((offset_ - EditorCompletionPopup::kListInsetY) / e));
    for (int i = first; i < static_cast<int>(list.size()); ++i) {
      const double top = EditorCompletionPopup::kListInsetY + i * e - offset_;
      if (top > height()) break;
      const bool selected = popup_->details_.selectedIndex == i;
      const QRectF region(EditorCompletionPopup::kListInsetX, top + EditorCompletionPopup::kRowSpace,
                          popupWidth - 2 * EditorCompletionPopup::kListInsetX, e - 2 * EditorCompletionPopup::kRowSpace);
      const QPainterPath shape = ui::roundedSuperellipsePath(region, ui::AppRadius::all(8));
      if (selected) p.fillPath(shape, scheme.primaryContainer.toQColor());
      // These tints are translucent and go over the selected fill, so a selected row still shows
      // hover and press. Pressed wins over hovered.
      if (i == pressed_) {
        p.fillPath(shape, scheme.onSurface.withAlpha(0.1).toQColor());
      } else if (i == hovered_) {
        p.fillPath(shape, scheme.onSurface.withAlpha(0.08).toQColor());
      }
      const CodeForgeSuggestion& s = list[static_cast<std::size_t>(i)];
      const double labelWidth = labelWidths[static_cast<std::size_t>(i)];
      const double labelBox = std::min(labelWidth, contentWidth);
      const QRectF inner = region.adjusted(EditorCompletionPopup::kRowInsetX, 0, -EditorCompletionPopup::kRowInsetX, 0);
      p.setFont(labelFont);
      p.setPen((selected ? scheme.onPrimaryContainer : scheme.onSurface).toQColor());
      const QRectF labelRect(inner.left(), inner.top(), labelBox, inner.height());
      // The extra half pixel keeps a label that fits its box exactly from being elided by
      // rounding.
      p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                 QFontMetricsF(labelFont).elidedText(s.label, Qt::ElideRight, labelBox + 0.5));
      if (popup_->showsDetail(i, popupWidth)) {
        p.setFont(detailFont);
        p.setPen((selected ? scheme.onPrimaryContainer : scheme.onSurfaceVariant).toQColor());
        // The detail gets what is left after the label and the gap, right-aligned and elided if it
        // is too narrow.
        const double left = labelRect.right() + EditorCompletionPopup::kDetailGap;
        const QRectF detailRect(left, inner.top(), std::max(inner.right() - left, 0.0), inner.height());
        p.drawText(detailRect, Qt::AlignRight | Qt::AlignVCenter,
                   QFontMetricsF(detailFont).elidedText(*s.detail, Qt::ElideRight, detailRect.width()));
      }
    }
    // The bar is always shown while the rows scroll.
    if (maxOffset() > 0) {
      const double track = height() - 2 * kBarInsetY;
      // The thumb takes the visible share of the track, but at least 16 px. At height 200 and
      // content 652 the track is 184 and the thumb about 56; at the largest offset the thumb ends
      // at 192, the lower inset.
      const double thumb = std::max(track * height() / contentHeight(), 16.0);
      const double y = kBarInsetY + (track - thumb) * offset_ / maxOffset();
      const QRectF bar(width() - kBarWidth - 3, y, kBarWidth, thumb);
      p.setPen(Qt::NoPen);
      p.setBrush(scheme.onSurfaceVariant.withAlpha(0.5).toQColor());
      p.drawRoundedRect(bar, kBarWidth / 2, kBarWidth / 2);
    }
  }

  // A press accepts its row; it is taken here, so the editor below never
  // sees it and its caret stays.
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    const int index = rowAt(event->position().y());
    if (index < 0 || event->button() != Qt::LeftButton) return;
    pressed_ = index;
    update();
    if (popup_->details_.onAccept) popup_->details_.onAccept(index);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    pressed_ = -1;
    update();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    event->accept();
    const int index = rowAt(event->position().y());
    if (index != hovered_) {
      hovered_ = index;
      update();
    }
  }
  void leaveEvent(QEvent*) override {
    hovered_ = -1;
    update();
  }
  void wheelEvent(QWheelEvent* event) override {
    event->accept();
    // One wheel notch is 120 units and moves three rows, 96 px at a row height of 32. Turning up
    // gives a positive delta and so lowers the offset.
    jumpTo(offset_ - event->angleDelta().y() / 120.0 * popup_->itemExtent() * 3);
  }
  // A taller view lowers maxOffset(), so the old offset may now lie past the end.
  void resizeEvent(QResizeEvent*) override { clampOffset(); }

 private:
  // Maps a y in this widget to a row index, or -1 in the top inset and below the last row. With 32
  // px rows and no scroll, y = 40 gives (40 - 6) / 32, row 1.
  int rowAt(double y) const {
    const double e = popup_->itemExtent();
    const double at = y + offset_ - EditorCompletionPopup::kListInsetY;
    // Tested before the cast, which truncates toward zero and would turn the inset above the list
    // into row 0.
    if (at < 0) return -1;
    const int index = static_cast<int>(at / e);
    return index < static_cast<int>(popup_->details_.suggestions.size()) ? index : -1;
  }

  EditorCompletionPopup* popup_;
  double offset_ = 0;
  int hovered_ = -1;
  int pressed_ = -1;
};

EditorCompletionPopup::EditorCompletionPopup(CodeForgeSuggestionDetails details, ui::TextStyle textStyle,
                                             QWidget* parent)
    : ui::Surface(parent), details_(std::move(details)), textStyle_(std::move(textStyle)) {
  // applyColors() does without rows_, but dependenciesChanged() uses it, so the rows are made
  // first.
  rows_ = new EditorCompletionRows(this);
  setShape(ui::AppShape::all(16));
  setElevation(8);
  setTextStyle(textStyle_);
  setAbsorbsHits(true);
  setChild(rows_);
  applyColors();
}

EditorCompletionPopup::~EditorCompletionPopup() = default;

void EditorCompletionPopup::applyColors() {
  const ui::ColorScheme& scheme = *ui::colorScheme(this);
  setColor(ui::colorOf(scheme.isDark() ? ui::SurfaceLevel::block : ui::SurfaceLevel::card, scheme));
}

// The rows look up the color scheme on each paint, so a repaint is enough for them; the popup's
// own color is stored and must be set again.
void EditorCompletionPopup::dependenciesChanged() {
  ui::Surface::dependenciesChanged();
  applyColors();
  rows_->update();
}

void EditorCompletionPopup::reconfigure(CodeForgeSuggestionDetails details, ui::TextStyle textStyle) {
  // Read before details_ is replaced, to tell below whether the selection moved.
  const std::optional<int> before = details_.selectedIndex;
  details_ = std::move(details);
  if (!(textStyle == textStyle_)) {
    textStyle_ = std::move(textStyle);
    setTextStyle(textStyle_);
  }
  // A shorter list can leave the offset past its end: three 32 px rows in a 200 px view allow no
  // scroll at all.
  rows_->clampOffset();
  rows_->update();
  updateGeometry();
  // Revealing needs the row widget's height, which may change with the new list, so it waits until
  // the frame is done. An unchanged index leaves the user's scroll position alone.
  if (details_.selectedIndex != before) {
    ui::FrameScheduler::instance().addPostFrameCallback([this](auto) { revealSelected(); }, this);
  }
}

double EditorCompletionPopup::itemExtent(const ui::TextStyle& style) {
  return style.fontSize.value_or(kDefaultFontSize) * 2 + 4;
}

ui::TextStyle EditorCompletionPopup::detailStyle() const {
  ui::TextStyle s = textStyle_;
  s.fontSize = textStyle_.fontSize.value_or(kDefaultFontSize) * 0.85;
  return s;
}

// Returns label widths in list order, since painting looks them up by row index. An empty list
// wants just the allowance of 36, which is the row insets on both sides: 2 * 8 + 2 * 10.
std::pair<double, std::vector<double>> EditorCompletionPopup::measureWidths() const {
  const QFont label = textStyle_.toQFont();
  const QFont detail = detailStyle().toQFont();
  std::vector<double> labels;
  labels.reserve(details_.suggestions.size());
  double widest = 0;
  for (const CodeForgeSuggestion& s : details_.suggestions) {
    const double w = textWidth(label, s.label);
    labels.push_back(w);
    double row = w;
    if (s.detail && !s.detail->isEmpty()) row += kDetailGap + textWidth(detail, *s.detail);
    widest = std::max(widest, row);
  }
  return {widest + kWidthAllowance, std::move(labels)};
}

double EditorCompletionPopup::popupWidth(double available) const {
  // The lower bound is capped at the available width because std::clamp needs low <= high: with
  // 120 available, both bounds are 120.
  return std::clamp(measureWidths().first, std::min(kMinWidth, available), available);
}

// The index must be in range, as at() throws otherwise. In a 160 px popup the content is 124 wide,
// so a 100 px label leaves 24, more than the gap of 16, and the detail shows elided in the last 8.
bool EditorCompletionPopup::showsDetail(int index, double popupWidth) const {
  const CodeForgeSuggestion& s = details_.suggestions.at(static_cast<std::size_t>(index));
  if (!s.detail || s.detail->isEmpty()) return false;
  const double contentWidth = std::max(popupWidth - kWidthAllowance, 0.0);
  return contentWidth - textWidth(textStyle_.toQFont(), s.label) > kDetailGap;
}

double EditorCompletionPopup::scrollOffset() const { return rows_->offset(); }

double EditorCompletionPopup::maxScrollOffset() const { return rows_->maxOffset(); }

// Scrolls by the least amount that shows the whole row with its insets. With 32 px rows, a 200 px
// view and offset 0, row 9 has top 288 and needs 288 + 32 + 12 - 200 = 132. A row above the view
// puts the offset at its top; a row already in view changes nothing.
void EditorCompletionPopup::revealSelected() {
  if (!details_.selectedIndex || rows_->height() <= 0) return;
  const double e = itemExtent();
  const double top = *details_.selectedIndex * e;
  const double p = rows_->offset();
  const double v = rows_->height();
  double target = std::min(p, top);
  target = std::max(target, top + e + 2 * kListInsetY - v);
  if (target != p) rows_->jumpTo(target);
}

QSizeF EditorCompletionPopup::measure(const ui::BoxConstraints& constraints) const {
  // An unbounded width would make the clamp in popupWidth() meaningless, so 400 stands in as the
  // limit.
  const double available = std::isfinite(constraints.maxWidth) ? constraints.maxWidth : 400;
  const double width = popupWidth(available);
  const double content = static_cast<double>(details_.suggestions.size()) * itemExtent() + 2 * kListInsetY;
  const double height = std::isfinite(constraints.maxHeight) ? std::min(content, constraints.maxHeight) : content;
  return constraints.constrain(QSizeF(width, height));
}

QWidget* buildEditorCompletionPopup(const CodeForgeSuggestionDetails& details, const ui::TextStyle& textStyle,
                                    QWidget* previous) {
  // Reusing the previous popup keeps its scroll offset across updates. A null or different widget
  // fails the cast and a new popup without a parent is returned.
  if (auto* popup = dynamic_cast<EditorCompletionPopup*>(previous)) {
    popup->reconfigure(details, textStyle);
    return popup;
  }
  return new EditorCompletionPopup(details, textStyle);
}

}  // namespace quorvex
