/*
 * Captures what lies behind the glass panes of a host widget, blurs it into atlas images and hands
 * each pane the part it samples. A pass gathers the panes, places their captures and sorts them
 * into depth levels. For each level it records the drawing steps together with a list of values
 * describing them, compares that list with the one from the previous pass, and reuses pixels where
 * the two agree. Levels run in ascending order and publish as they finish, so a pane that shows
 * another pane through it finds that one already captured. Fingerprints of widget painting stand
 * in for pixels in the comparison; they and the atlases live on in the host layer between passes.
 */
#include "app/ui_toolkit/glass/liquid_glass_capture.h"

#include "app/ui_toolkit/glass/glass_blur.h"
#include "app/ui_toolkit/glass/glass_gpu.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layer.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QVariant>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace quorvex::ui {
namespace {

constexpr char kCaptureKindProperty[] = "quorvexGlassLayer";
constexpr char kCaptureHostOnProperty[] = "quorvexGlassHostOn";
// Atlases on the processor stay below this many texels on a side.
constexpr int kCaptureCpuAtlasSide = 8192;

// One counter for all hosts in the process; each host layer also keeps its own.
int& atlasRenderTotal() {
  static int total = 0;
  return total;
}

// --- Fingerprints ------------------------------------------------------------

class CaptureHash {
 public:
  // Mixes in one byte at a time, xor first and then multiply, so the order of the input matters as
  // well as its content. Equal input gives an equal value; the reverse holds only as far as 64
  // bits can tell things apart.
  void bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h_ ^= p[i];
      h_ *= 1099511628211ull;
    }
  }
  // Hashes the bit pattern, not the numeric value: 0.0 and -0.0 count as different, which costs at
  // worst a needless redraw.
  void number(double v) { word(std::bit_cast<std::uint64_t>(v)); }
  void word(std::uint64_t v) { bytes(&v, sizeof v); }
  void rect(const QRectF& r) {
    number(r.x());
    number(r.y());
    number(r.width());
    number(r.height());
  }
  void transform(const QTransform& t) {
    for (double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()}) number(v);
  }
  void path(const QPainterPath& p) {
    word(static_cast<std::uint64_t>(p.fillRule()));
    for (int i = 0; i < p.elementCount(); ++i) {
      const QPainterPath::Element e = p.elementAt(i);
      word(static_cast<std::uint64_t>(e.type));
      number(e.x);
      number(e.y);
    }
  }
  void brush(const QBrush& b) {
    word(static_cast<std::uint64_t>(b.style()));
    word(b.color().rgba64());
    transform(b.transform());
    // The stops alone do not fix a gradient's look, so its geometry is hashed by type below. The
    // casts rely on type() having named the class.
    if (const QGradient* g = b.gradient()) {
      word(static_cast<std::uint64_t>(g->type()));
      for (const auto& [at, c] : g->stops()) {
        number(at);
        word(c.rgba64());
      }
      if (g->type() == QGradient::LinearGradient) {
        const auto* l = static_cast<const QLinearGradient*>(g);
        number(l->start().x());
        number(l->start().y());
        number(l->finalStop().x());
        number(l->finalStop().y());
      } else if (g->type() == QGradient::RadialGradient) {
        const auto* r = static_cast<const QRadialGradient*>(g);
        number(r->center().x());
        number(r->center().y());
        number(r->radius());
      } else if (g->type() == QGradient::ConicalGradient) {
        const auto* c = static_cast<const QConicalGradient*>(g);
        number(c->center().x());
        number(c->angle());
      }
    }
    // Textures count by cache key, like the images drawn directly: no pixels are read, and an
    // equal picture loaded anew counts as a change.
    if (b.style() == Qt::TexturePattern) word(static_cast<std::uint64_t>(b.textureImage().cacheKey()));
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 1469598103934665603ull;
};

// A paint engine that draws nothing and hashes every call and state change:
// two paints of a widget with equal fingerprints look the same (paint events
// are free of side effects). Images count by identity.
class FingerprintEngine : public QPaintEngine {
 public:
  // Claims every feature so that QPainter hands its calls over as they are instead of emulating
  // them with other primitives first.
  FingerprintEngine() : QPaintEngine(AllFeatures) {}
  CaptureHash hash;
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return User; }
  // QPainter reports only what changed since the last call. The flags are hashed ahead of the
  // values, so a changed pen and a changed brush with like contents stay distinct; the values
  // behind flags that are not set are left alone.
  void updateState(const QPaintEngineState& s) override {
    const DirtyFlags f = s.state();
    hash.word(static_cast<std::uint64_t>(f));
    if (f & DirtyPen) {
      const QPen pen = s.pen();
      hash.word(static_cast<std::uint64_t>(pen.style()));
      hash.number(pen.widthF());
      hash.word(static_cast<std::uint64_t>(pen.capStyle()) << 8 | static_cast<std::uint64_t>(pen.joinStyle()));
      hash.brush(pen.brush());
    }
    if (f & DirtyBrush) hash.brush(s.brush());
    if (f & DirtyBrushOrigin) {
      hash.number(s.brushOrigin().x());
      hash.number(s.brushOrigin().y());
    }
    if (f & DirtyBackground) hash.brush(s.backgroundBrush());
    if (f & DirtyBackgroundMode) hash.word(static_cast<std::uint64_t>(s.backgroundMode()));
    if (f & DirtyFont) {
      const QString key = s.font().key();
      // The size counts UTF-16 units of two bytes each, hence the doubling.
      hash.bytes(key.utf16(), static_cast<std::size_t>(key.size()) * 2);
    }
    if (f & DirtyTransform) hash.transform(s.transform());
    if (f & DirtyClipEnabled) hash.word(s.isClipEnabled());
    if (f & DirtyClipRegion) {
      hash.word(static_cast<std::uint64_t>(s.clipOperation()));
      for (const QRect& r : s.clipRegion()) hash.rect(r);
    }
    if (f & DirtyClipPath) {
      hash.word(static_cast<std::uint64_t>(s.clipOperation()));
      hash.path(s.clipPath());
    }
    if (f & DirtyHints) hash.word(static_cast<std::uint64_t>(s.renderHints()));
    if (f & DirtyCompositionMode) hash.word(static_cast<std::uint64_t>(s.compositionMode()));
    if (f & DirtyOpacity) hash.number(s.opacity());
  }
  void drawRects(const QRect* rects, int n) override {
    for (int i = 0; i < n; ++i) hash.rect(rects[i]);
  }
  void drawRects(const QRectF* rects, int n) override {
    for (int i = 0; i < n; ++i) hash.rect(rects[i]);
  }
  void drawLines(const QLine* lines, int n) override {
    // A line fits in a rectangle as its start and its extent: from (1,2) to (4,6) hashes 1, 2, 3,
    // 4. The sign of the extent is kept, so a line drawn the other way round differs.
    for (int i = 0; i < n; ++i) hash.rect(QRectF(lines[i].p1(), lines[i].p2()));
  }
  void drawLines(const QLineF* lines, int n) override {
    for (int i = 0; i < n; ++i) hash.rect(QRectF(lines[i].p1(), lines[i].p2()));
  }
  void drawEllipse(const QRectF& r) override { hash.rect(r); }
  void drawEllipse(const QRect& r) override { hash.rect(r); }
  void drawPath(const QPainterPath& path) override { hash.path(path); }
  void drawPoints(const QPointF* points, int n) override {
    // A point goes in as a rectangle with the default size, which is the same for each of them, so
    // only the position tells points apart.
    for (int i = 0; i < n; ++i) hash.rect(QRectF(points[i], QSizeF()));
  }
  void drawPoints(const QPoint* points, int n) override {
    for (int i = 0; i < n; ++i) hash.rect(QRectF(points[i], QSizeF()));
  }
  void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override {
    hash.word(static_cast<std::uint64_t>(mode));
    for (int i = 0; i < n; ++i) hash.rect(QRectF(points[i], QSizeF()));
  }
  void drawPolygon(const QPoint* points, int n, PolygonDrawMode mode) override {
    hash.word(static_cast<std::uint64_t>(mode));
    for (int i = 0; i < n; ++i) hash.rect(QRectF(points[i], QSizeF()));
  }
  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
    hash.rect(r);
    hash.rect(sr);
    // Repainting a pixmap gives it a new key, so changed content is noticed without reading it.
    hash.word(static_cast<std::uint64_t>(pm.cacheKey()));
  }
  void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& at) override {
    hash.rect(QRectF(at, r.size()));
    hash.rect(r);
    hash.word(static_cast<std::uint64_t>(pm.cacheKey()));
  }
  void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override {
    hash.rect(r);
    hash.rect(sr);
    hash.word(static_cast<std::uint64_t>(flags));
    hash.word(static_cast<std::uint64_t>(image.cacheKey()));
  }
  void drawTextItem(const QPointF& at, const QTextItem& item) override {
    hash.rect(QRectF(at, QSizeF(item.width(), item.ascent())));
    const QString text = item.text();
    hash.bytes(text.utf16(), static_cast<std::size_t>(text.size()) * 2);
    const QString font = item.font().key();
    hash.bytes(font.utf16(), static_cast<std::size_t>(font.size()) * 2);
    hash.word(static_cast<std::uint64_t>(item.renderFlags()));
  }
};

// The paint device behind a fingerprint: it has a size and a pixel ratio but no pixels. The
// metrics matter because widgets lay out text and pick images by them, so they have to resemble
// those of a real 96 dpi surface.
class FingerprintDevice : public QPaintDevice {
 public:
  FingerprintDevice(QSize size, double ratio) : size_(size), ratio_(ratio) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  std::uint64_t value() const { return engine_.hash.value(); }
  CaptureHash& hash() { return engine_.hash; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      // At least 1, since QPainter and widget code may take a device of no size as nothing to
      // paint on.
      case PdmWidth: return std::max(1, size_.width());
      case PdmHeight: return std::max(1, size_.height());
      // Millimetres at 96 dpi: 25.4 / 96 equals 254 / 960, which keeps the sum in integers. A
      // width of 960 pixels gives 254 mm.
      case PdmWidthMM: return std::max(1, size_.width() * 254 / 960);
      case PdmHeightMM: return std::max(1, size_.height() * 254 / 960);
      case PdmNumColors: return 0;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      // The integer metric can only round, so 1.5 is reported as 2; the scaled one below carries
      // the fraction, as ratio times a fixed factor.
      case PdmDevicePixelRatio: return static_cast<int>(std::ceil(ratio_));
      case PdmDevicePixelRatioScaled: return static_cast<int>(ratio_ * devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  QSize size_;
  double ratio_;
  // Mutable because paintEngine() is const in Qt but must give out an engine that changes as it
  // hashes.
  mutable FingerprintEngine engine_;
};

// How a replayed widget renders: as on screen. Qt fills the background of
// every widget rendered on its own with the window colour under
// DrawWindowBackground, which only windows paint on screen; a plain
// container between a host and its pane would put a flat grey behind the
// glass.
QWidget::RenderFlags replayFlags(const QWidget* w, bool withChildren) {
  QWidget::RenderFlags flags;
  if (w->isWindow()) flags |= QWidget::DrawWindowBackground;
  if (withChildren) flags |= QWidget::DrawChildren;
  return flags;
}

// The fingerprint of a widget's own paint (and its children's when asked),
// layers below it counted by their values instead of being rendered.
std::uint64_t fingerprintPaint(QWidget* w, const QRect& source, bool withChildren, double ratio) {
  FingerprintDevice device(w->size(), ratio);
  CaptureHash& hash = device.hash();
  // While this override lives, a layer met during the render adds its transform, opacity, colour
  // matrix and clip to the hash and then paints plainly into the same engine. A layer rendered to
  // an image of its own would be hashed by that image's cache key, and a fresh image would make
  // each pass look like a change.
  LayerDrawOverride plain([&hash](LayerEffect& effect, QPainter& painter) {
    const LayerInfo& l = effect.layer();
    hash.transform(l.transform);
    hash.number(l.opacity);
    if (l.colorMatrix)
      for (float v : l.colorMatrix->m) hash.number(v);
    hash.path(l.clip);
    hash.word(l.offscreen);
    effect.drawPlain(&painter);
  });
  w->render(&device, QPoint(), QRegion(source), replayFlags(w, withChildren));
  return device.value();
}

// True when the widget covers its whole rect itself, by its own promise or by an opaque filled
// background. Qt can repaint such a widget without repainting its parent, so the host's dirty
// region says nothing certain about it.
bool paintsOpaque(const QWidget* w) {
  return w->testAttribute(Qt::WA_OpaquePaintEvent) ||
         (w->autoFillBackground() && w->palette().brush(w->backgroundRole()).isOpaque());
}

// --- One capture -------------------------------------------------------------

struct Behind {
  std::shared_ptr<LiquidGlassLayer> pane;
  QWidget* owner = nullptr;
  LiquidGlassStyle style;
  QTransform transform;  // pane layer → host
  // The nearest widget from the owner upwards that is drawn offscreen, or the host when there is
  // none. The replay starts here, so the pane sees only what shares its offscreen picture.
  QWidget* root = nullptr;
  QTransform rootTransform;  // root's parent → host
  std::vector<const QWidget*> ancestors;  // host … owner
  bool isHaze = false;
  GlassPlaceResult place;
  QRect slot;
  int depth = 0;
  // Index into the captures of the same pass, -1 for none. An index stays valid when that vector
  // grows; a pointer would not.
  int haze = -1;  // index of the haze capture
  // A tint lying evenly over the whole region that was kept out of the pixels; the pane applies it
  // as a value.
  Color flatTint = kTransparent;
  // Cleared when the capture gets no room in an atlas; nothing is published for it then.
  bool fits = true;
};

// One drawing step of a band, recorded before anything is drawn so that an
// unchanged band costs no rendering at all.
struct ReplayStep {
  enum class Kind { save, restore, transform, clipRect, clipPath, opacity, own, unit, fill };
  explicit ReplayStep(Kind k) : kind(k) {}
  Kind kind;
  QWidget* widget = nullptr;
  QTransform transform;
  QRectF rect;
  QPainterPath path;
  QRect source;
  QColor color;
};

ReplayStep stepOf(ReplayStep::Kind kind) { return ReplayStep(kind); }
ReplayStep transformStep(const QTransform& t) {
  ReplayStep s(ReplayStep::Kind::transform);
  s.transform = t;
  return s;
}
ReplayStep clipStep(const QRectF& r) {
  ReplayStep s(ReplayStep::Kind::clipRect);
  s.rect = r;
  return s;
}
ReplayStep clipPathStep(const QPainterPath& p) {
  ReplayStep s(ReplayStep::Kind::clipPath);
  s.path = p;
  return s;
}
ReplayStep paintStep(ReplayStep::Kind kind, QWidget* w, const QRect& source) {
  ReplayStep s(kind);
  s.widget = w;
  s.source = source;
  return s;
}
// The opacity travels in rect.x(), where runSteps reads it back.
ReplayStep opacityStep(double opacity) {
  ReplayStep s(ReplayStep::Kind::opacity);
  s.rect = QRectF(opacity, 0, 0, 0);
  return s;
}
ReplayStep fillStep(const QColor& c) {
  ReplayStep s(ReplayStep::Kind::fill);
  s.color = c;
  return s;
}

bool containsWidget(const std::vector<const QWidget*>& list, const QWidget* w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

// The part of a widget that can show inside a region of the host, in the widget's own coordinates.
// It is rounded outwards and widened by 2 for antialiased edges: under an identity transform a
// region at 10.4 and 20 wide becomes 10 to 31, then 8 to 33. A transform that cannot be inverted
// gives no answer, so the whole widget is taken.
QRect sourceIn(const QWidget* w, const QTransform& toHost, const QRectF& region) {
  bool invertible = false;
  const QTransform back = toHost.inverted(&invertible);
  if (!invertible) return w->rect();
  return back.mapRect(region).toAlignedRect().adjusted(-2, -2, 2, 2).intersected(w->rect());
}

// Records how to redraw what lies behind one pane, without drawing anything. Two lists grow side
// by side: steps, which runSteps plays later, and drawn_, the values that decide whether playing
// them is needed at all. A new kind of step that alters pixels needs a value in drawn_ too, or a
// stale band would be reused. The object holds references to the caller's data and must not
// outlive them.
class Replay {
 public:
  Replay(const Behind& capture, QWidget* host, const QRegion& dirty, double ratio,
         std::unordered_map<const QWidget*, LiquidGlassHostLayer::UnitPrint>& prints, int pass,
         const std::vector<const QWidget*>& holdsPanes, std::vector<std::uint64_t>& drawn, GlassPassStats& stats)
      : c_(capture), host_(host), dirty_(dirty), ratio_(ratio), prints_(prints), pass_(pass), holdsPanes_(holdsPanes),
        drawn_(drawn), stats_(stats) {}

  std::vector<ReplayStep> steps;
  // What is left here after run() had nothing drawn over it. It is absent from drawn_, so a veil
  // that merely changes colour costs no new rendering.
  std::optional<Color> flatTint;

  void run() { walk(c_.root, c_.rootTransform, true); }

 private:
  void push(std::uint64_t v) { drawn_.push_back(v); }
  void pushNumber(double v) { drawn_.push_back(std::bit_cast<std::uint64_t>(v)); }
  void pushTransform(const QTransform& t) {
    for (double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()}) pushNumber(v);
  }
  void pushRect(const QRectF& r) {
    pushNumber(r.x());
    pushNumber(r.y());
    pushNumber(r.width());
    pushNumber(r.height());
  }

  // A flat tint waiting for something drawn over it is drawn first.
  void settleTint() {
    if (!flatTint) return;
    steps.push_back(fillStep(flatTint->toQColor()));
    push(0xF1A7);
    push(flatTint->toArgb());
    flatTint.reset();
  }

  // One fingerprint per widget and pass, over the part the host shows, so
  // that every capture over the widget shares it.
  std::uint64_t printOf(QWidget* w, const QTransform& toHost, bool withChildren) {
    LiquidGlassHostLayer::UnitPrint& p = prints_[w];
    const QRect onHost = toHost.mapRect(QRectF(w->rect())).toAlignedRect();
    // Measured against the whole host and not the capture's region; with the region, two panes
    // over one widget would keep replacing each other's entry.
    const QRect source = sourceIn(w, toHost, QRectF(host_->rect()));
    // A widget holding panes may look different without being dirty, because what its panes show
    // comes from this very pass. With children any pane below counts; without them only panes the
    // widget itself owns.
    const bool mayHaveChanged = dirty_.intersects(onHost) || paintsOpaque(w) ||
                                (withChildren && containsWidget(holdsPanes_, w)) ||
                                (!withChildren && containsWidget(ownPanes_, w));
    if (p.widget.data() != w || p.size != w->size() || p.source != source || p.withChildren != withChildren ||
        (mayHaveChanged && p.seen != pass_)) {
      p.widget = w;
      p.size = w->size();
      p.source = source;
      p.withChildren = withChildren;
      p.hash = fingerprintPaint(w, source, withChildren, ratio_);
      ++stats_.unitsHashed;
    }
    // Marked even when the old value is reused, since entries not seen in a pass are thrown away
    // at its end.
    p.seen = pass_;
    return p.hash;
  }

  std::vector<GlassEnteredLayer> enteredNow() const { return entered_; }

  // Goes down from the root towards the pane's owner, taking the widget's own paint first and then
  // its children in stacking order. Children on the way to the owner are walked into, others are
  // taken whole. True means the owner was reached, and each caller then stops too, because later
  // siblings lie above the pane.
  bool walk(QWidget* x, const QTransform& parentToHost, bool isRoot) {
    const QTransform g = x == host_ ? QTransform() : glassGeometry(x).value_or(QTransform());
    // Qt applies the left factor first: from the widget into its parent, then from there to the
    // host.
    const QTransform toHost = g * parentToHost;
    steps.push_back(stepOf(ReplayStep::Kind::save));
    if (!g.isIdentity()) {
      steps.push_back(transformStep(g));
      pushTransform(g);
    }
    // Qt clips every widget's children to its rect, and a layer may clip
    // them to its shape.
    steps.push_back(clipStep(QRectF(x->rect())));
    pushRect(QRectF(x->rect()));
    const LayerInfo layer = layerOf(x);
    // A glass fade on the way to the pane fades what lies inside it; the
    // root's own effect is left out (the pane is drawn inside it).
    if (!isRoot && layer.opacity < 1) {
      steps.push_back(opacityStep(layer.opacity));
      pushNumber(layer.opacity);
    }
    if (!layer.clip.isEmpty()) {
      steps.push_back(clipPathStep(layer.clip));
      pushRect(layer.clip.boundingRect());
      push(static_cast<std::uint64_t>(layer.clip.elementCount()));
    }
    entered_.push_back({isRoot, !isRoot && !layerOf(x).isTrivial() && (layer.opacity < 1 || layer.colorMatrix),
                        toHost.mapRect(QRectF(x->rect()))});
    // The widget's own paint lies under its children. The host paints
    // nothing of its own.
    if (x != host_) ownPaint(x, toHost);
    bool found = false;
    for (QObject* o : x->children()) {
      auto* child = qobject_cast<QWidget*>(o);
      if (!child || child->isWindow() || child->isHidden()) continue;
      if (child == c_.owner) {
        found = true;  // what follows lies above the pane
        // Leaves only the loop, so the restore step below still answers the save step above.
        break;
      }
      if (containsWidget(c_.ancestors, child)) {
        if (walk(child, toHost, false)) {
          found = true;
          break;
        }
        continue;
      }
      unit(child, toHost);
    }
    entered_.pop_back();
    steps.push_back(stepOf(ReplayStep::Kind::restore));
    // A closing marker: without it a widget inside a container and one following it could leave
    // the same values.
    push(0xE5C);
    return found;
  }

  void ownPaint(QWidget* x, const QTransform& toHost) {
    // A veil that could be turned into a tint leaves no paint step behind.
    if (glassLayerKindOf(x) == GlassLayerKind::veil && veilAsTint(x, toHost)) return;
    const QRect source = sourceIn(x, toHost, c_.place.placement.region);
    if (source.isEmpty()) return;
    settleTint();
    steps.push_back(paintStep(ReplayStep::Kind::own, x, source));
    push(reinterpret_cast<std::uintptr_t>(x));
    pushRect(QRectF(source));
    push(printOf(x, toHost, false));
  }

  // Tries to turn a veil into the flat tint. True means the veil is dealt with, also when it has
  // no colour or a fully transparent one; false means it must be painted, because it does not lie
  // evenly over the region or is not of the veil class.
  bool veilAsTint(QWidget* veil, const QTransform& toHost) {
    auto* v = dynamic_cast<LiquidGlassVeil*>(veil);
    if (!v) return false;
    const std::optional<Color> colour = v->currentColor();
    if (!colour || colour->alpha == 0) return true;  // draws nothing
    if (!glassVeilLiesEvenly(toHost, QRectF(veil->rect()), c_.place.placement.region, entered_)) return false;
    // A second veil with nothing drawn in between is blended over the first, so one tint can stand
    // for several.
    flatTint = flatTint ? glassBlendOver(*colour, *flatTint) : *colour;
    return true;
  }

  // Adds a widget that is not on the way to the pane, with everything in it, as a single step.
  // Invisible widgets and those whose rect or clip misses the region leave neither a step nor a
  // value, so changes in them cannot invalidate the band.
  void unit(QWidget* w, const QTransform& parentToHost) {
    const LayerInfo layer = layerOf(w);
    if (layer.opacity <= 0) return;
    const QTransform g = glassGeometry(w).value_or(QTransform());
    const QTransform toHost = g * parentToHost;
    const QRectF& region = c_.place.placement.region;
    if (!glassReachesRegion(QRectF(w->rect()), toHost, region)) return;
    if (!layer.clip.isEmpty() && !glassReachesRegion(layer.clip.boundingRect(), toHost, region, 0)) return;
    if (glassLayerKindOf(w) == GlassLayerKind::veil && layer.isTrivial()) {
      // A veil over everything becomes the flat tint; its content above it
      // is drawn as usual.
      entered_.push_back({false, false, toHost.mapRect(QRectF(w->rect()))});
      const bool even = veilAsTint(w, toHost);
      entered_.pop_back();
      if (even) {
        steps.push_back(stepOf(ReplayStep::Kind::save));
        if (!g.isIdentity()) steps.push_back(transformStep(g));
        steps.push_back(clipStep(QRectF(w->rect())));
        pushTransform(g);
        // With the veil gone into the tint, its children still have to appear; each is added as a
        // unit, and the first to be drawn settles the tint beneath it.
        for (QObject* o : w->children()) {
          auto* child = qobject_cast<QWidget*>(o);
          if (child && !child->isWindow() && !child->isHidden()) unit(child, toHost);
        }
        steps.push_back(stepOf(ReplayStep::Kind::restore));
        push(0xE5C);
        return;
      }
    }
    const QRect source = sourceIn(w, toHost, region);
    if (source.isEmpty()) return;
    settleTint();
    // Rendered as a whole, the widget's own layer draws itself: only its
    // position is applied here.
    const QTransform at = QTransform::fromTranslate(w->x(), w->y());
    const QPointF shift = glassWholeTexelShift(at * parentToHost, c_.place.placement.scale);
    const QTransform placed = QTransform::fromTranslate(shift.x(), shift.y()) * at;
    steps.push_back(stepOf(ReplayStep::Kind::save));
    steps.push_back(transformStep(placed));
    steps.push_back(paintStep(ReplayStep::Kind::unit, w, source));
    steps.push_back(stepOf(ReplayStep::Kind::restore));
    push(reinterpret_cast<std::uintptr_t>(w));
    pushTransform(placed);
    pushRect(QRectF(source));
    push(printOf(w, toHost, true));
  }

 public:
  // Widgets that own panes. The caller fills this in before run(); left empty, the own paint of
  // such widgets would be taken as unchanged whenever the host is not dirty there.
  std::vector<const QWidget*> ownPanes_;

 private:
  const Behind& c_;
  QWidget* host_;
  const QRegion& dirty_;
  double ratio_;
  std::unordered_map<const QWidget*, LiquidGlassHostLayer::UnitPrint>& prints_;
  int pass_;
  const std::vector<const QWidget*>& holdsPanes_;
  std::vector<std::uint64_t>& drawn_;
  GlassPassStats& stats_;
  std::vector<GlassEnteredLayer> entered_;
};

// Plays recorded steps on a painter already set up for the slot. The save and restore steps are
// balanced by the recording, so the painter comes back as it was given.
void runSteps(QPainter& p, const std::vector<ReplayStep>& steps, const QRectF& slotOnBand) {
  for (const ReplayStep& s : steps) {
    switch (s.kind) {
      case ReplayStep::Kind::save: p.save(); break;
      case ReplayStep::Kind::restore: p.restore(); break;
      case ReplayStep::Kind::transform: p.setTransform(s.transform, true); break;
      case ReplayStep::Kind::clipRect: p.setClipRect(s.rect, Qt::IntersectClip); break;
      case ReplayStep::Kind::clipPath: p.setClipPath(s.path, Qt::IntersectClip); break;
      // Multiplies with what is in force, so fades nest: 0.5 inside 0.5 paints at 0.25.
      case ReplayStep::Kind::opacity: p.setOpacity(p.opacity() * s.rect.x()); break;
      case ReplayStep::Kind::fill:
        p.save();
        // The slot is given in band pixels, so the widget's transform must be off while filling;
        // the clip stays where it is.
        p.resetTransform();
        p.fillRect(slotOnBand, s.color);
        p.restore();
        break;
      case ReplayStep::Kind::own: {
        // Only the widget's own paint: a layer it has is applied by the
        // steps around it, not by its effect.
        LayerDrawOverride plain([](LayerEffect& effect, QPainter& painter) { effect.drawPlain(&painter); });
        s.widget->render(&p, QPoint(), QRegion(), replayFlags(s.widget, false));
        break;
      }
      case ReplayStep::Kind::unit:
        // The whole widget: a source region would be taken in the band's
        // pixels, not the widget's; the slot's clip bounds the drawing.
        s.widget->render(&p, QPoint(), QRegion(), replayFlags(s.widget, true));
        break;
    }
  }
}

// Gathers the panes below `x`, in paint order.
void gather(QWidget* x, const QTransform& toHost, QWidget* root, const QTransform& rootTransform,
            std::vector<const QWidget*>& ancestors, LiquidGlassQuality quality, std::vector<Behind>& out) {
  ancestors.push_back(x);
  for (const std::shared_ptr<LiquidGlassLayer>& pane : glassPanesOf(x)) {
    Behind b;
    b.pane = pane;
    b.owner = x;
    b.style = pane->style;
    // Standard quality makes one capture per pane instead of two. A pane with haze keeps the wider
    // look by taking the haze blur as its only blur: blur 8 with haze blur 24 becomes blur 24
    // without haze. Only the copy in b changes, not the pane's own style.
    if (quality == LiquidGlassQuality::standard && (b.style.haze != 0 || b.style.spread != 0)) {
      b.style.blur = b.style.haze > 0 ? b.style.hazeBlur : b.style.blur;
      b.style.haze = 0;
      b.style.hazeBlur = 0;
      b.style.spread = 0;
    }
    b.transform = pane->toOwner * toHost;
    const double s = std::max(std::abs(b.transform.m11()), std::abs(b.transform.m22()));
    // Divides out the pane's scale: a blur of 12 on a pane drawn at twice its size becomes 6. The
    // test for s > 0 keeps a pane collapsed to nothing from dividing by zero.
    if (pane->steadyFrost && s > 0) {
      b.style.blur /= s;
      b.style.hazeBlur /= s;
    }
    b.root = root;
    b.rootTransform = rootTransform;
    // Copied, because the list goes on changing as the walk proceeds.
    b.ancestors = ancestors;
    out.push_back(std::move(b));
  }
  for (QObject* o : x->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (!child || child->isWindow() || child->isHidden()) continue;
    const QTransform g = glassGeometry(child).value_or(QTransform());
    const bool offscreen = drawsOffscreen(child);
    // A child drawn offscreen becomes the root for all panes below it. The transform handed along
    // with it is that of its parent, since the replay applies the child's own geometry itself.
    gather(child, g * toHost, offscreen ? child : root, offscreen ? toHost : rootTransform, ancestors, quality, out);
  }
  // Undoes the push at the top, so that siblings do not appear as each other's ancestors.
  ancestors.pop_back();
}

}  // namespace

// --- Layer-tree questions --------------------------------------------------------

GlassLayerKind glassLayerKindOf(const QWidget* widget) {
  if (!widget) return GlassLayerKind::none;
  const QVariant v = widget->property(kCaptureKindProperty);
  return v.isValid() ? static_cast<GlassLayerKind>(v.toInt()) : GlassLayerKind::none;
}

void setGlassLayerKind(QWidget* widget, GlassLayerKind kind) {
  if (widget) widget->setProperty(kCaptureKindProperty, static_cast<int>(kind));
}

// Tells whether a widget's layer is first rendered to a picture of its own, which makes it the
// root for the panes inside. A glass fade never does. With a clip the layer's offscreen flag alone
// decides, even at an opacity below 1; otherwise a fade or a colour matrix does.
bool drawsOffscreen(const QWidget* widget) {
  if (!widget || glassLayerKindOf(widget) == GlassLayerKind::fade) return false;
  const LayerInfo layer = layerOf(widget);
  if (!layer.clip.isEmpty()) return layer.offscreen;
  if (layer.opacity < 1.0) return true;
  if (layer.colorMatrix) return true;
  return false;
}

// The way from a widget's coordinates to its parent's: the layer's transform first, then the
// widget's position. A scale of 2 on a widget at (10,5) takes (3,4) to (6,8) and on to (16,13). An
// identity is returned as no value, and callers put QTransform() in its place.
std::optional<QTransform> glassGeometry(const QWidget* widget) {
  if (!widget) return std::nullopt;
  const QTransform t = layerOf(widget).transform * QTransform::fromTranslate(widget->x(), widget->y());
  if (t.isIdentity()) return std::nullopt;
  return t;
}

// Starts at the parent, so a host never finds itself. A host that is switched off is passed over
// and the search goes on above it.
QWidget* enabledGlassHostAbove(const QWidget* widget) {
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (glassLayerKindOf(w) == GlassLayerKind::host && w->property(kCaptureHostOnProperty).toBool()) return w;
  }
  return nullptr;
}

void setGlassHostEnabledFlag(QWidget* host, bool enabled) {
  if (host) host->setProperty(kCaptureHostOnProperty, enabled);
}

int glassAtlasRenderCount() { return atlasRenderTotal(); }

// --- The host layer ----------------------------------------------------------------

LiquidGlassHostLayer::LiquidGlassHostLayer() = default;

LiquidGlassHostLayer::~LiquidGlassHostLayer() { releasePanes(); }

// Panes are held weakly and may already be gone; those still alive are told to drop their captures
// before the atlases are cleared.
void LiquidGlassHostLayer::releasePanes() {
  for (const auto& weak : panes_) {
    if (auto pane = weak.lock()) pane->dropCaptured();
  }
  panes_.clear();
  atlases_.clear();
}

// Runs one full pass. The panes' placements, the atlases and the fingerprints from the previous
// pass are both input and output here, which is what lets an unchanged scene go by without
// rendering.
void LiquidGlassHostLayer::capture(QWidget* host, const QRegion& dirty) {
  // The number goes up before anything is placed or published, so that all stamps of this pass
  // carry the new frame.
  raiseGlassFrameNumber();
  const std::int64_t frame = glassFrameNumber();
  lastFrame_ = frame;
  ++pass_;
  lastPass_ = GlassPassStats();
  // A ratio that is zero, negative or not finite would spoil all sizes derived from it, so 1 takes
  // its place.
  const double r = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;

  std::vector<Behind> mains;
  std::vector<const QWidget*> ancestors;
  gather(host, QTransform(), host, QTransform(), ancestors, quality, mains);

  // Panes that left this host let go of their captures.
  std::vector<std::weak_ptr<LiquidGlassLayer>> found;
  for (const Behind& b : mains) found.push_back(b.pane);
  for (const auto& weak : panes_) {
    auto pane = weak.lock();
    if (!pane) continue;
    const bool still = std::any_of(mains.begin(), mains.end(), [&](const Behind& b) { return b.pane == pane; });
    if (!still) pane->dropCaptured();
  }
  panes_ = std::move(found);

  // Placement.
  std::vector<Behind> captures;  // placed mains, each followed by its haze
  std::vector<std::size_t> mainAt;
  for (Behind& b : mains) {
    LiquidGlassLayer& pane = *b.pane;
    pane.seenByHost = true;
    GlassPlaceInput in;
    in.transform = b.transform;
    in.rect = pane.rect;
    in.hold = pane.hold;
    in.holdFrost = pane.holdFrost;
    pane.program = GlassGpu::available();
    in.hasProgram = pane.program;
    in.style = b.style;
    in.bounds = bounds;
    in.devicePixelRatio = r;
    // The last placement goes in and the kept one comes out below, so placing can depend on where
    // the capture was before.
    in.kept = pane.placement;
    b.place = placeGlassCapture(in);
    if (!b.place.drawn) {
      pane.placement.reset();
      pane.hazePlacement.reset();
      pane.stamp = frame;  // not drawn in this frame
      // Stamped but without a capture: the pane is known to be dealt with in this frame, and
      // nothing old stays with it.
      pane.dropCaptured();
      continue;
    }
    pane.placement = b.place.keep;
    mainAt.push_back(captures.size());
    captures.push_back(b);
    if (b.style.haze > 0) {
      // The haze capture starts as a copy of the main one and is placed with the same input except
      // for the haze flag and its own kept placement.
      Behind haze = b;
      haze.isHaze = true;
      in.isHaze = true;
      in.kept = pane.hazePlacement;
      haze.place = placeGlassCapture(in);
      pane.hazePlacement = haze.place.keep;
      if (haze.place.drawn) {
        // Taken before the push, so it is the index the haze is about to get.
        captures[mainAt.back()].haze = static_cast<int>(captures.size());
        captures.push_back(std::move(haze));
      }
    }
  }

  // Depth levels.
  std::vector<GlassDepthInput> depthIn;
  for (std::size_t i : mainAt) {
    const Behind& b = captures[i];
    GlassDepthInput d;
    d.device = b.place.device;
    d.reach = b.place.reach;
    d.root = b.root;
    d.rootIsHost = b.root == host;
    d.ancestors.assign(b.ancestors.begin(), b.ancestors.end());
    d.group = b.pane->group;
    depthIn.push_back(std::move(d));
  }
  // Only main captures take part, in the order of mainAt; a haze follows its main one to the same
  // level.
  const std::vector<int> depths = glassDepths(depthIn);
  int levels = 0;
  for (std::size_t j = 0; j < mainAt.size(); ++j) {
    captures[mainAt[j]].depth = depths[j];
    if (captures[mainAt[j]].haze >= 0) captures[static_cast<std::size_t>(captures[mainAt[j]].haze)].depth = depths[j];
    // Levels count from 0: depths of 0, 1 and 0 make two levels.
    levels = std::max(levels, depths[j] + 1);
  }
  lastPass_.captures = static_cast<int>(mainAt.size());
  lastPass_.levels = levels;
  lastPass_.depths = depths;

  // Widgets that hold panes: their looks follow this pass's captures.
  std::vector<const QWidget*> holdsPanes;
  for (const Behind& b : captures)
    for (const QWidget* a : b.ancestors)
      if (!containsWidget(holdsPanes, a)) holdsPanes.push_back(a);
  std::vector<const QWidget*> owners;
  for (const Behind& b : captures) owners.push_back(b.owner);

  const bool gpu = GlassGpu::available();
  const bool copyBands = copyUnchangedBands.value_or(gpu);
  int cap = kCaptureCpuAtlasSide;
  // The atlas has to fit into a texture too: a limit of 16384 leaves 8192 in force, one of 4096
  // lowers it to that.
  if (gpu && GlassGpu::maxTextureSize() > 0) cap = std::min(cap, GlassGpu::maxTextureSize());

  for (int level = 0; level < levels; ++level) {
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < captures.size(); ++i)
      if (captures[i].depth == level) members.push_back(i);
    // Captures that cannot fit an atlas slot draw their frost.
    std::vector<std::size_t> placed;
    std::vector<GlassBandInput> bandIn;
    // bandIn and placed grow together, so the indices the layout gives back refer to placed, which
    // leads on to captures.
    for (std::size_t i : members) {
      const QSize t = captures[i].place.placement.texels;
      const int limit = kGlassCaptureTexels + kGlassCaptureSnapSlack;
      if (t.width() <= 0 || t.height() <= 0 || t.width() > limit || t.height() > limit) {
        captures[i].fits = false;
        continue;
      }
      placed.push_back(i);
      bandIn.push_back({captures[i].place.placement.sigma, t});
    }
    GlassBandLayout layout = layoutGlassBands(bandIn);
    std::vector<GlassAtlasBand> bands;
    std::vector<std::vector<std::vector<ReplayStep>>> stepsOf;
    int height = 0, width = 0;
    {
      GlassReplaySection replaying;
      for (const GlassBand& band : layout.bands) {
        if (band.rect.y() + band.rect.height() > cap || band.rect.width() > cap) {
          // A band beyond the limit is dropped as a whole, and with it the captures it holds. The
          // other bands keep their places.
          for (int k : band.captures) captures[placed[static_cast<std::size_t>(k)]].fits = false;
          continue;
        }
        GlassAtlasBand record;
        record.rect = band.rect;
        record.sigma = band.sigma;
        // Each band's values open with its blur and size, the latter packed into one word: 300 by
        // 200 is 300 in the upper half and 200 in the lower.
        record.drawn.push_back(std::bit_cast<std::uint64_t>(band.sigma));
        record.drawn.push_back(static_cast<std::uint64_t>(band.rect.width()) << 32 |
                               static_cast<std::uint32_t>(band.rect.height()));
        std::vector<std::vector<ReplayStep>> bandSteps;
        for (int k : band.captures) {
          Behind& c = captures[placed[static_cast<std::size_t>(k)]];
          c.slot = layout.slotRects[static_cast<std::size_t>(k)];
          // Taken relative to the band's top, so a band that only moved up or down in the atlas
          // still has the same values and can be copied.
          const QRect local = c.slot.translated(0, -band.rect.y());
          for (int v : {local.x(), local.y(), local.width(), local.height()})
            record.drawn.push_back(static_cast<std::uint64_t>(v));
          const QRectF& R = c.place.placement.region;
          for (double v : {R.x(), R.y(), R.width(), R.height(), c.place.placement.scale})
            record.drawn.push_back(std::bit_cast<std::uint64_t>(v));
          for (double v : {c.rootTransform.m11(), c.rootTransform.m12(), c.rootTransform.m21(), c.rootTransform.m22(),
                           c.rootTransform.m31(), c.rootTransform.m32()})
            record.drawn.push_back(std::bit_cast<std::uint64_t>(v));
          // The replay appends to the band's own list, so the values of all its captures end up in
          // one sequence that is compared as a whole.
          Replay replay(c, host, dirty, r, prints_, pass_, holdsPanes, record.drawn, lastPass_);
          replay.ownPanes_ = owners;
          replay.run();
          c.flatTint = replay.flatTint.value_or(kTransparent);
          bandSteps.push_back(std::move(replay.steps));
        }
        // Takes the bottom of the band handled last, which relies on the layout listing the bands
        // from top to bottom.
        height = band.rect.y() + band.rect.height();
        width = std::max(width, band.rect.width());
        bands.push_back(std::move(record));
        stepsOf.push_back(std::move(bandSteps));
      }
    }

    // Reuse the level's atlas when everything drawn into it is the same.
    GlassAtlas* previous = static_cast<std::size_t>(level) < atlases_.size() ? &atlases_[static_cast<std::size_t>(level)] : nullptr;
    // Reusing the whole image needs the same size, bands, positions and values. The image keeps
    // its cache key then, so the texture on the GPU stays valid as well.
    bool same = previous && !previous->image.isNull() && previous->image.size() == QSize(width, height) &&
                previous->bands.size() == bands.size();
    for (std::size_t i = 0; same && i < bands.size(); ++i)
      same = previous->bands[i].rect == bands[i].rect && previous->bands[i].drawn == bands[i].drawn;
    QImage atlas;
    if (same) {
      atlas = previous->image;
    } else if (width > 0 && height > 0) {
      atlas = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
      if (!atlas.isNull()) {
        atlas.fill(Qt::transparent);
        QPainter a(&atlas);
        // Bands replace the pixels beneath them rather than blending with them.
        a.setCompositionMode(QPainter::CompositionMode_Source);
        GlassReplaySection replaying;
        for (std::size_t i = 0; i < bands.size(); ++i) {
          const GlassAtlasBand& band = bands[i];
          if (copyBands && previous && !previous->image.isNull()) {
            // Compared by values alone, so a band may come from another place in the old atlas.
            // The old pixels are already blurred, and so the copy is not blurred again.
            const auto same = std::find_if(previous->bands.begin(), previous->bands.end(),
                                           [&](const GlassAtlasBand& old) { return old.drawn == band.drawn; });
            if (same != previous->bands.end()) {
              a.drawImage(band.rect.topLeft(), previous->image, same->rect);
              ++lastPass_.bandsCopied;
              continue;
            }
          }
          QImage image(band.rect.size(), QImage::Format_ARGB32_Premultiplied);
          if (image.isNull()) continue;
          image.fill(Qt::transparent);
          {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Looked up by rect, because the layout may hold bands that were dropped above and its
            // indices then no longer match those of bands.
            const GlassBand& laid = *std::find_if(layout.bands.begin(), layout.bands.end(),
                                                  [&](const GlassBand& b) { return b.rect == band.rect; });
            for (std::size_t k = 0; k < laid.captures.size(); ++k) {
              const Behind& c = captures[placed[static_cast<std::size_t>(laid.captures[k])]];
              const QRectF slot = QRectF(c.slot.translated(0, -band.rect.y()));
              const double scale = c.place.placement.scale;
              p.save();
              p.setClipRect(slot);
              // Read from the last call to the first: root to host, the region's corner to the
              // origin, scaling to texels, then the slot's place. With a region at (100,50), scale
              // 0.5 and a slot at (4,8), the host point (120,70) goes to (20,20), (10,10) and
              // lastly (14,18).
              p.translate(slot.topLeft());
              p.scale(scale, scale);
              p.translate(-c.place.placement.region.topLeft());
              p.setTransform(c.rootTransform, true);
              runSteps(p, stepsOf[i][k], slot);
              p.restore();
            }
          }
          // One blur for the whole band, which is why captures share a band only under a common
          // sigma.
          glassGaussianBlur(image, band.sigma);
          a.drawImage(band.rect.topLeft(), image);
          ++lastPass_.bandsDrawn;
        }
      }
      ++lastPass_.atlasesRendered;
      ++atlasRenders_;
      ++atlasRenderTotal();
    }
    // Only now is the old record replaced; until here its image and values were needed for
    // copying. The levels run from 0 without gaps, so an appended entry always lands at the index
    // of its level.
    if (previous) {
      previous->bands = std::move(bands);
      previous->image = atlas;
    } else {
      atlases_.push_back({std::move(bands), atlas});
    }

    // Publish: each main capture of the level gets the atlas and its values.
    for (std::size_t i : members) {
      Behind& c = captures[i];
      // A haze is not published by itself; its main capture passes its sampling values on below.
      if (c.isHaze) continue;
      LiquidGlassLayer& pane = *c.pane;
      if (!c.fits || atlas.isNull()) continue;  // no stamp: the frost shows
      const double s = std::max(std::abs(c.transform.m11()), std::abs(c.transform.m22()));
      const auto main = glassSampling(c.transform, c.place.placement.region, c.place.placement.scale, c.slot, pane.rect);
      // Stays empty when there is no haze or it found no room; the pane is then published with its
      // main capture alone.
      std::optional<std::array<double, 8>> haze;
      if (c.haze >= 0 && captures[static_cast<std::size_t>(c.haze)].fits) {
        const Behind& h = captures[static_cast<std::size_t>(c.haze)];
        haze = glassSampling(h.transform, h.place.placement.region, h.place.placement.scale, h.slot, pane.rect);
      }
      const auto values = glassPaneValues(main, r, s, c.place.placement.frost, haze, c.style.haze, c.flatTint);
      // The mode depends on whether the pane is drawn straight into the host or into a picture of
      // its root's own.
      const auto mode = c.root == host ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source;
      pane.captureFrom(frame, atlas, values, mode, c.style, r);
    }
  }
  while (atlases_.size() > static_cast<std::size_t>(levels)) atlases_.pop_back();
  // Fingerprints of widgets no longer met are forgotten.
  for (auto it = prints_.begin(); it != prints_.end();) {
    // erase() returns the next entry, so the iterator moves on in one branch only.
    if (it->second.seen != pass_) it = prints_.erase(it);
    else ++it;
  }
}

}  // namespace quorvex::ui
