/*
 * Splits text into plain and emoji runs, lays the runs out as one paragraph and paints them.
 * EmojiText gets its runs from emojiRunsOf, using the emoji font found in scope, and hands them to
 * a TextPainter, which must be laid out before it has a size, a baseline or anything to draw.
 * Measuring and hit testing use throwaway painters, while painting keeps one until the text, width
 * or font changes. Widths on one line go through a table shared by all callers of widthOf.
 */
#include "app/ui_toolkit/text.h"

#include "app/ui_toolkit/bounded_caches.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

// The foreground is set only when the style names a colour; otherwise the run is drawn in the
// painter's own pen.
QTextCharFormat charFormatOf(const TextStyle& style, double textScale) {
  QTextCharFormat f;
  f.setFont(style.toQFont(textScale), QTextCharFormat::FontPropertiesAll);
  if (style.color) f.setForeground(style.color->toQColor());
  return f;
}

// Tabular figures by padding: every digit takes the widest digit's advance.
void addTabularDigits(QList<QTextLayout::FormatRange>& formats, const QString& text, int start,
                      const TextRun& run, double textScale) {
  // Only 0 to 9 are measured, so digits of other scripts are passed over below.
  const QFont font = run.style.toQFont(textScale);
  const QFontMetricsF metrics(font);
  double widest = 0;
  for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
  for (int i = 0; i < run.text.size(); ++i) {
    const QChar c = text.at(start + i);
    if (!c.isDigit() || c.unicode() > '9') continue;
    const double pad = widest - metrics.horizontalAdvance(c);
    if (pad <= 0.001) continue;
    QTextCharFormat f = charFormatOf(run.style, textScale);
    QFont padded = font;
    // Absolute spacing replaces the font's own, so the style's letter spacing is added back. With
    // a widest digit of 8, a "1" of 5 and a letter spacing of 0.5, the "1" gets 3.5.
    padded.setLetterSpacing(QFont::AbsoluteSpacing, pad + run.style.letterSpacing.value_or(0.0));
    f.setFont(padded, QTextCharFormat::FontPropertiesAll);
    formats.append(QTextLayout::FormatRange{start + i, 1, f});
  }
}

// Returns the tallest styled line among the runs, for instance 1.5 × 14 × 1 = 21, or 0 when no run
// has both a height and a font size. Zero tells layout() to use each line's natural height.
double lineHeightOf(const std::vector<TextRun>& runs, double textScale) {
  double h = 0;
  for (const TextRun& r : runs) {
    if (r.style.height && r.style.fontSize) h = std::max(h, *r.style.height * *r.style.fontSize * textScale);
  }
  return h;
}

}  // namespace

QString withoutBidiControls(QString text) {
  // Both ranges lie below the surrogates, so testing single UTF-16 units never splits a pair.
  text.removeIf([](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
  });
  return text;
}

// A scale that is NaN, infinite, zero or negative falls back to 1, so fonts and line heights are
// never multiplied by it.
TextPainter::TextPainter(std::vector<TextRun> runs, std::optional<int> maxLines, double textScale)
    : runs_(std::move(runs)), maxLines_(maxLines), textScale_(std::isfinite(textScale) && textScale > 0 ? textScale : 1.0) {
  // Names come from subscriptions and servers: an override could make
  // "\u202Egnp.exe" read as "exe.png".
  for (TextRun& r : runs_) r.text = withoutBidiControls(std::move(r.text));
}

// Defined here because destroying the unique_ptr needs the complete QTextLayout, which the header
// only forward declares.
TextPainter::~TextPainter() = default;

// Builds a new QTextLayout on each call and replaces the size and first baseline, so a painter may
// be laid out again at another width.
void TextPainter::layout(double maxWidth) {
  QString text;
  for (const TextRun& r : runs_) text += r.text;
  // QTextLayout breaks only at its own separator: a text's line feeds would
  // otherwise vanish and run its lines together (same length, so the
  // formats below still line up).
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout_ = std::make_unique<QTextLayout>(text);
  // Glyphs kept past endLayout: a kept painter draws without shaping again.
  layout_->setCacheEnabled(true);
  const TextStyle base = runs_.empty() ? TextStyle{} : runs_.front().style;
  layout_->setFont(base.toQFont(textScale_));
  QList<QTextLayout::FormatRange> formats;
  int start = 0;
  for (const TextRun& r : runs_) {
    if (!r.text.isEmpty()) {
      formats.append(QTextLayout::FormatRange{start, static_cast<int>(r.text.size()), charFormatOf(r.style, textScale_)});
      if (r.style.hasFeature("tnum")) addTabularDigits(formats, text, start, r, textScale_);
    }
    // Advances over empty runs too, which changes nothing, so start stays the run's offset in the
    // joined text.
    start += static_cast<int>(r.text.size());
  }
  layout_->setFormats(formats);
  QTextOption option;
  // Without a bounded width the line is given 1e9 pixels below; aligning to the centre or right of
  // that would push the text far out of view, so alignment applies to finite widths only.
  option.setWrapMode(std::isfinite(maxWidth) ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  if (std::isfinite(maxWidth)) option.setAlignment(alignment_);
  layout_->setTextOption(option);

  const double styledHeight = lineHeightOf(runs_, textScale_);
  const double width = std::isfinite(maxWidth) ? std::max(0.0, maxWidth) : 1e9;
  double y = 0, widest = 0;
  firstBaseline_.reset();
  layout_->beginLayout();
  // Without maxLines the loop ends when no text is left; with it, the text past the last allowed
  // line gets no line and is neither measured nor drawn.
  for (int n = 0; !maxLines_ || n < *maxLines_; ++n) {
    QTextLine line = layout_->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    const double natural = line.ascent() + line.descent();
    const double box = styledHeight > 0 ? styledHeight : natural;
    // Splits the spare height evenly above and below the glyphs. A styled height of 21 around a
    // natural 17 moves the line down by 2; a styled 14 gives -1.5, so neighbouring lines overlap
    // evenly.
    const double halfLeading = (box - natural) / 2.0;
    line.setPosition(QPointF(0, y + halfLeading));
    if (!firstBaseline_) firstBaseline_ = y + halfLeading + line.ascent();
    widest = std::max(widest, line.naturalTextWidth());
    y += box;
  }
  layout_->endLayout();
  // Whole pixels up: widgets take integer sizes, and a width rounded down
  // would wrap the last character when the text is laid out again in it.
  widest = std::ceil(widest - 1e-6);
  // The 1e-6 taken off above keeps rounding noise from costing a pixel: 100.0000003 stays 100,
  // while 100.2 becomes 101. In a bounded layout the result is then capped at maxWidth.
  size_ = QSizeF(std::isfinite(maxWidth) ? std::min(widest, maxWidth) : widest, y);
}

double TextPainter::maxIntrinsicWidth() const {
  if (!maxIntrinsicWidth_) {
    // A separate painter does the measuring, so this one's layout, size and baseline stay as they
    // are and the call also works before layout().
    TextPainter probe(runs_, 1, textScale_);
    probe.layout();
    maxIntrinsicWidth_ = probe.size().width();
  }
  return *maxIntrinsicWidth_;
}

int TextPainter::lineCount() const { return layout_ ? layout_->lineCount() : 0; }

QString TextPainter::laidOutText() const { return layout_ ? layout_->text() : QString(); }

void TextPainter::paint(QPainter* painter, QPointF offset) const {
  if (layout_) layout_->draw(painter, offset);
}

void TextPainter::paint(QPainter* painter, QPointF offset, int start, int end, const QColor& selection) const {
  if (!layout_) return;
  QList<QTextLayout::FormatRange> selections;
  const int length = static_cast<int>(layout_->text().size());
  // Clamping to the laid-out text lets a stale range be passed in; an empty or reversed one paints
  // the text without a background.
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  if (end > start) {
    QTextLayout::FormatRange r;
    r.start = start;
    r.length = end - start;
    r.format.setBackground(selection);
    selections.append(r);
  }
  layout_->draw(painter, offset, selections);
}

int TextPainter::offsetAt(QPointF point) const {
  if (!layout_ || layout_->lineCount() == 0) return 0;
  QTextLine chosen = layout_->lineAt(0);
  for (int i = 0; i < layout_->lineCount(); ++i) {
    const QTextLine line = layout_->lineAt(i);
    chosen = line;
    // Stops at the first line whose bottom lies below the point, so a point in the gap between two
    // lines belongs to the lower one. If no line stops the loop, the last one stays chosen.
    if (point.y() < line.y() + line.height()) break;
  }
  return chosen.xToCursor(point.x());
}

std::shared_ptr<const EmojiFont> EmojiFont::of(QWidget* context) { return Scope<EmojiFont>::of(context); }

// Looks only at the host's direct children, updates the first scope found there and creates one if
// there is none, so repeated calls do not stack scopes.
void EmojiFont::place(QWidget* host, std::shared_ptr<const EmojiFont> font) {
  for (QObject* child : host->children()) {
    auto* scope = dynamic_cast<Scope<EmojiFont>*>(child);
    if (!scope) continue;
    const auto& old = scope->value();
    // Patterns are compared by address: a new EmojiFont with the same family and pattern object
    // leaves the scope alone, but an equal pattern compiled separately counts as a change.
    const bool same = old && font && old->family == font->family && old->pattern == font->pattern;
    if (!same && old != font) scope->setValue(std::move(font));
    return;
  }
  new Scope<EmojiFont>(host, std::move(font));
}

// Joined together, the runs give back the text, so offsets into one fit the other. With a pattern
// matching the emoji, "a😀b" yields units 0 to 1 plain, 1 to 3 emoji and 3 to 4 plain. Without a
// usable pattern there is one plain run, even for empty text; with one, empty text gives no runs
// at all, which callers must allow for.
std::vector<TextRun> emojiRunsOf(const QString& text, const std::optional<TextStyle>& style, const EmojiFont* font) {
  const TextStyle plain = style.value_or(TextStyle{});
  if (!font || !font->pattern || !font->pattern->isValid()) return {TextRun{text, plain}};
  TextStyle emoji = plain;
  emoji.fontFamily = font->family;
  std::vector<TextRun> out;
  qsizetype end = 0;
  // globalMatch steps one code point past an empty match, so a pattern
  // that can match nothing still ends.
  for (auto it = font->pattern->globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedLength() == 0) continue;
    if (m.capturedStart() > end) out.push_back(TextRun{text.mid(end, m.capturedStart() - end), plain});
    out.push_back(TextRun{m.captured(), emoji});
    end = m.capturedEnd();
  }
  if (end < text.size()) out.push_back(TextRun{text.mid(end), plain});
  return out;
}

// The inputs of the last painted layout beside its result. The text is the full one, not the
// shortened one, so paintEvent can compare it before working out any ellipsis.
struct EmojiText::Kept {
  QString text;
  int width = 0;
  std::shared_ptr<const EmojiFont> font;
  std::unique_ptr<TextPainter> painter;
};

EmojiText::EmojiText(QString text, std::optional<TextStyle> style, int maxLines, QWidget* parent)
    : View(parent), text_(std::move(text)), style_(std::move(style)), maxLines_(std::max(1, maxLines)) {
  (void)EmojiFont::of(this);
}

void EmojiText::dependenciesChanged() {
  // The comparison in paintEvent covers only text, width and font, so other changes in the
  // surroundings need the layout dropped here.
  kept_.reset();
  (void)EmojiFont::of(this);
  updateGeometry();
  update();
}

void EmojiText::setText(QString text) {
  if (text == text_) return;
  text_ = std::move(text);
  // The old offsets mean nothing in the new text. The kept layout needs no reset, since the next
  // paint sees that its text differs.
  selStart_ = selEnd_ = 0;
  updateGeometry();
  update();
}

std::vector<TextRun> EmojiText::runs() const {
  const auto font = Scope<EmojiFont>::maybeOf(this);
  return emojiRunsOf(text_, style_, font.get());
}

QSizeF EmojiText::measure(const BoxConstraints& c) const {
  // Uses its own painter, so trying out several widths does not disturb the layout kept for
  // painting.
  TextPainter p(runs(), maxLines_);
  p.layout(c.maxWidth);
  return c.constrain(p.size());
}

std::optional<qreal> EmojiText::baseline() const {
  TextPainter p(runs(), maxLines_);
  p.layout(width());
  return p.firstBaseline();
}

QString EmojiText::shownText() const {
  // One line never wraps: what does not fit ends in an ellipsis instead of
  // losing its last words unmarked.
  if (maxLines_ != 1) return text_;
  const std::vector<TextRun> all = runs();
  if (all.empty()) return text_;
  TextPainter whole(all, 1);
  whole.layout();
  if (whole.size().width() <= width()) return text_;
  const QFontMetricsF metrics(all.front().style.toQFont(1.0));
  const auto font = Scope<EmojiFont>::maybeOf(const_cast<EmojiText*>(this));
  // The metrics know no letter spacing or emoji runs: narrow until the laid
  // out line fits.
  double room = std::max(0, width() - 1);
  QString cut = metrics.elidedText(text_, Qt::ElideRight, room);
  // Each round takes the overshoot and one more pixel off the room. At width 100 the room starts
  // at 99; a cut laid out at 106 is 6 over, so the next room is 92. After four rounds the last cut
  // is returned without another probe.
  for (int tries = 0; tries < 4; ++tries) {
    TextPainter probe(emojiRunsOf(cut, style_, font.get()), 1);
    probe.layout();
    const double over = probe.size().width() - width();
    if (over <= 0 || room <= 0) break;
    room = std::max(0.0, room - over - 1);
    cut = metrics.elidedText(text_, Qt::ElideRight, room);
  }
  return cut;
}

void EmojiText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setClipRect(rect());
  auto font = Scope<EmojiFont>::maybeOf(this);
  // The style and line limit are set only in the constructor, so they need no part in this check.
  // The selection is applied while drawing, so changing it repaints without a new layout.
  if (!kept_ || kept_->text != text_ || kept_->width != width() || kept_->font != font) {
    std::vector<TextRun> shown = runs();
    const QString text = shownText();
    // The shortened text is split afresh because the runs of the full text no longer match its
    // length.
    if (text != text_) shown = emojiRunsOf(text, style_, font.get());
    auto laid = std::make_unique<TextPainter>(std::move(shown), maxLines_);
    laid->layout(width());
    kept_ = std::make_shared<Kept>(Kept{text_, width(), std::move(font), std::move(laid)});
    ++paintLayouts_;
  }
  const TextPainter& p = *kept_->painter;
  if (selEnd_ > selStart_) {
    // The root's selection look, else the theme's own rule for it.
    const auto style = Scope<TextSelectionStyle>::maybeOf(this);
    const QColor colour = style ? style->selectionColor.toQColor()
                                : textSelectionColorOf(*Theme::peek(this)->colorScheme()).toQColor();
    p.paint(&painter, QPointF(0, 0), selStart_, selEnd_, colour);
    return;
  }
  p.paint(&painter, QPointF(0, 0));
}

int EmojiText::selectableOffsetAt(QPointF local) const {
  TextPainter p(runs(), maxLines_);
  p.layout(width());
  return p.offsetAt(local);
}

void EmojiText::setSelectedRange(int start, int end) {
  const int length = static_cast<int>(text_.size());
  start = std::clamp(start, 0, length);
  // An end before the start is raised to it, so (5, 2) becomes an empty range. Empty ranges are
  // stored as (0, 0), so that moving one about causes no repaint.
  end = std::clamp(std::max(start, end), 0, length);
  if (start == end) start = end = 0;
  if (start == selStart_ && end == selEnd_) return;
  selStart_ = start;
  selEnd_ = end;
  update();
}

namespace {

// One-line widths by everything they are laid out from: cards fit their
// titles to the width on every resize, asking for the same few texts.
struct KnownWidth {
  QString text;
  TextStyle style;
  double scale;
  std::shared_ptr<const EmojiFont> emoji;  // held: compared by its family and pattern
  // Part of the comparison, so a changed application font leads to a new measurement instead of an
  // old width.
  QFont appFont;
  // The result, left out of both hash and equality, so a lookup key carrying 0 finds the stored
  // entry.
  double width;
};

struct KnownWidthHash {
  // Equal keys agree in text and scale, so hashing just these two is enough; entries that differ
  // only in style or fonts collide and are told apart by SameKnownWidth.
  std::size_t operator()(const KnownWidth& k) const { return qHashMulti(0, k.text, k.scale); }
};

struct SameKnownWidth {
  static bool sameEmoji(const EmojiFont* a, const EmojiFont* b) {
    if (!a || !b) return a == b;
    return a->family == b->family && a->pattern == b->pattern;
  }
  bool operator()(const KnownWidth& a, const KnownWidth& b) const {
    return a.scale == b.scale && a.text == b.text && a.style == b.style && sameEmoji(a.emoji.get(), b.emoji.get()) &&
           a.appFont == b.appFont;
  }
};

}  // namespace

double EmojiText::widthOf(QWidget* context, const QString& text, const TextStyle& style) {
  const MediaSettings media = mediaSettingsOf(context);
  TextStyle s = style;
  // Applied before the key is built, so bold and normal widths get separate entries.
  if (media.boldText) s.fontWeight = 700;
  auto font = EmojiFont::of(context);
  static ForgetfulTable<KnownWidth, KnownWidthHash, SameKnownWidth> cache(2048);
  KnownWidth key{text, s, media.textScale, font, QGuiApplication::font(), 0};
  if (const KnownWidth* known = cache.find(key)) return known->width;
  // Splitting without a style leaves the emoji runs with only their family set, which is then
  // merged into the caller's style.
  std::vector<TextRun> runs = emojiRunsOf(text, std::nullopt, font.get());
  for (TextRun& r : runs) r.style = s.merge(r.style);
  TextPainter p(std::move(runs), 1, media.textScale);
  key.width = p.maxIntrinsicWidth();
  // Read before the key is moved into the table.
  const double width = key.width;
  cache.insert(std::move(key));
  return width;
}

}  // namespace quorvex::ui
