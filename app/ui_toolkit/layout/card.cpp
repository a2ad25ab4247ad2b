/*
 * Builds the toolkit's pressable card, the header line of an information block and the thin rule
 * between sections. A card turns its arguments and the theme around it into colours, padding and
 * minimum sizes in one rebuild, which runs at construction, on new arguments and when something it
 * depends on changes. The rebuild passes the results to the press surface and to an inner view
 * that sets surface level, icon theme and text style for the child. The header shares one set of
 * metrics between measuring and placing, and its painting relies on the label rectangle that
 * placing stored.
 */
#include "app/ui_toolkit/layout/card.h"

#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

constexpr double kCardRadius = 16;
constexpr double kCardIconSize = 20;
constexpr double kInfoIconGap = 12;
constexpr double kInfoActionGap = 4;

// Holds the card's child under the card's surface level, icon theme and
// default text style, so that cards in a card go one level higher.
class CardContent : public View {
 public:
  // The child may be null. Otherwise it becomes a Qt child of this view, which also hosts both
  // scopes, so its lookups going up the parents meet them.
  CardContent(QWidget* child, QWidget* parent) : View(parent), child_(child) {
    surface_ = new SurfaceScope(this, SurfaceLevel::card);
    text_ = new DefaultTextStyle(this, TextStyle{});
    if (child_) child_->setParent(this);
  }
  void setLook(SurfaceLevel level, Color icon, const TextStyle& text) {
    surface_->setLevel(level);
    mergeIconTheme(this, GlyphIconTheme{icon, std::nullopt, kCardIconSize, std::nullopt});
    // An equal style is not set again, so a rebuild that leaves the text alone does not replace
    // the scope's value.
    if (!(*text_->value() == text)) text_->setValue(std::make_shared<const TextStyle>(text));
  }
  QSizeF measure(const BoxConstraints& c) const override {
    return child_ ? measureWidget(child_, c) : c.smallest();
  }
  std::optional<qreal> baseline() const override { return child_ ? baselineOf(child_) : std::nullopt; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    View::resizeEvent(e);
    if (child_) child_->setGeometry(rect());
  }

 private:
  QWidget* child_;
  SurfaceScope* surface_;
  DefaultTextStyle* text_;
};

// True for a widget that can take focus, for instance by a click, but is no Tab stop. A widget
// with no focus policy at all gives false, so plain labels and containers are not mistaken for
// actions.
bool cardSkipsTraversal(const QWidget* w) {
  return w->focusPolicy() != Qt::NoFocus && !(w->focusPolicy() & Qt::TabFocus);
}

}  // namespace

// The first matching rule decides icon and text: no handler on a card that is not inert, then
// error, then the unfilled and filled looks. An inert card without a handler therefore keeps its
// full colours.
CardColors cardColorsOf(const ColorScheme& scheme, SurfaceLevel level, const CardArgs& a) {
  CardColors c;
  const bool filled = a.selected && a.fillWhenSelected;
  if (!a.onPressed && !a.inert) {
    c.icon = c.text = scheme.onSurface.opacity38();
  } else if (a.error) {
    c.icon = c.text = scheme.onErrorContainer;
  } else if (!filled) {
    c.icon = scheme.primary;
    c.text = scheme.onSurfaceVariant;
  } else {
    c.icon = c.text = scheme.onPrimary;
  }
  // The fill has its own order and ignores the missing handler: an error card without one has
  // faded text on errorContainer. Error also wins over a filled selection.
  c.fill = a.error ? scheme.errorContainer : filled ? scheme.primary : colorOf(level, scheme);
  return c;
}

// With an adjustment of (-8, -8) and 4 on each side, left and right stay 4 while top and bottom go
// to -4 and are clamped to 0. With (8, 8) all four become 12.
QMarginsF Card::paddingOf(const VisualDensity& density, const QMarginsF& p) {
  const QPointF d = density.baseSizeAdjustment();
  const double dx = std::max(d.x(), 0.0);
  return QMarginsF(std::max(0.0, p.left() + dx), std::max(0.0, p.top() + d.y()), std::max(0.0, p.right() + dx),
                   std::max(0.0, p.bottom() + d.y()));
}

BoxConstraints Card::minimumOf(const VisualDensity& density) {
  return density.effectiveConstraints(BoxConstraints{64, BoxConstraints::kInfinity, 40, BoxConstraints::kInfinity});
}

// A zero size asks for no extra target. Otherwise the 48 square follows density in both
// directions, so an adjustment of (-8, -8) gives 40 by 40.
QSizeF Card::tapTargetOf(const ThemeData& theme) {
  if (theme.tapTargetSize() != TapTargetSize::padded) return QSizeF(0, 0);
  const QPointF d = theme.visualDensity().baseSizeAdjustment();
  return QSizeF(48 + d.x(), 48 + d.y());
}

// Works from the widget that has focus, not from a particular card, which is why it can be static.
// Other keys and key releases return false at once.
bool Card::enterActionOnRight(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress || event->key() != Qt::Key_Right) return false;
  QWidget* focused = QApplication::focusWidget();
  if (!focused) return false;
  // The search covers all descendants, not just direct children, and takes the first one that is
  // enabled and not hidden within the window.
  for (QWidget* w : focused->findChildren<QWidget*>()) {
    if (cardSkipsTraversal(w) && w->isEnabled() && w->isVisibleTo(focused->window())) {
      w->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  // Focus is already on an action that Tab skips, so the key is left alone and does not jump on to
  // the next card.
  if (cardSkipsTraversal(focused)) return false;
  // An icon button takes its own keys.
  for (QWidget* w = focused; w; w = w->parentWidget()) {
    // The property is looked for on the ancestors too, because focus may sit on a part inside the
    // button.
    if (w->property("qvIconButton").toBool()) return false;
  }
  QWidget* before = focused;
  if (QWidget* window = focused->window()) {
    // Qt's own traversal, as Tab would move.
    for (QWidget* w = focused->nextInFocusChain(); w && w != focused; w = w->nextInFocusChain()) {
      if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window)) {
        w->setFocus(Qt::TabFocusReason);
        break;
      }
    }
  }
  // Comparing the focus widget covers both a chain with no other usable Tab stop and a focus
  // request that had no effect; in either case the key counts as not taken.
  return QApplication::focusWidget() != before;
}

Card::Card(QWidget* child, CardArgs args, QWidget* parent)
    : PressSurface(parent), args_(std::move(args)), content_(new CardContent(child, nullptr)) {
  // The content must be in place before the first build, which ends by handing it its look.
  setChild(content_);
  build();
}

void Card::setArgs(CardArgs args) {
  args_ = std::move(args);
  build();
}

void Card::dependenciesChanged() {
  PressSurface::dependenciesChanged();
  // Setters called during a build may report changed dependencies back to this card. The flag
  // keeps such a report from starting a second build inside the first.
  if (!building_) build();
}

// Every property is set on each run, including those whose argument is absent, so nothing from
// earlier arguments lingers after setArgs.
void Card::build() {
  building_ = true;
  // The level comes first because the fill colour and the content's scope both use it.
  level_ = raisedSurfaceLevel(this);
  const ThemePtr theme = Theme::of(this);
  const ColorScheme& scheme = *theme->colorScheme();
  colors_ = cardColorsOf(scheme, level_, args_);
  const bool filled = args_.selected && args_.fillWhenSelected;
  setColor(colors_.fill);
  setShape(args_.shape ? *args_.shape : AppShape::all(args_.radius.value_or(kCardRadius)));
  setLook(PressLook::ink);
  setSide(BorderSide::none());
  setFocusColor(args_.error ? std::optional<Color>(scheme.error) : std::nullopt);
  // Only a filled selection overrides the content colour; in other states the surface is given
  // none.
  setContentColor(filled ? std::optional<Color>(colors_.text) : std::nullopt);
  setPadding(paddingOf(theme->visualDensity(), args_.padding.value_or(QMarginsF())));
  setMinimum(minimumOf(theme->visualDensity()));
  setTapTarget(tapTargetOf(*theme));
  setOnPressed(args_.onPressed);
  setDisabled(args_.inert);
  setSelected(args_.selected);
  setStatesController(args_.statesController);
  setReportsHover(false);
  setHoverTint(true);
  onKeyEvent = args_.enterActionOnRight ? std::function<bool(QKeyEvent*)>(&Card::enterActionOnRight) : nullptr;
  TextStyle text = textStyleOf(this, AppTextStyle::subheadline, true);
  text.color = colors_.text;
  static_cast<CardContent*>(content_)->setLook(level_, colors_.icon, text);
  building_ = false;
}

InfoHeader::InfoHeader(Info info, std::vector<QWidget*> actions, QWidget* parent)
    : View(parent), info_(std::move(info)), actions_(std::move(actions)) {
  if (info_.glyph) icon_ = new GlyphIcon(info_.glyph, this);
  for (QWidget* a : actions_) a->setParent(this);
}

// Shared by measure and place so that both work from the same numbers. The const_cast is there
// because the lookups take a non-const widget.
InfoHeader::Metrics InfoHeader::metrics() const {
  auto* self = const_cast<InfoHeader*>(this);
  Metrics m;
  m.gap = mAp(8, self);
  m.insets = baseInfoEdgeInsetsOf(self);
  // With actions, the gap moves from the insets into the row, giving buttons more height without
  // making the header taller. At normal text scale, 16 + h + 16 becomes 8 + (h + 16) + 8.
  if (!actions_.empty()) {
    m.insets.setTop(m.insets.top() - m.gap);
    m.insets.setBottom(m.insets.bottom() - m.gap);
  }
  m.iconSize = iconThemeOf(self).size;
  // Not yet in a measured tree (built before being placed): the icon's
  // height until the header is reparented there.
  m.h = MeasureScope::nearest(self) ? MeasureScope::of(self).cardHeaderHeight() : m.iconSize;
  if (info_.glyph) m.h = std::max(m.h, m.iconSize);
  return m;
}

// The 8 between title and actions is counted even without actions. The label is measured in full,
// so cutting starts only when the parent gives less width than this.
QSizeF InfoHeader::measure(const BoxConstraints& c) const {
  const Metrics m = metrics();
  double actionsWidth = 0;
  for (QWidget* a : actions_) actionsWidth += measureWidget(a, BoxConstraints{}).width();
  if (!actions_.empty()) actionsWidth += kInfoActionGap * static_cast<double>(actions_.size() - 1);
  const double row = actions_.empty() ? m.h : std::max(m.h, m.h + 2 * m.gap);
  const double title = (info_.glyph ? m.iconSize + kInfoIconGap : 0) + labelWidth();
  return c.constrain(QSizeF(m.insets.left() + title + 8 + actionsWidth + m.insets.right(),
                            m.insets.top() + row + m.insets.bottom()));
}

double InfoHeader::labelWidth() const {
  auto* self = const_cast<InfoHeader*>(this);
  if (!MeasureScope::nearest(self)) return 0;  // measured again once placed
  return std::ceil(MeasureScope::of(self).computeTextSize(info_.label, cardHeaderStyle(self), 1).width());
}

// Actions are placed first, from the right edge inwards, and the title gets what remains. This
// also refreshes the label rectangle, the cut flag and the tooltip.
void InfoHeader::place() {
  // Built before being placed in a measured tree: laid out once it is.
  if (!MeasureScope::nearest(this)) return;
  const Metrics m = metrics();
  const QRectF inner = QRectF(rect()).marginsRemoved(m.insets);
  const double rowHeight = actions_.empty() ? m.h : m.h + 2 * m.gap;
  const double top = inner.top() + (inner.height() - rowHeight) / 2;
  double right = inner.right();
  // Going backwards keeps the given order on screen: the last action ends at the right edge.
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    const QSizeF s = measureWidget(*it, BoxConstraints{0, inner.width(), 0, rowHeight});
    const double w = std::ceil(s.width()), h = std::ceil(s.height());
    (*it)->setGeometry(QRectF(right - w, top + (rowHeight - h) / 2, w, h).toAlignedRect());
    right -= w + kInfoActionGap;
  }
  // The loop leaves one action gap too many, which is added back before taking the title's 8. With
  // the edge at 300 and one action 40 wide, right ends at 256 and the title at 252, 8 before the
  // action at 260.
  const double titleRight = actions_.empty() ? inner.right() : right + kInfoActionGap - 8;
  double x = inner.left();
  const double mid = top + rowHeight / 2;
  if (icon_) {
    icon_->setGeometry(QRectF(x, mid - m.iconSize / 2, m.iconSize, m.iconSize).toAlignedRect());
    x += m.iconSize + kInfoIconGap;
  }
  const double width = std::max(0.0, titleRight - x);
  const double lineHeight = MeasureScope::nearest(this) ? MeasureScope::of(this).cardHeaderHeight() : m.h;
  labelRect_ = QRectF(x, mid - lineHeight / 2, width, lineHeight);
  // The label width is rounded up, so half a pixel is tolerated: a label of 100 in 99.6 is not
  // cut, in 99.4 it is.
  cut_ = labelWidth() > width + 0.5;
  setToolTip(cut_ ? info_.label : QString());
}

void InfoHeader::layoutChildren() { place(); }

// A theme or text change can alter sizes as well as colours, so the header is placed again before
// it repaints.
void InfoHeader::dependenciesChanged() {
  if (icon_) icon_->setColor(colorScheme(this)->onSurfaceVariant);
  place();
  update();
}

void InfoHeader::paintEvent(QPaintEvent*) {
  if (icon_) icon_->setColor(colorScheme(this)->onSurfaceVariant);
  const TextStyle style = cardHeaderStyle(this);
  const double scale = mediaDataOf(this).settings.textScale;
  const QFont font = style.toQFont(scale);
  const QFontMetricsF fm(font);
  QPainter p(this);
  p.setFont(font);
  p.setPen(style.color.value_or(kBlack).toQColor());
  // Elided with the same scaled font that draws it, to the width left by the last placement.
  const QString shown = fm.elidedText(info_.label, Qt::ElideRight, labelRect_.width());
  p.drawText(labelRect_, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// Mouse events pass through to whatever lies beneath, so the rule does not block presses.
Divider::Divider(QWidget* parent) : View(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

Color Divider::colorOf(const ColorScheme& scheme) { return scheme.onSurface.withAlpha(0.14); }

Color Divider::colorOf(QWidget* context) { return colorOf(*colorScheme(context)); }

BorderSide Divider::createBorderSide(QWidget* context) {
  // Without a context, or with a ratio that is not positive, the width is 1; at a ratio of 2 it is
  // 0.5.
  const double dpr = context ? context->devicePixelRatioF() : 1.0;
  return BorderSide{colorOf(context), 1.0 / (dpr > 0 ? dpr : 1.0), BorderStyle::solid, -1.0};
}

QSizeF Divider::measure(const BoxConstraints& c) const { return c.constrain(QSizeF(0, kHeight)); }

void Divider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Rounding down keeps the line on a whole logical pixel. At the nominal height of 17 it lies at
  // y = 8, with 8 free above and below.
  const double y = std::floor((height() - 1) / 2.0);
  p.fillRect(QRectF(0, y, width(), 1), colorOf(this).toQColor());
}

}  // namespace quorvex::ui
