// Surfaces: the four levels in light and dark, a floating (elevated) panel,
// ink, tint and no-visual press surfaces, a focus ring and, under a theme
// that names Android, press sparkles. Side by side when wide, stacked when
// narrow. Tab moves a live focus ring; clicking shows the presses.
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/press_sparkles.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "tools/toolkit_gallery/gallery_pages.h"
#include "tools/toolkit_gallery/theme_pair.h"

#include <QPainter>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::gallery {
namespace {

// Builds the surfaces page twice over, once per brightness, and writes the look of its widgets to
// JSON. SurfacesHalf creates its widgets in the constructor under a theme of its own, and layoutAt
// holds the geometry rules that both heightFor and resizeEvent use. Tiles take their colour from
// the nearest theme above them, so the same level can look different inside the floating panel,
// where an elevated theme is installed. dumpSurfaces recognises widgets by their dynamic type and
// reads colours, look and press state from them.
constexpr ui::Argb kSurfacesSeed = 0xFF3F7F5F;
constexpr double kSurfacesPad = 16;
constexpr double kSurfacesGap = 10;
constexpr double kSurfacesWideFrom = 760;

// One line of text in the ambient default style (or a given role colour).
class SurfacesLabel : public ui::View {
 public:
  SurfacesLabel(QString text, ui::AppTextStyle style, QWidget* parent = nullptr)
      : ui::View(parent), text_(std::move(text)), style_(style) {
    // Clicks on the text must reach the press surface below it, so the label lets mouse events
    // through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Asks for a repaint only; the label keeps the geometry its parent last gave it.
  void setText(QString text) {
    text_ = std::move(text);
    update();
  }
  // One painter per line of the text.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    // Width is that of the widest line and height is the sum of the lines, each rounded up. Lines
    // of 40.2 x 15.5 and 52.7 x 15.5 give 53 x 32. An empty text still counts as one empty line,
    // because split returns one entry for it.
    QSizeF size(0, 0);
    for (const QString& line : text_.split('\n')) {
      ui::TextPainter t({ui::TextRun{line, styleNow()}}, 1);
      t.layout();
      size = QSizeF(std::max(size.width(), std::ceil(t.size().width())), size.height() + std::ceil(t.size().height()));
    }
    return c.constrain(size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    double y = 0;
    // Must lay out lines as measure does, with the same rounding up of heights, or the last line
    // would drift out of the measured box.
    for (const QString& line : text_.split('\n')) {
      ui::TextPainter t({ui::TextRun{line, styleNow()}}, 1);
      t.layout();
      t.paint(&p, QPointF(0, y));
      y += std::ceil(t.size().height());
    }
  }

 private:
  // Resolved anew for each measure and paint, so nothing cached can go stale when the theme
  // changes. The colour of the text style is replaced by onSurface.
  ui::TextStyle styleNow() const {
    const ui::ThemePtr theme = ui::Theme::peek(this);
    ui::TextStyle s = ui::textStyleOf(*theme, style_);
    s.color = theme->colorScheme()->onSurface;
    return s;
  }
  QString text_;
  ui::AppTextStyle style_;
};

// A child centred in its parent's full size.
void surfacesCentre(QWidget* child, QSizeF box) {
  // Loose constraints let the child take its own size up to the box. A 53 x 32 label in a 120 x 64
  // box lands at (33.5, 16) before toRect rounds to whole pixels.
  const QSizeF s = ui::measureWidget(child, ui::BoxConstraints::loose(box));
  child->setGeometry(QRectF(QPointF((box.width() - s.width()) / 2, (box.height() - s.height()) / 2), s).toRect());
}

// A swatch of one surface level, labelled with the level's name and the colour it resolves to. It
// reads the theme in its constructor, so the parent must already carry the right theme when a tile
// is made.
class SurfacesTile : public ui::Surface {
 public:
  SurfacesTile(QWidget* parent, ui::SurfaceLevel level, const QString& name)
      : ui::Surface(parent), level_(level) {
    setObjectName(name);
    label_ = new SurfacesLabel(QString(), ui::AppTextStyle::footnote);
    setChild(new QWidget());
    // The label is made without a parent and moves into the content widget once setChild has
    // installed that widget.
    label_->setParent(child());
    refresh();
  }
  ui::SurfaceLevel level() const { return level_; }
  void refresh() {
    // The colour is copied into the surface as a fixed value, so it has to be looked up again
    // whenever the theme changes; dependenciesChanged does that.
    const ui::Color c = ui::colorOf(level_, *ui::Theme::peek(this)->colorScheme());
    setColor(c);
    // A hairline so that a level with the colour of what lies below still
    // shows where it is.
    setShape(ui::AppShape::all(14).withSide(
        {ui::Theme::peek(this)->colorScheme()->outlineVariant, 1, ui::BorderStyle::solid, -1}));
    // Cuts the enum prefix, so "SurfaceLevel.card" becomes "card". This relies on toString
    // starting with that prefix.
    const std::string name = ui::toString(level_).substr(std::string("SurfaceLevel.").size());
    label_->setText(QString::fromStdString(name + "\n" + c.hex()));
  }

 protected:
  void dependenciesChanged() override {
    ui::Surface::dependenciesChanged();
    refresh();
  }
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    surfacesCentre(label_, size());
  }

 private:
  ui::SurfaceLevel level_;
  SurfacesLabel* label_;
};

// Makes one press surface of the gallery; the callers differ in name, text and look. The scheme is
// passed in and its colours are copied, so these buttons do not follow a later change of scheme by
// themselves.
ui::PressSurface* surfacesButton(QWidget* parent, const QString& name, const QString& text, ui::PressLook look,
                                 const ui::ColorScheme& scheme) {
  auto* b = new ui::PressSurface(parent);
  b->setObjectName(name);
  b->setLook(look);
  b->setColor(scheme.isDark() ? scheme.surfaceContainerHigh : scheme.surfaceBright);
  b->setShape(ui::AppShape::all(12));
  // Minimum and maximum width, then minimum and maximum height. The 112 x 44 minimum equals the
  // cell that layoutAt gives these buttons.
  b->setMinimum({112, ui::BoxConstraints::kInfinity, 44, ui::BoxConstraints::kInfinity});
  b->setPadding(QMarginsF(12, 8, 12, 8));
  b->setHoverTint(true);
  // An empty handler: a press shows its visuals and does nothing else.
  b->setOnPressed([] {});
  b->setChild(new SurfacesLabel(text, ui::AppTextStyle::subheadline));
  return b;
}

// A sparkle held at 30 % of its run, so a still picture shows one.
class SurfacesSparklePreview : public ui::Surface {
 public:
  SurfacesSparklePreview(QWidget* parent, const QString& name) : ui::Surface(parent) {
    setObjectName(name);
    setShape(ui::AppShape::all(12));
  }
  // Same size as a press button, so the preview fits the same flow cells.
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(112, 44)); }

 protected:
  void paintEvent(QPaintEvent* e) override {
    ui::Surface::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto scheme = ui::Theme::peek(this)->colorScheme();
    const QRectF r(rect());
    // The clip repeats the shape's radius of 12, which keeps the sparkle inside the rounded
    // corners.
    p.setClipPath(ui::AppShape::all(12).outerPath(r));
    // The origin lies at 30 % of the width and 60 % of the height: (33.6, 26.4) in a 112 x 44
    // cell. Nothing here depends on a clock, so a repaint at the same size and theme asks for the
    // same sparkle.
    const auto u = ui::sparkleUniforms(r.size(), QPointF(r.width() * 0.3, r.height() * 0.6), 0.12, 321.0,
                                       scheme->onSurface.withAlpha(0.3));
    if (ui::sparkleRenderer() == ui::SparkleRenderer::gpu) {
      QImage img = ui::renderSparkleOnGpu(r.size().toSize(), u);
      // When the GPU yields no image, the plain surface painted above is what remains visible.
      if (!img.isNull()) p.drawImage(QPointF(0, 0), img);
    } else {
      ui::paintSparkleOnCpu(p, r.size(), u);
    }
  }
};

class SurfacesHalf : public ui::Surface {
 public:
  SurfacesHalf(QWidget* parent, ui::Brightness b) : ui::Surface(parent), dark_(b == ui::Brightness::dark) {
    const auto scheme = ui::seededColorScheme(b, kSurfacesSeed);
    // Only the dark half names an elevated scheme; the light one passes null.
    theme_ = ui::ThemeData::make({.colorScheme = scheme, .elevatedColorScheme = dark_ ? ui::elevated(scheme) : nullptr});
    // Has to come before the children, since tiles and labels look up the theme from their own
    // place in the widget tree.
    new ui::Theme(this, theme_);
    setColor(theme_->scaffoldBackgroundColor());
    // Prefix of the object names, which keeps the widgets of the two halves apart:
    // "light.press.ink" and "dark.press.ink".
    const QString p = dark_ ? "dark." : "light.";
    setChild(new QWidget());
    QWidget* c = child();
    title_ = new SurfacesLabel(dark_ ? "Dark · surface levels" : "Light · surface levels", ui::AppTextStyle::headline, c);
    for (ui::SurfaceLevel level : {ui::SurfaceLevel::page, ui::SurfaceLevel::card, ui::SurfaceLevel::block,
                                   ui::SurfaceLevel::inset}) {
      const std::string name = ui::toString(level).substr(std::string("SurfaceLevel.").size());
      levels_.push_back(new SurfacesTile(c, level, p + "level." + QString::fromStdString(name)));
    }
    // A floating panel: the same levels one step lifted (dark only).
    floating_ = new ui::Surface(c);
    floating_->setObjectName(p + "elevated");
    floating_->setShape(ui::AppShape::all(18).withSide({scheme->outlineVariant, 1, ui::BorderStyle::solid, -1}));
    auto* floatingBody = new QWidget();
    floating_->setChild(floatingBody);
    // Installed on the body before the tiles are made, so that they resolve their levels against
    // the elevated scheme. The panel's own surface sits above this theme and gets its colour from
    // updateEffects instead.
    new ui::ElevatedSurfaceTheme(floatingBody);
    floatingTitle_ = new SurfacesLabel("Floating panel (elevated)", ui::AppTextStyle::footnote, floatingBody);
    for (ui::SurfaceLevel level : {ui::SurfaceLevel::page, ui::SurfaceLevel::card, ui::SurfaceLevel::block}) {
      const std::string name = ui::toString(level).substr(std::string("SurfaceLevel.").size());
      floatingLevels_.push_back(new SurfacesTile(floatingBody, level, p + "elevated." + QString::fromStdString(name)));
    }
    pressTitle_ = new SurfacesLabel("Press surfaces", ui::AppTextStyle::headline, c);
    presses_.push_back(surfacesButton(c, p + "press.ink", "Ink", ui::PressLook::ink, *scheme));
    presses_.push_back(surfacesButton(c, p + "press.tint", "Tint", ui::PressLook::tint, *scheme));
    presses_.push_back(surfacesButton(c, p + "press.none", "No visual", ui::PressLook::none, *scheme));
    auto* ring = surfacesButton(c, p + "focusRing", "Focus ring", ui::PressLook::ink, *scheme);
    // The ring is set as a fixed side, so this button shows it without holding the focus.
    ring->setSide(ui::focusRingSide(*scheme));
    presses_.push_back(ring);
    // Sparkles show only under a theme whose platform is Android.
    auto* android = new QWidget(c);
    // A host widget of its own carries the Android theme, so the platform change reaches the
    // sparkles button and not its neighbours.
    new ui::Theme(android, ui::ThemeData::make({.colorScheme = scheme, .platform = ui::TargetPlatform::android}));
    sparkle_ = surfacesButton(android, p + "press.sparkles", "Sparkles", ui::PressLook::ink, *scheme);
    sparkleHost_ = android;
    // Paints its sparkle itself and therefore sits outside the Android host.
    preview_ = new SurfacesSparklePreview(c, p + "sparklePreview");
    preview_->setColor(scheme->isDark() ? scheme->surfaceContainerHigh : scheme->surfaceBright);
    updateEffects();
  }

  // Runs the layout without moving a widget, so it can be asked about widths the half does not
  // have.
  double heightFor(double width) const { return layoutAt(width, false); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::Surface::resizeEvent(e);
    layoutAt(width(), true);
  }

 private:
  void updateEffects() { floating_->setColor(ui::colorOf(ui::SurfaceLevel::page, *ui::elevated(theme_)->colorScheme())); }

  // Places (when `apply`) and measures everything for a half `width` wide.
  double layoutAt(double width, bool apply) const {
    // The floor of 120 keeps cells from collapsing; below a width of 152 the content is wider than
    // the space between the pads.
    const double inner = std::max(120.0, width - 2 * kSurfacesPad);
    double y = kSurfacesPad;
    auto place = [apply](QWidget* w, QRectF r) {
      if (apply) w->setGeometry(r.toRect());
    };
    auto line = [&](QWidget* w) {
      const QSizeF s = ui::measureWidget(w, ui::BoxConstraints{0, inner, 0, ui::BoxConstraints::kInfinity});
      place(w, QRectF(kSurfacesPad, y, inner, s.height()));
      y += s.height() + kSurfacesGap;
    };
    // Fixed-size items left to right, wrapping.
    auto flow = [&](const std::vector<QWidget*>& items, QSizeF cell) {
      double x = kSurfacesPad;
      for (QWidget* w : items) {
        // The first test keeps a cell wider than the row from wrapping forever onto empty rows.
        // With inner 448 and cells of 112, x runs 16, 138, 260, 382; the fourth would end at 494,
        // past 464, so it wraps. Six cells then take two rows.
        if (x > kSurfacesPad && x + cell.width() > kSurfacesPad + inner) {
          x = kSurfacesPad;
          y += cell.height() + kSurfacesGap;
        }
        place(w, QRectF(x, y, cell.width(), cell.height()));
        x += cell.width() + kSurfacesGap;
      }
      y += cell.height() + kSurfacesGap;
    };
    line(title_);
    // Four tiles share the row: inner 448 gives (448 - 30) / 4 = 104.5. On narrow halves the
    // minimum of 72 takes over and flow wraps the tiles.
    const double tile = std::clamp((inner - 3 * kSurfacesGap) / 4, 72.0, 120.0);
    flow({levels_.begin(), levels_.end()}, QSizeF(tile, 64));
    // The floating panel holds its own title and a row of lifted levels.
    const double panelTop = y;
    // The panel repeats the wrapping by arithmetic, because its height is needed before its tiles
    // are placed. Inner 200 gives 49.3, raised to 64; two fit per row, so three tiles need two
    // rows.
    const double ftile = std::clamp((inner - 2 * kSurfacesPad - 2 * kSurfacesGap) / 3, 64.0, 110.0);
    const int perRow = std::max(1, static_cast<int>((inner - 2 * kSurfacesPad + kSurfacesGap) / (ftile + kSurfacesGap)));
    // Division rounded up. The 3 must match the number of levels put into floatingLevels_.
    const int rows = (3 + perRow - 1) / perRow;
    // Top inset 12, title 20 and gap 8 make the 40 at which the tile rows start below; the last
    // row drops its gap before the bottom inset. Two rows give 174.
    const double panelHeight = 12 + 20 + 8 + rows * (56 + kSurfacesGap) - kSurfacesGap + 12;
    place(floating_, QRectF(kSurfacesPad, panelTop, inner, panelHeight));
    if (apply) {
      // From here positions are relative to the panel's body, so panelTop does not appear in them.
      floating_->child()->setGeometry(QRect(0, 0, static_cast<int>(inner), static_cast<int>(panelHeight)));
      floatingTitle_->setGeometry(QRectF(kSurfacesPad, 12, inner - 2 * kSurfacesPad, 20).toRect());
      for (std::size_t i = 0; i < floatingLevels_.size(); ++i) {
        const int col = static_cast<int>(i) % perRow, row = static_cast<int>(i) / perRow;
        floatingLevels_[i]->setGeometry(
            QRectF(kSurfacesPad + col * (ftile + kSurfacesGap), 40 + row * (56 + kSurfacesGap), ftile, 56).toRect());
      }
    }
    y += panelHeight + kSurfacesPad;
    line(pressTitle_);
    std::vector<QWidget*> presses(presses_.begin(), presses_.end());
    presses.push_back(sparkleHost_);
    presses.push_back(preview_);
    flow(presses, QSizeF(112, 44));
    // Reads the host's size, so it must follow the flow that sets it.
    if (apply) sparkle_->setGeometry(QRect(QPoint(0, 0), sparkleHost_->size()));
    // Swaps the gap left after the last row for the bottom padding.
    return y - kSurfacesGap + kSurfacesPad;
  }

  bool dark_;
  ui::ThemePtr theme_;
  SurfacesLabel* title_;
  std::vector<SurfacesTile*> levels_;
  ui::Surface* floating_;
  SurfacesLabel* floatingTitle_;
  std::vector<SurfacesTile*> floatingLevels_;
  SurfacesLabel* pressTitle_;
  std::vector<ui::PressSurface*> presses_;
  // Kept out of presses_ because flow places its host, not the button itself.
  ui::PressSurface* sparkle_;
  QWidget* sparkleHost_;
  SurfacesSparklePreview* preview_;
};

}  // namespace

QWidget* makeSurfacesPage() { return namedPairPage<SurfacesHalf>(960, kSurfacesWideFrom); }

// Adds the fields that fit the widget's type; a widget that is neither kind of surface leaves the
// output as it was.
void dumpSurfaces(const QWidget* w, nlohmann::ordered_json& out) {
  if (const auto* s = dynamic_cast<const ui::Surface*>(w)) {
    if (const auto* tile = dynamic_cast<const SurfacesTile*>(w)) out["level"] = ui::toString(tile->level());
    // The colour is optional, so the key is missing for a surface that has none.
    if (s->color()) out["color"] = s->color()->hex();
    out["brightness"] = ui::toString(ui::Theme::peek(w)->brightness());
    if (s->elevation() > 0) out["elevation"] = s->elevation();
    if (dynamic_cast<const SurfacesSparklePreview*>(w))
      out["renderer"] = ui::sparkleRenderer() == ui::SparkleRenderer::gpu ? "gpu" : "cpu";
    return;
  }
  if (const auto* b = dynamic_cast<const ui::PressSurface*>(w)) {
    out["look"] = ui::toString(b->look());
    out["color"] = b->fill().hex();
    out["brightness"] = ui::toString(b->brightness());
    out["enabled"] = b->enabled();
    out["pressed"] = b->pressValue();
    out["focused"] = b->isFocused();
    out["focusRing"] = b->side().paints();
    // Derived from platform and look, not from a running effect: the ink button under the Android
    // host reports true, a tint button would report false there.
    out["sparkles"] = ui::Theme::peek(w)->platform() == ui::TargetPlatform::android && b->look() == ui::PressLook::ink;
  }
}

}  // namespace quorvex::gallery
