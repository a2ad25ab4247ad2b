/*
 * Turns rectangles measured in the bar, together with one SearchFrame, into the boxes to draw,
 * keeping no state between calls. searchOriginOf works out where the field grows from,
 * barSearchGeometry where the parts rest, and barSearchBoxes blends the two by the frame's growth,
 * pull and lift. Right-to-left text is handled by computing from the start edge and mirroring the
 * results.
 */
#include "app/views/search_geometry.h"

#include <algorithm>
#include <cmath>

namespace quorvex::views {

namespace {

// `t` is not clamped: a spring that runs past 1 carries the box beyond `b`, and one below 0
// carries it behind `a`.
QRectF lerp(const QRectF& a, const QRectF& b, double t) {
  return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
                a.height() + (b.height() - a.height()) * t);
}

// The right edge becomes the left one: in a width of 400, a box from 10 to 110 lands at 290 to
// 390. Mirroring twice with the same width gives the first box back.
QRectF mirrored(const QRectF& r, double width) { return QRectF(width - r.right(), r.y(), r.width(), r.height()); }
std::optional<QRectF> mirrored(const std::optional<QRectF>& r, double width) {
  if (!r) return std::nullopt;
  return mirrored(*r, width);
}

QRectF scaledAboutCentre(const QRectF& r, double k) {
  const QPointF c = r.center();
  return QRectF(c.x() - r.width() * k / 2, c.y() - r.height() * k / 2, r.width() * k, r.height() * k);
}

}  // namespace

QRectF SearchOrigin::at(double t) const { return lerp(from, to, t); }

double SearchOrigin::toField() const {
  if (!field || !isUsableRect(*field) || !isUsableRect(from)) return 0.0;
  return field->center().x() - from.center().x();
}

bool isUsableRect(const QRectF& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height()) &&
         r.width() >= 0 && r.height() >= 0;
}

std::optional<SearchOrigin> searchOriginOf(const QRectF& lead, const std::optional<QRectF>& groupButton,
                                           const std::optional<QRectF>& leading, double b) {
  // Anything measured that cannot be drawn from leaves the search without
  // an origin: it then grows from the square at the field's end.
  if (!isUsableRect(lead) || !std::isfinite(b) || b < 0) return std::nullopt;
  if ((groupButton && !isUsableRect(*groupButton)) || (leading && !isUsableRect(*leading))) return std::nullopt;
  const auto& g = groupButton;
  const auto& d = leading;
  SearchOrigin o;
  if (d) o.droplet = QRectF(d->center().x() - b / 2, d->center().y() - b / 2, b, b);
  if (!g) {
    // With no group there is no button to leave the pill, so the origin morph has nothing to
    // change.
    o.from = o.to = lead;
    o.standalone = true;
  } else if (g->center().x() >= lead.center().x()) {
    // The button lies after the lead. With a lead from 200 to 240, a button starting at 244 and a
    // side of 40, `from` spans 200 to 284 and `to` 200 to 244. The button's own width is ignored
    // in favour of the bar side.
    o.from = QRectF(QPointF(lead.left(), lead.top()), QPointF(g->left() + b, lead.bottom()));
    o.to = QRectF(QPointF(lead.left(), lead.top()), QPointF(g->left(), lead.bottom()));
  } else {
    o.from = QRectF(QPointF(g->right() - b, lead.top()), QPointF(lead.right(), lead.bottom()));
    o.to = QRectF(QPointF(g->right(), lead.top()), QPointF(lead.right(), lead.bottom()));
  }
  return o;
}

// A missing origin goes back like a group. A lone search morphs in a wide bar; in a compact one it
// pinches when there was a leading button to measure, else it returns as a droplet.
SearchReturn searchReturnOf(const std::optional<SearchOrigin>& origin, bool compactBar) {
  if (!origin || !origin->standalone) return SearchReturn::group;
  if (compactBar) return origin->droplet ? SearchReturn::pinch : SearchReturn::droplet;
  return SearchReturn::morph;
}

double trailingWidthOf(int views, double b) {
  if (views <= 0) return 0;
  // Three views with a side of 40 take 120 + 16 = 136.
  return b * views + (views >= 2 ? 8.0 * (views - 1) : 0.0);
}

BarSearchGeometry barSearchGeometry(const BarSearchInput& in) {
  const double b = in.buttonSide;
  const double inset = in.cancelButton ? 16 : 20;
  // Puts the centre of the row 36 above the bar's bottom edge, whatever the button side.
  const double top = in.height - (72 + b) / 2;
  // Laid out from the start edge; mirrored at the end in right-to-left text.
  const double startPad = in.rightToLeft ? in.padding.right() : in.padding.left();
  const double endPad = in.rightToLeft ? in.padding.left() : in.padding.right();
  const double start = startPad;
  const double end = in.width - endPad - inset;
  const double trailingGap = in.trailingWidth > 0 ? in.trailingWidth + 12 : 0;
  // The cancel button takes its side and a gap of 12 from the field's end. In a bar 400 wide with
  // no padding or trailing views and a side of 40, `end` is 384, the button spans 344 to 384 and
  // the field 16 to 332.
  const double fieldEndRaw = in.cancelButton ? end - b - 12 : end;
  double fieldStart = start + inset + trailingGap;
  // Without a cancel button the field is at most 280 wide and keeps to the end of the bar.
  if (!in.cancelButton) fieldStart = std::max(fieldStart, end - 280);
  // In a bar too narrow for everything the field shrinks to zero width rather than a negative one.
  const double fieldEnd = std::max(fieldEndRaw, fieldStart);

  BarSearchGeometry g;
  g.field = QRectF(fieldStart, top, fieldEnd - fieldStart, b);
  g.trailing = QRectF(fieldStart - trailingGap, top, in.trailingWidth, b);
  if (in.cancelButton) g.cancel = QRectF(end - b, top, b, b);
  g.fallback = QRectF(fieldEnd - b, top, b, b);
  if (in.rightToLeft) {
    g.field = mirrored(g.field, in.width);
    g.trailing = mirrored(g.trailing, in.width);
    g.cancel = mirrored(g.cancel, in.width);
    g.fallback = mirrored(g.fallback, in.width);
  }
  return g;
}

BarSearchBoxes barSearchBoxes(const SearchFrame& f, const BarSearchGeometry& geometryIn,
                              const std::optional<SearchOrigin>& originIn, bool hasTrailing, double b,
                              bool rightToLeft) {
  // Worked out from the start edge, then mirrored back.
  const double w = 0;  // mirroring about x = 0 keeps the sums simple
  BarSearchGeometry g = geometryIn;
  std::optional<SearchOrigin> origin = originIn;
  if (rightToLeft) {
    g.field = mirrored(g.field, w);
    g.trailing = mirrored(g.trailing, w);
    g.cancel = mirrored(g.cancel, w);
    g.fallback = mirrored(g.fallback, w);
    if (origin) {
      origin->from = mirrored(origin->from, w);
      origin->to = mirrored(origin->to, w);
      origin->droplet = mirrored(origin->droplet, w);
      origin->field = mirrored(origin->field, w);
    }
  }
  // Growth may swing below 0 as its spring settles; the side boxes need sizes that are not
  // negative, while the field below takes the raw value and keeps the swing.
  const double grow = std::max(0.0, f.growth);
  QRectF base = origin ? origin->at(f.originMorph) : g.fallback;
  if (g.cancel && origin && origin->droplet) base = lerp(base, *origin->droplet, f.dropletPull);
  BarSearchBoxes out;
  out.field = liftedRect(lerp(base, g.field, f.growth), f.lift + f.fieldLift);

  // Offset of the side boxes from the field's ends: at growth 0 they are points half a button
  // inside it, at growth 1 they stand 12 outside. With a side of 40 it runs from 20 to -12.
  const double o = b / 2 + (-12 - b / 2) * grow;
  auto sideBox = [&](const QRectF& target, bool before) {
    const QSizeF size(target.width() * grow, target.height() * grow);
    const double y = target.center().y() - size.height() / 2;
    const double x = before ? out.field.left() + o - size.width() : out.field.right() - o;
    return QRectF(x, y, size.width(), size.height());
  };
  if (hasTrailing) {
    out.trailing = scaledAboutCentre(liftedRect(sideBox(g.trailing, true), f.lift), f.sideScale);
  }
  if (g.cancel) {
    QRectF box = sideBox(*g.cancel, false);
    // At full pull the cancel button leaves the field's end and travels from the origin pill to
    // its resting place instead.
    if (origin && origin->droplet) box = lerp(box, lerp(origin->to, *g.cancel, grow), f.dropletPull);
    out.cancel = scaledAboutCentre(liftedRect(box, f.lift), f.sideScale);
  }
  if (rightToLeft) {
    out.field = mirrored(out.field, w);
    out.trailing = mirrored(out.trailing, w);
    out.cancel = mirrored(out.cancel, w);
  }
  return out;
}

std::vector<double> keywordGaps(const std::vector<bool>& startsSection) {
  std::vector<double> gaps;
  gaps.reserve(startsSection.size());
  for (std::size_t i = 0; i < startsSection.size(); ++i) gaps.push_back(i == 0 ? 0.0 : startsSection[i] ? 20.0 : 8.0);
  return gaps;
}

double keywordMaxWidth(double stripWidth) { return std::max(0.0, stripWidth - 32); }

QRegion barSearchPressArea(const BarSearchBoxes& boxes, double reach) {
  const QMarginsF grow(reach, reach, reach, reach);
  // Rounds outwards to whole pixels, so a fractional edge stays inside the region.
  auto area = [&grow](const QRectF& r) { return QRegion(r.marginsAdded(grow).toAlignedRect()); };
  QRegion out = area(boxes.field);
  if (boxes.trailing) out += area(*boxes.trailing);
  if (boxes.cancel) out += area(*boxes.cancel);
  return out;
}

}  // namespace quorvex::views
