/*
 * Frames the dashboard's cards and blocks and keeps what is costly to make between repaints:
 * laid-out text, outlines, blurred shadows and filled shapes. A card or block puts its child in a
 * padded box, and with a tap callback puts that box in a press region; box_ is the outer widget
 * that gets the geometry, padded_ the one that is measured. The shadow and fill images sit in
 * statics shared by all callers with no lock, so they belong to the one thread that paints
 * widgets.
 */
#include "app/views/dashboard/dashboard_kit.h"

#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/shapes/rounded_polygon.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_kit_util.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QImage>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace quorvex::views {

using kit::snapped;
using kit::textScaleAt;

namespace {

// A child inside fixed margins.
class PaddedBox : public ui::View {
 public:
  // The child must not be null; the card and the block replace a null child before they come here.
  PaddedBox(QWidget* child, QMarginsF padding) : child_(child), padding_(padding) { child_->setParent(this); }
  void setPadding(QMarginsF padding) {
    if (padding == padding_) return;
    padding_ = padding;
    // Moves the child only. The box's own size may now be out of date, so a caller that changes
    // the padding outside a resize has to call updateGeometry(), as DashboardBlock::setPadding()
    // does.
    place();
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const QSizeF inner = ui::measureWidget(child_, c.deflate(padding_));
    return c.constrain(QSizeF(inner.width() + padding_.left() + padding_.right(),
                              inner.height() + padding_.top() + padding_.bottom()));
  }

 protected:
  void layoutChildren() override { place(); }

 private:
  void place() { child_->setGeometry(snapped(QRectF(rect()).marginsRemoved(padding_))); }
  QWidget* child_;
  QMarginsF padding_;
};

// The card's border, over its content.
class CardBorder : public QWidget {
 public:
  CardBorder(DashboardCard* card, ui::BorderSide side) : QWidget(card), card_(card), side_(side) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The radius is asked for at each paint, so the border follows a change of density like the
    // card's own outline.
    ui::AppShape::all(card_->radius()).withSide(side_).paint(p, QRectF(rect()));
  }

 private:
  DashboardCard* card_;
  ui::BorderSide side_;
};

}  // namespace


// ---- kept text ----------------------------------------------------------------------------

struct DashboardKeptText::Key {
  std::vector<ui::TextRun> runs;
  int maxLines = 1;
  double textScale = 1;
  std::optional<double> width;
  bool operator==(const Key&) const = default;
};

DashboardKeptText::DashboardKeptText() = default;
DashboardKeptText::~DashboardKeptText() = default;

// The reference is good until the next call with different arguments, which destroys the painter
// behind it.
const ui::TextPainter& DashboardKeptText::laid(std::vector<ui::TextRun> runs, int maxLines, double textScale,
                                               std::optional<double> width) {
  Key key{std::move(runs), maxLines, textScale, width};
  if (!painter_ || !key_ || !(*key_ == key)) {
    auto painter = std::make_unique<ui::TextPainter>(key.runs, maxLines, textScale);
    // Tests whether a width was given, not its value: a width of 0 is a bound of 0, while none
    // leaves the text unbounded.
    if (width) painter->layout(*width);
    else painter->layout();
    painter_ = std::move(painter);
    key_ = std::make_unique<Key>(std::move(key));
    ++layouts_;
  }
  return *painter_;
}

// ---- card -------------------------------------------------------------------------------

DashboardCard::DashboardCard(QWidget* child, DashboardCardArgs args, QWidget* parent)
    : ui::View(parent), args_(std::move(args)), child_(child ? child : new QWidget()) {
  // This padding is a first value; resizeEvent() reads it again, since the nearest density scope
  // can change once the card is placed.
  auto* box = new PaddedBox(child_, padding());
  if (args_.onTap) {
    press_ = new ui::PressRegion(this);
    press_->setChild(box);
    press_->setOnPressed(args_.onTap);
    press_->setAccessibleName(args_.semanticLabel);
    press_->onFocusChange = [this](bool) { update(); };
    ui::FocusMovedByKey::instance().addListener(
        [this] {
          if (press_->hasFocus()) update();
        },
        this);
    box_ = press_;
  } else {
    box->setParent(this);
    setAccessibleName(args_.semanticLabel);
    box_ = box;
  }
  padded_ = box;
  if (args_.border.paints()) overlay_ = new CardBorder(this, args_.border);
}

double DashboardCard::radius() { return dashboardCardRadius(DashboardDensityScope::of(this)); }

QMarginsF DashboardCard::padding() const {
  return args_.padding.value_or(
      dashboardCardPadding(DashboardDensityScope::of(const_cast<DashboardCard*>(this))));
}

QSizeF DashboardCard::measure(const ui::BoxConstraints& constraints) const {
  // The padded box already counts the padding, so its size is the card's size, with or without a
  // press region around it.
  return ui::measureWidget(padded_, constraints);
}

void DashboardCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double r = radius();
  // pathRadius_ starts at -1, which no real radius equals, so the first paint makes the path. The
  // colour is not part of the test: it is read anew for each fill.
  if (QSizeF(size()) != pathSize_ || r != pathRadius_) {
    path_ = ui::AppShape::all(r).outerPath(QRectF(rect()));
    pathSize_ = size();
    pathRadius_ = r;
  }
  p.fillPath(path_, DashboardColors::of(this).card.toQColor());
}

void DashboardCard::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  // The cast holds because the constructor sets padded_ to a PaddedBox and nothing sets it again.
  static_cast<PaddedBox*>(padded_)->setPadding(padding());
  if (press_) press_->setShape(ui::AppShape::all(radius()));
  box_->setGeometry(rect());
  // The mask cuts the child widgets to the rounded outline too, which painting the card's ground
  // could not do.
  if (args_.clip) setMask(ui::roundedShapeMasks(size(), ui::AppRadius::all(radius())).outer);
  if (overlay_) {
    overlay_->setGeometry(rect());
    // Keeps the border above the content, whatever the stacking order has become.
    overlay_->raise();
  }
}

void DashboardCard::dependenciesChanged() {
  // Padding and radius depend on the density, so the whole resize path runs again at the present
  // size. The event is null here: resizeEvent() must not read it.
  resizeEvent(nullptr);
  ui::View::dependenciesChanged();
}

namespace {

// The shadows of one card shape, blurred once per size, radius, brightness
// and pixel ratio: a column repaints them with every frame of any card.
struct ShadowKey {
  int w, h;
  double radius;
  bool dark;
  double dpr;
  bool operator<(const ShadowKey& o) const {
    // Every field has to take part: two keys that differ only in one left out would share an
    // image.
    return std::tie(w, h, radius, dark, dpr) < std::tie(o.w, o.h, o.radius, o.dark, o.dpr);
  }
};
// Room on every side of the card for the blur. paintDashboardCardShadows() moves the image back by
// the same amount, so both must use this constant.
constexpr double kShadowMargin = 72;

const QImage& cardShadowImage(const ShadowKey& key) {
  static std::map<ShadowKey, QImage> cache;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Checked before the new image goes in, so up to 49 are held and the next miss drops them all. A
  // returned reference therefore has to be used before the next call.
  if (cache.size() > 48) cache.clear();
  // Rounded up so that no part of a pixel is lost: a card 301 wide at a ratio of 1.5 needs (301 +
  // 144) * 1.5 = 667.5, so 668 pixels.
  const QSize pixels(static_cast<int>(std::ceil((key.w + 2 * kShadowMargin) * key.dpr)),
                     static_cast<int>(std::ceil((key.h + 2 * kShadowMargin) * key.dpr)));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(key.dpr);
  {
    // The inner scope ends the painter before the image is moved into the cache.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(kShadowMargin, kShadowMargin);
    const QRectF rect(0, 0, key.w, key.h);
    const QPainterPath path = ui::AppShape::all(key.radius).outerPath(rect);
    DashboardShadows::paint(p, path, rect, ui::AppRadius::all(key.radius),
                            DashboardShadows::e1(key.dark ? ui::Brightness::dark : ui::Brightness::light));
  }
  return cache.emplace(key, std::move(image)).first->second;
}

}  // namespace

void paintDashboardCardShadows(QWidget* host, QPainter& painter) {
  const auto scheme = ui::colorScheme(host);
  // The ratio of the device painted on, so the image matches its pixels one to one.
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // Direct children only; a card nested deeper gets no shadow from this host.
  for (QObject* o : host->children()) {
    auto* card = dynamic_cast<DashboardCard*>(o);
    if (!card || card->isHidden() || card->width() <= 0 || card->height() <= 0) continue;
    const QRect g = card->geometry();
    const QImage& image = cardShadowImage({g.width(), g.height(), card->radius(), scheme->isDark(), dpr});
    // A card at (20, 30) has its image drawn at (-52, -42), which puts the outline in the image
    // exactly under the card.
    painter.drawImage(QPointF(g.x() - kShadowMargin, g.y() - kShadowMargin), image);
  }
}

// ---- block ----------------------------------------------------------------------------------

DashboardBlock::DashboardBlock(QWidget* child, DashboardBlockArgs args, QWidget* parent)
    : ui::View(parent), args_(std::move(args)), child_(child ? child : new QWidget()) {
  auto* box = new PaddedBox(child_, args_.padding);
  if (args_.onTap) {
    press_ = new ui::PressRegion(this);
    press_->setChild(box);
    press_->setOnPressed(args_.onTap);
    press_->setAccessibleName(args_.semanticLabel);
    press_->onFocusChange = [this](bool) { update(); };
    // The focus ring depends on two things that change apart, having the focus and whether a key
    // moved it, so each of them asks for a repaint.
    ui::FocusMovedByKey::instance().addListener(
        [this] {
          if (press_->hasFocus()) update();
        },
        this);
    box_ = press_;
  } else {
    box->setParent(this);
    setAccessibleName(args_.semanticLabel);
    box_ = box;
  }
  padded_ = box;
}

void DashboardBlock::setPadding(QMarginsF padding) {
  args_.padding = padding;
  static_cast<PaddedBox*>(padded_)->setPadding(padding);
  updateGeometry();
}

void DashboardBlock::setColor(std::optional<ui::Color> color) {
  args_.color = color;
  update();
}

QSizeF DashboardBlock::measure(const ui::BoxConstraints& c) const {
  return ui::measureWidget(padded_, c);
}

void DashboardBlock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::Color color = args_.color.value_or(DashboardColors::of(this).block);
  const ui::RoundedSuperellipseBorder shape = ui::AppShape::all(args_.radius);
  // A fully transparent colour paints no ground, but the focus ring below is still drawn.
  if (color.alpha > 0) p.fillPath(shape.outerPath(QRectF(rect())), color.toQColor());
  if (press_ && press_->hasFocus() && ui::FocusMovedByKey::instance().moved())
    shape.withSide(ui::focusRingSide(*ui::colorScheme(this))).paint(p, QRectF(rect()));
}

void DashboardBlock::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  // The press region gets the same outline as the painted ground, so the two keep one shape.
  if (press_) press_->setShape(ui::AppShape::all(args_.radius));
  box_->setGeometry(rect());
}

// ---- shape fill -----------------------------------------------------------------------------------

namespace {

// The fills kept, newest last: a table has a stripe and a badge, and a
// resize or a theme change brings new ones.
struct KeptFill {
  QSizeF size;
  double radius;
  QRgb color;
  QImage image;
};
constexpr std::size_t kKeptFills = 6;

// The shape of `size` at (1, 1) filled on a transparent image a pixel
// larger on every side, so that no edge of the fill is cut.
const QImage& keptFill(const QSizeF& size, double radius, const QColor& color) {
  static std::vector<KeptFill> kept;
  const QRgb rgba = color.rgba();
  for (const KeptFill& k : kept)
    if (k.size == size && k.radius == radius && k.color == rgba) return k.image;
  // The oldest made goes first, even if it was just used: a hit does not move an entry to the end.
  if (kept.size() >= kKeptFills) kept.erase(kept.begin());
  // A fill of 40 x 20 gets an image of 42 x 22. Its pixels are device pixels, with no ratio set,
  // which is why paint() accepts no scaling.
  QImage image(QSizeF(size.width() + 2, size.height() + 2).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(ui::AppShape::all(radius).outerPath(QRectF(QPointF(1, 1), size)), color);
  }
  kept.push_back({size, radius, rgba, std::move(image)});
  return kept.back().image;
}

bool whole(double v) { return v == std::round(v); }

}  // namespace

void DashboardShapeFill::paint(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
  // The device transform includes the pixel ratio, so on a screen with a ratio of 2 it is a scale
  // and the path is filled.
  const QTransform t = painter.deviceTransform();
  // A solid fill over whole device pixels blends as the kept image does;
  // anything else is left to the path.
  const bool kept = t.type() <= QTransform::TxTranslate && whole(t.dx()) && whole(t.dy()) && whole(rect.x()) &&
                    whole(rect.y()) && whole(rect.width()) && whole(rect.height()) && rect.width() > 0 &&
                    rect.height() > 0 && painter.opacity() == 1 &&
                    painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                    painter.testRenderHint(QPainter::Antialiasing);
  if (kept) {
    // The shape starts at (1, 1) in the image, so drawing one pixel up and left lands it on rect.
    painter.drawImage(rect.topLeft() - QPointF(1, 1), keptFill(rect.size(), radius, color));
    ++keptDraws_;
    return;
  }
  // made_ is needed because an empty rect with radius 0 equals the initial members and would
  // otherwise pass for a path already made. One object keeps one path, so use one per shape to
  // gain from it.
  if (!made_ || rect != rect_ || radius != radius_) {
    path_ = ui::AppShape::all(radius).outerPath(rect);
    rect_ = rect;
    radius_ = radius;
    made_ = true;
  }
  painter.fillPath(path_, color);
}

}  // namespace quorvex::views
