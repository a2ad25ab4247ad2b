/*
 * Serves the proxies views with localized texts, line heights and text drawing at the text scale
 * of the widget they are asked for. Heights come from the measuring scope where there is one and
 * are worked out from the type ramp elsewhere. Drawing goes through KeptText, which holds one
 * finished layout and a key of what it was made from; drawText is the same path with a slot thrown
 * away afterwards.
 */
#include "app/pages/proxies/proxies_text.h"

#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/text.h"

#include <QPainter>

#include <stdexcept>

namespace quorvex::pages {

const AppLocalizations& textsOf(const QObject* context) {
  if (const AppLocalizations* l = AppLocalizations::maybeOf(context)) return *l;
  return currentAppLocalizations();
}

double lineHeightAt(QWidget* context, ui::AppTextStyle style) {
  if (ui::MeasureScope::maybeOf(context)) return ui::MeasureScope::of(context).textHeight(style);
  // Outside an app root (a bare test widget): the ramp's own line.
  const ui::TextRamp r = ui::rampOf(style);
  // Rounded up to whole pixels: a size of 12 with a line height of 1.3 at scale 1 gives 15.6, so
  // 16.
  return std::ceil(r.size * r.lineHeight * textScaleAt(context));
}

proxies::CardLineHeights cardLinesAt(QWidget* context) {
  return {lineHeightAt(context, ui::AppTextStyle::subheadline), lineHeightAt(context, ui::AppTextStyle::footnote),
          lineHeightAt(context, ui::AppTextStyle::caption2)};
}

double listHeaderHeightAt(QWidget* context) {
  return proxies::listHeaderHeight(lineHeightAt(context, ui::AppTextStyle::callout),
                                   lineHeightAt(context, ui::AppTextStyle::caption1));
}

double textScaleAt(QWidget* context) { return ui::mediaSettingsOf(context).textScale; }

bool drawText(QWidget* context, QPainter& painter, const QString& text, const ui::TextStyle& style,
              const QRectF& rect, int maxLines, Qt::Alignment alignment, bool centre) {
  KeptText once;
  return once.draw(context, painter, text, style, rect, maxLines, alignment, centre);
}

KeptText::KeptText() = default;
KeptText::~KeptText() = default;

bool KeptText::draw(QWidget* context, QPainter& painter, const QString& text, const ui::TextStyle& style,
                    const QRectF& rect, int maxLines, Qt::Alignment alignment, bool centre) {
  // Empty text or a rect without width counts as not cut, and the kept layout stays as it was.
  if (text.isEmpty() || rect.width() <= 0) return false;
  const bool right = alignment & Qt::AlignRight;
  Key key{text, style, ui::EmojiFont::of(context), textScaleAt(context), rect.width(), maxLines, right};
  if (!laid_ || !key_ || !(*key_ == key)) {
    auto laid = std::make_unique<ui::TextPainter>(ui::emojiRunsOf(text, style, key.font.get()), maxLines, key.scale);
    // Right-aligned text is laid out without a width, so that its size is its own and x below can
    // push it against the right edge.
    if (right) laid->layout();
    else laid->layout(rect.width());
    // Half a pixel of tolerance: in a width of 100, a text of 100.4 fits and one of 100.6 is cut.
    // With more than one line allowed the answer is false.
    cut_ = maxLines <= 1 && laid->maxIntrinsicWidth() > rect.width() + 0.5;
    laid_ = std::move(laid);
    key_ = std::move(key);
    ++layouts_;
  }
  const ui::TextPainter& p = *laid_;
  const double y = centre ? rect.top() + (rect.height() - p.size().height()) / 2 : rect.top();
  // Text wider than the rect starts at its left edge and is clipped at the right.
  const double x = right ? std::max(rect.left(), rect.right() - p.size().width()) : rect.left();
  painter.save();
  painter.setClipRect(rect.adjusted(-1, -2, 1, 2));
  p.paint(&painter, QPointF(x, y));
  painter.restore();
  return cut_;
}

double textWidthAt(QWidget* context, const QString& text, const ui::TextStyle& style) {
  const auto font = ui::EmojiFont::of(context);
  ui::TextPainter p(ui::emojiRunsOf(text, style, font.get()), 1, textScaleAt(context));
  return p.maxIntrinsicWidth();
}

}  // namespace quorvex::pages
