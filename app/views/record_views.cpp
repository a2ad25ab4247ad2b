/*
 * Provides the small views that records are shown with: wrapping rows, toned labels, single-line
 * texts, header lines and list cards. Colours and fonts come from the surroundings, and the views
 * read them again when those change or when a label or card gets another parent. Views that lay
 * out children use one function for measuring and placing, told apart by a flag, so the height
 * they ask for matches what they fill. A single-line text is resolved to a look, elided to its
 * width and drawn from a kept shaping, which equal texts share through a bounded table on the
 * application's thread.
 */
#include "app/views/record_views.h"

#include "app/models/record_filters.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/rows/table_layout.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/ui_toolkit/typography.h"
#include "app/views/elided_line.h"
#include "app/views/shared_visuals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace quorvex::views {

namespace {

ui::Color onSurfaceVariantAt(QWidget* context) { return ui::colorScheme(context)->onSurfaceVariant; }

// Flattens the scheme into plain ARGB numbers, the form in which the functions that choose a
// colour for a tone take it.
RecordToneRoles toneRoles(QWidget* context) {
  const ui::ColorSchemePtr s = ui::colorScheme(context);
  RecordToneRoles r;
  r.onSurfaceVariant = s->onSurfaceVariant.toArgb();
  r.raisedSurface = ui::colorOf(ui::raisedSurfaceLevel(context), *s).toArgb();
  r.warning = s->warning().toArgb();
  r.warningContainer = s->warningContainer().toArgb();
  r.onWarningContainer = s->onWarningContainer().toArgb();
  r.error = s->error.toArgb();
  r.errorContainer = s->errorContainer.toArgb();
  r.onErrorContainer = s->onErrorContainer.toArgb();
  return r;
}

// Tells what a widget was built of that its parent changed, so scopes are
// read again at the new place.
bool reparented(QEvent* event) { return event->type() == QEvent::ParentChange; }

}  // namespace

// The colours are fixed at the time of the call. Code that keeps the result has to ask again after
// a theme change, or call this from a style callback, as recordArrow does.
RecordTextStyles RecordTextStyles::of(QWidget* context) {
  const ui::ColorSchemePtr s = ui::colorScheme(context);
  RecordTextStyles out;
  out.emphasised = ui::textStyleOf(context, ui::AppTextStyle::subheadline, true);
  out.emphasised.color = s->onSurface;
  out.plain = ui::textStyleOf(context, ui::AppTextStyle::subheadline);
  out.plain.color = s->onSurface;
  out.secondary = ui::textStyleOf(context, ui::AppTextStyle::footnote);
  out.secondary.color = s->onSurfaceVariant;
  return out;
}

// An empty result means the tone has no accent of its own, and the choice of a colour is left to
// the caller.
std::optional<ui::Color> recordAccentColor(QWidget* context, RecordTone tone) {
  const auto argb = accentColor(tone, toneRoles(context));
  if (!argb) return std::nullopt;
  return ui::Color::fromArgb(*argb);
}

// Picks the largest step that is no more than a third of the height, so the steps must stay in
// falling order. A height of 36 gives a third of 12 and a radius of 8; 72 gives 24; below 12 the
// result is 0.
double recordCornerRadius(double height) {
  const double third = std::floor(height / 3);
  for (double r : {28.0, 24.0, 20.0, 16.0, 8.0, 4.0})
    if (third >= r) return r;
  return 0;
}

// --- wrap --------------------------------------------------------------------

RecordWrap::RecordWrap(double spacing, double runSpacing, QWidget* parent)
    : ui::View(parent), spacing_(spacing), runSpacing_(runSpacing) {}

// The wrap becomes the view's parent. The extra gap adds to the normal spacing, and it falls away
// when the view starts a line.
void RecordWrap::add(QWidget* view, double extraGapBefore) {
  view->setParent(this);
  view->show();
  items_.push_back({view, extraGapBefore});
  updateGeometry();
}

// The views live on until the event loop deletes them, but with items_ emptied they no longer
// count in measuring or placing.
void RecordWrap::clear() {
  for (auto& item : items_)
    if (item.view) item.view->deleteLater();
  items_.clear();
  updateGeometry();
}

// Returns the height used and moves the views only when `place` is set. With width 100, spacing 6,
// run spacing 4 and views 40, 40 and 30 wide, all 20 high, the second ends at 86, the third would
// end at 122 and so starts a new line at y = 24; the result is 44.
double RecordWrap::flow(double width, bool place) const {
  double x = 0, y = 0, line = 0;
  bool first = true;
  for (const auto& item : items_) {
    if (!item.view) continue;
    const QSizeF s = ui::measureWidget(item.view, ui::BoxConstraints{0, std::max(0.0, width), 0,
                                                                     ui::BoxConstraints::kInfinity});
    const double gap = first ? 0 : spacing_ + item.gap;
    // In single-line mode nothing wraps: a view gets what is left of the width. With width 100 and
    // spacing 6, two views of 60 get 60 and 34, and a third gets nothing. One left with 8 or less
    // is hidden rather than shown as a sliver.
    if (single_) {
      x += gap;
      const double w = std::min(s.width(), std::max(0.0, width - x));
      if (place) {
        item.view->setVisible(w > 8);
        item.view->setGeometry(QRectF(x, 0, w, s.height()).toAlignedRect());
      }
      x += w;
      line = std::max(line, s.height());
      first = false;
      continue;
    }
    // The 0.01 absorbs rounding in the sums, so a row given exactly its natural width does not
    // break before its last view.
    if (!first && x + gap + s.width() > width + 0.01) {
      y += line + runSpacing_;
      x = 0;
      line = 0;
    } else {
      x += gap;
    }
    if (place) item.view->setGeometry(QRectF(x, y, s.width(), s.height()).toAlignedRect());
    x += s.width();
    line = std::max(line, s.height());
    first = false;
  }
  // y holds the top of the last line, whose own height is still to be added. Without views the
  // height is 0.
  return first ? 0 : y + line;
}

QSizeF RecordWrap::measure(const ui::BoxConstraints& c) const {
  // A large finite number stands in for an unbounded width, which keeps the sums in flow finite
  // and the views on one line.
  const double w = std::isfinite(c.maxWidth) ? c.maxWidth : 1e6;
  double widest = 0;
  if (single_) {
    double widest = 0, tallest = 0;
    for (const auto& item : items_)
      if (item.view) {
        const QSizeF s = ui::measureWidget(item.view, ui::BoxConstraints{});
        widest += s.width() + spacing_ + item.gap;
        tallest = std::max(tallest, s.height());
      }
    return c.constrain(QSizeF(std::min(std::max(0.0, widest - spacing_), w), tallest));
  }
  // With no bound the answer is the natural width of one line. The sum counts one spacing per
  // view, so one is taken off again at the end.
  if (!std::isfinite(c.maxWidth)) {
    for (const auto& item : items_)
      if (item.view) widest += ui::measureWidget(item.view, ui::BoxConstraints{}).width() + spacing_ + item.gap;
    return c.constrain(QSizeF(std::max(0.0, widest - spacing_), flow(w, false)));
  }
  // With a bound the wrap claims the full width, even when its views need less; the height is what
  // flow would use at that width.
  return c.constrain(QSizeF(w, flow(w, false)));
}

void RecordWrap::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  flow(width(), true);
}

// --- label -------------------------------------------------------------------

RecordLabel::RecordLabel(QString text, RecordTone tone, std::function<void()> onTap, QWidget* parent)
    : RebuildView(parent), text_(std::move(text)), tone_(tone), onTap_(std::move(onTap)) {
  rebuild();
}

ui::TonalChip* RecordLabel::chip() const { return static_cast<ui::TonalChip*>(child()); }

// The container's colour comes first and the text's second; build hands them to the chip in that
// order.
std::optional<std::pair<ui::Color, ui::Color>> RecordLabel::currentLook() {
  const RecordToneRoles roles = toneRoles(this);
  return std::pair{ui::Color::fromArgb(labelContainerColor(tone_, roles)), ui::Color::fromArgb(labelColor(tone_, roles))};
}

QWidget* RecordLabel::build(const std::pair<ui::Color, ui::Color>& colors) {
  return new ui::TonalChip(text_, colors.first, colors.second, onTap_, this);
}

void RecordLabel::dependenciesChanged() {
  rebuild();
  ui::View::dependenciesChanged();
}

// A label may be built before it has its place among the widgets. Its colours then come from the
// wrong surroundings, so it is built again once the parent changes.
bool RecordLabel::event(QEvent* event) {
  const bool taken = RebuildView::event(event);
  if (reparented(event)) rebuild();
  return taken;
}

// --- line text ----------------------------------------------------------------

namespace {

// What drawText would read otherwise than as one plain line: breaks, tabs
// and length variants; trailing spaces, which it counts into the line's
// width, and leading ones, which a right or centred line takes off.
bool drawnAsPlainLine(const QString& text, int flags) {
  // The empty check must come first, since back() and front() need a character. Texts refused here
  // still get drawn, by drawText itself: "abc " is refused for its trailing space, while " abc"
  // passes when left aligned.
  if (text.isEmpty() || text.back().isSpace()) return false;
  if (text.front().isSpace() && (flags & (Qt::AlignRight | Qt::AlignHCenter))) return false;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x9c || u == QChar::LineSeparator ||
        u == QChar::ParagraphSeparator)
      return false;
  }
  return true;
}

}  // namespace

// One shaped line with its natural width and its height, ascent plus descent. It is handed out as
// const because several texts on screen may draw from the same one.
struct KeptTextLine::Shaped {
  std::unique_ptr<QTextLayout> layout;
  double width = 0;
  double height = 0;
};

namespace {

// Counts real shapings on this thread. A text found in the shared table does not raise it.
thread_local int shapedCount = 0;

// As drawText lays out a line it does not wrap: left aligned in an
// unbounded width, placed on whole pixels (the alignment is applied when
// drawn). `device` lends its resolution.
std::shared_ptr<const KeptTextLine::Shaped> shapeLine(const QString& text, const QFont& font, QPaintDevice* device,
                                                      Qt::LayoutDirection direction) {
  auto shaped = std::make_shared<KeptTextLine::Shaped>();
  shaped->layout = std::make_unique<QTextLayout>(text, font, device);
  QTextOption option;
  option.setTextDirection(direction);
  option.setAlignment(Qt::AlignLeft);
  shaped->layout->setTextOption(option);
  // Keeps the shaped glyphs after endLayout. Without it the layout would drop them and work them
  // out again when drawn, which would undo the gain from keeping the line.
  shaped->layout->setCacheEnabled(true);
  shaped->layout->beginLayout();
  QTextLine line = shaped->layout->createLine();
  line.setLineWidth(0x01000000);
  line.setPosition(QPointF(0, 0));
  shaped->layout->endLayout();
  shaped->width = line.naturalTextWidth();
  shaped->height = line.ascent() + line.descent();
  ++shapedCount;
  return shaped;
}

// The shapings for one combination of font, resolution and direction, by text. A shaping is valid
// for that combination alone, since glyph sizes and order depend on it.
struct SharedLines {
  QFont font;
  uint mask = 0;
  int dpi = 0;
  Qt::LayoutDirection direction = Qt::LeftToRight;
  QHash<QString, std::shared_ptr<const KeptTextLine::Shaped>> lines;
};

// Freed with the application, before its fonts go.
std::vector<SharedLines>* sharedLines = nullptr;

void dropSharedLines() {
  delete sharedLines;
  // Cleared so that later calls see an empty table instead of a dangling pointer, and so that a
  // new application object can start another.
  sharedLines = nullptr;
}

std::shared_ptr<const KeptTextLine::Shaped> sharedShaping(const QString& text, const QFont& font, QPaintDevice* device,
                                                          int dpi, Qt::LayoutDirection direction) {
  const QCoreApplication* app = QCoreApplication::instance();
  // The table has no lock, so just the application's own thread uses it. On another thread, or
  // without an application, the line is shaped for the caller alone.
  if (!app || QThread::currentThread() != app->thread()) return shapeLine(text, font, device, direction);
  if (!sharedLines) {
    sharedLines = new std::vector<SharedLines>();
    qAddPostRoutine(dropSharedLines);
  }
  std::vector<SharedLines>& all = *sharedLines;
  auto at = std::find_if(all.begin(), all.end(), [&](const SharedLines& f) {
    // Two fonts can compare equal and still differ in which attributes were set explicitly, so the
    // resolve mask is part of the key.
    return f.dpi == dpi && f.direction == direction && f.mask == font.resolveMask() && f.font == font;
  });
  if (at == all.end()) {
    // The font added longest ago makes room, regardless of when it was last used. Lines still
    // drawn with it hold their own reference and stay valid. The iterator is set anew below,
    // because both the erase and the push_back invalidate it.
    if (all.size() >= kKeptLineFonts) all.erase(all.begin());
    all.push_back({font, font.resolveMask(), dpi, direction, {}});
    at = all.end() - 1;
  }
  if (const auto hit = at->lines.constFind(text); hit != at->lines.cend()) return *hit;
  auto shaped = shapeLine(text, font, device, direction);
  // Bounded: a full table lets go of what no line draws, and starts again
  // when every one of them is drawn.
  if (static_cast<std::size_t>(at->lines.size()) >= kKeptLinesPerFont) {
    // A use count of 1 means that the table is the sole holder, so nobody draws that line. If the
    // table is still full afterwards it is emptied; widgets keep the shapings they hold, and the
    // next request for such a text shapes it again.
    at->lines.removeIf([](const auto& entry) { return entry.value().use_count() == 1; });
    if (static_cast<std::size_t>(at->lines.size()) >= kKeptLinesPerFont) at->lines.clear();
  }
  at->lines.insert(text, shaped);
  return shaped;
}

}  // namespace

KeptTextLine::KeptTextLine() = default;
KeptTextLine::~KeptTextLine() = default;

int KeptTextLine::shapedTexts() { return shapedCount; }

// Lets go of shapings no line holds, then of fonts left without lines, and returns the number of
// shapings dropped. It touches the table without a lock, so it belongs on the application's
// thread.
std::size_t KeptTextLine::dropUnheldShapings() {
  if (!sharedLines) return 0;
  std::size_t dropped = 0;
  for (SharedLines& f : *sharedLines)
    dropped += static_cast<std::size_t>(f.lines.removeIf([](const auto& entry) { return entry.value().use_count() == 1; }));
  std::erase_if(*sharedLines, [](const SharedLines& f) { return f.lines.isEmpty(); });
  return dropped;
}

std::size_t KeptTextLine::sharedShapings() {
  std::size_t n = 0;
  if (sharedLines)
    for (const SharedLines& f : *sharedLines) n += static_cast<std::size_t>(f.lines.size());
  return n;
}

// Draws as drawText would for a plain line, but from a kept shaping. Wrapping or other flags
// beyond alignment, right to left painters and decorated fonts go to drawText, which handles what
// this path leaves out.
void KeptTextLine::draw(QPainter& painter, const QRectF& rect, int flags, const QString& text) {
  constexpr int kHandled = Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask;
  const QFont& font = painter.font();
  if ((flags & ~kHandled) != 0 || painter.layoutDirection() == Qt::RightToLeft || !drawnAsPlainLine(text, flags) ||
      font.underline() || font.overline() || font.strikeOut()) {
    painter.drawText(rect, flags, text);
    return;
  }
  const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
  // The outer test covers the size and flags as well, so the remembered state stays current. A
  // widget that merely grows passes it but not the inner one, and keeps its shaping.
  if (!shaped_ || text != text_ || !(font == font_) || font.resolveMask() != font_.resolveMask() ||
      rect.size() != size_ || flags != flags_ || dpi != dpi_ || painter.layoutDirection() != direction_) {
    // A new rectangle or alignment keeps the shaping: only where it is drawn changes.
    if (!shaped_ || text != text_ || !(font == font_) || font.resolveMask() != font_.resolveMask() || dpi != dpi_ ||
        painter.layoutDirection() != direction_)
      shaped_ = sharedShaping(text, font, painter.device(), dpi, painter.layoutDirection());
    text_ = text;
    font_ = font;
    size_ = rect.size();
    flags_ = flags;
    dpi_ = dpi;
    direction_ = painter.layoutDirection();
    ++shapings_;
  }
  const double lineWidth = shaped_->width;
  const double lineHeight = shaped_->height;
  // A painter not right to left aligns as told, left when not told.
  double yoff = 0;
  if (flags & Qt::AlignBottom)
    yoff = rect.height() - lineHeight;
  else if (flags & Qt::AlignVCenter)
    yoff = (rect.height() - lineHeight) / 2;
  double boundsX = 0;
  if (flags & Qt::AlignRight)
    boundsX = rect.width() - lineWidth;
  else if (flags & Qt::AlignHCenter)
    boundsX = (rect.width() - lineWidth) / 2;
  const QTextLine line = shaped_->layout->lineAt(0);
  // The position is reckoned from the advance, while the clip test below uses the natural width.
  // For a right aligned text in a width of 100, an advance of 60 puts the start at 40; centred, it
  // would be 20.
  const double advance = line.horizontalAdvance();
  double x = 0;
  if (flags & Qt::AlignRight)
    x = rect.width() - advance;
  else if (flags & Qt::AlignHCenter)
    x = (rect.width() - advance) / 2;
  const bool clip = !rect.contains(QRectF(rect.x() + boundsX, rect.y() + yoff, lineWidth, lineHeight));
  if (clip) {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
  }
  // The line was laid out at the origin, so this point is its whole offset within the painter.
  line.draw(&painter, QPointF(rect.x() + x, rect.y() + yoff));
  if (clip) painter.restore();
}

// Comparing with the table's own advance matters: another way of measuring could differ by a
// fraction and cut a text whose cell was sized for it. An advance of 57.2 stays whole at width 58
// and is elided at 57.
QString elidedLine(const QFont& font, const QString& text, int width) {
  // A text that fits comes back whole; the advance is the one its cell was
  // measured with. Length variants are Qt's to pick.
  if (!text.contains(QChar(0x9c)) && ui::tableTextAdvance(font, text) <= width) return text;
  return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

RecordLineText::RecordLineText(QString text, std::function<ui::TextStyle(QWidget*)> style, Qt::Alignment align,
                               int maxLines, QWidget* parent)
    : ui::View(parent), text_(std::move(text)), style_(std::move(style)), align_(align), maxLines_(std::max(1, maxLines)) {}

RecordLineText::RecordLineText(std::function<QString()> text, std::function<ui::TextStyle(QWidget*)> style,
                               Qt::Alignment align, int maxLines, QWidget* parent)
    : RecordLineText(text ? text() : QString(), std::move(style), align, maxLines, parent) {
  // Moved last, as the delegated constructor has already called it for the first text.
  // dependenciesChanged calls it again, so the text can follow its surroundings.
  textOf_ = std::move(text);
}

// Resolved at first use and kept, since measuring, painting and eliding all need it.
// dependenciesChanged and setStyle drop it; whatever else alters the style's result must lead to
// one of them.
const RecordLineText::Looks& RecordLineText::looks() const {
  if (!looks_) {
    auto* self = const_cast<RecordLineText*>(this);
    Looks l;
    l.style = style_(self);
    l.scale = ui::mediaSettingsOf(self).textScale;
    l.color = l.style.color.value_or(ui::colorScheme(self)->onSurface);
    l.font = l.style.toQFont(l.scale);
    looks_ = std::move(l);
  }
  return *looks_;
}

void RecordLineText::dependenciesChanged() {
  looks_.reset();
  natural_.reset();
  // The kept cut is checked against text and width but not against the font. Without this reset, a
  // new font at the same width would show the old elision.
  cut_.reset();
  if (textOf_) text_ = textOf_();
  updateGeometry();
  ui::View::dependenciesChanged();
  syncTooltip();
}

void RecordLineText::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  syncTooltip();
}

// Before the text has a width nothing counts as cut, so no tooltip appears for a view that is not
// laid out yet.
bool RecordLineText::isCut() const {
  if (width() <= 0) return false;
  const Looks& l = looks();
  if (maxLines_ > 1) {
    bool cut = false;
    ui::elideToLines(text_, l.style, maxLines_, width(), l.scale, &cut);
    return cut;
  }
  return shownText() != text_;
}

void RecordLineText::setTooltipWhenCut(bool on) {
  tooltipWhenCut_ = on;
  syncTooltip();
}

// With relayoutParents false the text is repainted but no new layout is asked for. That suits a
// box whose size does not depend on the text; elsewhere the widget would keep a width meant for
// the old one.
void RecordLineText::setText(QString text, bool relayoutParents) {
  if (text == text_) return;
  text_ = std::move(text);
  natural_.reset();
  if (relayoutParents) updateGeometry();
  update();
  syncTooltip();
}

// Repaints without asking for a new layout, so it fits styles that take the same space, such as a
// change between the muted and the normal colour.
void RecordLineText::setStyle(std::function<ui::TextStyle(QWidget*)> style) {
  style_ = std::move(style);
  looks_.reset();
  natural_.reset();
  cut_.reset();
  update();
}

void RecordLineText::syncTooltip() {
  if (!tooltipWhenCut_ && !tooltip_) return;
  const bool cut = tooltipWhenCut_ && isCut();
  // Kept once made, with an empty message while not cut: the row's pointer
  // handling may be inside it when the width changes.
  if (!tooltip_ && cut) tooltip_ = new ui::Tooltip(this, text_);
  else if (tooltip_) tooltip_->setMessage(cut ? text_ : QString());
}

ui::TextStyle RecordLineText::style() const { return looks().style; }

// Elides once per text and width. The tooltip check and the painting both come through here and
// share the result.
QString RecordLineText::shownText() const {
  if (!cut_ || cut_->text != text_ || cut_->width != width()) {
    cut_ = Cut{text_, width(), elidedLine(looks().font, text_, width())};
  }
  return cut_->shown;
}

QSizeF RecordLineText::measure(const ui::BoxConstraints& c) const {
  const Looks& l = looks();
  const ui::TextStyle& s = l.style;
  const double scale = l.scale;
  // A text of several lines takes the full width offered and the height of its elided form.
  // Without a bound there is nothing to break against, so it falls through to the one-line size.
  if (maxLines_ > 1 && std::isfinite(c.maxWidth)) {
    bool cut = false;
    ui::TextPainter p({ui::TextRun{ui::elideToLines(text_, s, maxLines_, c.maxWidth, scale, &cut), s}}, maxLines_, scale);
    p.layout(c.maxWidth);
    return c.constrain(QSizeF(c.maxWidth, std::ceil(p.size().height())));
  }
  // Does not depend on the constraints, so it can be kept until the text or style changes. An
  // advance of 57.2 gives 59, which still fits the text after rounding to whole pixels.
  if (!natural_) natural_ = QSizeF(std::ceil(ui::tableTextAdvance(l.font, text_)) + 1, lineHeight());
  return c.constrain(*natural_);
}

// The style's height is a multiple of its font size: size 12 with a height of 1.5 at scale 2 gives
// 36. A style lacking either value falls back to the font's own metrics.
double RecordLineText::lineHeight() const {
  const Looks& l = looks();
  const ui::TextStyle& s = l.style;
  if (s.fontSize && s.height) return std::ceil(*s.fontSize * *s.height * l.scale);
  return std::ceil(QFontMetricsF(l.font).height());
}

// Assumes the text is centred in the height, as paintEvent draws a single line. In a height of 20,
// a font 16 high with an ascent of 12 has its baseline at 2 + 12 = 14.
std::optional<qreal> RecordLineText::baseline() const {
  const QFontMetricsF m(looks().font);
  return (height() - m.height()) / 2 + m.ascent();
}

void RecordLineText::paintEvent(QPaintEvent*) {
  const Looks& l = looks();
  if (maxLines_ > 1) {
    ui::TextStyle s = l.style;
    // The style may carry no colour; looks() has already filled in the scheme's onSurface for that
    // case.
    s.color = l.color;
    bool cut = false;
    ui::TextPainter tp({ui::TextRun{ui::elideToLines(text_, s, maxLines_, width(), l.scale, &cut), s}}, maxLines_, l.scale);
    tp.layout(width());
    QPainter painter(this);
    tp.paint(&painter, QPointF(0, 0));
    return;
  }
  QPainter p(this);
  p.setFont(l.font);
  p.setPen(l.color.toQColor());
  // Bidi controls are taken out for drawing alone; the stored text, which the tooltip shows, keeps
  // them.
  kept_.draw(p, QRectF(rect()), int(align_ | Qt::AlignVCenter), ui::withoutBidiControls(shownText()));
}

ui::TextStyle recordHeaderTextStyle(QWidget* context) {
  ui::TextStyle s = ui::toTabular(ui::textStyleOf(context, ui::AppTextStyle::caption1));
  s.color = onSurfaceVariantAt(context);
  return s;
}

QWidget* recordTimestamp(const QString& text) { return new RecordLineText(text, recordHeaderTextStyle); }

QWidget* recordArrow() {
  return new RecordLineText(QStringLiteral("→"),
                            [](QWidget* c) { return toJetBrainsMono(RecordTextStyles::of(c).secondary); });
}

QString recordCellShown(const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; }

namespace {

// Tells the cells of recordCellText from other line texts.
class RecordCellLine : public RecordLineText {
 public:
  RecordCellLine(const QString& text, bool muted, Qt::Alignment align)
      : RecordLineText(recordCellShown(text), styleOf(muted), align), muted_(muted) {}
  // On most updates just the text differs, and the resolved look is kept. When the muted state
  // changes, setStyle already repaints, so it does not matter that setText returns early for an
  // equal text.
  void set(const QString& text, bool muted) {
    if (muted != muted_) {
      muted_ = muted;
      setStyle(styleOf(muted));
    }
    setText(recordCellShown(text), false);
  }
  // A cell takes its column's whole box: its text is drawn against the
  // box's start or end all the same, so a text that changes (a figure on
  // every poll, another connection's) needs no measuring to be placed,
  // and the cell keeps its geometry.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    if (!std::isfinite(c.maxWidth)) return RecordLineText::measure(c);
    return c.constrain(QSizeF(c.maxWidth, lineHeight()));
  }

 private:
  // Static because the constructor calls it before the object exists. The flag is captured by
  // value, so a change of muted_ needs a new callback through setStyle.
  static std::function<ui::TextStyle(QWidget*)> styleOf(bool muted) {
    return [muted](QWidget* c) {
      ui::TextStyle s = ui::toTabular(ui::textStyleOf(c, ui::AppTextStyle::subheadline));
      // Gives a line of 20 whatever the font size, the 20 that recordRowHeight scales: at size 16
      // the factor is 1.25.
      if (s.fontSize) s.height = 20.0 / *s.fontSize;
      const ui::ColorSchemePtr scheme = ui::colorScheme(c);
      s.color = muted ? scheme->onSurfaceVariant : scheme->onSurface;
      return s;
    };
  }
  bool muted_;
};

}  // namespace

QWidget* recordCellText(const QString& text, bool muted, Qt::Alignment align) {
  return new RecordCellLine(text, muted, align);
}

// False means that the cell was not made by recordCellText, or is null, and nothing has changed;
// the caller then has to build a new cell.
bool updateRecordCellText(QWidget* cell, const QString& text, bool muted) {
  auto* line = dynamic_cast<RecordCellLine*>(cell);
  if (!line) return false;
  line->set(text, muted);
  return true;
}

// --- header line --------------------------------------------------------------

RecordHeader::RecordHeader(std::vector<QWidget*> leading, std::optional<QString> trailing, QWidget* parent)
    : ui::View(parent), leading_(new RecordWrap(6, 4, this)) {
  for (QWidget* w : leading) leading_->add(w);
  if (trailing) trailing_ = new RecordLineText(*trailing, recordHeaderTextStyle, Qt::AlignRight, 1, this);
}

// Decides between one line and two. In a width of 300, leading views of 200 and a text of 80 need
// 288 and stand side by side, the leading part getting 212. With leading views of 220 the sum is
// 308, so the text goes below, 4 under them, and both take the full width.
double RecordHeader::place(double width, bool apply) const {
  const QSizeF t = trailing_ ? ui::measureWidget(trailing_, ui::BoxConstraints{0, width, 0, 1e6}) : QSizeF();
  const double gap = trailing_ ? 8 : 0;
  // The leading views at their natural width; the text at the end when it
  // fits beside them.
  const QSizeF natural = ui::measureWidget(leading_, ui::BoxConstraints{0, ui::BoxConstraints::kInfinity, 0, 1e6});
  const bool beside = natural.width() + gap + t.width() <= width;
  const double leadW = beside ? std::max(0.0, width - gap - t.width()) : width;
  // Measured again at the width it will really get, because the views may wrap there and come out
  // taller than at their natural width.
  const QSizeF l = ui::measureWidget(leading_, ui::BoxConstraints{leadW, leadW, 0, 1e6});
  double h;
  if (beside) {
    h = std::max(l.height(), t.height());
    if (apply) {
      leading_->setGeometry(QRectF(0, (h - l.height()) / 2, leadW, l.height()).toAlignedRect());
      if (trailing_) trailing_->setGeometry(QRectF(width - t.width(), (h - t.height()) / 2, t.width(), t.height()).toAlignedRect());
    }
  } else {
    h = l.height() + 4 + t.height();
    if (apply) {
      leading_->setGeometry(QRectF(0, 0, width, l.height()).toAlignedRect());
      if (trailing_) trailing_->setGeometry(QRectF(0, l.height() + 4, width, t.height()).toAlignedRect());
    }
  }
  // Remembers the height last applied, not one merely measured; reflow compares against it.
  if (apply) placed_ = h;
  return h;
}

QSizeF RecordHeader::measure(const ui::BoxConstraints& c) const {
  const double w = std::isfinite(c.maxWidth) ? c.maxWidth : 1e6;
  return c.constrain(QSizeF(w, place(w, false)));
}

RecordLineText* RecordHeader::trailing() const { return static_cast<RecordLineText*>(trailing_); }

// Takes changed contents in at the same width. If the height would differ it returns false with
// nothing moved, and the caller needs a full layout: 20 placed and 44 needed is such a case.
bool RecordHeader::reflow() {
  if (std::abs(place(width(), false) - placed_) > 0.01) return false;
  place(width(), true);
  // The wrap may keep its size, and then no resize event arrives to place its views, so it is told
  // directly.
  leading_->reflow();
  return true;
}

void RecordHeader::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  place(width(), true);
}

// --- list item ----------------------------------------------------------------

namespace {

constexpr double kItemPaddingH = 16, kItemPaddingV = 12, kHeaderGap = 6;

// Stacks the header and the body inside the card's padding; either may be null. At width 360 both
// get 328, and with heights of 20 and 40 the card is 12 + 20 + 6 + 40 + 12 = 90 high.
class RecordItemColumn : public ui::View {
 public:
  RecordItemColumn(QWidget* header, QWidget* body) : header_(header), body_(body) {
    if (header_) header_->setParent(this);
    if (body_) body_->setParent(this);
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const double w = std::isfinite(c.maxWidth) ? c.maxWidth : 360;
    return c.constrain(QSizeF(w, layout(w, false)));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    layout(width(), true);
  }

 private:
  double layout(double width, bool apply) const {
    const double inner = std::max(0.0, width - 2 * kItemPaddingH);
    // The least and the greatest width are the same, so the parts are measured at exactly the
    // width they are given.
    const ui::BoxConstraints c{inner, inner, 0, ui::BoxConstraints::kInfinity};
    double y = kItemPaddingV;
    if (header_) {
      const QSizeF s = ui::measureWidget(header_, c);
      if (apply) header_->setGeometry(QRectF(kItemPaddingH, y, inner, s.height()).toAlignedRect());
      y += s.height() + kHeaderGap;
    }
    if (body_) {
      const QSizeF s = ui::measureWidget(body_, c);
      if (apply) body_->setGeometry(QRectF(kItemPaddingH, y, inner, s.height()).toAlignedRect());
      y += s.height();
    }
    return y + kItemPaddingV;
  }
  // Guarded pointers: a part deleted elsewhere drops out of the layout instead of being used
  // again.
  QPointer<QWidget> header_, body_;
};

}  // namespace

RecordListItem::RecordListItem(QWidget* header, QWidget* body, std::function<void()> onTap, QWidget* parent)
    : SingleChildView(parent), surface_(new ui::PressSurface(this)) {
  setChild(surface_);
  surface_->setShape(ui::AppShape::all(24));
  surface_->setLook(ui::PressLook::ink);
  surface_->setSide(ui::BorderSide::none());
  surface_->setChild(new RecordItemColumn(header, body));
  // The card reacts to presses even when a tap opens nothing.
  surface_->setOnPressed(onTap ? std::move(onTap) : std::function<void()>([] {}));
  restyle();
}

void RecordListItem::restyle() { surface_->setColor(ui::colorOf(ui::raisedSurfaceLevel(this), *ui::colorScheme(this))); }

void RecordListItem::dependenciesChanged() {
  restyle();
  ui::View::dependenciesChanged();
}

// The base class runs first. The card's colour depends on the surface it lies on, so a move to
// another parent reads it again.
bool RecordListItem::event(QEvent* event) {
  const bool taken = SingleChildView::event(event);
  if (reparented(event)) restyle();
  return taken;
}

}  // namespace quorvex::views
