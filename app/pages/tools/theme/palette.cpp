/*
 * Turns pointer positions, slider moves and typed hex digits into colours, and draws the controls
 * that do so. Palette ties the pickers to one shared colour: a picker reports through its
 * callback, Palette writes the shared value, and that value's listener feeds the result back into
 * whichever picker is alive. Palette also keeps a hue, saturation and brightness triple beside the
 * colour, because greys and black can't carry a hue themselves. The grid and the spectrum share
 * one press-and-drag base, while the hex field stands apart and reports to its own callback. Row
 * positions in the slider panel are summed separately for measuring, placing and painting, so the
 * three sums must agree.
 */
#include "app/pages/tools/theme/palette.h"

#include "app/features/theme/theme_choices.h"
#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/hct/hct.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/text_input/input_border.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/values/segmented_control.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::pages {

namespace {

const AppLocalizations& paletteTexts() { return currentAppLocalizations(); }
QColor paletteQColor(const ui::Color& c) { return c.toQColor(); }

// Brings an angle into one turn: -30 gives 330, 360 gives 0 and 725 gives 5. NaN and infinity
// become 0, so callers can safely cast the result to a sector number.
double wrapHue(double h) {
  if (!std::isfinite(h)) return 0;
  h = std::fmod(h, 360.0);
  return h < 0 ? h + 360 : h;
}

// Always opaque. The clamp absorbs rounding, such as c + m landing just above 1.
ui::Color rgb(double r, double g, double b) {
  auto f = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
  return ui::Color{1, f(r), f(g), f(b)};
}

// The red, green, blue of a hue wedge of chroma c with the second
// largest component x.
ui::Color wedge(double hue, double c, double x, double m) {
  // A tiny negative hue can round to exactly 360 when wrapHue() adds the turn; the % 6 then sends
  // sector 6 back to 0.
  const int sector = static_cast<int>(std::floor(wrapHue(hue) / 60.0)) % 6;
  switch (sector) {
    case 0: return rgb(c + m, x + m, m);
    case 1: return rgb(x + m, c + m, m);
    case 2: return rgb(m, c + m, x + m);
    case 3: return rgb(m, x + m, c + m);
    case 4: return rgb(x + m, m, c + m);
    default: return rgb(c + m, m, x + m);
  }
}

// Hue from the largest channel and the spread delta; a grey has no spread and gets 0. Comparing
// max with == is exact because it is a copy of one of the three. For (1, 0, 0.5) the red branch
// gives -30, which wraps to 330.
double hueOf(double r, double g, double b, double max, double delta) {
  if (delta <= 0) return 0;
  double h;
  if (max == r)
    h = 60 * std::fmod((g - b) / delta, 6.0);
  else if (max == g)
    h = 60 * ((b - r) / delta + 2);
  else
    h = 60 * ((r - g) / delta + 4);
  return wrapHue(h);
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v) { return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

}  // namespace

// ---- colour models ----

Hsv hsvOf(const ui::Color& c) {
  // Black has max 0, so its saturation is set to 0 rather than divided. Example: (0.5, 0.25, 0.25)
  // has delta 0.25 and gives hue 0, saturation 0.5, value 0.5.
  const double r = c.red, g = c.green, b = c.blue;
  const double max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
  return {hueOf(r, g, b, max, delta), max > 0 ? delta / max : 0, max};
}

// Chroma c is the spread between largest and smallest channel, and v - c is the amount added to
// all three. Hue 90 at full saturation and value has c = 1 and x = 0.5, lands in sector 1 and
// gives (0.5, 1, 0).
ui::Color colorOfHsv(const Hsv& hsv) {
  const double s = std::clamp(hsv.saturation, 0.0, 1.0), v = std::clamp(hsv.value, 0.0, 1.0);
  const double c = v * s;
  const double h = hsv.hue >= 360 ? 0 : hsv.hue;
  const double x = c * (1 - std::abs(std::fmod(wrapHue(h) / 60.0, 2.0) - 1));
  return wedge(h, c, x, v - c);
}

Hsl hslOf(const ui::Color& c) {
  const double r = c.red, g = c.green, b = c.blue;
  const double max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
  const double l = (max + min) / 2;
  // The divisor reaches 0 at lightness 0 and 1, where channels within 0..1 have no spread, so the
  // delta test catches both. Example: (0.75, 0.25, 0.25) has lightness 0.5 and saturation 0.5.
  const double s = delta <= 0 ? 0 : delta / (1 - std::abs(2 * l - 1));
  return {hueOf(r, g, b, max, delta), std::clamp(s, 0.0, 1.0), l};
}

ui::Color colorOfHsl(const Hsl& hsl) {
  const double s = std::clamp(hsl.saturation, 0.0, 1.0), l = std::clamp(hsl.lightness, 0.0, 1.0);
  // Chroma peaks at lightness 0.5 and falls to 0 at black and white. Hue 0, saturation 1,
  // lightness 0.75 gives c = 0.5 and a base of 0.5, hence (1, 0.5, 0.5).
  const double c = (1 - std::abs(2 * l - 1)) * s;
  const double x = c * (1 - std::abs(std::fmod(wrapHue(hsl.hue) / 60.0, 2.0) - 1));
  return wedge(hsl.hue, c, x, l - c / 2);
}

// The switch falls at a luminance of about 0.337, well below the middle. The grid uses it to
// choose a black or a white selection ring.
bool countsAsLight(const ui::Color& color) {
  const double l = color.computeLuminance() + 0.05;
  return l * l > 0.15;
}

// ---- grid ----

const std::vector<std::vector<ui::Color>>& gridRows() {
  // Built on first use and kept for the whole run, so the returned reference stays valid and
  // painting, picking and lookup see identical colours.
  static const std::vector<std::vector<ui::Color>> rows = [] {
    std::vector<std::vector<ui::Color>> out;
    std::vector<ui::Color> greys;
    // Tones fall evenly from 100 at column 0 to 0 at column 11. The divisor 11 is kGridColumns - 1
    // and has to follow it.
    for (int i = 0; i < kGridColumns; ++i)
      greys.push_back(ui::Color::fromArgb(ui::Hct::from(0, 0, 100 - i * 100.0 / 11).toInt()));
    out.push_back(std::move(greys));
    const double hues[kGridColumns]{230, 262, 285, 310, 340, 20, 40, 60, 80, 100, 120, 145};
    // Chroma 200 is more than sRGB can show, so HCT lowers it to what each hue and tone allows.
    // Each tone makes one row, from dark at the top to light at the bottom.
    for (double tone : {25, 33, 41, 49, 57, 65, 73, 81, 89}) {
      std::vector<ui::Color> row;
      for (double hue : hues) row.push_back(ui::Color::fromArgb(ui::Hct::from(hue, 200, tone).toInt()));
      out.push_back(std::move(row));
    }
    return out;
  }();
  return rows;
}

// Scans backwards so that the last of several equal cells wins. The match is exact: a colour that
// is merely close to a cell gives no selection, and the grid then draws no ring.
std::optional<GridPick> selectedGridCell(const ui::Color& color) {
  const auto& rows = gridRows();
  for (int r = static_cast<int>(rows.size()) - 1; r >= 0; --r)
    for (int c = kGridColumns - 1; c >= 0; --c)
      if (rows[r][c] == color) return GridPick{r, c};
  return std::nullopt;
}

void paintColorThumb(QPainter& p, QPointF centre, const ui::Color& color, double radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath disc;
  disc.addEllipse(centre, radius, radius);
  ui::BoxShadow shadow;
  shadow.color = ui::kBlack.withAlpha(0.28);
  shadow.offset = QPointF(0, 1);
  // Inverts sigma = 0.57735 * radius + 0.5, which makes the radius about 3.46.
  shadow.blurRadius = (2.5 - 0.5) / 0.57735;  // sigma 2.5
  ui::paintBlurredShape(p, disc, shadow);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(centre, radius, radius);
  p.setBrush(paletteQColor(color));
  // The inset of 3 leaves the white ring: at radius 14 the colour fills a disc of radius 11.
  p.drawEllipse(centre, radius - 3, radius - 3);
  p.restore();
}

// ---- pick area ----

// Claims the pointer on the press itself: no slop, no contest.
class PickArea::Recognizer : public ui::GestureRecognizer {
 public:
  explicit Recognizer(PickArea* area) : area_(area) {}
  void handleEvent(const ui::PointerEvent& e) override {
    if (e.type == ui::PointerEventType::move) {
      // Positions arrive in global coordinates and are mapped here, so a drag can go on outside
      // the area.
      if (area_) area_->pointerMove(area_->mapFromGlobal(e.position));
    } else if (e.type == ui::PointerEventType::up || e.type == ui::PointerEventType::cancel) {
      // A release reports nothing further, since the press and each move have already picked.
      stopTrackingPointer(e.pointer);
    }
  }
  void acceptGesture(int) override {}
  void rejectGesture(int pointer) override { stopTrackingPointer(pointer); }

 protected:
  void addAllowedPointer(const ui::PointerEvent& down) override {
    startTrackingPointer(down.pointer);
    // The pointer is claimed before the first pick, so the contest is settled by the time a
    // callback runs.
    resolvePointer(down.pointer, ui::GestureDisposition::accepted);
    if (area_) area_->pointerDown(area_->mapFromGlobal(down.position));
  }

 private:
  // Turns null when the area is destroyed, so a late event is dropped.
  QPointer<PickArea> area_;
};

PickArea::PickArea(QWidget* parent) : View(parent) {
  setCursor(Qt::PointingHandCursor);
  auto* detector = new ui::GestureDetector(this);
  recognizer_ = &detector->add<Recognizer>(this);
  ui::GestureBinding::instance().installEventFilter();
}

void PickArea::pointerDown(QPointF local) { pointerMove(local); }

// Beyond the edge the drag keeps picking the edge: in a width of 300, x = -12 becomes 0 and x =
// 340 becomes 300. The far edge is included, so picked() must cope with a position equal to the
// size.
void PickArea::pointerMove(QPointF local) {
  const QSizeF size = this->size();
  picked(QPointF(std::clamp(local.x(), 0.0, size.width()), std::clamp(local.y(), 0.0, size.height())), size);
}

// ---- grid view ----

ColorGrid::ColorGrid(ui::Color color, std::function<void(const ui::Color&)> onPick, QWidget* parent)
    : PickArea(parent), color_(color), onPick_(std::move(onPick)) {
  setAccessibleName(paletteTexts().grid());
}

// Doesn't call onPick_, so feeding a picked colour back in from the owner cannot loop.
void ColorGrid::setColor(const ui::Color& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

QSizeF ColorGrid::measure(const ui::BoxConstraints& c) const {
  const double w = c.hasBoundedWidth() ? c.maxWidth : 300;
  // Keeps the cells square: twelve columns by ten rows makes a width of 300 ask for a height of
  // 250.
  return c.constrain(QSizeF(w, w * gridRows().size() / kGridColumns));
}

// Reports the cell's colour but leaves color_ alone; the ring moves once the owner answers with
// setColor().
void ColorGrid::picked(QPointF position, QSizeF size) {
  const auto& rows = gridRows();
  const theme::GridCell cell = theme::gridCellAt(position.x(), position.y(), size.width(), size.height(), kGridColumns,
                                                 static_cast<int>(rows.size()));
  if (onPick_) onPick_(rows[cell.row][cell.column]);
}

void ColorGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF all(rect());
  const auto& rows = gridRows();
  const double cw = all.width() / kGridColumns, ch = all.height() / rows.size();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipPath(ui::roundedSuperellipsePath(all, ui::AppRadius::all(8)));
  // Cell sizes are often fractional, and antialiased edges would leave faint seams between
  // neighbours. Only the rounded clip wants smoothing.
  p.setRenderHint(QPainter::Antialiasing, false);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < kGridColumns; ++c) p.fillRect(QRectF(c * cw, r * ch, cw, ch), paletteQColor(rows[r][c]));
  p.restore();
  if (const auto cell = selectedGridCell(color_)) {
    p.setRenderHint(QPainter::Antialiasing);
    // The inset is half the pen width of 3, which keeps the whole stroke inside the cell.
    const QRectF box = QRectF(cell->column * cw, cell->row * ch, cw, ch).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(countsAsLight(color_) ? Qt::black : Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ui::roundedSuperellipsePath(box, ui::AppRadius::all(4)));
  }
}

// ---- spectrum ----

Spectrum::Spectrum(ui::Color color, std::function<void(const ui::Color&)> onPick, QWidget* parent)
    : PickArea(parent), color_(color), onPick_(std::move(onPick)) {
  setAccessibleName(paletteTexts().spectrum());
}

void Spectrum::setColor(const ui::Color& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

// Prefers the remembered pick while it still belongs to the current colour, because the colour
// alone can lose the position. A pick on the bottom edge is black, whose hue reads as 0, and the
// thumb would jump to the left corner.
QPointF Spectrum::thumbPosition() const {
  if (remembered_ && remembered_->first == color_) return remembered_->second;
  const Hsl hsl = hslOf(color_);
  return {hsl.hue / 360.0, 1 - hsl.lightness};
}

QSizeF Spectrum::measure(const ui::BoxConstraints& c) const {
  const double w = c.hasBoundedWidth() ? c.maxWidth : 300;
  // The ratio 1.2 equals the grid's 12 to 10, so both pickers ask for the same height at the same
  // width.
  return c.constrain(QSizeF(w, w / 1.2));
}

void Spectrum::picked(QPointF position, QSizeF size) {
  // Guards the divisions below; written as a negated test so that it would catch NaN as well.
  if (!(size.width() > 0) || !(size.height() > 0)) return;
  const QPointF n(position.x() / size.width(), position.y() / size.height());
  const ui::Color color = colorOfHsl({theme::spectrumHue(n.x()), 1, 1 - n.y()});
  // Stored before the callback, so that anything the callback sets off already finds the position
  // for this colour.
  remembered_ = std::make_pair(color, n);
  if (onPick_) onPick_(color);
  // Needed even when the colour stays the same: dragging along the black bottom edge moves the
  // thumb, yet setColor() returns early for an equal colour.
  update();
}

void Spectrum::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF all(rect());
  const QPainterPath shape = ui::roundedSuperellipsePath(all, ui::AppRadius::all(8));
  QLinearGradient hues(all.topLeft(), all.topRight());
  for (int i = 0; i <= 6; ++i) hues.setColorAt(i / 6.0, paletteQColor(colorOfHsl({i == 6 ? 0.0 : i * 60.0, 1, 0.5})));
  p.fillPath(shape, hues);
  // Lays lightness over the hues: white fades out towards the middle and black fades in below it.
  // A quarter of the way down, half white over the pure hue matches colorOfHsl() at lightness
  // 0.75.
  QLinearGradient light(all.topLeft(), all.bottomLeft());
  light.setColorAt(0, QColor(255, 255, 255, 255));
  light.setColorAt(0.5, QColor(255, 255, 255, 0));
  light.setColorAt(0.5, QColor(0, 0, 0, 0));
  light.setColorAt(1, QColor(0, 0, 0, 255));
  p.fillPath(shape, light);
  const QPointF at = thumbPosition();
  paintColorThumb(p, QPointF(at.x() * all.width(), at.y() * all.height()), color_, 14);
}

// ---- sliders ----

void GradientSliderShape::paint(QPainter& p, QSizeF size, std::optional<int>, bool, bool rtl, double activation,
                                double value) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track(0, (size.height() - 20) / 2, size.width(), 20);
  const QPainterPath pill = ui::roundedSuperellipsePath(track, ui::AppRadius::all(10));
  // The gradient spans the thumb's travel, 14 in from either end. The minimum of 15 keeps its
  // length above zero in a very narrow slider.
  QLinearGradient g(QPointF(14, 0), QPointF(std::max(15.0, size.width() - 14), 0));
  // Stops are spread evenly, so seven colours stand a sixth apart. A single colour is put at 0,
  // which avoids dividing 0 by 0.
  for (std::size_t i = 0; i < track_.size(); ++i)
    g.setColorAt(track_.size() == 1 ? 0 : double(i) / double(track_.size() - 1), paletteQColor(track_[i]));
  p.fillPath(pill, g);
  p.setPen(QPen(paletteQColor(outline_.withAlpha(0.6 * outline_.alpha)), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(pill);
  const double t = rtl ? 1 - value : value;
  // Here value is a fraction from 0 to 1, not the slider's own unit. In a width of 328, 0.5 puts
  // the centre at 14 + 300 * 0.5 = 164. The radius grows from 14 to 16 with activation.
  paintColorThumb(p, QPointF(14 + (size.width() - 28) * t, size.height() / 2), thumb_, 14 + 2 * activation);
  p.restore();
}

// Compares contents, since restyle() makes new shape objects on each call; a shape of another type
// is never equal.
bool GradientSliderShape::equals(const ui::SliderShape& other) const {
  const auto* o = dynamic_cast<const GradientSliderShape*>(&other);
  return o && o->track_ == track_ && o->outline_ == outline_ && o->thumb_ == thumb_;
}

namespace {

// Seven stops at 60 degree steps, starting and ending on red. Shared by all panels, because this
// track ignores the current saturation and brightness.
const std::vector<ui::Color>& hueTrack() {
  static const std::vector<ui::Color> hues = [] {
    std::vector<ui::Color> out;
    for (int i = 0; i <= 6; ++i) out.push_back(colorOfHsv({i == 6 ? 0.0 : i * 60.0, 1, 1}));
    return out;
  }();
  return hues;
}

// The gap between rows and the gap between a label and its slider. measure(), place() and
// paintEvent() all step by them.
constexpr double kSliderGap = 20, kLabelGap = 10;

ui::TextStyle labelStyle(QWidget* w, bool emphasized) {
  ui::TextStyle s = ui::textStyleOf(w, ui::AppTextStyle::subheadline, emphasized);
  // Equal-width digits keep the value text from jittering while a slider is dragged.
  if (!emphasized) s = ui::toTabular(s);
  s.color = ui::colorScheme(w)->onSurfaceVariant;
  return s;
}

}  // namespace

HsvSliders::HsvSliders(Hsv hsv, std::function<void(const Hsv&)> onChanged, QWidget* parent)
    : View(parent), hsv_(hsv), onChanged_(std::move(onChanged)) {
  for (int i = 0; i < 3; ++i) {
    auto* s = new ui::Slider(this);
    s->setRange(0, i == 0 ? 360 : 1);
    s->setOnChanged([this, i](double v) { change(i, v); });
    sliders_.push_back(s);
  }
  scope_ = new ui::SurfaceScope(this, ui::SurfaceLevel::card);
  // restyle() indexes all three sliders, so it can only run after the loop.
  restyle();
}

// Reports a changed copy and leaves hsv_ as it is; the panel takes on the new state when the owner
// calls setHsv().
void HsvSliders::change(int index, double value) {
  Hsv next = hsv_;
  (index == 0 ? next.hue : index == 1 ? next.saturation : next.value) = value;
  if (onChanged_) onChanged_(next);
}

void HsvSliders::setHsv(const Hsv& hsv) {
  if (hsv == hsv_) return;
  hsv_ = hsv;
  restyle();
  update();
}

// Hue 207.6 shows as 208° and a saturation of 0.496 as 50%. A hue of 359.7 shows as 360°, not 0°.
QString HsvSliders::valueText(int index) const {
  if (index == 0) return QString::number(roundHalfAway(hsv_.hue)) + QStringLiteral("°");
  return QString::number(roundHalfAway((index == 1 ? hsv_.saturation : hsv_.value) * 100)) + QStringLiteral("%");
}

void HsvSliders::dependenciesChanged() {
  // The panel is one level above what it stands on, and says so below.
  if (parentWidget()) scope_->setLevel(ui::raisedSurfaceLevel(parentWidget()));
  // The shapes hold copies of their colours, so a new scheme reaches them only by being rebuilt.
  restyle();
  View::dependenciesChanged();
}

void HsvSliders::restyle() {
  const ui::ColorSchemePtr scheme = ui::colorScheme(this);
  const ui::Color current = colorOfHsv(hsv_);
  const ui::Color outline = scheme ? scheme->outlineVariant : ui::kBlack;
  const ui::Color thumbs[3]{colorOfHsv({hsv_.hue, 1, 1}), current, current};
  // Each track previews its slider's range with the other components held. For hue 0, saturation
  // 0.5, value 1, the saturation track runs from white to red and the brightness track from black
  // to (1, 0.5, 0.5).
  const std::vector<ui::Color> tracks[3]{hueTrack(),
                                         {colorOfHsv({hsv_.hue, 0, hsv_.value}), colorOfHsv({hsv_.hue, 1, hsv_.value})},
                                         {colorOfHsv({hsv_.hue, hsv_.saturation, 0}),
                                          colorOfHsv({hsv_.hue, hsv_.saturation, 1})}};
  const double values[3]{hsv_.hue, hsv_.saturation, hsv_.value};
  for (int i = 0; i < 3; ++i) {
    sliders_[i]->setShape(std::make_shared<GradientSliderShape>(tracks[i], outline, thumbs[i]));
    sliders_[i]->setValue(values[i]);
    sliders_[i]->update();
  }
}

namespace {
double lineHeight(QWidget* w) {
  ui::TextPainter tp({{QStringLiteral("Hg"), labelStyle(w, true)}}, 1, ui::mediaSettingsOf(w).textScale);
  tp.layout();
  return tp.size().height();
}
}  // namespace

QSizeF HsvSliders::measure(const ui::BoxConstraints& c) const {
  const double w = c.hasBoundedWidth() ? c.maxWidth : 300;
  auto* self = const_cast<HsvSliders*>(this);
  const double row = lineHeight(self) + kLabelGap + sliders_[0]->controlHeight();
  // Top padding 16, three rows, the two gaps between them and bottom padding 20.
  return c.constrain(QSizeF(w, 16 + 3 * row + 2 * kSliderGap + 20));
}

void HsvSliders::layoutChildren() { place(); }

void HsvSliders::place() {
  const double line = lineHeight(this);
  double y = 16;
  for (ui::Slider* s : sliders_) {
    y += line + kLabelGap;
    // Below a width of 32 the side margins use up everything, and the slider gets width 0 instead
    // of a negative one.
    s->setGeometry(QRectF(16, y, std::max(0.0, width() - 32.0), s->controlHeight()).toRect());
    y += s->controlHeight() + kSliderGap;
  }
}

void HsvSliders::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::ColorSchemePtr scheme = ui::colorScheme(this);
  p.fillPath(ui::roundedSuperellipsePath(QRectF(rect()), ui::AppRadius::all(24)),
             paletteQColor(ui::colorOf(scope_->level(), *scheme)));
  const QString labels[3]{paletteTexts().hue(), paletteTexts().saturation(), paletteTexts().brightness()};
  const double line = lineHeight(this);
  const double scale = ui::mediaSettingsOf(this).textScale;
  double y = 16;
  for (int i = 0; i < 3; ++i) {
    ui::TextPainter value({{valueText(i), labelStyle(this, false)}}, 1, scale);
    // The value is laid out first because the label gets what it leaves. In a width of 328 with a
    // value 40 wide, the label has 328 - 32 - 40 - 8 = 248.
    value.layout();
    ui::TextPainter label({{labels[i], labelStyle(this, true)}}, 1, scale);
    label.layout(std::max(0.0, width() - 32 - value.size().width() - 8));
    const bool rtl = isRightToLeft();
    label.paint(&p, QPointF(rtl ? width() - 16 - label.size().width() : 16, y));
    value.paint(&p, QPointF(rtl ? 16 : width() - 16 - value.size().width(), y));
    // Must advance exactly as place() does, or the labels drift away from their sliders.
    y += line + kLabelGap + sliders_[i]->controlHeight() + kSliderGap;
  }
}

// ---- palette ----

Palette::Palette(ColorValue* color, PaletteMode mode, QWidget* parent)
    : View(parent), color_(color), mode_(mode), grow_(this, {.value = 1, .duration = std::chrono::milliseconds(250)}) {
  hsv_ = hsvOf(color_->value());
  segments_ = new ui::SegmentedControl<PaletteMode>(this);
  segments_->setSegments({{PaletteMode::grid, paletteTexts().grid()},
                          {PaletteMode::spectrum, paletteTexts().spectrum()},
                          {PaletteMode::sliders, paletteTexts().sliders()}});
  segments_->setSelected(mode_);
  segments_->onChanged = [this](const PaletteMode& m) { setMode(m); };
  listener_ = color_->addListener([this] { syncHsv(); }, this);
  // Each step changes the height that measure() returns, so the parent layout has to be told as
  // well as the children moved.
  grow_.addListener(
      [this] {
        place();
        updateGeometry();
      },
      this);
  buildPicker();
}

Palette::~Palette() {
  // The colour outlives the palette, so the callback that captured this has to be removed.
  if (listener_ >= 0) color_->removeListener(listener_);
}

void Palette::setMode(PaletteMode mode, bool animate) {
  if (mode == mode_) return;
  // Read before buildPicker() deletes the old picker; this is the height the animation starts
  // from.
  fromHeight_ = picker_ ? picker_->height() : 0;
  mode_ = mode;
  segments_->setSelected(mode_);
  buildPicker();
  if (animate)
    grow_.forward(0);
  else
    grow_.setValue(1);
  place();
  updateGeometry();
}

void Palette::syncHsv() {
  const ui::Color c = color_->value();
  // Keeps hsv_ as long as it still produces the colour. With hue 200 and saturation 0 the colour
  // is a grey, and hsvOf() would reset the hue to 0 and make the slider jump.
  if (colorOfHsv(hsv_) != c) hsv_ = hsvOf(c);
  if (auto* g = dynamic_cast<ColorGrid*>(picker_)) g->setColor(c);
  if (auto* s = dynamic_cast<Spectrum*>(picker_)) s->setColor(c);
  if (auto* h = dynamic_cast<HsvSliders*>(picker_)) h->setHsv(hsv_);
}

// Only writes the shared value; the picker is refreshed through the listener and syncHsv().
void Palette::pick(const ui::Color& color) { color_->setValue(color); }

void Palette::pickHsv(const Hsv& hsv) {
  // Set before the colour, so that syncHsv() finds a matching triple and doesn't derive a new one.
  hsv_ = hsv;
  color_->setValue(colorOfHsv(hsv));
  // The colour may be unchanged (hue of a grey): the sliders still move.
  if (auto* h = dynamic_cast<HsvSliders*>(picker_)) h->setHsv(hsv_);
}

void Palette::buildPicker() {
  // Deletes the picker at once, so this must not be reached from the picker's own callbacks. The
  // constructor and setMode() are its callers.
  delete picker_;
  const ui::Color c = color_->value();
  switch (mode_) {
    case PaletteMode::grid: picker_ = new ColorGrid(c, [this](const ui::Color& v) { pick(v); }, this); break;
    case PaletteMode::spectrum: picker_ = new Spectrum(c, [this](const ui::Color& v) { pick(v); }, this); break;
    // Gets the kept triple rather than the colour, so the hue of a grey survives a change of mode.
    case PaletteMode::sliders: picker_ = new HsvSliders(hsv_, [this](const Hsv& v) { pickHsv(v); }, this); break;
  }
  // Qt leaves a child hidden when it is added to a parent that is already visible.
  picker_->show();
}

double Palette::pickerHeight(double width) const {
  const double target = ui::measureWidget(picker_, ui::BoxConstraints{width, width, 0, 1e9}).height();
  if (!grow_.isAnimating()) return target;
  const double t = ui::Curves::easeOutCubic()->transform(grow_.value());
  // Blends the old height into the new: going from 250 to 350, an eased t of 0.5 gives 300.
  return fromHeight_ + (target - fromHeight_) * t;
}

QSizeF Palette::measure(const ui::BoxConstraints& c) const {
  const double w = c.hasBoundedWidth() ? c.maxWidth : 320;
  const double seg = ui::measureWidget(segments_, ui::BoxConstraints::loose(QSizeF(w, 1e6))).height();
  return c.constrain(QSizeF(w, seg + 16 + pickerHeight(w)));
}

void Palette::place() {
  const double w = width();
  // Measured as in measure(), so the picker starts where the reported height assumes it does.
  const double seg = ui::measureWidget(segments_, ui::BoxConstraints::loose(QSizeF(w, 1e6))).height();
  segments_->setGeometry(QRectF(0, 0, w, seg).toRect());
  // Anchored at the top: the picker has its full height, the area clips it.
  const double full = ui::measureWidget(picker_, ui::BoxConstraints{w, w, 0, 1e9}).height();
  picker_->setGeometry(QRectF(0, seg + 16, w, full).toRect());
}

// ---- hex field ----

namespace {

// Hex digits only, six at most, upper case; the caret keeps its place
// among the digits kept.
ui::TextEditingValue hexEdit(const ui::TextEditingValue&, const ui::TextEditingValue& next) {
  ui::TextEditingValue out;
  out.text = theme::filterHexInput(next.text);
  if (next.selection.isValid()) {
    // Filters the text before the offset and counts what is left. In "12g4" with the caret after
    // the g, the prefix keeps "12" and the caret lands at 2.
    auto kept = [&](int offset) {
      return std::min<int>(out.text.size(), theme::filterHexInput(next.text.left(offset)).size());
    };
    out.selection = {kept(next.selection.base), kept(next.selection.extent)};
  }
  return out;
}

}  // namespace

HexColorField::HexColorField(ui::Color color, std::function<void(const ui::Color&)> onChanged, QWidget* parent)
    : View(parent), onChanged_(std::move(onChanged)), controller_(theme::hexDigits(color.toArgb())) {
  ui::TextFieldArgs args;
  // The field starts with the digits: its decoration knows it is not empty.
  args.controller = &controller_;
  ui::InputDecoration d;
  d.hintText = paletteTexts().hex();
  d.prefixText = QStringLiteral("#");
  d.filled = true;
  d.border = ui::AppInputBorder::make(ui::BorderSide::none(), ui::AppRadius::all(1000));
  d.contentPadding = ui::InputPadding::fromStart(16, 12, 16, 12);
  args.decoration = d;
  args.textCapitalization = ui::TextCapitalization::characters;
  args.style = ui::toTabular(ui::TextStyle{});
  args.autocorrect = false;
  args.enableSuggestions = false;
  args.inputFormatters = {ui::textInputFormatter(hexEdit)};
  args.onChanged = [this](const QString& text) {
    // Parsing fails while the digits are incomplete, so half-typed input never reaches the owner.
    if (const auto argb = theme::parseHexColor(text); argb && onChanged_) onChanged_(ui::Color::fromArgb(*argb));
  };
  field_ = new ui::TextField(std::move(args), this);
}

// The field uses the controller: it goes first.
HexColorField::~HexColorField() { delete field_; }

QString HexColorField::text() const { return field_->text(); }

void HexColorField::setColor(const ui::Color& color) {
  const std::uint32_t rgb = color.toArgb() & 0xFFFFFFu;
  // Leaves the text and caret alone when the field already shows this colour, as when a typed
  // colour comes back from the owner. Alpha is masked out of the comparison. Text that doesn't
  // parse is replaced.
  if (const auto shown = theme::parseHexColor(field_->text()); shown && (*shown & 0xFFFFFFu) == rgb) return;
  const QString digits = theme::hexDigits(color.toArgb());
  field_->controller().setValue({digits, ui::TextSelection::collapsed(static_cast<int>(digits.size()))});
}

QSizeF HexColorField::measure(const ui::BoxConstraints& c) const { return ui::measureWidget(field_, c); }

void HexColorField::layoutChildren() { field_->setGeometry(rect()); }

}  // namespace quorvex::pages
