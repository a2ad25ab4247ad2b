/*
 * Draws a small schematic picture of the app's screen with QPainter and wraps it in widgets: one
 * that can be clicked and two passive previews. A paint event hands a spec to paintMiniScreen,
 * which derives the geometry, fills the background, paints the page layers, then the bar, and last
 * the four destinations on it. Lengths are multiples of the geometry's unit, so a picture keeps
 * its proportions at different sizes. Page sketches and bar shadows come from one static image
 * cache when the painter draws 1:1; under scaling, opaque pages and shadows are drawn directly.
 * The clickable widget hit-tests against the same geometry it paints with.
 */
#include "app/pages/tools/theme/mini_screen.h"

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/glass/glass_blur.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/surface_level.h"

#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <list>

namespace quorvex::pages {

namespace {

using theme::MiniGeometry;
constexpr double kPillRadius = 1000;

QColor qc(const ui::Color& c) { return c.toQColor(); }

QPainterPath pillPath(const QRectF& r) { return ui::roundedSuperellipsePath(r, ui::AppRadius::all(kPillRadius)); }

// One page drawn in units from its rectangle's top left.
class PageSketch {
 public:
  // The unit must be positive, because cols_ divides by it. An area 180 wide with a unit of 10
  // gives cols_ = 18, and positions written as cols_ minus something stay tied to the right edge
  // at other widths.
  PageSketch(QPainter& p, const ui::ColorScheme& s, double u, QRectF area)
      : p_(p), s_(s), u_(u), area_(area), cols_(area.width() / u) {
    card_ = ui::colorOf(ui::SurfaceLevel::card, s);
    inset_ = ui::colorOf(ui::SurfaceLevel::inset, s);
    titleInk_ = s.onSurface.withAlpha(0.72);
    textInk_ = s.onSurfaceVariant.withAlpha(0.4);
    faintInk_ = s.onSurfaceVariant.withAlpha(0.16);
  }

  // The page must already be in 0 to 3, as it indexes kButtons unchecked; paintPage passes it
  // through miniPageIndex first.
  void paint(int page) {
    static constexpr int kButtons[4] = {1, 2, 2, 0};
    header(kButtons[page]);
    switch (page) {
      case 0: dashboard(); break;
      case 1: proxies(); break;
      case 2: profiles(); break;
      default: tools(); break;
    }
  }

 private:
  QRectF rect(double x, double y, double w, double h) const {
    return QRectF(area_.left() + x * u_, area_.top() + y * u_, w * u_, h * u_);
  }
  QPainterPath shapePath(const QRectF& r, double extent) const {
    return ui::roundedSuperellipsePath(r, ui::AppRadius::all(theme::sketchRadius(u_, extent)));
  }
  void fill(const QPainterPath& path, const ui::Color& c) { p_.fillPath(path, qc(c)); }
  void block(const QRectF& r, const ui::Color& c, double extent = 5) { fill(shapePath(r, extent), c); }
  void pill(const ui::Color& c, double x, double y, double w, double h) { fill(pillPath(rect(x, y, w, h)), c); }
  void dot(const ui::Color& c, double cx, double cy, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(area_.left() + cx * u_, area_.top() + cy * u_), r * u_, r * u_);
    fill(path, c);
  }
  void card(double y, double h) { block(rect(0, y, cols_, h), card_); }

  void header(int n) {
    pill(titleInk_, 0, 0.45, 7, 1.1);
    for (int j = 0; j < n; ++j) {
      // Buttons run leftwards from the right edge. With a radius of 1 and a step of 2.4 they stand
      // 0.4 apart, and the first one touches the edge.
      const double cx = cols_ - 1 - 2.4 * j;
      dot(card_, cx, 1, 1);
      dot(textInk_, cx, 1, 0.3);
    }
  }

  void dashboard() {
    const double c = cols_;
    // Cards follow each other with a gap of 0.6: this one ends at 2.8 + 6.2 = 9.0 and the next
    // starts at 9.6. Changing a height means moving the cards below it.
    card(2.8, 6.2);
    {
      p_.save();
      // The glow has a radius of 4.6 around y 5.9, so it spans 1.3 to 10.5 while the card spans
      // 2.8 to 9.0. Without the clip it would spill over the header and the next card.
      p_.setClipPath(shapePath(rect(0, 2.8, c, 6.2), 5), Qt::IntersectClip);
      dot(s_.primary.withAlpha(0.1), c - 3, 5.9, 4.6);
      p_.restore();
    }
    dot(s_.primary, c - 3, 5.9, 1.8);
    // Two bars, each 0.35 wide, centred 0.5 to either side of the disc's centre at c - 3.
    pill(s_.onPrimary, c - 3.675, 5.3, 0.35, 1.2);
    pill(s_.onPrimary, c - 2.675, 5.3, 0.35, 1.2);
    pill(textInk_, 1, 3.7, 3, 0.7);
    dot(inset_, 1.9, 5.8, 0.9);
    pill(titleInk_, 3.5, 5.1, 5, 0.9);
    pill(inset_, 3.5, 6.3, 2.4, 0.7);
    pill(textInk_, 1, 7.6, 2.4, 0.7);
    pill(textInk_, 4.6, 7.6, 3.6, 0.7);

    card(9.6, 5.8);
    pill(textInk_, 1, 10.5, 4.5, 0.7);
    // The 2.6 is a margin of 1 on both sides plus the gap of 0.6 between the tiles. At 18 columns
    // each tile is 7.7 wide and the second starts at 9.3.
    const double tw = (c - 2.6) / 2;
    for (int k = 0; k < 2; ++k) {
      const double x = 1 + k * (tw + 0.6);
      const QRectF tile = rect(x, 11.7, tw, 2.9);
      block(tile, inset_, 2.9);
      pill(textInk_, x + 0.6, 12.25, 2.4, 0.7);
      speedGraph(tile, k == 0 ? s_.primary.withAlpha(0.5) : s_.primary, 1.7 * k);
    }

    card(16, 4.4);
    pill(textInk_, 1, 16.9, 4, 0.7);
    // Again two margins of 1, here with two gaps of 0.3 between three segments.
    const double cw = (c - 2.6) / 3;
    for (int k = 0; k < 3; ++k) {
      const double x = 1 + k * (cw + 0.3);
      pill(k == 0 ? s_.primary : inset_, x, 18.1, cw, 1.6);
      dot(k == 0 ? s_.onPrimary : textInk_, x + cw / 2, 18.9, 0.3);
    }

    card(21, 3);
    dot(s_.primary, 1.9, 22.5, 0.9);
    pill(textInk_, 3.4, 22.1, 2.4, 0.8);
    pill(s_.primary, c - 3.6, 21.8, 2.6, 1.4);
    dot(s_.onPrimary, c - 1.7, 22.5, 0.55);

    for (int k = 0; k < 3; ++k) {
      const double y = 24.6 + 5.1 * k;
      card(y, 4.5);
      pill(textInk_, 1, y + 0.9, k % 2 == 0 ? 3.5 : 4.5, 0.7);
    }
  }

  void speedGraph(const QRectF& tile, const ui::Color& color, double phase) {
    QPainterPath curve;
    for (int k = 0; k <= 16; ++k) {
      const QPointF pt(tile.left() + tile.width() * k / 16.0,
                       tile.top() + 0.68 * tile.height() + 0.35 * u_ * std::sin(0.9 * k + phase));
      if (k == 0) curve.moveTo(pt);
      else curve.lineTo(pt);
    }
    QPainterPath area = curve;
    // The curve is closed along the tile's bottom edge to make the filled area; the copy leaves
    // the curve itself open for the stroke.
    area.lineTo(tile.bottomRight());
    area.lineTo(tile.bottomLeft());
    area.closeSubpath();
    p_.save();
    // The filled area has square bottom corners, so it is clipped to the tile's rounded shape,
    // with the same extent as the tile was painted with.
    p_.setClipPath(shapePath(tile, 2.9), Qt::IntersectClip);
    // Scales the colour's own alpha instead of replacing it, so the tile drawn at 0.5 gets a fill
    // of 0.1.
    fill(area, color.withAlpha(color.alpha * 0.2));
    QPen pen(qc(color), 0.15 * u_);
    p_.strokePath(curve, pen);
    p_.restore();
  }

  void proxies() {
    const double c = cols_;
    for (int r = 0; r < 9; ++r) {
      // Nine rows at a pitch of 3.2 reach down to 31 units whatever the area's height. The
      // overflow is cut by paintPage's clip, or by the edge of the page image.
      const double y = 2.8 + 3.2 * r;
      card(y, 2.6);
      dot(inset_, 1.5, y + 1.3, 0.8);
      pill(textInk_, 3, y + 0.6, 3 + (r % 3), 0.7);
      pill(faintInk_, 3, y + 1.55, 4, 0.5);
      pill(faintInk_, c - 4.4, y + 1.05, 1.8, 0.5);
      dot(inset_, c - 1.3, y + 1.3, 0.55);
    }
  }

  void profiles() {
    const double c = cols_;
    for (int r = 0; r < 3; ++r) {
      const double y = 2.8 + 3.4 * r;
      card(y, 2.8);
      pill(textInk_, 1, y + 0.7, 3.4 - 0.6 * r, 0.75);
      // The tag follows the shrinking name: the name ends at 4.4 - 0.6r and the tag starts at 4.8
      // - 0.6r, which keeps a gap of 0.4 in each row.
      pill(s_.primary.withAlpha(0.16), 4.8 - 0.6 * r, y + 0.72, 2.6, 0.7);
      pill(faintInk_, 1, y + 1.7, 3, 0.5);
      pill(faintInk_, c - 4.1, y + 1.15, 1.6, 0.5);
      if (r == 0) dot(s_.primary, c - 1.4, y + 1.4, 0.6);
    }
  }

  void tools() {
    double y = 2.8;
    // Two groups of n rows, each with a caption above its card. The first card runs from 4.1 to
    // 13.7 (4 rows of 2.4), which puts the second caption's start at 14.9 and its card at 16.2.
    for (int n : {4, 7}) {
      pill(faintInk_, 0.8, y + 0.2, 1.6 + 0.15 * n, 0.5);
      y += 1.3;
      card(y, 2.4 * n);
      for (int j = 0; j < n; ++j) {
        const double ry = y + 2.4 * j;
        dot(textInk_, 1.3, ry + 1.2, 0.45);
        // The remainder varies the label lengths without randomness, so repaints match: the group
        // of four gets widths 4, 7, 6 and 5.
        pill(textInk_, 2.6, ry + 0.85, 4 + ((n + 3 * j) % 4), 0.7);
        // Dividers start level with the labels, and the last row has none.
        if (j < n - 1) p_.fillRect(rect(2.6, ry + 2.37, cols_ - 0.8 - 2.6, 0.06), qc(faintInk_));
      }
      y += 2.4 * n + 1.2;
    }
  }

  QPainter& p_;
  const ui::ColorScheme& s_;
  double u_;
  QRectF area_;
  double cols_;
  ui::Color card_, inset_, titleInk_, textInk_, faintInk_;
};

// Painted pages and bar shadows by what they depend on: a slide or fade
// redraws the same pages at new offsets every frame.
struct ImageKey {
  // Null for a bar shadow, which depends on its colour instead. Whatever else changes the painted
  // pixels must be part of this key, or a stale image would be drawn.
  ui::ColorSchemePtr scheme;
  int kind = 0;  // page index, or -1 for a bar shadow
  QSize pixels;
  double dpr = 1;
  double unit = 0;
  ui::Color color;
  bool operator==(const ImageKey& o) const {
    // Schemes match by pointer or by value, so an equal scheme in another object still hits the
    // cache. Two null schemes match as well.
    return kind == o.kind && pixels == o.pixels && dpr == o.dpr && unit == o.unit && color == o.color &&
           (scheme == o.scheme || (scheme && o.scheme && *scheme == *o.scheme));
  }
};

// A least recently used list, newest in front. Lookup is a linear scan, which suits the small
// fixed size.
class ImageCache {
 public:
  // A hit moves to the front. Splicing relinks the node without copying the image, and the
  // returned pointer holds until that entry is evicted.
  const QImage* find(const ImageKey& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == key) {
        entries_.splice(entries_.begin(), entries_, it);
        return &entries_.front().second;
      }
    }
    return nullptr;
  }
  // Does not look for an equal key, so call it after find has missed. When the 25th entry goes in,
  // the last one in the list is dropped; the new one is in front and survives.
  const QImage& put(ImageKey key, QImage image) {
    entries_.emplace_front(std::move(key), std::move(image));
    if (entries_.size() > kSize) entries_.pop_back();
    return entries_.front().second;
  }

 private:
  static constexpr std::size_t kSize = 24;
  std::list<std::pair<ImageKey, QImage>> entries_;
};

// Created on first use and shared by the pictures of this process. It has no lock, so painting
// must stay on one thread.
ImageCache& miniImages() {
  static ImageCache cache;
  return cache;
}

qreal deviceRatio(QPainter& p) { return p.device() ? p.device()->devicePixelRatioF() : 1.0; }

// Whether images made at the device's ratio draw 1:1 here.
bool drawsOneToOne(QPainter& p) { return p.transform().type() <= QTransform::TxTranslate; }

// Returns a reference into the cache: draw it before further images are put, since a later
// eviction would destroy it.
const QImage& pageImage(const MiniGeometry& g, const MiniScreenSpec& spec, int page, QSizeF area, qreal dpr) {
  // The size is in device pixels and at least 1 by 1, as a null image cannot be painted on. An
  // area of 100 by 180 at ratio 1.5 gives 150 by 270. The colour stays at its default for pages.
  ImageKey key{spec.scheme, page, (area * dpr).toSize().expandedTo(QSize(1, 1)), dpr, g.unit, {}};
  if (const QImage* hit = miniImages().find(key)) return *hit;
  QImage image(key.pixels, QImage::Format_ARGB32_Premultiplied);
  // With the ratio set, the painter below works in logical units, so the sketch needs no scaling
  // of its own.
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  {
    // The block ends this painter before the image is moved into the cache. A new painter starts
    // without antialiasing, hence the hint.
    QPainter ip(&image);
    ip.setRenderHint(QPainter::Antialiasing);
    PageSketch(ip, *spec.scheme, g.unit, QRectF(QPointF(0, 0), area)).paint(page);
  }
  return miniImages().put(std::move(key), std::move(image));
}

// With `imageRatio` the page comes from (or goes to) the image cache at
// that device pixel ratio.
void paintPage(QPainter& p, const MiniGeometry& g, const MiniScreenSpec& spec, int page, double dx, double opacity,
               std::optional<qreal> imageRatio) {
  const int alpha = theme::layerAlpha(opacity);
  if (alpha == 0) return;
  const double w = g.size.width(), h = g.size.height();
  // dx moves the page sideways during a slide, while the margins and the space kept free at the
  // bottom stay the same. A picture too small for them gives an empty area and is skipped.
  const QRectF area(QPointF(dx + g.margin, g.margin), QPointF(dx + w - g.margin, h - g.pageBottom));
  if (area.width() <= 0 || area.height() <= 0) return;
  const int index = theme::miniPageIndex(page);
  // An opaque page under a scaled painter is drawn straight to the target, which keeps its edges
  // sharp and leaves the cache alone. The clip cuts off rows that run past the area.
  if (!imageRatio && alpha == 255) {
    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    PageSketch(p, *spec.scheme, g.unit, area).paint(index);
    p.restore();
    return;
  }
  // A page image: the whole page fades as one layer.
  const qreal dpr = imageRatio ? *imageRatio : std::max<qreal>(1.0, deviceRatio(p) * p.transform().m11());
  const QImage& image = pageImage(g, spec, index, area.size(), dpr);
  p.save();
  // Multiplies with the painter's present opacity, so a fade set by the caller still counts.
  p.setOpacity(p.opacity() * alpha / 255.0);
  p.drawImage(area.topLeft(), image);
  p.restore();
}

void paintPages(QPainter& p, const MiniGeometry& g, const MiniScreenSpec& spec, std::optional<qreal> imageRatio) {
  const ui::ColorScheme& s = *spec.scheme;
  const QRectF all(QPointF(0, 0), g.size);
  p.fillRect(all, qc(ui::colorOf(ui::SurfaceLevel::page, s)));
  p.save();
  // Pages in a slide lie partly outside the picture and must not paint beyond it.
  p.setClipRect(all, Qt::IntersectClip);
  for (const theme::PageLayer& l :
       theme::pageLayers(spec.page, spec.previousPage, spec.progress, spec.tabAnimation, g.size.width()))
    paintPage(p, g, spec, l.page, l.dx, l.opacity, imageRatio);
  p.restore();
}

// The bar's blurred shadow, made once per bar size and colour.
void paintBarShadow(QPainter& p, const MiniGeometry& g, const QPainterPath& outline, const ui::BoxShadow& shadow) {
  // A cached image would be resampled under a scale or rotation, so the shadow is blurred afresh
  // there.
  if (!drawsOneToOne(p)) {
    ui::paintBlurredShape(p, outline, shadow);
    return;
  }
  const qreal dpr = deviceRatio(p);
  // A Gaussian has all but vanished three sigmas out; the extra 1 leaves room for antialiased
  // edges.
  const double reach = 3 * shadow.blurSigma() + 1;
  const QRectF area = g.bar.translated(shadow.offset).adjusted(-reach, -reach, reach, reach);
  // Neither the outline nor the blur and offset are in the key: the outline follows from the bar's
  // size, and paintMiniScreen derives the other two from the unit. A shadow with independent
  // values would need them added here.
  ImageKey key{nullptr, -1, (area.size() * dpr).toSize().expandedTo(QSize(1, 1)), dpr, g.unit, shadow.color};
  const QImage* image = miniImages().find(key);
  if (!image) {
    QImage made(key.pixels, QImage::Format_ARGB32_Premultiplied);
    made.setDevicePixelRatio(dpr);
    made.fill(Qt::transparent);
    {
      QPainter ip(&made);
      // Shifts picture coordinates so that the shadow's area starts at the image's origin. The
      // bar's position thus does not affect the pixels, and drawing at area.topLeft() puts it
      // back.
      ip.translate(-area.topLeft());
      ui::paintBlurredShape(ip, outline, shadow);
    }
    image = &miniImages().put(std::move(key), std::move(made));
  }
  p.drawImage(area.topLeft(), *image);
}

void paintDestinations(QPainter& p, const MiniGeometry& g, const MiniScreenSpec& spec) {
  const ui::ColorScheme& s = *spec.scheme;
  const QRectF bar = g.bar;
  const double u = g.unit;
  // The bar is split into four equal slots. For a bar from 10 with width 80, the centres lie at
  // 20, 40, 60 and 80.
  const double slot = bar.width() / 4;
  const double cy = bar.center().y();
  const double iy = cy - 0.4 * u, ly = cy + 0.8 * u;
  const bool glassBar = spec.floating && spec.glass;
  ui::Color indicator;
  if (glassBar) {
    // On glass the indicator is a translucent tint, so the frosted page still shows through it.
    indicator = s.onSurface.withAlpha(s.isDark() ? 0.14 : 0.08);
  } else {
    // One step away from the bar's own colour, which paintMiniScreen sets to block in dark schemes
    // and card in light ones. Change the two together, or the indicator may vanish into the bar.
    indicator = ui::colorOf(s.isDark() ? ui::SurfaceLevel::inset : ui::SurfaceLevel::block, s);
  }
  // A page outside 0 to 3 highlights no destination.
  const int selected = spec.page >= 0 && spec.page <= 3 ? spec.page : -1;
  for (int k = 0; k < 4; ++k) {
    const double cx = bar.left() + (k + 0.5) * slot;
    const bool on = k == selected;
    if (on) {
      QRectF pill;
      // A floating bar marks the whole slot, less a quarter unit on each side; a docked one marks
      // just a pill behind the icon.
      if (spec.floating) {
        pill = QRectF(0, 0, slot - 0.5 * u, bar.height() - 0.5 * u);
        pill.moveCenter(QPointF(cx, cy));
      } else {
        pill = QRectF(0, 0, 2.8 * u, 1.5 * u);
        pill.moveCenter(QPointF(cx, iy));
      }
      p.fillPath(pillPath(pill), qc(indicator));
    }
    QPainterPath icon;
    icon.addEllipse(QPointF(cx, iy), 0.45 * u, 0.45 * u);
    p.fillPath(icon, qc(on ? s.primary : s.onSurfaceVariant));
    QRectF label(0, 0, 1.7 * u, 0.35 * u);
    label.moveCenter(QPointF(cx, ly));
    p.fillPath(pillPath(label), qc(on ? s.primary : s.onSurfaceVariant.withAlpha(0.6)));
  }
}

void paintGlassBar(QPainter& p, const MiniGeometry& g, const MiniScreenSpec& spec, const ui::BoxShadow& shadow) {
  const ui::ColorScheme& s = *spec.scheme;
  const QPainterPath outline = pillPath(g.bar);
  const ui::LiquidGlassStyle style = ui::LiquidGlassStyle::pill(s);
  const double u = g.unit;
  // The shadow only in the ring around the glass, never under it.
  {
    QPainterPath ring;
    // With the odd-even rule the outline inside the rectangle counts twice and becomes a hole,
    // which leaves just the ring. The default winding rule could fill it.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRect(g.bar.adjusted(-3 * u, -3 * u, 3 * u, 3 * u));
    ring.addPath(outline);
    p.save();
    p.setClipPath(ring, Qt::IntersectClip);
    paintBarShadow(p, g, outline, shadow);
    p.restore();
  }
  p.save();
  p.setClipPath(outline, Qt::IntersectClip);
  // A frosted copy of what lies under the bar, blurred at half the
  // device's resolution (the blur hides the difference).
  const qreal dpr = std::max<qreal>(0.5, deviceRatio(p) * std::abs(p.transform().m11()) / 2);
  // The extra 2 units let the blur near the bar's edge mix in real page content instead of
  // transparent pixels. At the picture's edge there is nothing more to take, so the region stops
  // there.
  const QRectF region = g.bar.adjusted(-2 * u, -2 * u, 2 * u, 2 * u).intersected(QRectF(QPointF(0, 0), g.size));
  if (!region.isEmpty()) {
    QImage frost((region.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    frost.setDevicePixelRatio(dpr);
    frost.fill(Qt::transparent);
    {
      QPainter fp(&frost);
      fp.setRenderHint(QPainter::Antialiasing);
      fp.translate(-region.topLeft());
      // The picture's own page images, drawn smaller: while colours blend
      // no page is painted twice in a frame.
      paintPages(fp, g, spec, deviceRatio(p) * std::abs(p.transform().m11()));
    }
    // Runs after the painter on the image has ended. The factor dpr turns units into image pixels,
    // so the frost looks equally soft at each resolution.
    ui::glassGaussianBlur(frost, 0.4 * u * dpr);
    p.drawImage(region.topLeft(), frost);
  }
  p.fillPath(outline, qc(style.tint));
  const double strength = style.highlight;
  QLinearGradient rim(g.bar.topLeft(), g.bar.bottomRight());
  // The rim is brightest at the top left, faint in the middle and half as bright at the bottom
  // right: a strength of 0.6 gives 0.6, 0.09 and 0.3.
  rim.setColorAt(0, qc(ui::kWhite.withAlpha(strength)));
  rim.setColorAt(0.5, qc(ui::kWhite.withAlpha(0.15 * strength)));
  rim.setColorAt(1, qc(ui::kWhite.withAlpha(0.5 * strength)));
  // Half the pen's width, so the stroke lies wholly inside the outline. On the outline itself, the
  // clip would cut away its outer half.
  const double inset = 0.075 * u;
  QPen pen(QBrush(rim), 0.15 * u);
  p.strokePath(pillPath(g.bar.adjusted(inset, inset, -inset, -inset)), pen);
  p.restore();
}

}  // namespace

// Decides whether setSpec repaints. A new spec field that affects the drawing must be compared
// here too, or changing it would leave the old picture standing.
bool miniScreenChanged(const MiniScreenSpec& a, const MiniScreenSpec& b) {
  const bool schemes = a.scheme == b.scheme || (a.scheme && b.scheme && *a.scheme == *b.scheme);
  return !schemes || a.floating != b.floating || a.glass != b.glass || a.page != b.page ||
         a.previousPage != b.previousPage || a.progress != b.progress || a.tabAnimation != b.tabAnimation;
}

void paintMiniScreen(QPainter& p, QSizeF size, const MiniScreenSpec& spec) {
  // Without a scheme or with an empty size nothing is painted, so the functions below may
  // dereference the scheme unchecked.
  if (!spec.scheme || size.width() <= 0 || size.height() <= 0) return;
  const ui::ColorScheme& s = *spec.scheme;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const MiniGeometry g = theme::miniGeometry(size, spec.floating);
  // The cache is used just where its images map pixel for pixel; with no ratio, paintPage draws
  // opaque pages directly.
  paintPages(p, g, spec, drawsOneToOne(p) ? std::optional<qreal>(deviceRatio(p)) : std::nullopt);
  const ui::Color barColor = ui::colorOf(s.isDark() ? ui::SurfaceLevel::block : ui::SurfaceLevel::card, s);
  ui::BoxShadow shadow;
  shadow.color = s.shadow.withAlpha(0.12);
  // Offset and blur grow with the unit, which lets the unit in the cache key stand for both.
  shadow.offset = QPointF(0, 0.3 * g.unit);
  shadow.blurRadius = g.unit;
  // Glass counts only on a floating bar; a docked bar with glass set is still a plain filled
  // rectangle without a shadow.
  if (spec.floating && spec.glass) {
    paintGlassBar(p, g, spec, shadow);
  } else if (!spec.floating) {
    p.fillRect(g.bar, qc(barColor));
  } else {
    const QPainterPath outline = pillPath(g.bar);
    paintBarShadow(p, g, outline, shadow);
    p.fillPath(outline, qc(barColor));
  }
  paintDestinations(p, g, spec);
  p.restore();
}

// The first screen covers the whole size, then the second is painted over it inside the diagonal
// polygon. Without a second one the picture is a plain screen.
void paintMiniPicture(QPainter& p, QSizeF size, const MiniPicture& picture) {
  paintMiniScreen(p, size, picture.first);
  if (!picture.second) return;
  p.save();
  QPainterPath clip;
  clip.addPolygon(theme::diagonalClip(size));
  clip.closeSubpath();
  p.setRenderHint(QPainter::Antialiasing);
  // Intersecting keeps the rounded clip that the preview widgets set before calling this.
  p.setClipPath(clip, Qt::IntersectClip);
  paintMiniScreen(p, size, *picture.second);
  p.restore();
}

// ---- MiniScreen ----

MiniScreen::MiniScreen(MiniScreenSpec spec, std::function<void(int)> onSelect, QWidget* parent)
    : View(parent), spec_(std::move(spec)) {
  // Goes through the setter so that mouse tracking matches the handler from the start.
  setOnSelect(std::move(onSelect));
}

void MiniScreen::setSpec(MiniScreenSpec spec) {
  const bool changed = miniScreenChanged(spec_, spec);
  spec_ = std::move(spec);
  if (changed) update();
}

void MiniScreen::setOnSelect(std::function<void(int)> onSelect) {
  onSelect_ = std::move(onSelect);
  // With tracking on, move events arrive without a pressed button, which the hover cursor needs.
  // Without a handler the cursor is reset, as no later hover move would do it.
  setMouseTracking(static_cast<bool>(onSelect_));
  if (!onSelect_) unsetCursor();
}

QSizeF MiniScreen::measure(const ui::BoxConstraints& constraints) const { return constraints.biggest(); }

// None without a handler, which turns off hover, press and release together. The geometry is
// computed anew from the present size, so it follows a resize.
std::optional<int> MiniScreen::cellAt(QPointF point) const {
  if (!onSelect_) return std::nullopt;
  return theme::barCellAt(theme::miniGeometry(QSizeF(size()), spec_.floating), point);
}

void MiniScreen::paintEvent(QPaintEvent*) {
  ++paints_;
  QPainter p(this);
  paintMiniScreen(p, QSizeF(size()), spec_);
}

void MiniScreen::mouseMoveEvent(QMouseEvent* event) {
  if (cellAt(event->position())) setCursor(Qt::PointingHandCursor);
  else unsetCursor();
  View::mouseMoveEvent(event);
}

void MiniScreen::mousePressEvent(QMouseEvent* event) {
  // Remembers the pressed cell for the release; a press with another button clears it.
  pressed_ = event->button() == Qt::LeftButton ? cellAt(event->position()) : std::nullopt;
  if (pressed_) event->accept();
  else View::mousePressEvent(event);
}

void MiniScreen::mouseReleaseEvent(QMouseEvent* event) {
  const std::optional<int> was = std::exchange(pressed_, std::nullopt);
  const std::optional<int> cell = cellAt(event->position());
  // A click counts when press and release hit the same cell. Pressing cell 2 and releasing over
  // cell 1, or outside the bar, selects nothing and passes the event on.
  if (was && cell == was && onSelect_) {
    event->accept();
    // Calls a copy, because the handler may replace onSelect_ or destroy this widget while it
    // runs. No member is touched after the call for the same reason.
    auto call = onSelect_;
    call(*cell);
    return;
  }
  View::mouseReleaseEvent(event);
}

// ---- thumbnails ----

MiniScreenThumb::MiniScreenThumb(MiniPicture picture, QWidget* parent) : View(parent), picture_(std::move(picture)) {
  // Mouse events pass through to the widget underneath, so a preview does not swallow clicks meant
  // for its row or button.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSizeF MiniScreenThumb::measure(const ui::BoxConstraints& constraints) const {
  return constraints.constrain(QSizeF(theme::kThumbWidth, theme::kThumbHeight));
}

void MiniScreenThumb::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Fits the thumbnail's nominal size into the widget, then converts to screen units so that the
  // cropped part fills the nominal height. At exactly the nominal size the box is kThumbHeight
  // tall.
  const double scale = std::min(width() / theme::kThumbWidth, height() / theme::kThumbHeight) *
                       (theme::kThumbHeight / theme::kThumbCropHeight);
  const QSizeF box(theme::kThumbScreenWidth * scale, theme::kThumbCropHeight * scale);
  const QPointF origin((width() - box.width()) / 2, (height() - box.height()) / 2);
  // Set before scaling, so the radius of 8 is in widget units whatever the scale.
  p.setClipPath(ui::roundedSuperellipsePath(QRectF(origin, box), ui::AppRadius::all(8)));
  p.translate(origin);
  p.scale(scale, scale);
  // Shifts the screen up to show its lowest part. With a crop height of 120 and a screen height of
  // 200, the shift is -80 and rows 80 to 200 are visible.
  p.translate(0, theme::kThumbCropHeight - theme::kThumbScreenHeight);
  paintMiniPicture(p, QSizeF(theme::kThumbScreenWidth, theme::kThumbScreenHeight), picture_);
}

// The picture is laid out at one size and shown at another, so its proportions are those of the
// layout size. Both sides of the layout must be nonzero, as paintEvent divides by them.
MiniScreenBox::MiniScreenBox(MiniPicture picture, QSizeF layout, QSizeF shown, double radius, QWidget* parent)
    : View(parent), picture_(std::move(picture)), layout_(layout), shown_(shown), radius_(radius) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSizeF MiniScreenBox::measure(const ui::BoxConstraints& constraints) const { return constraints.constrain(shown_); }

void MiniScreenBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipPath(ui::roundedSuperellipsePath(QRectF(QPointF(0, 0), shown_), ui::AppRadius::all(radius_)));
  // Follows the clip, which is in shown units. A layout of 200 by 400 shown at 100 by 200 scales
  // by 0.5; unequal ratios would stretch the picture.
  p.scale(shown_.width() / layout_.width(), shown_.height() / layout_.height());
  paintMiniPicture(p, layout_, picture_);
}

}  // namespace quorvex::pages
