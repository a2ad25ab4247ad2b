// The composition drawn over its line (the document does not hold it yet)
// and the geometry the platform's input method places its window by.
#include "app/editor/text_offsets.h"
#include "app/editor/view/code_field.h"
#include "app/ui_toolkit/lists/scroll_position.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace quorvex {

namespace {

constexpr int kComposingUnderlineAlpha = 150;
// Serves both as the width of the caret rectangle reported to the input method and as the
// composing rectangle's width when no composition width has been measured.
constexpr double kComposingRectMinWidth = 2;

// A run of text drawn in one colour, its row centred in the line height.
void drawRun(QPainter& painter, const QFont& font, const QColor& color, QPointF topLeft, double lineHeight,
             const QString& text) {
  // drawText takes a baseline, not a top edge. With line height 20, ascent 12 and descent 4, the
  // spare 4 is split evenly, so the baseline falls 14 below the top.
  const QFontMetricsF metrics(font);
  const double baseline = topLeft.y() + (lineHeight - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QPointF(topLeft.x(), baseline), text);
}

}  // namespace

bool CodeField::hasComposition() const { return controller_->isComposing(); }

void CodeField::commitComposition() { controller_->commitComposition(); }

// Paints the composition and leaves its measurements for updateImeGeometry. They are reset before
// the early returns, so a composition that isn't drawn leaves zeros and not the values of an
// earlier paint.
void CodeField::drawImeComposition(QPainter& painter, QPointF offset, bool hasActiveFolds) {
  compositionCaretX_ = 0;
  compositionWidth_ = 0;
  const std::optional<ImeComposition>& composition = controller_->imeComposition();
  if (!composition || composition->text.isEmpty()) return;
  const std::int64_t line = controller_->getLineAtOffset(composition->offset);
  if (hasActiveFolds && controller_->isLineInFoldedRegion(line)) return;
  const double y = screenY(offset, lineTop(line));
  if (y + lineHeight_ < offset.y() || y > offset.y() + viewportHeight()) return;

  const QString text = lineText(line);
  const std::int64_t lineStart = controller_->getLineStartOffset(line);
  const std::int64_t u =
      std::clamp<std::int64_t>(TextOffsets(text).toUtf16Offset(composition->offset - lineStart), 0, text.size());
  double x = 0;
  double rowTop = 0;
  // At the start of a line there is no box before the composition, so it begins at x 0 on the
  // first row.
  if (const std::optional<QRectF> box = boxBefore(line, text, u)) {
    x = box->right();
    rowTop = rowTopForBox(*box);
  }
  const double sx = screenX(offset, x);
  const double top = y + rowTop;

  std::optional<ui::Color> rootColor;
  std::optional<ui::Color> rootBackground;
  if (auto it = editorTheme_->find(QStringLiteral("root")); it != editorTheme_->end()) {
    rootColor = it->second.color;
    rootBackground = it->second.backgroundColor;
  }
  // The field's own text style wins, then the theme's root colour, then white.
  const QColor textColor = textStyle_ && textStyle_->color ? textStyle_->color->toQColor()
                           : rootColor                     ? rootColor->toQColor()
                                                           : QColor(Qt::white);
  const QColor backdrop = rootBackground ? rootBackground->toQColor() : QColor(Qt::black);
  const QFont& font = paragraphStyle_.font;
  const QFontMetricsF metrics(font);
  const double w = metrics.horizontalAdvance(composition->text);

  // The backdrop hides the line's own text from the composition point on;
  // the tail is drawn again after the composition.
  const ParagraphPtr paragraph = paragraphFor(line);
  // Width of the line's text right of the composition point: a longest line of 300 with x at 120
  // leaves 180. It is never negative, so the backdrop covers at least the composition.
  const double rest = std::max(paragraph->longestLine() - x, 0.0);
  painter.save();
  // The fill has to precede both text runs, or it would cover them.
  painter.fillRect(QRectF(sx, top, w + rest + 2, lineHeight_), backdrop);
  drawRun(painter, font, textColor, QPointF(sx, top), lineHeight_, composition->text);
  QColor underline = textColor;
  underline.setAlpha(kComposingUnderlineAlpha);
  // The same baseline sum as in drawRun, so the underline sits under the glyphs drawn there.
  const double baseline = top + (lineHeight_ - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
  painter.fillRect(QRectF(sx, baseline + metrics.underlinePos(), w, std::max(1.0, metrics.lineWidth())), underline);
  if (u < text.size()) {
    std::int64_t end = text.size();
    if (text.size() > kHighlightMaxUnits) {
      // Only what the viewport shows of a very long line is laid out again.
      if (const auto cluster = paragraph->clusterAt(QPointF(x + viewportWidth(), lineHeight_ / 2))) {
        end = cluster->end;
      }
    }
    // The tail is shifted right by the composition's width. Taking the larger of end and u keeps
    // the length from going negative, which QString::mid could read as the rest of the string.
    drawRun(painter, font, textColor, QPointF(sx + w, top), lineHeight_, text.mid(u, std::max(end, u) - u));
  }
  double cx = 0;
  // The caret's x is the width of the text before it: caret 2 in "abc" measures "ab". Zero or less
  // leaves it at the start, and a value past the end is cut to the text's length.
  if (composition->caret >= 1) {
    cx = metrics.horizontalAdvance(composition->text.left(std::min<qsizetype>(composition->caret, composition->text.size())));
  }
  compositionCaretX_ = cx;
  compositionWidth_ = w;
  if (hasFocus() && caretBlinkController_ != nullptr && caretBlinkController_->value() > 0.5) {
    painter.fillRect(QRectF(sx + cx, top, kCaretWidth, lineHeight_), caretColor_);
  }
  painter.restore();
}

// Reports the caret and composing rectangles in the field's own coordinates, with a transform that
// places the field in its window. While composing it relies on the widths stored by the latest
// drawImeComposition.
void CodeField::updateImeGeometry() {
  TextInputConnection* connection = controller_->textInputConnection();
  if (connection == nullptr || !connection->isCurrent() || vpos() == nullptr || hpos() == nullptr) return;
  const CaretInfo caret = getCaretInfo();
  const bool composing = controller_->isComposing();
  const double left = caret.offset.x() + textLeft();
  const double top = caret.offset.y() + innerPadding_->top - scrollTop();
  // The document caret doesn't move while composing, so the offset inside the composition is added
  // here. The composing rectangle starts at the document caret without it.
  const QRectF caretRect(left + (composing ? compositionCaretX_ : 0), top, kComposingRectMinWidth, caret.height);
  const QRectF composingRect =
      composing ? QRectF(left, top, compositionWidth_ > 0 ? compositionWidth_ : kComposingRectMinWidth, caret.height)
                : caretRect;
  const QSizeF size = QSizeF(width(), height());
  // Unchanged geometry stops here, so repeated calls don't send the same values to the connection.
  if (imeCaretRect_ == caretRect && imeComposingRect_ == composingRect && imeEditableSize_ == size) return;
  imeCaretRect_ = caretRect;
  imeComposingRect_ = composingRect;
  imeEditableSize_ = size;
  const QWidget* root = window();
  const QPoint origin = root != nullptr ? mapTo(root, QPoint(0, 0)) : QPoint(0, 0);
  // The translation is the field's origin within the window: a field at 200, 50 is sent as a shift
  // by 200 and 50. Size and transform are sent before the two rectangles that are measured against
  // them.
  connection->setEditableSizeAndTransform(size, QTransform::fromTranslate(origin.x(), origin.y()));
  connection->setCaretRect(caretRect);
  connection->setComposingRect(composingRect);
}

}  // namespace quorvex
