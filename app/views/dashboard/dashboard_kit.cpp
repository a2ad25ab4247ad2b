#include "app/views/dashboard/dashboard_kit.h"

#include "app/ui_toolkit/bounded_caches.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/device_blit.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/shapes/rounded_polygon.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

namespace quorvex::views {

namespace {

QRect snapped(const QRectF& r) {
  return QRect(static_cast<int>(std::round(r.x())), static_cast<int>(std::round(r.y())),
               static_cast<int>(std::round(r.width())), static_cast<int>(std::round(r.height())));
}

double textScaleAt(QWidget* w) { return ui::mediaSettingsOf(w).textScale; }

const ui::GlyphPtr& chevronGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{
      {ui::polyline(ui::GlyphRole::line, {{8.75, 5.5}, {15.25, 12}, {8.75, 18.5}})}, /*mirrorInRtl=*/true});
  return g;
}

// A child inside fixed margins.
class PaddedBox : public ui::View {
 public:
  PaddedBox(QWidget* child, QMarginsF padding) : child_(child), padding_(padding) { child_->setParent(this); }
  void setPadding(QMarginsF padding) {
    if (padding == padding_) return;
    padding_ = padding;
    place();
  }
  QSizeF measure(const ui::BoxConstraints& c) const override {
    const QSizeF inner = ui::measureWidget(child_, c.deflate(padding_));
    return c.constrain(QSizeF(inner.width() + padding_.left() + padding_.right(),
                              inner.height() + padding_.top() + padding_.bottom()));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ui::View::resizeEvent(event);
    place();
  }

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

const ui::TextPainter& DashboardKeptText::laid(std::vector<ui::TextRun> runs, int maxLines, double textScale,
                                               std::optional<double> width) {
  Key key{std::move(runs), maxLines, textScale, width};
  if (!painter_ || !key_ || !(*key_ == key)) {
    auto painter = std::make_unique<ui::TextPainter>(key.runs, maxLines, textScale);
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
  auto* box = new PaddedBox(child_, padding());
  if (args_.onTap) {
    press_ = new ui::PressRegion(this);
    press_->setChild(box);
    press_->setOnPressed(args_.onTap);
    press_->setAccessibleName(args_.semanticLabel);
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
  return ui::measureWidget(padded_, constraints);
}

void DashboardCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double r = radius();
  if (QSizeF(size()) != pathSize_ || r != pathRadius_) {
    path_ = ui::AppShape::all(r).outerPath(QRectF(rect()));
    pathSize_ = size();
    pathRadius_ = r;
  }
  p.fillPath(path_, DashboardColors::of(this).card.toQColor());
}

void DashboardCard::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  static_cast<PaddedBox*>(padded_)->setPadding(padding());
  if (press_) press_->setShape(ui::AppShape::all(radius()));
  box_->setGeometry(rect());
  if (args_.clip) setMask(ui::roundedShapeMasks(size(), ui::AppRadius::all(radius())).outer);
  if (overlay_) {
    overlay_->setGeometry(rect());
    overlay_->raise();
  }
}

void DashboardCard::dependenciesChanged() {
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
    return std::tie(w, h, radius, dark, dpr) < std::tie(o.w, o.h, o.radius, o.dark, o.dpr);
  }
};
constexpr double kShadowMargin = 72;

const QImage& cardShadowImage(const ShadowKey& key) {
  static std::map<ShadowKey, QImage> cache;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  if (cache.size() > 48) cache.clear();
  const QSize pixels(static_cast<int>(std::ceil((key.w + 2 * kShadowMargin) * key.dpr)),
                     static_cast<int>(std::ceil((key.h + 2 * kShadowMargin) * key.dpr)));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(key.dpr);
  {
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
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  for (QObject* o : host->children()) {
    auto* card = dynamic_cast<DashboardCard*>(o);
    if (!card || card->isHidden() || card->width() <= 0 || card->height() <= 0) continue;
    const QRect g = card->geometry();
    const QImage& image = cardShadowImage({g.width(), g.height(), card->radius(), scheme->isDark(), dpr});
    painter.drawImage(QPointF(g.x() - kShadowMargin, g.y() - kShadowMargin), image);
  }
}

// ---- capped row -------------------------------------------------------------------------

DashboardCappedRow::DashboardCappedRow(QWidget* leading, QWidget* trailing, double share, double gap, QWidget* parent)
    : ui::View(parent), leading_(leading ? leading : new QWidget()), trailing_(trailing), share_(share), gap_(gap) {
  leading_->setParent(this);
  if (trailing_) trailing_->setParent(this);
}

double DashboardCappedRow::trailingWidth(double natural, double width, double share, double gap) {
  return std::min(natural, share * std::max(0.0, width - gap));
}

QSizeF DashboardCappedRow::measure(const ui::BoxConstraints& c) const {
  const QSizeF t = trailing_ ? ui::measureWidget(trailing_, c.loosen()) : QSizeF();
  const QSizeF l = ui::measureWidget(leading_, c.loosen());
  const double w = c.hasBoundedWidth() ? c.maxWidth : l.width() + gap_ + t.width();
  return c.constrain(QSizeF(w, std::max(l.height(), t.height())));
}

void DashboardCappedRow::relayout() {
  const double w = width();
  const double h = height();
  double tw = 0;
  if (trailing_) {
    const QSizeF natural = ui::measureWidget(trailing_, ui::BoxConstraints{0, ui::BoxConstraints::kInfinity, 0, h});
    tw = trailingWidth(natural.width(), w, share_, gap_);
  }
  const double lw = std::max(0.0, w - (trailing_ ? tw + gap_ : 0));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  leading_->setGeometry(snapped(QRectF(rtl ? w - lw : 0, 0, lw, h)));
  if (trailing_) trailing_->setGeometry(snapped(QRectF(rtl ? 0 : w - tw, 0, tw, h)));
}

// ---- header ------------------------------------------------------------------------------

DashboardCardHeader::DashboardCardHeader(DashboardCardHeaderArgs args, QWidget* parent)
    : ui::View(parent), args_(std::move(args)) {
  icon_ = new ui::GlyphIcon(args_.glyph, this);
  icon_->setIconSize(18);
  title_ = new ui::StyledText(args_.title, std::nullopt, 1);
  rest_ = new DashboardFlex(FlexAxis::row, 8, FlexCross::center);
  rest_->add(title_, 0);
  for (QWidget* w : args_.afterTitle) rest_->add(w, 0);
  if (!args_.trailing.empty() || args_.chevron) {
    auto* trailing = new DashboardFlex(FlexAxis::row, 8, FlexCross::center);
    for (QWidget* w : args_.trailing) trailing->add(w, 0);
    if (args_.chevron) {
      chevron_ = new ui::GlyphIcon(chevronGlyph());
      chevron_->setIconSize(18);
      trailing->add(chevron_, 0, 18.0);
    }
    capped_ = new DashboardCappedRow(rest_, trailing, 0.5, 8, this);
    body_ = capped_;
  } else {
    rest_->setParent(this);
    body_ = rest_;
  }
  // The title row placed anew (also when a hidden card is shown): fitted
  // once more.
  rest_->installEventFilter(this);
  restyle();
}

bool DashboardCardHeader::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rest_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) fitTitle();
  return ui::View::eventFilter(watched, event);
}

void DashboardCardHeader::restyle() {
  const auto scheme = ui::colorScheme(this);
  icon_->setColor(scheme->onSurfaceVariant);
  if (chevron_) chevron_->setColor(scheme->onSurfaceVariant);
  const bool mobile = DashboardDensityScope::of(this) == DashboardDensity::mobile;
  ui::TextStyle style = mobile ? DashboardText::mobileCardTitle(this) : DashboardText::cardTitle(this);
  if (titleScale_ < 1 && style.fontSize) style.fontSize = *style.fontSize * titleScale_;
  if (!titleStyle_) {
    titleStyle_ = new ui::DefaultTextStyle(title_, style);
  } else {
    titleStyle_->setStyle(style);
  }
}

QSizeF DashboardCardHeader::measure(const ui::BoxConstraints& c) const {
  const double h = dashboardHeaderHeight(DashboardDensityScope::of(const_cast<DashboardCardHeader*>(this))) *
                   DashboardDensityScope::scaleOf(const_cast<DashboardCardHeader*>(this));
  const double w = c.hasBoundedWidth() ? c.maxWidth : 26 + ui::measureWidget(body_, c.loosen()).width();
  double shown = h;
  if (titleWraps_) {
    shown = std::max(h, ui::measureWidget(title_, ui::BoxConstraints{0, titleAvailable_}).height());
  }
  return c.constrain(QSizeF(w, shown));
}

void DashboardCardHeader::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  const double h = height();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double rest = std::max(0.0, width() - 26.0);
  icon_->setGeometry(snapped(QRectF(rtl ? width() - 18 : 0, (h - 18) / 2, 18, 18)));
  body_->setGeometry(snapped(QRectF(rtl ? 0 : 26, 0, rest, h)));
  fitTitle();
}

void DashboardCardHeader::fitTitle() {
  // The title row's width does not follow the title's: the trailing part
  // takes its share first.
  double available = rest_->width();
  for (QWidget* w : args_.afterTitle)
    if (w && !w->isHidden()) available -= ui::measureWidget(w, ui::BoxConstraints{}.loosen()).width() + 8;
  if (available <= 0) return;
  const bool mobile = DashboardDensityScope::of(this) == DashboardDensity::mobile;
  const ui::TextStyle style = mobile ? DashboardText::mobileCardTitle(this) : DashboardText::cardTitle(this);
  // Cards set new texts on the title in place (a language switch).
  const QString text = title_->text();
  double scale = dashboardFitScale(this, text, style, available);
  ui::TextStyle shrunk = style;
  if (shrunk.fontSize) shrunk.fontSize = *shrunk.fontSize * scale;
  bool wraps = false;
  if (text.contains(u' ') && std::ceil(ui::EmojiText::widthOf(this, text, shrunk)) > available) {
    // Cut even at its smallest on one line: two lines broken at a space,
    // at the largest type that holds the longer of them.
    if (const double scaleOf2 = dashboardTwoLineScale(this, text, style, available); scaleOf2 > 0) {
      wraps = true;
      scale = scaleOf2;
    }
  }
  const bool changed = wraps != titleWraps_ || std::abs(scale - titleScale_) > 1e-3;
  if (wraps != titleWraps_) {
    titleWraps_ = wraps;
    title_->setMaxLines(wraps ? 2 : 1);
  }
  if (std::abs(scale - titleScale_) > 1e-3) {
    titleScale_ = scale;
    restyle();
  }
  titleAvailable_ = available;
  if (changed) updateGeometry();
}

void DashboardCardHeader::dependenciesChanged() {
  fitTitle();
  restyle();
  ui::View::dependenciesChanged();
}

// ---- icon button ----------------------------------------------------------------------------

QWidget* makeDashboardIconButton(ui::GlyphPtr glyph, const QString& tooltip, std::function<void()> onPressed) {
  auto* icon = new ui::GlyphIcon(std::move(glyph));
  icon->setIconSize(18);
  ui::IconButtonArgs args;
  args.onPressed = std::move(onPressed);
  args.tooltip = tooltip;
  args.iconSize = 18;
  args.padding = ui::ButtonPadding{};
  auto* button = new ui::IconButton(icon, std::move(args));
  button->setFixedSize(32, 32);
  return button;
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
  if (color.alpha <= 0) return;
  p.fillPath(ui::AppShape::all(args_.radius).outerPath(QRectF(rect())), color.toQColor());
}

void DashboardBlock::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  if (press_) press_->setShape(ui::AppShape::all(args_.radius));
  box_->setGeometry(rect());
}

// ---- chip -----------------------------------------------------------------------------------

DashboardChip::DashboardChip(QString text, DashboardChipTone tone, bool dot, bool large, QWidget* parent)
    : ui::View(parent), text_(std::move(text)), tone_(tone), dot_(dot), large_(large) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DashboardChip::set(QString text, DashboardChipTone tone, bool dot) {
  if (text == text_ && tone == tone_ && dot == dot_) return;
  text_ = std::move(text);
  tone_ = tone;
  dot_ = dot;
  updateGeometry();
  update();
}

ui::TextStyle DashboardChip::style() { return ui::toTabular(ui::textStyleOf(this, ui::AppTextStyle::caption1, true)); }

namespace {

struct ChipColors {
  ui::Color fill;
  ui::Color fg;
};

ChipColors chipColors(const ui::ColorScheme& scheme, DashboardChipTone tone) {
  const DashboardColors colors = DashboardColors::of(scheme);
  if (tone == DashboardChipTone::ok) return {colors.successContainer, colors.onSuccessContainer};
  if (tone == DashboardChipTone::warn) return {colors.warningContainer, colors.onWarningContainer};
  return {colors.block, scheme.onSurfaceVariant};
}

}  // namespace

const ui::TextPainter& DashboardChip::laidText() {
  ui::TextStyle s = style();
  s.color = chipColors(*ui::colorScheme(this), tone_).fg;
  // One line as measured: a width rounded down must not wrap it.
  return kept_.laid({ui::TextRun{text_, s}}, 1, textScaleAt(this));
}

QSizeF DashboardChip::measure(const ui::BoxConstraints& c) const {
  const ui::TextPainter& t = const_cast<DashboardChip*>(this)->laidText();
  const double pad = large_ ? 12 : 10;
  const double w = std::ceil(t.size().width()) + 2 * pad + (dot_ ? 12 : 0);
  return c.constrain(QSizeF(w, large_ ? 28 : 24));
}

void DashboardChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ChipColors tones = chipColors(*ui::colorScheme(this), tone_);
  const QRectF r(rect());
  const double radius = r.height() / 2;
  p.setPen(Qt::NoPen);
  p.setBrush(tones.fill.toQColor());
  p.drawRoundedRect(r, radius, radius);
  const double pad = large_ ? 12 : 10;
  double x = pad;
  if (dot_) {
    p.setBrush(tones.fg.toQColor());
    p.drawEllipse(QRectF(x, r.height() / 2 - 3, 6, 6));
    x += 12;
  }
  const ui::TextPainter& t = laidText();
  p.setClipRect(r.adjusted(0, 0, -pad / 2, 0));
  t.paint(&p, QPointF(x, (r.height() - t.size().height()) / 2));
}

// ---- shape badge -------------------------------------------------------------------------------

void paintShapePath(QPainter& painter, const QPainterPath& unitPath, QSizeF size, double rotation, ui::Color color,
                    const std::optional<ui::BorderSide>& border) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(size.width() / 2, size.height() / 2);
  painter.rotate(rotation * 180 / M_PI);
  painter.scale(size.width(), size.height());
  painter.translate(-0.5, -0.5);
  painter.fillPath(unitPath, color.toQColor());
  if (border) strokeUnitShape(painter, unitPath, *border, size.width());
  painter.restore();
}

ShapeBadge::ShapeBadge(const ui::shapes::RoundedPolygon* shape, ui::Color color, double size, QWidget* child,
                       QWidget* parent)
    : ui::View(parent), shape_(shape), color_(color), size_(size) {
  setChild(child);
}

void ShapeBadge::setShape(const ui::shapes::RoundedPolygon* shape) {
  if (shape == shape_) return;
  shape_ = shape;
  update();
}
void ShapeBadge::setColor(ui::Color color) {
  if (color == color_) return;
  color_ = color;
  update();
}
void ShapeBadge::setRotation(double radians) {
  if (radians == rotation_) return;
  rotation_ = radians;
  update();
}
void ShapeBadge::setScale(double scale) {
  if (scale == scale_) return;
  scale_ = scale;
  update();
}
void ShapeBadge::setBorder(std::optional<ui::BorderSide> side) {
  if (side == border_) return;
  border_ = side;
  update();
}
void ShapeBadge::setChild(QWidget* child) {
  if (child_ == child) return;
  delete child_;
  child_ = child;
  if (child_) {
    child_->setParent(this);
    child_->show();
    resizeEvent(nullptr);
  }
}

QSizeF ShapeBadge::measure(const ui::BoxConstraints& c) const { return c.constrain(QSizeF(size_, size_)); }

namespace {

// A badge as it lands on the device: its path, size and turn in device
// pixels, where it falls inside a pixel, and its colours.
struct BadgeRasterKey {
  std::array<std::uint64_t, 11> words{};
  const QPainterPath* path = nullptr;
  bool operator==(const BadgeRasterKey&) const = default;
};
struct BadgeRasterHash {
  std::size_t operator()(const BadgeRasterKey& k) const {
    return ui::hashWords(k.words.data(), k.words.size()) ^ std::hash<const void*>{}(k.path);
  }
};
struct BadgeRaster {
  QImage image;
  QPoint origin;  // from the whole device pixel the badge starts in
};

std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

ui::BoundedLru<BadgeRasterKey, BadgeRaster, BadgeRasterHash>& badgeRasters() {
  static ui::BoundedLru<BadgeRasterKey, BadgeRaster, BadgeRasterHash> cache(4u << 20);
  return cache;
}

}  // namespace

bool ShapeBadge::blitCached(QPainter& p, const QPainterPath& path, QPointF origin, QSizeF s) {
  // Only where the result is pixels and a blit composites as the fill would.
  const std::optional<ui::DevicePlace> place = ui::devicePlaceFor(p, origin);
  if (!place) return false;
  const double k = place->scale;
  if (!std::isfinite(k * s.width()) || !std::isfinite(k * s.height())) return false;
  BadgeRasterKey key;
  key.path = &path;
  const ui::BorderSide side = border_.value_or(ui::BorderSide::none());
  key.words = {bitsOf(k),
               bitsOf(s.width()),
               bitsOf(s.height()),
               bitsOf(rotation_),
               bitsOf(place->fraction.x()),
               bitsOf(place->fraction.y()),
               static_cast<std::uint64_t>(color_.toQColor().rgba64()),
               border_ ? static_cast<std::uint64_t>(side.color.toQColor().rgba64()) : std::uint64_t{0},
               bitsOf(border_ ? side.width : -1),
               bitsOf(border_ ? side.strokeAlign : 0),
               border_ ? static_cast<std::uint64_t>(side.style) + 1 : std::uint64_t{0}};
  // A badge whose turn or place changes paint after paint (a spinning
  // shape) would fill the table with pictures used once: drawn directly.
  if (lastPath_ && (lastLook_ != key.words || lastPath_ != key.path)) ++changedPaints_;
  else changedPaints_ = 0;
  lastLook_ = key.words;
  lastPath_ = key.path;
  if (changedPaints_ >= 2) return false;
  auto& cache = badgeRasters();
  const BadgeRaster* raster = cache.find(key);
  BadgeRaster r;
  if (!raster) {
    // The shape turned about its centre stays within the circle through
    // the square's corners; a border may stand outside it by its width.
    const double reach = k * (0.5 * std::hypot(s.width(), s.height()) + (border_ ? std::abs(side.width) * 2 : 0)) + 2;
    const QPointF centre = place->fraction + QPointF(k * s.width() / 2, k * s.height() / 2);
    const int left = static_cast<int>(std::floor(centre.x() - reach));
    const int top = static_cast<int>(std::floor(centre.y() - reach));
    const int right = static_cast<int>(std::ceil(centre.x() + reach));
    const int bottom = static_cast<int>(std::ceil(centre.y() + reach));
    if (right - left > 1024 || bottom - top > 1024) return false;
    QImage scratch(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
      QPainter lp(&scratch);
      lp.setTransform(QTransform(k, 0, 0, k, place->fraction.x() - left, place->fraction.y() - top));
      paintShapePath(lp, path, s, rotation_, color_, border_);
    }
    r.image = std::move(scratch);
    r.origin = QPoint(left, top);
    const std::size_t cost = static_cast<std::size_t>(r.image.sizeInBytes());
    cache.insert(key, r, cost);
    // One too large to keep is blitted this once all the same.
    raster = cache.find(key);
    if (!raster) raster = &r;
  }
  p.save();
  ui::shiftToDevicePixels(p, *place);
  p.drawImage(raster->origin, raster->image);
  p.restore();
  return true;
}

void ShapeBadge::paintEvent(QPaintEvent*) {
  if (!shape_) return;
  QPainter p(this);
  const QSizeF s(width() * scale_, height() * scale_);
  const QPointF origin((width() - s.width()) / 2, (height() - s.height()) / 2);
  const QPainterPath& path = shapePathOf(*shape_);
  // Painted again at the same size, turn and colours (every repaint of the
  // dashboard around it): the pixels kept from the last time.
  if (blitCached(p, path, origin, s)) return;
  p.translate(origin);
  paintShapePath(p, path, s, rotation_, color_, border_);
}

void ShapeBadge::resizeEvent(QResizeEvent* event) {
  if (event) ui::View::resizeEvent(event);
  if (!child_) return;
  const QSizeF cs = ui::measureWidget(child_, ui::BoxConstraints::loose(QSizeF(size())));
  child_->setGeometry(snapped(QRectF((width() - cs.width()) / 2, (height() - cs.height()) / 2, cs.width(), cs.height())));
}

// ---- fit text ------------------------------------------------------------------------------------

DashboardFitText::DashboardFitText(QString text, ui::TextStyle style, QWidget* parent)
    : ui::View(parent), text_(std::move(text)), style_(std::move(style)) {}

void DashboardFitText::setText(QString text) {
  if (text == text_) return;
  text_ = std::move(text);
  updateGeometry();
  resizeEvent(nullptr);
  update();
}

void DashboardFitText::setStyle(ui::TextStyle style) {
  if (style == style_) return;
  style_ = std::move(style);
  updateGeometry();
  resizeEvent(nullptr);
  update();
}

double dashboardFitScale(QWidget* context, const QString& text, const ui::TextStyle& style, double available) {
  const double natural = ui::EmojiText::widthOf(context, text, style);
  const DashboardFitText::Fit fit = DashboardFitText::fitFor(std::ceil(natural), available);
  if (fit.cut) return 0.75;
  double scale = fit.scale;
  // Type does not narrow exactly in proportion to its size: measure the
  // shrunk text and shrink a little more while it still would be cut.
  for (int step = 0; step < 4 && scale < 1 && style.fontSize; ++step) {
    ui::TextStyle shrunk = style;
    shrunk.fontSize = *style.fontSize * scale;
    const double w = std::ceil(ui::EmojiText::widthOf(context, text, shrunk));
    if (w <= available) break;
    scale = std::max(0.75, scale * available / w - 0.005);
  }
  return scale;
}

double dashboardTwoLineScale(QWidget* context, const QString& text, const ui::TextStyle& style, double available) {
  // The split whose longer line is shortest.
  QString longer;
  double best = -1;
  for (qsizetype i = text.indexOf(u' '); i >= 0; i = text.indexOf(u' ', i + 1)) {
    const QString a = text.left(i), b = text.mid(i + 1);
    const double wa = ui::EmojiText::widthOf(context, a, style), wb = ui::EmojiText::widthOf(context, b, style);
    if (best < 0 || std::max(wa, wb) < best) {
      best = std::max(wa, wb);
      longer = wa >= wb ? a : b;
    }
  }
  if (best < 0) return 0;
  const double scale = dashboardFitScale(context, longer, style, available);
  ui::TextStyle shrunk = style;
  if (style.fontSize) shrunk.fontSize = *style.fontSize * scale;
  return std::ceil(ui::EmojiText::widthOf(context, longer, shrunk)) <= available ? scale : 0;
}

DashboardFitText::Fit DashboardFitText::fitFor(double natural, double available) {
  if (natural <= available || natural <= 0) return {1, false};
  if (0.75 * natural > available) return {1, true};
  return {available / natural, false};
}

const ui::TextPainter& DashboardFitText::natural() const {
  return natural_.laid({ui::TextRun{text_, style_}}, 1, textScaleAt(const_cast<DashboardFitText*>(this)));
}

double DashboardFitText::naturalWidth() const { return natural().maxIntrinsicWidth(); }

DashboardFitText::Fit DashboardFitText::fit() const { return fitFor(naturalWidth(), width()); }

QSizeF DashboardFitText::measure(const ui::BoxConstraints& c) const {
  const ui::TextPainter& t = natural();
  return c.constrain(QSizeF(std::ceil(t.maxIntrinsicWidth()), std::ceil(t.size().height())));
}

void DashboardFitText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double scale = textScaleAt(this);
  const Fit f = fit();
  const ui::TextPainter* laid = &natural();
  if (f.cut) {
    const double w = width();
    if (!elided_ || elided_->text != text_ || !(elided_->style == style_) || elided_->scale != scale ||
        elided_->width != w) {
      bool cut = false;
      elided_ = Elided{text_, style_, scale, w, ui::elideToLines(text_, style_, 1, w, scale, &cut)};
    }
    laid = &cut_.laid({ui::TextRun{elided_->shown, style_}}, 1, scale);
  }
  const ui::TextPainter& t = *laid;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  p.translate(rtl ? width() : 0, height() / 2.0);
  p.scale(f.scale, f.scale);
  const double x = rtl ? -t.size().width() : 0;
  t.paint(&p, QPointF(x, -t.size().height() / 2));
}

void DashboardFitText::resizeEvent(QResizeEvent* event) {
  if (event) ui::View::resizeEvent(event);
  setToolTip(fit().cut ? text_ : QString());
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
  if (kept.size() >= kKeptFills) kept.erase(kept.begin());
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
  const QTransform t = painter.deviceTransform();
  // A solid fill over whole device pixels blends as the kept image does;
  // anything else is left to the path.
  const bool kept = t.type() <= QTransform::TxTranslate && whole(t.dx()) && whole(t.dy()) && whole(rect.x()) &&
                    whole(rect.y()) && whole(rect.width()) && whole(rect.height()) && rect.width() > 0 &&
                    rect.height() > 0 && painter.opacity() == 1 &&
                    painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                    painter.testRenderHint(QPainter::Antialiasing);
  if (kept) {
    painter.drawImage(rect.topLeft() - QPointF(1, 1), keptFill(rect.size(), radius, color));
    ++keptDraws_;
    return;
  }
  if (!made_ || rect != rect_ || radius != radius_) {
    path_ = ui::AppShape::all(radius).outerPath(rect);
    rect_ = rect;
    radius_ = radius;
    made_ = true;
  }
  painter.fillPath(path_, color);
}

// ---- fade out -------------------------------------------------------------------------------------

namespace {

constexpr int kFadeExtent = 44;

QLinearGradient fadeGradient(double height) {
  QLinearGradient g(0, 0, 0, height);
  g.setColorAt(0, Qt::black);
  g.setColorAt(DashboardFadeOut::fadeStop(height), Qt::black);
  g.setColorAt(1, Qt::transparent);
  return g;
}

// What of `all` the painter's pass repaints, in its logical coordinates:
// the system clip the window's repaint set (device pixels), or all of it.
QRegion paintedPart(QPainter* p, const QRect& all) {
  const QRegion device = p->paintEngine() ? p->paintEngine()->systemClip() : QRegion();
  bool invertible = false;
  const QTransform toLogical = p->deviceTransform().inverted(&invertible);
  if (device.isEmpty() || !invertible) return all;
  QRegion out;
  // A pixel more on each side: a fractional scale must not lose a row.
  for (const QRect& r : device) out += toLogical.mapRect(QRectF(r)).toAlignedRect().adjusted(-1, -1, 1, 1);
  return out & all;
}

}  // namespace

// The list's own effect: everything above the strip is the list painted as
// it is; the strip is rendered into a pixmap, masked by the gradient and
// drawn over what lies below the list. Input does not see the effect.
class DashboardFadeOut::StripEffect final : public QGraphicsEffect {
 public:
  explicit StripEffect(QWidget* list) : QGraphicsEffect(list), list_(list) {}
  int renders = 0;

 protected:
  void draw(QPainter* p) override {
    const QRect all = list_->rect();
    const QRect strip = fadeStrip(all.size());
    const QRegion dirty = paintedPart(p, all);
    // Rendered, not drawSource(): inside another widget's render() that
    // would place the list twice offset.
    const QRegion above = dirty - strip;
    if (!above.isEmpty()) list_->render(p, above.boundingRect().topLeft(), above, QWidget::DrawChildren);
    if (!dirty.intersects(strip)) return;
    // The whole strip, small as it is: the mask's rounding then never
    // depends on which part was dirty.
    const qreal dpr = p->device() ? p->device()->devicePixelRatio() : 1.0;
    QPixmap pixmap((QSizeF(strip.size()) * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    list_->render(&pixmap, QPoint(), QRegion(strip), QWidget::DrawChildren);
    {
      QPainter mask(&pixmap);
      mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      mask.translate(-strip.topLeft());
      mask.fillRect(strip, QBrush(fadeGradient(all.height())));
    }
    ++renders;
    p->drawPixmap(strip.topLeft(), pixmap);
  }

 private:
  QWidget* list_;
};

DashboardFadeOut::DashboardFadeOut(QWidget* list, QWidget* parent) : ui::View(parent), list_(list) {
  list_->setParent(this);
  effect_ = new StripEffect(list_);
  list_->setGraphicsEffect(effect_);
}

double DashboardFadeOut::fadeStop(double height) {
  if (height <= 0) return 1;
  return std::clamp((height - kFadeExtent) / height, 0.0, 1.0);
}

QRect DashboardFadeOut::fadeStrip(QSize size) {
  const int h = size.height();
  if (h <= 0 || size.width() <= 0) return {};
  // The gradient is drawn from a table of 1024 steps over the whole height:
  // a row within a step of the stop may already fade by one.
  const int margin = 1 + (h + 1023) / 1024;
  const int top = std::max(0, h - kFadeExtent - margin);
  return QRect(0, top, size.width(), h - top);
}

int DashboardFadeOut::stripRenders() const { return effect_->renders; }

QSizeF DashboardFadeOut::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(list_, c); }

void DashboardFadeOut::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  list_->setGeometry(rect());
  effect_->update();
}

}  // namespace quorvex::views
