/*
 * Draws glass panes and keeps what a host needs to capture them. A pane's paint first refreshes
 * its layer from the given shape and style, which also registers the layer under its widget, then
 * adds it to the scene. The host finds layers through that registry and hands each one an atlas
 * and sampling values; the layer renders a picture from them and is stamped with the frame number.
 * A layer whose stamp matches the current frame shows that picture, any other falls back to a
 * recorded frost. Drop shadows come from a separate cache of blurred masks. The frame number, the
 * two section counters, the registry and the mask cache are shared by the whole process.
 */
#include "app/ui_toolkit/glass/liquid_glass_pane.h"

#include "app/ui_toolkit/glass/glass_gpu.h"
#include "app/ui_toolkit/glass/liquid_glass_capture.h"

#include <QLinearGradient>
#include <QPaintDevice>
#include <unordered_map>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace quorvex::ui {
namespace {

std::int64_t& paneFrameNumber() {
  static std::int64_t frame = 0;
  return frame;
}

int& panesOffCounter() {
  static int count = 0;
  return count;
}

int& replayCounter() {
  static int depth = 0;
  return depth;
}

using PaneRegistry = std::unordered_map<const QWidget*, std::vector<std::weak_ptr<LiquidGlassLayer>>>;
// Keyed by bare widget address with weak layers, so the registry keeps neither widgets nor panes
// alive. An entry can therefore be stale, and glassPanesOf checks each one before handing it out.
PaneRegistry& paneRegistry() {
  static PaneRegistry registry;
  return registry;
}

// The shape's anti-aliased coverage at the picture's resolution.
QImage paneCoverage(const QPainterPath& shape, const QRectF& rect, QSize pixels, double ratio) {
  // Opaque black fill on a transparent image makes the alpha channel the coverage. Scaling before
  // translating puts the rect's top left corner at pixel 0,0: at ratio 2, a point 10 units right
  // of the rect's left edge lands on column 20.
  QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
  if (mask.isNull()) return mask;
  mask.fill(Qt::transparent);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(ratio, ratio);
  p.translate(-rect.topLeft());
  p.fillPath(shape, Qt::black);
  return mask;
}

double paneFinite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

bool paneRectFinite(const QRectF& r) {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// One box-average pass over rows or columns of an 8-bit alpha image, zero
// beyond its edges.
void paneBoxPass(QImage& image, int radius, bool horizontal) {
  // Radius 0 is a window of one pixel, which would change nothing; paneBoxRadii gives it for very
  // small sigmas.
  if (radius <= 0) return;
  const int w = image.width(), h = image.height();
  const int lines = horizontal ? h : w, length = horizontal ? w : h;
  const int window = 2 * radius + 1;
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  std::vector<int> line(static_cast<std::size_t>(length));
  for (int l = 0; l < lines; ++l) {
    const auto at = [&](int i) -> uchar& { return horizontal ? bits[l * stride + i] : bits[i * stride + l]; };
    // The averages are written back over the same pixels, so the window has to read from a copy of
    // the line, or it would average values already blurred.
    for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = at(i);
    const auto get = [&](int i) { return (i < 0 || i >= length) ? 0 : line[static_cast<std::size_t>(i)]; };
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += get(i);
    for (int i = 0; i < length; ++i) {
      // The sum covers i - radius to i + radius and slides by one pixel per step, so the cost per
      // pixel does not grow with the radius. With radius 1, a lone 255 becomes 85, 85, 85. The
      // division rounds down.
      at(i) = static_cast<uchar>(sum / window);
      sum += get(i + radius + 1) - get(i - radius);
    }
  }
}

// Three box widths whose repeated average approximates a Gaussian.
std::array<int, 3> paneBoxRadii(double sigma) {
  // The widths are odd so that each box is centred on its pixel, and m says how many of the three
  // take the narrower one. For sigma 2, ideal is about 4.12, so lower is 3 and upper 5; m is 1.5
  // rounded to 2, which gives radii 1, 1, 2.
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4));
  std::array<int, 3> out{};
  for (int i = 0; i < 3; ++i) out[static_cast<std::size_t>(i)] = ((i < m ? lower : upper) - 1) / 2;
  return out;
}

using MaskKey = std::tuple<double, double, double, double, double, double, double, double>;

std::map<MaskKey, GlassShadowMask>& paneMaskCache() {
  static std::map<MaskKey, GlassShadowMask> cache;
  return cache;
}

}  // namespace

std::size_t LiquidGlassGlow::hash() const {
  std::size_t seed = 0;
  // Each step mixes in the seed so far, so swapping two values, such as centre x and y, generally
  // gives another hash.
  for (double v : {center.x(), center.y(), radius, strength, bias})
    seed ^= std::hash<double>()(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

// Replaces non-finite numbers one by one and leaves finite ones as they are, including negative
// ones.
LiquidGlassGlow LiquidGlassGlow::sane() const {
  return {QPointF(paneFinite(center.x(), 0), paneFinite(center.y(), 0)), paneFinite(radius, 1.0),
          paneFinite(strength, 0), paneFinite(bias, 0)};
}

std::int64_t glassFrameNumber() { return paneFrameNumber(); }
// Raising the number makes every stamp taken from the old one stale, so a pane not captured again
// goes back to frost at its next paint.
void raiseGlassFrameNumber() { ++paneFrameNumber(); }
int glassPanesOffCount() { return panesOffCounter(); }

// A count and not a flag, so sections may nest: panes show again when the outermost one ends.
PanesOffSection::PanesOffSection() { ++panesOffCounter(); }
PanesOffSection::~PanesOffSection() { --panesOffCounter(); }

int glassReplayDepth() { return replayCounter(); }
GlassReplaySection::GlassReplaySection() { ++replayCounter(); }
GlassReplaySection::~GlassReplaySection() { --replayCounter(); }

void GlassPanePicture::draw(QPainter& painter) const {
  if (image.isNull()) return;
  painter.save();
  if (mode == QPainter::CompositionMode_Source && !coverage.isNull()) {
    // Replace what lies under the shape, keeping its anti-aliased edge:
    // clear by the coverage, then add the pane (already masked by it).
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.drawImage(rect, coverage);
    // Plus, because the backdrop has already been cut. Where an opaque pane has coverage 0.25, the
    // step before leaves 0.75 of the backdrop and this adds 0.25 of the pane, a full pixel.
    // Source-over would cut the backdrop a second time, to about 0.56, and leave a thin seam along
    // the edge.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
  } else {
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  painter.drawImage(rect, image);
  painter.restore();
}

// Returns the live panes of one widget as strong pointers, in the order they were registered, and
// prunes stale entries on the way. This lookup is where a pane that changed widgets gets dropped
// from its old widget's list.
std::vector<std::shared_ptr<LiquidGlassLayer>> glassPanesOf(const QWidget* widget) {
  std::vector<std::shared_ptr<LiquidGlassLayer>> out;
  auto& registry = paneRegistry();
  const auto it = registry.find(widget);
  if (it == registry.end()) return out;
  auto& list = it->second;
  for (auto at = list.begin(); at != list.end();) {
    std::shared_ptr<LiquidGlassLayer> layer = at->lock();
    // A pane that went, moved to another widget, or whose widget went (its
    // address may have been reused) no longer belongs here.
    if (!layer || layer->owner.data() != widget) {
      at = list.erase(at);
      continue;
    }
    out.push_back(std::move(layer));
    ++at;
  }
  // `list` refers into this entry, so the entry may go only after the last use of `list`.
  if (list.empty()) registry.erase(it);
  return out;
}

// Limits each radius to half the shorter side, so two corners cannot overlap along an edge: for a
// size of 80 by 40, a radius of 30 becomes 20. Negative and non-finite radii become 0, and so does
// everything when the size is negative or not a number.
CornerRadii clampGlassRadii(const CornerRadii& radii, QSizeF size) {
  const double limit = std::max(0.0, paneFinite(std::min(size.width(), size.height()) / 2, 0));
  const auto c = [limit](qreal r) { return std::isfinite(r) && r > 0 ? std::min<qreal>(r, limit) : 0.0; };
  return {c(radii.topLeft), c(radii.topRight), c(radii.bottomRight), c(radii.bottomLeft)};
}

// --- The pane layer ---------------------------------------------------------

QPainterPath LiquidGlassLayer::shapePath() const {
  // The outline was already moved to the rect's position by prepare, so both branches return a
  // path in the painter's coordinates.
  if (outline) return *outline;
  return roundedSuperellipsePath(rect, corners);
}

// Chooses between the captured picture, nothing and frost. The stamp is tested before the replay
// depth, so that a pane captured earlier in the pass still appears in the backdrop of a pane above
// it.
void LiquidGlassLayer::addToScene(QPainter& painter) {
  if (glassPanesOffCount() >= 1) return;
  if (stamp == glassFrameNumber()) {
    picture_.draw(painter);
    return;
  }
  // Replayed into a backdrop: only panes captured in this pass show, and
  // nothing may change.
  if (glassReplayDepth() > 0) return;
  // Forgetting the picture together with its key makes the next capture render afresh, and frees
  // the image while the pane shows frost.
  dropCaptured();
  addFrost(painter);
  askHostToCapture();
}

void LiquidGlassLayer::askHostToCapture() {
  // A pane its host has not met yet (it painted for the first time after
  // the host did) asks once for a pass that captures it.
  if (seenByHost || askedHost_ || !owner) return;
  if (QWidget* host = enabledGlassHostAbove(owner)) {
    // Set only once a host has been found, so a pane that has no enabled host yet tries again at
    // its next frost paint.
    askedHost_ = true;
    host->update();
  }
}

void LiquidGlassLayer::dropCaptured() {
  picture_ = GlassPanePicture();
  captureKey_.reset();
}

// Replays the recorded frost and records it again only when something it depends on changed. The
// recording holds absolute coordinates, which is why the rect's position is part of the key as
// well as its size.
void LiquidGlassLayer::addFrost(QPainter& painter) {
  FrostKey key{rect, corners, outline, style, rim};
  if (frostPicture_.isNull() || !frostKey_ || !(*frostKey_ == key)) {
    paintFrost();
    frostKey_ = std::move(key);
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The recording itself is not clipped. Strokes along an outline spill half their width outside
  // the shape, and this clip removes that half.
  painter.setClipPath(shapePath(), Qt::IntersectClip);
  frostPicture_.play(&painter);
  painter.restore();
}

void LiquidGlassLayer::paintFrost() {
  PictureRecorder recorder;
  QPainter* p = recorder.begin(rect.adjusted(-2, -2, 2, 2));
  drawFrost(*p, false);
  frostPicture_ = recorder.end();
}

// Draws tint, shine, edge line and rim. Both ways into it clip to the shape, and the outline
// branch relies on that.
void LiquidGlassLayer::drawFrost(QPainter& painter, bool overCapture) const {
  const LiquidGlassStyle& s = style;
  Color fill = s.tint;
  // With no captured backdrop underneath, the fill gets 0.2 more alpha, capped at opaque: 0.35
  // becomes 0.55, and 0.9 becomes 1.
  if (!overCapture) fill = fill.withAlpha(std::min(1.0, static_cast<double>(fill.alpha) + 0.2));
  QLinearGradient shine(rect.topLeft(), rect.bottomRight());
  shine.setColorAt(0, kWhite.withAlpha(s.highlight).toQColor());
  shine.setColorAt(0.5, kWhite.withAlpha(0.15 * s.highlight).toQColor());
  shine.setColorAt(1, kWhite.withAlpha(0.5 * s.highlight).toQColor());
  // The line takes the mean of the two edge shades: 0.6 and 0.2 give an alpha of 0.3 * 0.8 / 2 =
  // 0.12.
  const Color line = kBlack.withAlpha(0.3 * (s.edgeShade + s.edgeShadeEndOrShade()) / 2);
  const double hw = std::max(0.0, s.highlightWidth);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (outline) {
    painter.fillPath(*outline, fill.toQColor());
    // A stroke is centred on its path and the clip keeps the inner half, so both widths here are
    // doubled: `hw` and 0.67 remain visible.
    painter.strokePath(*outline, QPen(QBrush(shine), 2 * hw));
    painter.strokePath(*outline, QPen(line.toQColor(), 1.34));
  } else {
    painter.fillPath(roundedSuperellipsePath(rect, corners), fill.toQColor());
    // Rounded rects can be inset exactly, so here the stroke's centre line moves inward by half
    // its width and the whole stroke lies within the shape. Radii shrink by the same amount, but
    // not below 0.
    const auto inset = [&](double by) {
      const auto r = [by](qreal v) { return std::max<qreal>(0, v - by); };
      return roundedSuperellipsePath(rect.adjusted(by, by, -by, -by),
                                     {r(corners.topLeft), r(corners.topRight), r(corners.bottomRight), r(corners.bottomLeft)});
    };
    if (hw > 0) painter.strokePath(inset(hw / 2), QPen(QBrush(shine), hw));
    painter.strokePath(inset(0.335), QPen(line.toQColor(), 0.67));
    if (rim) rim->paintShine(painter, rect, corners.topLeft);
  }
  painter.restore();
}

// Paints the pane with QPainter alone: one or two atlas slots through the colour filter, an
// optional flat fill, then the frost on top. renderCapture uses it whenever the glass program
// yields no image.
void LiquidGlassLayer::frostFrom(QPainter& painter, const QImage& atlas, const PaneValues& p,
                                 QPainter::CompositionMode mode, const LiquidGlassStyle& capture) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipPath(shapePath(), Qt::IntersectClip);
  const ColorMatrix filter = optics(capture.saturation, capture.brightness);
  // One capture slot: its texels through the optics, stretched over the pane.
  const auto drawSlot = [&](double x, double y, double sx, double sy, double opacity, QPainter::CompositionMode m) {
    // Written as negated comparisons so that a NaN scale is rejected too, along with one so near 0
    // that the division below would blow up.
    if (!(std::abs(sx) > 1e-9) || !(std::abs(sy) > 1e-9) || !std::isfinite(x) || !std::isfinite(y)) return;
    // Inverts the slot's mapping, where texel t lands at x + t * sx from the pane's left edge.
    // With x = -100, sx = 0.5 and a pane 60 wide, the source starts at texel 200 and is 120 wide.
    const QRectF source(-x / sx, -y / sy, rect.width() / sx, rect.height() / sy);
    if (!paneRectFinite(source)) return;
    const QRect texels = source.toAlignedRect().intersected(atlas.rect());
    if (texels.isEmpty()) return;
    // The filter writes into the pixels, so it works on a copy of just the texels needed; the
    // atlas is shared with other panes.
    QImage slot = atlas.copy(texels).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    filter.apply(slot);
    painter.setCompositionMode(m);
    painter.setOpacity(opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The copy starts at texels.topLeft(), so the source rect moves by that much. It keeps its
    // fractional part, without which the backdrop would jump by whole texels as the pane moves.
    painter.drawImage(rect, slot, source.translated(-texels.topLeft()));
    painter.setOpacity(1);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  };
  drawSlot(p[0], p[1], p[2], p[3], 1.0, mode);
  // The second slot, placed by values 10 to 13, is laid over the first with value 18 as its
  // opacity; at 0 it is skipped.
  if (p[18] > 0) drawSlot(p[10], p[11], p[12], p[13], std::min(1.0, p[18]), QPainter::CompositionMode_SourceOver);
  if (p[22] > 0) {
    const auto unit = [](double v) { return static_cast<float>(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0); };
    const Color flat{unit(p[22]), unit(p[19]), unit(p[20]), unit(p[21])};
    painter.fillPath(shapePath(), flat.toQColor());
  }
  drawFrost(painter, true);
  painter.restore();
}

// Packs the style and geometry into a flat array in a fixed order. The glass program receives
// these by position, so adding, removing or moving a `put` shifts everything after it and has to
// be matched there and in the array's size.
LiquidGlassLayer::Look LiquidGlassLayer::look(const LiquidGlassStyle& s) const {
  Look out{};
  std::size_t k = 0;
  const auto put = [&](double v) { out[k++] = v; };
  put(rect.width());
  put(rect.height());
  put(s.edgeWidth);
  put(s.blur);
  put(corners.topLeft);
  put(corners.topRight);
  put(corners.bottomRight);
  put(corners.bottomLeft);
  for (double v : liquidGlassCornerCurves(rect.size(), corners)) put(v);
  put(s.refraction);
  put(s.saturation);
  put(s.brightness);
  put(s.tint.red);
  put(s.tint.green);
  put(s.tint.blue);
  put(s.tint.alpha);
  put(s.highlight);
  put(s.highlightWidth);
  put(s.bend);
  put(glow.center.x());
  put(glow.center.y());
  put(glow.strength);
  put(s.lightness);
  put(glow.radius);
  put(glow.bias);
  put(s.edgeShade);
  put(s.spread);
  put(s.spreadBlur);
  put(s.detailA);
  put(s.detailB);
  put(s.detailC);
  put(s.edgeShadeEndOrShade());
  // Shape code: 0 for a cornered rect, 1 for an outline, 2 for goo, which also has an outline and
  // so needs the extra flag.
  put(!outline ? 0 : (isGoo ? 2 : 1));
  // `profile` must be set before this runs; prepare points it at a profile in each of its three
  // shape branches.
  for (double v : *profile) put(v);
  // Without a rim, neutral values fill the same places, so the goo values that follow keep their
  // positions.
  const ShineValues shine = rim ? rim->uniforms(rect.size(), corners.topLeft) : noShine();
  for (double v : shine) put(v);
  for (double v : goo) put(v);
  return out;
}

LiquidGlassLayer::Uniforms LiquidGlassLayer::uniforms(const QImage& atlas, const PaneValues& values,
                                                      const LiquidGlassStyle& capture) const {
  Uniforms u{};
  std::size_t k = 0;
  for (double v : {static_cast<double>(atlas.width()), static_cast<double>(atlas.height()), -rect.left(), -rect.top(),
                   1.0, 1.0})
    u[k++] = v;
  for (double v : values) u[k++] = v;
  for (double v : look(capture)) u[k++] = v;
  // Besides protecting the program, this keeps the capture key usable: NaN never equals itself, so
  // a single one would make captureFrom render again on every pass.
  for (double& v : u) v = paneFinite(v, 0);
  return u;
}

// Renders the finished picture at device resolution, with the glass program if it can and with
// frostFrom if not, then cuts it to the shape. An empty rect, a side above 8192 pixels or a failed
// allocation gives an empty picture, for which draw does nothing.
GlassPanePicture LiquidGlassLayer::renderCapture(const QImage& atlas, const PaneValues& values,
                                                 QPainter::CompositionMode mode, const LiquidGlassStyle& capture,
                                                 const Uniforms& u, double ratio) const {
  GlassPanePicture out;
  const QRectF area = rect;
  // Rounded up so that a fractional size still covers the last partial pixel, and at least 1: a
  // width of 33.3 at ratio 1.5 is 49.95, so 50 pixels.
  const QSize pixels(std::max(1, static_cast<int>(std::ceil(area.width() * ratio))),
                     std::max(1, static_cast<int>(std::ceil(area.height() * ratio))));
  if (!paneRectFinite(area) || area.isEmpty() || pixels.width() > 8192 || pixels.height() > 8192) return out;
  const QImage coverage = paneCoverage(shapePath(), area, pixels, ratio);
  if (coverage.isNull()) return out;
  QImage image;
  if (program && !atlas.isNull()) image = GlassGpu::renderPane(atlas, u, pixels);
  if (image.isNull()) {
    // The frost path: the atlas slots through the optics, then the frost.
    image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return out;
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(ratio, ratio);
    p.translate(-area.topLeft());
    // Source-over here whatever `mode` says, since the image starts out transparent; the real mode
    // is applied when the picture is drawn.
    frostFrom(p, atlas, values, QPainter::CompositionMode_SourceOver, capture);
  }
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  {
    // Nothing outside the shape, with the same edge as every other use of it.
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, coverage);
  }
  // Set last, because a painter on an image with a pixel ratio works in logical units, and the
  // scaling and masking above count in raw pixels.
  image.setDevicePixelRatio(ratio);
  out.image = image;
  out.rect = area;
  out.mode = mode;
  // Kept only for this mode, as draw clears with it before adding the pane.
  if (mode == QPainter::CompositionMode_Source) out.coverage = coverage;
  return out;
}

void LiquidGlassLayer::captureFrom(std::int64_t frame, const QImage& atlas, const PaneValues& values,
                                   QPainter::CompositionMode mode, const LiquidGlassStyle& capture, double pixelRatio) {
  // Stamped even when the picture below is reused, since addToScene shows it only if the stamp
  // matches the current frame.
  stamp = frame;
  if (!std::isfinite(pixelRatio) || pixelRatio <= 0) pixelRatio = 1;
  CaptureKey key;
  // The cache key changes when the image's pixels do, so a reused atlas can be recognised without
  // comparing its contents.
  key.atlas = atlas.cacheKey();
  key.outline = outline;
  key.mode = mode;
  key.program = program;
  key.pixelRatio = pixelRatio;
  key.uniforms = uniforms(atlas, values, capture);
  if (captureKey_ && !picture_.isNull() && captureKey_->atlas == key.atlas && captureKey_->outline == key.outline &&
      captureKey_->mode == key.mode && captureKey_->program == key.program &&
      captureKey_->pixelRatio == key.pixelRatio && captureKey_->uniforms == key.uniforms)
    return;
  picture_ = renderCapture(atlas, values, mode, capture, key.uniforms, pixelRatio);
  captureKey_ = std::move(key);
}

// --- The pane painter -------------------------------------------------------

LiquidGlassPane::LiquidGlassPane(std::function<void()> repaint) : repaint_(std::move(repaint)) {}
LiquidGlassPane::~LiquidGlassPane() = default;

void LiquidGlassPane::clear() { layer_.reset(); }  // the registry forgets it by itself

void LiquidGlassPane::dispose() {
  repaint_ = nullptr;
  clear();
}

void LiquidGlassPane::paint(QPainter& painter, const QRectF& rect, const LiquidGlassShape& shape,
                            const LiquidGlassStyle& style, const LiquidGlassPaneOptions& options) {
  if (!paneRectFinite(rect)) {
    clear();
    return;
  }
  QPaintDevice* device = painter.device();
  // The cast is valid because the device type was checked first. When painting to an image or a
  // recorder there is no owner, so the pane is not registered and no host can find it.
  QWidget* owner = device && device->devType() == QInternal::Widget ? static_cast<QWidget*>(device) : nullptr;
  // While replayed, the pane keeps the place its own paint gave it.
  if (glassReplayDepth() > 0 && layer_) owner = layer_->owner.data();
  // During a replay the painter's transform belongs to the backdrop being drawn, so the layer
  // keeps the one from its own paint; otherwise the host would see the pane in the wrong place.
  prepare(owner, rect, shape, style, options, glassReplayDepth() > 0 && layer_ ? layer_->toOwner : painter.worldTransform());
  LiquidGlassLayer& layer = *layer_;
  if (std::holds_alternative<LiquidGlassCorners>(shape) && !options.hold && !options.shadows.empty())
    paintShadows(painter, rect, layer.corners, options.shadows);
  layer.addToScene(painter);
  // With `hold`, the shadows follow the pane instead of preceding it. paintShadows clips away the
  // inside of the border, so they do not darken the glass.
  if (options.hold && !options.shadows.empty()) paintShadows(painter, rect, layer.corners, options.shadows);
}

// Brings the layer up to date without drawing. The same layer object is kept from paint to paint,
// so its captured picture and recorded frost can be reused.
void LiquidGlassPane::prepare(QWidget* owner, const QRectF& rect, const LiquidGlassShape& shape,
                              const LiquidGlassStyle& style, const LiquidGlassPaneOptions& options,
                              const QTransform& toOwner) {
  if (!paneRectFinite(rect)) {
    clear();
    return;
  }
  if (!layer_) layer_ = std::make_shared<LiquidGlassLayer>();
  LiquidGlassLayer& layer = *layer_;
  if (layer.owner.data() != owner) {
    layer.owner = owner;
    // Registered only when the owner changes, so repeated paints do not grow the list. The old
    // widget's entry is left for glassPanesOf to prune.
    if (owner) paneRegistry()[owner].push_back(layer_);
  }
  layer.toOwner = toOwner;
  if (const auto* corners = std::get_if<LiquidGlassCorners>(&shape)) {
    cachedPath_.reset();
    layer.corners = clampGlassRadii(corners->radii, rect.size());
    layer.outline.reset();
    layer.profile = &flatProfile();
    layer.goo = noGoo();
    layer.isGoo = false;
  } else if (const auto* outline = std::get_if<LiquidGlassOutline>(&shape)) {
    const QPainterPath path = outline->path ? *outline->path : QPainterPath();
    if (outline->path != cachedPath_ || !outline->path) {
      cachedPath_ = outline->path;
      profile_ = liquidGlassProfile(path, QPointF(rect.width() / 2, rect.height() / 2));
    }
    layer.corners = {};
    // Outline paths are relative to the pane, so they are moved to the rect's origin here, while
    // the profile above uses the unmoved path with a centre of half the size.
    layer.outline = path.translated(rect.topLeft());
    layer.profile = &profile_;
    layer.goo = noGoo();
    layer.isGoo = false;
  } else {
    const auto& goo = std::get<LiquidGlassGoo>(shape);
    cachedPath_.reset();
    layer.corners = {};
    layer.outline = (goo.outline ? *goo.outline : QPainterPath()).translated(rect.topLeft());
    layer.profile = &flatProfile();
    layer.goo = goo.values;
    for (double& v : layer.goo) v = paneFinite(v, 0);
    layer.isGoo = true;
  }
  // `program` is decided by the host that captures this pane: asking here
  // would make a GL context for panes that glass never draws.
  layer.rect = rect;
  // Style, glow and rim are cleaned once here, so the drawing code can use them directly. A
  // non-finite `hold` or `holdFrost` is dropped as if it had not been given.
  layer.style = style.sane();
  layer.glow = options.glow.sane();
  layer.hold = options.hold && paneRectFinite(*options.hold) ? options.hold : std::nullopt;
  layer.holdFrost = options.holdFrost && std::isfinite(*options.holdFrost) ? options.holdFrost : std::nullopt;
  layer.steadyFrost = options.steadyFrost;
  layer.rim = options.rim ? std::optional<LiquidGlassRim>(options.rim->sane()) : std::nullopt;
  layer.group = options.group;
}

void LiquidGlassPane::paintShadows(QPainter& painter, const QRectF& rect, const CornerRadii& radii,
                                   const std::vector<BoxShadow>& shadows) {
  if (shadows.empty() || !paneRectFinite(rect) || rect.isEmpty()) return;
  const QPainterPath border = AppShape::of(radii).outerPath(rect);
  double reach = 0;
  for (const BoxShadow& s : shadows) {
    // How far a shadow may extend past the rect: offset (3, 4), spread 2 and blur 10 give 5 + 2 +
    // 20 = 27. The largest one sizes the clip for them all.
    const double r = std::hypot(s.offset.x(), s.offset.y()) + s.spreadRadius + 2 * s.blurRadius;
    if (std::isfinite(r)) reach = std::max(reach, r);
  }
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  painter.save();
  QPainterPath outside;
  outside.addRect(rect.adjusted(-reach, -reach, reach, reach));
  outside.addPath(border);
  // Under the odd-even rule the border lies inside two shapes and becomes a hole, so shadows show
  // around the pane but not through translucent glass.
  outside.setFillRule(Qt::OddEvenFill);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipPath(outside, Qt::IntersectClip);
  for (const BoxShadow& s : shadows) {
    const double spread = paneFinite(s.spreadRadius, 0);
    const QPointF offset(paneFinite(s.offset.x(), 0), paneFinite(s.offset.y(), 0));
    const QRectF target = rect.translated(offset).adjusted(-spread, -spread, spread, spread);
    // A negative spread can shrink the shadow to nothing; it is then skipped.
    if (!(target.width() > 0) || !(target.height() > 0)) continue;
    const double sigma = s.blurRadius > 0 && std::isfinite(s.blurRadius) ? s.blurRadius * 0.57735 + 0.5 : 0.0;
    if (sigma <= 0) {
      painter.fillPath(roundedSuperellipsePath(target, radii), s.color.toQColor());
      continue;
    }
    const GlassShadowMask& mask = glassShadowMask(target.size(), radii, sigma, dpr);
    if (mask.alpha.isNull()) continue;
    QImage coloured(mask.alpha.size(), QImage::Format_ARGB32_Premultiplied);
    coloured.fill(s.color.toQColor());
    {
      QPainter tint(&coloured);
      // Keeps the flat colour only where the mask has alpha. The cached mask thus stays colourless
      // and can serve shadows of any colour.
      tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      tint.drawImage(0, 0, mask.alpha);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = target.adjusted(-mask.margin, -mask.margin, mask.margin, mask.margin);
    // The mask's size was rounded up to whole pixels, so the exact scaled size is sampled and not
    // the whole image, which would squeeze the shadow slightly.
    painter.drawImage(area, coloured, QRectF(QPointF(0, 0), QSizeF(area.width() * mask.scale, area.height() * mask.scale)));
  }
  painter.restore();
}

GlassShadowMask renderGlassShadowMask(QSizeF size, const CornerRadii& radii, double sigma, double dpr) {
  GlassShadowMask out;
  if (!(size.width() > 0) || !(size.height() > 0) || !std::isfinite(size.width()) || !std::isfinite(size.height()) ||
      !(sigma > 0) || !std::isfinite(sigma))
    return out;
  dpr = std::isfinite(dpr) && dpr > 0 ? dpr : 1.0;
  // Big blurs lose nothing at a coarser grid: keep about three mask pixels
  // per device sigma, at most eight device pixels per mask pixel.
  const double down = std::clamp(std::floor(sigma * dpr / 3), 1.0, 8.0);
  out.scale = dpr / down;
  // Three sigmas on each side leave room for the blur to fade out; the box passes read zero beyond
  // the image, so a tighter margin would cut the shadow off visibly.
  out.margin = std::ceil(3 * sigma);
  const QSizeF logical(size.width() + 2 * out.margin, size.height() + 2 * out.margin);
  const QSize pixels(static_cast<int>(std::ceil(logical.width() * out.scale)),
                     static_cast<int>(std::ceil(logical.height() * out.scale)));
  // Too large a mask returns with a null alpha, which paintShadows takes as a shadow to skip.
  if (pixels.isEmpty() || pixels.width() > 4096 || pixels.height() > 4096) return out;
  QImage alpha(pixels, QImage::Format_Alpha8);
  if (alpha.isNull()) return out;
  alpha.fill(0);
  {
    QPainter p(&alpha);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(out.scale, out.scale);
    p.fillPath(roundedSuperellipsePath(QRectF(QPointF(out.margin, out.margin), size), radii), Qt::black);
  }
  // Sigma is converted to mask pixels first. Each radius runs over rows and then columns, which
  // equals a square box blur at far less cost.
  for (int r : paneBoxRadii(sigma * out.scale)) {
    paneBoxPass(alpha, r, true);
    paneBoxPass(alpha, r, false);
  }
  out.alpha = alpha;
  return out;
}

// Offset and colour are not in the key, so a pane that only moves or changes its shadow colour
// reuses its mask. The reference lasts until a later call empties the cache, so use it before
// asking for another mask.
const GlassShadowMask& glassShadowMask(QSizeF size, const CornerRadii& radii, double sigma, double dpr) {
  auto& cache = paneMaskCache();
  const MaskKey key{size.width(), size.height(), radii.topLeft, radii.topRight, radii.bottomRight, radii.bottomLeft,
                    sigma, dpr};
  const auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Drops all 32 masks at once instead of tracking their age; those still in use are rendered
  // again on demand.
  if (cache.size() >= 32) cache.clear();
  return cache.emplace(key, renderGlassShadowMask(size, radii, sigma, dpr)).first->second;
}

std::size_t glassShadowMaskCacheSize() { return paneMaskCache().size(); }

}  // namespace quorvex::ui
