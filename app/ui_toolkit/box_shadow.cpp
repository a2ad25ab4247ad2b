#include "app/ui_toolkit/box_shadow.h"

#include "app/ui_toolkit/app_shape_cache.h"
#include "app/ui_toolkit/bounded_caches.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quorvex::ui {
namespace {

// Three box widths whose repeated average approximates a Gaussian of sigma.
std::array<int, 3> shadowBoxSizes(double sigma) {
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) / (-4.0 * lower - 4));
  std::array<int, 3> sizes{};
  for (int i = 0; i < 3; ++i) sizes[i] = i < m ? lower : upper;
  return sizes;
}

// floor(sum / window) as a multiply: exact while sum < 2^18 and the window
// is under 2^14 (a channel sum is at most 255 times a window of ~1025).
struct Divide {
  explicit Divide(int window) : m((std::uint64_t(1) << 32) / std::uint64_t(window) + 1) {}
  std::uint32_t operator()(std::uint32_t sum) const { return static_cast<std::uint32_t>((sum * m) >> 32); }
  std::uint64_t m;
};

// One running-average pass over rows (horizontal) or columns of
// premultiplied pixels, channels averaged as stored; pixels beyond the edge
// count as transparent. Columns are run a row at a time, all at once, so
// the pass reads memory in order (a shadow is blurred every frame of a morph).
void shadowBoxPass(QImage& image, int radius, bool horizontal) {
  if (radius <= 0) return;
  const int w = image.width(), h = image.height();
  if (w == 0 || h == 0) return;
  const int window = 2 * radius + 1;
  const Divide divide(window);
  auto* bits = reinterpret_cast<QRgb*>(image.bits());
  const qsizetype stride = image.bytesPerLine() / 4;
  const auto pack = [&](const std::uint32_t* s) {
    return qRgba(static_cast<int>(divide(s[1])), static_cast<int>(divide(s[2])), static_cast<int>(divide(s[3])),
                 static_cast<int>(divide(s[0])));
  };
  const auto add = [](std::uint32_t* s, QRgb p) {
    s[0] += qAlpha(p), s[1] += qRed(p), s[2] += qGreen(p), s[3] += qBlue(p);
  };
  const auto sub = [](std::uint32_t* s, QRgb p) {
    s[0] -= qAlpha(p), s[1] -= qRed(p), s[2] -= qGreen(p), s[3] -= qBlue(p);
  };
  if (horizontal) {
    std::vector<QRgb> line(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
      QRgb* row = bits + y * stride;
      std::copy(row, row + w, line.begin());
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (int i = 0; i <= std::min(radius, w - 1); ++i) add(sum, line[static_cast<std::size_t>(i)]);
      for (int x = 0; x < w; ++x) {
        row[x] = pack(sum);
        if (x + radius + 1 < w) add(sum, line[static_cast<std::size_t>(x + radius + 1)]);
        if (x - radius >= 0) sub(sum, line[static_cast<std::size_t>(x - radius)]);
      }
    }
    return;
  }
  // The source rows still needed: the window's rows above the one written
  // (r + 1 of them) kept in a ring, since the pass writes in place.
  const int kept = radius + 1;
  std::vector<QRgb> ring(static_cast<std::size_t>(kept) * static_cast<std::size_t>(w));
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(w) * 4, 0);
  const auto addRow = [&](const QRgb* row) {
    for (int x = 0; x < w; ++x) add(&sums[static_cast<std::size_t>(x) * 4], row[x]);
  };
  for (int y = 0; y <= std::min(radius, h - 1); ++y) addRow(bits + y * stride);
  for (int y = 0; y < h; ++y) {
    QRgb* row = bits + y * stride;
    QRgb* saved = &ring[static_cast<std::size_t>(y % kept) * static_cast<std::size_t>(w)];
    std::copy(row, row + w, saved);
    for (int x = 0; x < w; ++x) row[x] = pack(&sums[static_cast<std::size_t>(x) * 4]);
    if (y + radius + 1 < h) addRow(bits + (y + radius + 1) * stride);
    if (y - radius >= 0) {
      const QRgb* leaving = &ring[static_cast<std::size_t>((y - radius) % kept) * static_cast<std::size_t>(w)];
      for (int x = 0; x < w; ++x) sub(&sums[static_cast<std::size_t>(x) * 4], leaving[x]);
    }
  }
}

// The same pass over one 8-bit channel (a shadow's coverage).
void alphaBoxPass(QImage& mask, int radius, bool horizontal) {
  if (radius <= 0) return;
  const int w = mask.width(), h = mask.height();
  if (w == 0 || h == 0) return;
  const Divide divide(2 * radius + 1);
  uchar* bits = mask.bits();
  const qsizetype stride = mask.bytesPerLine();
  if (horizontal) {
    std::vector<uchar> line(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
      uchar* row = bits + y * stride;
      std::copy(row, row + w, line.begin());
      std::uint32_t sum = 0;
      for (int i = 0; i <= std::min(radius, w - 1); ++i) sum += line[static_cast<std::size_t>(i)];
      for (int x = 0; x < w; ++x) {
        row[x] = static_cast<uchar>(divide(sum));
        if (x + radius + 1 < w) sum += line[static_cast<std::size_t>(x + radius + 1)];
        if (x - radius >= 0) sum -= line[static_cast<std::size_t>(x - radius)];
      }
    }
    return;
  }
  const int kept = radius + 1;
  std::vector<uchar> ring(static_cast<std::size_t>(kept) * static_cast<std::size_t>(w));
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(w), 0);
  for (int y = 0; y <= std::min(radius, h - 1); ++y)
    for (int x = 0; x < w; ++x) sums[static_cast<std::size_t>(x)] += bits[y * stride + x];
  for (int y = 0; y < h; ++y) {
    uchar* row = bits + y * stride;
    uchar* saved = &ring[static_cast<std::size_t>(y % kept) * static_cast<std::size_t>(w)];
    std::copy(row, row + w, saved);
    for (int x = 0; x < w; ++x) row[x] = static_cast<uchar>(divide(sums[static_cast<std::size_t>(x)]));
    if (y + radius + 1 < h) {
      const uchar* entering = bits + (y + radius + 1) * stride;
      for (int x = 0; x < w; ++x) sums[static_cast<std::size_t>(x)] += entering[x];
    }
    if (y - radius >= 0) {
      const uchar* leaving = &ring[static_cast<std::size_t>((y - radius) % kept) * static_cast<std::size_t>(w)];
      for (int x = 0; x < w; ++x) sums[static_cast<std::size_t>(x)] -= leaving[x];
    }
  }
}

// c · a / 255, rounded.
inline int scaleBy(int c, int a) {
  const int t = c * a + 128;
  return (t + (t >> 8)) >> 8;
}

// A blurred coverage mask is costly (a raster of the shape and six passes
// over its pixels) and the same for every card of one size painting one
// shadow: the last ones are kept, within a byte budget, keyed on the bits of
// everything that makes them (the shape as moved, the sigma, the device
// ratio), so a hit is the very mask a fresh blur would give.
struct ShadowKey {
  std::vector<std::uint64_t> bits;
  std::size_t hash = 0;
  bool operator==(const ShadowKey& o) const { return hash == o.hash && bits == o.bits; }
};

struct ShadowKeyHash {
  std::size_t operator()(const ShadowKey& k) const { return k.hash; }
};

ShadowKey shadowKey(const QPainterPath& moved, double sigma, double dpr) {
  ShadowKey k;
  const int n = moved.elementCount();
  k.bits.reserve(static_cast<std::size_t>(n) * 3 + 3);
  k.bits.push_back(std::bit_cast<std::uint64_t>(sigma));
  k.bits.push_back(std::bit_cast<std::uint64_t>(dpr));
  k.bits.push_back(static_cast<std::uint64_t>(moved.fillRule()));
  for (int i = 0; i < n; ++i) {
    const QPainterPath::Element e = moved.elementAt(i);
    k.bits.push_back(static_cast<std::uint64_t>(e.type));
    k.bits.push_back(std::bit_cast<std::uint64_t>(e.x));
    k.bits.push_back(std::bit_cast<std::uint64_t>(e.y));
  }
  k.hash = hashWords(k.bits.data(), k.bits.size());
  return k;
}

// A blurred coverage mask kept small: runs of identical neighbouring
// columns (rows) longer than the blur's reach both ways are cut to that
// length before the blur and stand in for the whole run after it. A pixel's
// blurred value depends only on the window of `reach` pixels each side of
// it, so a column whose window lies inside a run equals the run's middle
// column, and columns nearer a run's end see what they saw before the cut:
// the result is the very mask the whole raster would give. A card's straight
// edges are such runs, so a new card size blurs little more than its corners.
struct CompactMask {
  QImage pixels;            // Alpha8, the cut raster blurred
  std::vector<int> column;  // per column of the whole mask, its column in `pixels`
  std::vector<int> row;     // per row likewise
};

// For lines 0..n-1 where same[i] says line i equals line i - 1: the kept
// lines (indices into the whole) and, per line of the whole, its kept line.
void cutRuns(const std::vector<char>& same, int reach, std::vector<int>& kept, std::vector<int>& map) {
  const int n = static_cast<int>(same.size());
  const int keep = 2 * reach + 1;
  kept.clear();
  map.assign(static_cast<std::size_t>(n), 0);
  for (int start = 0; start < n;) {
    int end = start;
    while (end + 1 < n && same[static_cast<std::size_t>(end + 1)]) ++end;
    const int length = end - start + 1;
    const int base = static_cast<int>(kept.size());
    if (length <= keep) {
      for (int i = start; i <= end; ++i) {
        map[static_cast<std::size_t>(i)] = base + (i - start);
        kept.push_back(i);
      }
    } else {
      for (int j = 0; j < keep; ++j) kept.push_back(start + j);
      for (int i = start; i <= end; ++i) {
        int j = reach;
        if (i - start < reach) j = i - start;
        if (end - i < reach) j = keep - 1 - (end - i);
        map[static_cast<std::size_t>(i)] = base + j;
      }
    }
    start = end + 1;
  }
}

CompactMask blurCompact(const QImage& raster, const std::array<int, 3>& boxes) {
  const int w = raster.width(), h = raster.height();
  int reach = 0;
  for (int size : boxes) reach += std::max(0, (size - 1) / 2);
  std::vector<char> sameColumn(static_cast<std::size_t>(w), 1), sameRow(static_cast<std::size_t>(h), 1);
  sameColumn[0] = 0;
  sameRow[0] = 0;
  for (int y = 0; y < h; ++y) {
    const uchar* line = raster.constScanLine(y);
    for (int x = 1; x < w; ++x) sameColumn[static_cast<std::size_t>(x)] &= static_cast<char>(line[x] == line[x - 1]);
    if (y > 0) sameRow[static_cast<std::size_t>(y)] = std::memcmp(line, raster.constScanLine(y - 1), static_cast<std::size_t>(w)) == 0;
  }
  CompactMask m;
  std::vector<int> columns, rows;
  cutRuns(sameColumn, reach, columns, m.column);
  cutRuns(sameRow, reach, rows, m.row);
  m.pixels = QImage(static_cast<int>(columns.size()), static_cast<int>(rows.size()), QImage::Format_Alpha8);
  for (int j = 0; j < m.pixels.height(); ++j) {
    const uchar* from = raster.constScanLine(rows[static_cast<std::size_t>(j)]);
    uchar* to = m.pixels.scanLine(j);
    for (int i = 0; i < m.pixels.width(); ++i) to[i] = from[columns[static_cast<std::size_t>(i)]];
  }
  for (int size : boxes) {
    alphaBoxPass(m.pixels, (size - 1) / 2, true);
    alphaBoxPass(m.pixels, (size - 1) / 2, false);
  }
  return m;
}

struct ShadowMaskCache {
  static constexpr std::size_t kBudget = 6 * 1024 * 1024;
  BoundedLru<ShadowKey, CompactMask, ShadowKeyHash> masks{kBudget};
  std::uint64_t blurred = 0;
};

// Per thread: painting into images may happen off the GUI thread.
ShadowMaskCache& shadowMaskCache() {
  thread_local ShadowMaskCache cache;
  return cache;
}

}  // namespace

void dropShadowMasks() { shadowMaskCache().masks.clear(); }

namespace {

std::size_t compactCost(const CompactMask& m) {
  return static_cast<std::size_t>(m.pixels.sizeInBytes()) + (m.column.size() + m.row.size()) * sizeof(int);
}

}  // namespace

std::uint64_t shadowMasksBlurred() { return shadowMaskCache().blurred; }

void blurImage(QImage& image, double sigma) {
  if (!(sigma > 0) || !std::isfinite(sigma) || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int size : shadowBoxSizes(std::min(sigma, 512.0))) {
    shadowBoxPass(image, (size - 1) / 2, true);
    shadowBoxPass(image, (size - 1) / 2, false);
  }
}

void paintBlurredShape(QPainter& painter, const QPainterPath& path, const BoxShadow& shadow) {
  const QPainterPath moved = path.translated(shadow.offset);
  const double sigma = shadow.blurSigma();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!(sigma > 0) || !std::isfinite(sigma)) {
    painter.fillPath(moved, shadow.color.toQColor());
    painter.restore();
    return;
  }
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const double reach = std::min(3 * sigma, 512.0);
  const QRectF area = moved.boundingRect().adjusted(-reach, -reach, reach, reach);
  const QSize pixels(static_cast<int>(std::ceil(area.width() * dpr)), static_cast<int>(std::ceil(area.height() * dpr)));
  if (pixels.isEmpty() || pixels.width() > 8192 || pixels.height() > 8192) {
    painter.restore();
    return;
  }
  // One colour over the whole shape: its coverage is blurred alone (a
  // quarter of the work of four channels), then tinted.
  const auto raster = [&] {
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    p.translate(-area.topLeft());
    p.fillPath(moved, Qt::black);
    p.end();
    return mask;
  };
  const std::array<int, 3> boxes = shadowBoxSizes(std::min(sigma * dpr, 512.0));
  const QRgb tint = qPremultiply(shadow.color.toQColor().rgba());
  QRgb tinted[256];
  for (int a = 0; a < 256; ++a)
    tinted[a] = qRgba(scaleBy(qRed(tint), a), scaleBy(qGreen(tint), a), scaleBy(qBlue(tint), a), scaleBy(qAlpha(tint), a));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  ShadowMaskCache& cache = shadowMaskCache();
  if (!shapeCachesEnabled()) {
    // As before the cache and the cut: the whole raster blurred.
    QImage mask = raster();
    for (int size : boxes) {
      alphaBoxPass(mask, (size - 1) / 2, true);
      alphaBoxPass(mask, (size - 1) / 2, false);
    }
    ++cache.blurred;
    for (int y = 0; y < pixels.height(); ++y) {
      const uchar* coverage = mask.constScanLine(y);
      auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < pixels.width(); ++x) out[x] = tinted[coverage[x]];
    }
  } else {
    ShadowKey key = shadowKey(moved, sigma, dpr);
    const CompactMask* mask = cache.masks.find(key);
    CompactMask fresh;
    if (!mask) {
      fresh = blurCompact(raster(), boxes);
      ++cache.blurred;
      cache.masks.insert(std::move(key), fresh, compactCost(fresh));
      mask = &fresh;
    }
    const int* column = mask->column.data();
    for (int y = 0; y < pixels.height(); ++y) {
      const uchar* coverage = mask->pixels.constScanLine(mask->row[static_cast<std::size_t>(y)]);
      auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < pixels.width(); ++x) out[x] = tinted[coverage[column[x]]];
    }
  }
  image.setDevicePixelRatio(dpr);
  painter.drawImage(area.topLeft(), image);
  painter.restore();
}

QRectF shadowBounds(const QRectF& shape, const std::vector<BoxShadow>& shadows) {
  QRectF out;
  for (const BoxShadow& sh : shadows) {
    const double sigma = sh.blurSigma();
    const double reach = (sigma > 0 && std::isfinite(sigma) ? std::min(3 * sigma, 512.0) : 0) +
                         std::max(0.0, sh.spreadRadius);
    const QRectF r = shape.translated(sh.offset).adjusted(-reach, -reach, reach, reach);
    out = out.isNull() ? r : out.united(r);
  }
  return out;
}

ShadowUnderlay::ShadowUnderlay(QWidget* target, Shape shape)
    : QWidget(nullptr), target_(target), shape_(std::move(shape)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  // Holders that stretch their children over themselves leave it alone.
  setProperty("qvPlacedByOwner", true);
  hide();
  target->installEventFilter(this);
  // Goes with its widget, whichever of the two the host tears down first.
  QObject::connect(target, &QObject::destroyed, this, [this] { delete this; });
  refresh();
}

ShadowUnderlay::~ShadowUnderlay() {
  for (const QPointer<QWidget>& w : watched_)
    if (w) w->removeEventFilter(this);
  if (target_) target_->removeEventFilter(this);
}

void ShadowUnderlay::setShadows(std::vector<BoxShadow> shadows) {
  if (shadows == shadows_) return;
  shadows_ = std::move(shadows);
  stale_ = true;
  refresh();
}

QWidget* ShadowUnderlay::resolveHost(const QRectF& shape) const {
  QWidget* host = target_ ? target_->parentWidget() : nullptr;
  if (!host) return nullptr;
  // The nearest ancestor with room for all of the shade that is on screen.
  QWidget* top = target_->window();
  const QPointF origin = target_->mapTo(top, QPointF(0, 0));
  const QRect needed = shadowBounds(shape.translated(origin), shadows_).toAlignedRect() & top->rect();
  while (host != top && host->parentWidget()) {
    const QRect at(host->mapTo(top, QPoint(0, 0)), host->size());
    if (at.contains(needed)) break;
    host = host->parentWidget();
  }
  return host;
}

void ShadowUnderlay::watchChain(QWidget* host) {
  for (const QPointer<QWidget>& w : watched_)
    if (w) w->removeEventFilter(this);
  watched_.clear();
  chainDirty_ = false;
  for (QWidget* w = target_ ? target_->parentWidget() : nullptr; w && w != host; w = w->parentWidget()) {
    w->installEventFilter(this);
    watched_.emplace_back(w);
  }
}

void ShadowUnderlay::refresh() {
  if (!target_) return;
  const QPainterPath shape = shape_ && !shadows_.empty() ? shape_() : QPainterPath();
  QWidget* host = shadows_.empty() ? parentWidget() : resolveHost(shape.boundingRect());
  if (host != parentWidget()) {
    setParent(host);
    chainDirty_ = true;
    stale_ = true;
  }
  if (chainDirty_) watchChain(host);
  if (!host) return;
  // The widget itself sits in the chain: stacked just under it, or under
  // the ancestor that holds it.
  QWidget* sibling = target_;
  while (sibling->parentWidget() && sibling->parentWidget() != host) sibling = sibling->parentWidget();
  const bool shown = !shadows_.empty() && target_->isVisibleTo(host);
  if (!shown) {
    hide();
    return;
  }
  const QPointF origin = target_->mapTo(host, QPointF(0, 0));
  const QRect box = shadowBounds(shape.boundingRect().translated(origin), shadows_).toAlignedRect();
  const QPainterPath placed = shape.translated(origin - QPointF(box.topLeft()));
  if (placed != placed_ || box.size() != size()) {
    placed_ = placed;
    stale_ = true;
  }
  if (geometry() != box) setGeometry(box);
  // Restacking repaints, so only when something came between.
  const QObjectList& order = host->children();
  if (order.indexOf(this) != order.indexOf(sibling) - 1) stackUnder(sibling);
  if (stale_) update();
  show();
}

bool ShadowUnderlay::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
      chainDirty_ = true;
      refresh();
      break;
    case QEvent::Hide:
      // Also sent while the widget is being torn down: no shape asked.
      if (watched == target_.data()) hide();
      else refresh();
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ZOrderChange:
      if (event->type() != QEvent::ZOrderChange || watched == target_.data()) refresh();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void ShadowUnderlay::paintEvent(QPaintEvent*) {
  const double dpr = devicePixelRatioF();
  // Blurring is the dear part: done once per shape and look, so moves and
  // the widget's own frames only copy the picture.
  if (stale_ || cache_.isNull() || cache_.devicePixelRatio() != dpr) {
    cache_ = QImage((QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    cache_.setDevicePixelRatio(dpr);
    cache_.fill(Qt::transparent);
    QPainter q(&cache_);
    q.setRenderHint(QPainter::Antialiasing);
    for (const BoxShadow& sh : shadows_) paintBlurredShape(q, placed_, sh);
    stale_ = false;
  }
  QPainter p(this);
  p.drawImage(QPointF(0, 0), cache_);
}

}  // namespace quorvex::ui
