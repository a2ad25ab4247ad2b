/*
 * Computes where a row's leading, title, subtitle and trailing widgets go, and hands them their
 * colours and text styles. runListRow holds the arithmetic and reaches the widgets only through
 * callbacks, so measuring, laying out and finding the baseline share the same numbers. ListRow
 * builds those callbacks from its slots and its parameters from the theme, the media insets and
 * the layout direction, afresh for each query. place() then applies the rects and records the
 * content rectangle that presses are tested against. Styles must be set before placing, because
 * text measures depend on them.
 */
#include "app/ui_toolkit/rows/list_row.h"

#include "app/ui_toolkit/buttons/button_style.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

constexpr std::size_t idx(ListRowSlot s) { return static_cast<std::size_t>(s); }

struct RowPass {
  ListRowGeometry g;
  std::optional<double> titleBaselineDry;
};

// Works in the padding box, with its origin inside the padding, and shifts the rects outwards at
// the end. The sides are measured first, because the title column gets what they leave.
RowPass runListRow(const ListRowParams& p, const BoxConstraints& constraints, const ListRowChildren& ch) {
  RowPass out;
  ListRowGeometry& g = out.g;
  const double gap = p.horizontalTitleGap + 2 * p.densityH;
  const BoxConstraints loose = constraints.deflate(p.padding).loosen();
  const double W = loose.maxWidth;
  BoxConstraints side = loose;
  // Caps the height of the side slots only: 56 at density 0, 48 at a vertical density of -2.
  side.maxHeight = std::min(side.maxHeight, 56 + 4 * p.densityV);
  side = side.sane();

  const std::optional<QSizeF> leading = ch.size(ListRowSlot::leading, side);
  const std::optional<QSizeF> trailing = ch.size(ListRowSlot::trailing, side);
  // A narrow leading still takes 24, so titles of stacked rows line up: 20 wide with a gap of 16
  // starts the title at 40. Trailing reserves at least 32 with its gap included: 10 wide gives 26,
  // raised to 32. An empty slot takes nothing, not even the gap.
  const double start = leading ? std::max(leading->width(), 24.0) + gap : 0;
  const double reserve = trailing ? std::max(gap + trailing->width(), 32.0) : 0;

  // With W 300, start 40 and reserve 56 the title gets 204. When the sides use up the row, the
  // clamp stops at minWidth instead of going negative. An unbounded W stays infinite, and the
  // title then takes its own width.
  const double titleW = std::isfinite(W) ? std::clamp(W - start - reserve, loose.minWidth, W) : W;
  BoxConstraints titleC = loose;
  if (std::isfinite(titleW)) {
    // Minimum and maximum are set alike, so title and subtitle fill the column whatever their
    // text.
    titleC.minWidth = titleW;
    titleC.maxWidth = titleW;
  }
  g.titleConstraints = titleC;
  const QSizeF title = ch.size(ListRowSlot::title, titleC).value_or(QSizeF());
  const std::optional<QSizeF> subtitle = ch.size(ListRowSlot::subtitle, titleC);
  const double titleX = p.rtl ? reserve : start;

  double H = 0, titleY = 0, subY = 0;
  if (!subtitle) {
    H = std::max(p.minHeight, title.height() + 2 * p.minVerticalPadding);
    titleY = (H - title.height()) / 2;
  } else {
    // Two lines are set by baseline, at 32 and 52 from the top at density 0. A child without a
    // baseline counts its bottom edge as one.
    const double b1 = ch.baseline(ListRowSlot::title, titleC).value_or(title.height());
    const double b2 = ch.baseline(ListRowSlot::subtitle, titleC).value_or(subtitle->height());
    titleY = 32 - b1;
    subY = (52 + 2 * p.densityV) - b2;
    // Tall text is pushed apart equally. Title height 24 with baseline 18 sits at 14 and ends at
    // 38; a subtitle with baseline 16 starts at 36. The overlap of 2 moves them to 13 and 37.
    const double overlap = std::max(0.0, titleY + title.height() - subY);
    titleY -= overlap / 2;
    subY += overlap / 2;
    // If the baseline positions break the vertical padding at either end, they are dropped and the
    // lines are simply stacked. With heights 20 and 18, padding 4 and minHeight 0, H becomes 46,
    // the title sits at 4 and the subtitle at 24.
    if (titleY < p.minVerticalPadding || subY + subtitle->height() + p.minVerticalPadding > p.minHeight) {
      H = title.height() + subtitle->height() + 2 * p.minVerticalPadding;
      titleY = p.minVerticalPadding;
      subY = p.minVerticalPadding + title.height();
    } else {
      H = p.minHeight;
    }
  }
  g.titleY = titleY;
  const QPointF shift(p.padding.left(), p.padding.top());
  g.rects[idx(ListRowSlot::title)] = QRectF(QPointF(titleX, titleY) + shift, title);
  if (subtitle) g.rects[idx(ListRowSlot::subtitle)] = QRectF(QPointF(titleX, subY) + shift, *subtitle);
  // Uses H, so it may only be called once the text block has settled it. With H 64, a leading 40
  // high is centred at 12.
  auto sideY = [&](const QSizeF& s) { return p.alignment == ListRowAlignment::top ? p.minVerticalPadding : (H - s.height()) / 2; };
  // In an unbounded width the row's inner width is the sum of its parts; right-to-left placement
  // needs this finite number to mirror the sides.
  const double innerW = std::isfinite(W) ? W : start + title.width() + reserve;
  if (leading) {
    const double x = p.rtl ? innerW - leading->width() : 0;
    g.rects[idx(ListRowSlot::leading)] = QRectF(QPointF(x, sideY(*leading)) + shift, *leading);
  }
  if (trailing) {
    const double x = p.rtl ? 0 : innerW - trailing->width();
    g.rects[idx(ListRowSlot::trailing)] = QRectF(QPointF(x, sideY(*trailing)) + shift, *trailing);
  }
  // Only the reported size is constrained here; the rects above stay where H and innerW put them.
  const QSizeF inner = constraints.deflate(p.padding).constrain({innerW, H});
  g.size = constraints.constrain({inner.width() + p.padding.left() + p.padding.right(),
                                  inner.height() + p.padding.top() + p.padding.bottom()});
  return out;
}

}  // namespace

ListRowGeometry listRowLayout(const ListRowParams& params, const BoxConstraints& constraints,
                              const ListRowChildren& children) {
  return runListRow(params, constraints, children).g;
}

// Asks for the title's baseline under the very constraints it was laid out with, since another
// width could wrap it differently. A baseline of 15, titleY 17 and top padding 8 give 40. There is
// none when the title has none.
std::optional<double> listRowBaseline(const ListRowParams& params, const BoxConstraints& constraints,
                                      const ListRowChildren& children) {
  const ListRowGeometry g = listRowLayout(params, constraints, children);
  const std::optional<double> b = children.baseline(ListRowSlot::title, g.titleConstraints);
  if (!b) return std::nullopt;
  return *b + g.titleY + params.padding.top();
}

// Title and subtitle share a column, so the wider one counts. Trailing is asked for its maximum
// width even when the row's minimum is wanted.
double listRowIntrinsicWidth(const ListRowParams& p, double height, bool max, const ListRowIntrinsics& c) {
  const double h = std::max(0.0, height - p.padding.top() - p.padding.bottom());
  const double gap = p.horizontalTitleGap + 2 * p.densityH;
  const std::optional<double> leading = c.width(ListRowSlot::leading, h, max);
  const double lead = leading ? std::max(*leading, 24.0) + gap : 0;
  const double middle = std::max(c.width(ListRowSlot::title, h, max).value_or(0),
                                 c.width(ListRowSlot::subtitle, h, max).value_or(0));
  const double trail = c.width(ListRowSlot::trailing, h, true).value_or(0);
  return lead + middle + trail + p.padding.left() + p.padding.right();
}

// Only the text lines and minHeight decide the height; the side slots are not asked. Lines of 20
// and 18 with vertical padding 4 make 46, which a minHeight of 48 raises to 48.
double listRowIntrinsicHeight(const ListRowParams& p, double width, const ListRowIntrinsics& c) {
  const double w = std::max(0.0, width - p.padding.left() - p.padding.right());
  const double inner = c.height(ListRowSlot::title, w).value_or(0) + c.height(ListRowSlot::subtitle, w).value_or(0) +
                       2 * p.minVerticalPadding;
  return std::max(p.minHeight, inner) + p.padding.top() + p.padding.bottom();
}

// The larger of inset and padding wins, they are not added: padding 16 beside an inset of 44 gives
// 44. Negative vertical padding becomes 0.
QMarginsF listRowEffectivePadding(const QMarginsF& rowPadding, const QMarginsF& safeArea) {
  return {std::max(safeArea.left(), rowPadding.left()), std::max(0.0, rowPadding.top()),
          std::max(safeArea.right(), rowPadding.right()), std::max(0.0, rowPadding.bottom())};
}

// ---- ListRow

ListRow::ListRow(Args args, QWidget* parent) : View(parent), args_(args) {
  // The order must match ListRowSlot, whose values index this array, the rects and the styles
  // below.
  slots_ = {args.leading, args.title, args.subtitle, args.trailing};
  for (QWidget* w : slots_)
    if (w) w->setParent(this);
  styleChildren();
}

ListRowParams ListRow::params() const {
  // The lookups below are handed a non-const widget, while measuring is const. Without a theme
  // both densities stay 0.
  auto* self = const_cast<ListRow*>(this);
  ListRowParams p;
  const ThemePtr theme = Theme::of(self);
  if (theme) {
    p.densityH = theme->visualDensity().horizontal;
    p.densityV = theme->visualDensity().vertical;
  }
  p.padding = listRowEffectivePadding(args_.padding, mediaDataOf(self).padding);
  p.rtl = layoutDirection() == Qt::RightToLeft;
  p.horizontalTitleGap = args_.horizontalGap.value_or(16);
  p.minVerticalPadding = args_.minVerticalPadding;
  p.minHeight = args_.minHeight;
  p.alignment = args_.alignment;
  return p;
}

ListRowChildren ListRow::childrenFns() const {
  ListRowChildren c;
  c.size = [this](ListRowSlot s, const BoxConstraints& bc) -> std::optional<QSizeF> {
    QWidget* w = child(s);
    if (!w) return std::nullopt;
    return measureWidget(w, bc);
  };
  c.baseline = [this](ListRowSlot s, const BoxConstraints& bc) -> std::optional<double> {
    QWidget* w = child(s);
    if (!w) return std::nullopt;
    // A RowText can tell its baseline for a width it has not been given yet. Any other widget
    // answers as it stands, and the constraints are ignored.
    if (auto* t = dynamic_cast<RowText*>(w)) return t->baselineAt(bc.maxWidth);
    return baselineOf(w);
  };
  return c;
}

ListRowIntrinsics ListRow::intrinsicFns() const {
  ListRowIntrinsics c;
  c.width = [this](ListRowSlot s, double h, bool max) -> std::optional<double> {
    QWidget* w = child(s);
    if (!w) return std::nullopt;
    // Only a View can weigh the given height; a plain widget falls back on its size hints.
    if (auto* v = dynamic_cast<const View*>(w)) return max ? v->maxIntrinsicWidth(h) : v->minIntrinsicWidth(h);
    return max ? w->sizeHint().width() : w->minimumSizeHint().width();
  };
  c.height = [this](ListRowSlot s, double width) -> std::optional<double> {
    QWidget* w = child(s);
    if (!w) return std::nullopt;
    if (auto* v = dynamic_cast<const View*>(w)) return v->minIntrinsicHeight(width);
    return measureWidget(w, BoxConstraints{0, width, 0, BoxConstraints::kInfinity}).height();
  };
  return c;
}

QSizeF ListRow::measure(const BoxConstraints& constraints) const {
  return listRowLayout(params(), constraints, childrenFns()).size;
}
qreal ListRow::minIntrinsicWidth(qreal h) const { return listRowIntrinsicWidth(params(), h, false, intrinsicFns()); }
qreal ListRow::maxIntrinsicWidth(qreal h) const { return listRowIntrinsicWidth(params(), h, true, intrinsicFns()); }
qreal ListRow::minIntrinsicHeight(qreal w) const { return listRowIntrinsicHeight(params(), w, intrinsicFns()); }
qreal ListRow::maxIntrinsicHeight(qreal w) const { return listRowIntrinsicHeight(params(), w, intrinsicFns()); }

std::optional<qreal> ListRow::baseline() const {
  return listRowBaseline(params(), BoxConstraints::tightFor(width(), height()).loosen(), childrenFns());
}

void ListRow::layoutChildren() { place(); }

// Runs after a resize, a direction change or a change of dependencies. The rects are computed for
// the row's present size, and empty slots are skipped.
void ListRow::place() {
  const ListRowParams p = params();
  const BoxConstraints c = BoxConstraints::tightFor(width(), height());
  const ListRowGeometry g = listRowLayout(p, c, childrenFns());
  // toAlignedRect rounds outwards so no child loses a fraction of a pixel: 10.4 to 30.6 becomes 10
  // to 31.
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i] && g.rects[i]) slots_[i]->setGeometry(g.rects[i]->toAlignedRect());
  // Must use the same padding as the layout, or hitTest would disagree with what is shown. Until
  // the first placement the rectangle is empty and no press hits.
  content_ = QRectF(QPointF(), size()).marginsRemoved(p.padding);
}

void ListRow::mousePressEvent(QMouseEvent* event) {
  // Presses on the padding band are not the row's: let them through.
  if (!hitTest(event->position())) {
    // An ignored mouse event goes on to the parent widget.
    event->ignore();
    return;
  }
  View::mousePressEvent(event);
}

void ListRow::changeEvent(QEvent* event) {
  // Mirroring leaves the size as it is, so no resize would bring the children to their new sides.
  if (event->type() == QEvent::LayoutDirectionChange) place();
  View::changeEvent(event);
}

void ListRow::dependenciesChanged() {
  styleChildren();
  place();
  View::dependenciesChanged();
}

// Runs again at every dependency change, so a scope already hosted here is updated and a new one
// made only the first time. Without a colour scheme nothing is touched.
void ListRow::styleChildren() {
  const ColorSchemePtr scheme = contextColorScheme(this);
  if (!scheme) return;
  TextStyle side = textStyleOf(this, AppTextStyle::caption2, true);
  side.color = scheme->onSurfaceVariant;
  const TextStyle styles[4] = {side, listTitleStyle(this), listSubtitleStyle(this), side};
  // Icons below take onSurfaceVariant; icon buttons keep one foreground in
  // every state (the inherited one at rest, else onSurfaceVariant).
  QWidget* above = parentWidget();
  // Read from the parent, because a lookup from the row itself could find the row's own scope.
  // Only the size is kept from it; the colour is replaced.
  const auto ambient = above ? Scope<IconStyle>::maybeOf(above) : nullptr;
  const auto icon = std::make_shared<const IconStyle>(IconStyle{scheme->onSurfaceVariant, ambient ? ambient->size : std::nullopt});
  // The nearest scope may belong to an ancestor; setting a value there would restyle widgets
  // outside this row, hence the host check.
  if (auto* own = Scope<IconStyle>::nearest(this); own && own->host() == this) {
    if (!(*own->value() == *icon)) own->setValue(icon);
  } else {
    new Scope<IconStyle>(this, icon);
  }
  const ButtonThemeDataPtr inherited = above ? Scope<ButtonThemeData>::maybeOf(above) : nullptr;
  std::optional<Color> foreground;
  if (inherited && inherited->icon && inherited->icon->foregroundColor)
    foreground = inherited->icon->foregroundColor(ControlStates{});
  ButtonStyle iconStyle;
  iconStyle.foregroundColor = constantStateValue(foreground.value_or(scheme->onSurfaceVariant));
  // Works on a copy, so the inherited theme keeps its own icon style and its other entries carry
  // over to this row.
  ButtonThemeData buttons = inherited ? *inherited : ButtonThemeData{};
  buttons.icon = mergeStyles(std::make_shared<const ButtonStyle>(iconStyle), buttons.icon);
  auto data = std::make_shared<const ButtonThemeData>(buttons);
  // The cast is unchecked: a ButtonThemeData scope hosted on the row must be a ButtonTheme, like
  // the one made below.
  if (auto* own = static_cast<ButtonTheme*>(Scope<ButtonThemeData>::nearest(this)); own && own->host() == this)
    own->setData(data);
  else
    new ButtonTheme(this, data);
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]) continue;
    // Text styles differ by slot, so each slot hosts its own, unlike the icon and button scopes
    // that the whole row shares.
    auto* existing = static_cast<DefaultTextStyle*>(ScopeBase::find(slots_[i], typeid(TextStyle)));
    if (existing && existing->host() == slots_[i])
      existing->setStyle(styles[i]);
    else
      new DefaultTextStyle(slots_[i], styles[i]);
  }
}

}  // namespace quorvex::ui
