#include "app/pages/dashboard/start_toggle.h"

#include "app/l10n/app_localizations.h"
#include "app/providers/actions/common_action.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/layout/elastic_press.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/shapes/morph.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/app_glyphs.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QImage>
#include <QPainter>
#include <QResizeEvent>

#include <chrono>
#include <cmath>
#include <numbers>

namespace quorvex::pages {

using namespace std::chrono_literals;
using ui::shapes::MaterialShapes;

namespace {

const ui::shapes::Morph& startMorph() {
  static const ui::shapes::Morph morph(MaterialShapes::circle(), MaterialShapes::cookie9Sided());
  return morph;
}

const ui::CurvePtr& easeOutBack() {
  static const ui::CurvePtr c = std::make_shared<ui::Cubic>(0.175, 0.885, 0.32, 1.275);
  return c;
}

const ui::CurvePtr& easeInCubic() {
  static const ui::CurvePtr c = std::make_shared<ui::Cubic>(0.55, 0.055, 0.675, 0.19);
  return c;
}

const ui::GlyphPtr& noNetworkGlyph() {
  static const ui::GlyphPtr g = std::make_shared<const ui::Glyph>(ui::Glyph{{
      ui::pathData(ui::GlyphRole::line, "M3.32 9.56 A13.5 13.5 0 0 1 6.15 7.73"),
      ui::pathData(ui::GlyphRole::line, "M10.75 6.46 A13.5 13.5 0 0 1 20.68 9.56"),
      ui::pathData(ui::GlyphRole::line, "M6.54 13.39 A8.5 8.5 0 0 1 10.56 11.52"),
      ui::pathData(ui::GlyphRole::line, "M15.27 12.05 A8.5 8.5 0 0 1 17.46 13.39"),
      ui::circle(ui::GlyphRole::line, 12, 18.6, 1.7, true),
      ui::polyline(ui::GlyphRole::line, {{4.5, 3}, {20.5, 19}}),
  }});
  return g;
}

QTransform morphTransform(double progress, QSizeF size) {
  QTransform t;
  t.translate(size.width() / 2, size.height() / 2);
  t.rotateRadians(progress * 2 * std::numbers::pi / 9);
  t.scale(size.width(), size.height());
  t.translate(-0.5, -0.5);
  return t;
}

}  // namespace

QPainterPath startMorphPath(double progress) { return ui::shapes::toPath(startMorph(), progress); }

QPainterPath startMorphPathIn(double progress, QSizeF size) {
  return morphTransform(progress, size).map(startMorphPath(progress));
}

void paintStartMorph(QPainter& painter, QSizeF size, double progress, std::optional<ui::Color> fill,
                     ui::Color shadow, std::optional<ui::BorderSide> focus) {
  if (size.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = startMorphPathIn(progress, size);
  if (shadow.alpha > 0) {
    painter.save();
    if (!fill) {
      QPainterPath outside;
      outside.addRect(QRectF(-size.width(), -size.height(), 3 * size.width(), 3 * size.height()));
      outside.addPath(path);
      outside.setFillRule(Qt::OddEvenFill);
      painter.setClipPath(outside);
    }
    ui::BoxShadow s;
    s.color = shadow;
    s.offset = QPointF(0, 6);
    // A blur of sigma 7.
    s.blurRadius = (7 - 0.5) / 0.57735;
    ui::paintBlurredShape(painter, path, s);
    painter.restore();
  }
  if (fill) painter.fillPath(path, fill->toQColor());
  if (focus) {
    painter.setTransform(morphTransform(progress, size), true);
    views::strokeUnitShape(painter, startMorphPath(progress), *focus, size.width());
  }
  painter.restore();
}

double startOverlayStrength(bool enabled, bool focused, bool hovered) {
  if (!enabled) return 0;
  if (focused) return 0.1;
  if (hovered) return 0.08;
  return 0;
}

// The shape layer and the icon over it.
class StartToggle::Canvas : public ui::View {
 public:
  explicit Canvas(StartToggle* toggle) : toggle_(toggle) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto scheme = ui::colorScheme(this);
    const views::DashboardColors colors = views::DashboardColors::of(*scheme);
    const bool enabled = toggle_->enabled_;
    const ui::Color base = enabled ? scheme->primary : colors.inset;
    const ui::Color iconColor = enabled ? scheme->onPrimary : scheme->onSurfaceVariant;
    const ui::Color blended = views::blendOver(iconColor.withAlpha(toggle_->overlay_.value()), base);
    std::optional<ui::BorderSide> focus;
    if (toggle_->focused_) focus = ui::focusRingSide(*scheme, true);
    // The toggle paints its own fill under glass too: the tinted glass pane
    // of the shape is not drawn here. Its shadow lies on the toggle below.
    paintStartMorph(p, QSizeF(size()), toggle_->progress(), blended, ui::kTransparent, focus);
    const double d = std::min(width(), height());
    const double iconSize = 0.34 * d;
    const ui::GlyphPtr glyph =
        toggle_->suspended_ ? noNetworkGlyph() : views::AppGlyphs::playPause(toggle_->icon_.value());
    p.translate((width() - iconSize) / 2, (height() - iconSize) / 2);
    ui::GlyphPainter(glyph, 1, iconColor).paint(p, QSizeF(iconSize, iconSize));
  }

 private:
  StartToggle* toggle_;
};

StartToggle::StartToggle(views::AppServices services, double diameter, QWidget* parent)
    : ui::View(parent),
      services_(services),
      diameter_(diameter),
      controller_(this, {.value = 0, .duration = 450ms}),
      icon_(this, {.value = 0, .duration = 450ms}),
      overlay_(this, {.value = 0, .duration = 150ms}) {
  canvas_ = new Canvas(this);
  press_ = new ui::PressRegion();
  press_->setChild(canvas_);
  press_->setOverlayColors([](const ui::InteractionStates&) { return std::optional<ui::Color>(); });
  press_->onHover = [this](bool in) {
    hovered_ = in;
    setOverlayTarget();
  };
  press_->onPressedChanged = [this](bool down) {
    pressed_ = down;
  };
  press_->onFocusChange = [this](bool in) {
    focused_ = in;
    setOverlayTarget();
    canvas_->update();
  };
  elastic_ = new ui::ElasticPress(press_, this);
  elastic_->setReach(16);
  for (ui::AnimationController* c : {&controller_, &icon_, &overlay_})
    c->addListener([this] { canvas_->update(); }, this);
  controller_.addListener([this] { update(); }, this);
  restyle();
}

StartToggle::~StartToggle() = default;

double StartToggle::progress() const {
  const double v = controller_.value();
  return (forward_ ? easeOutBack() : easeInCubic())->transform(v);
}

QString StartToggle::label() const {
  const AppLocalizations& t = currentAppLocalizations();
  if (suspended_) return t.suspended();
  return running_ ? t.stop() : t.start();
}

bool StartToggle::toggling() const { return toggling_ && !toggling_->isDone(); }

void StartToggle::toggle() {
  if (!enabled_ || toggling()) return;
  toggling_ = services_.action(state::commonActionProvider).toggleRunning();
}

void StartToggle::setState(bool enabled, bool running, bool suspended) {
  const bool runningChanged = running != running_;
  enabled_ = enabled;
  running_ = running;
  suspended_ = suspended;
  if (!placed_) {
    // The first build starts at the target.
    placed_ = true;
    controller_.setValue(running ? 1 : 0);
    icon_.setValue(running ? 1 : 0);
  } else if (runningChanged) {
    forward_ = running;
    controller_.setDuration(ui::motionDuration(this, 450ms));
    if (running) {
      controller_.forward();
    } else {
      controller_.reverse();
    }
    icon_.animateTo(running ? 1 : 0, 450ms, easeOutBack());
  }
  setOverlayTarget();
  restyle();
}

void StartToggle::setDiameter(double diameter) {
  if (diameter == diameter_) return;
  diameter_ = diameter;
  updateGeometry();
  resizeEvent(nullptr);
}

void StartToggle::setOverlayTarget() {
  const double target = startOverlayStrength(enabled_, focused_, hovered_);
  const ui::Duration d = ui::motionDuration(this, 150ms);
  if (d.count() == 0) {
    overlay_.setValue(target);
  } else if (overlay_.value() != target) {
    overlay_.animateTo(target, d);
  }
}

void StartToggle::restyle() {
  press_->setOnPressed(enabled_ ? std::function<void()>([this] { toggle(); }) : nullptr);
  elastic_->setPressEnabled(enabled_);
  press_->setToolTip(label());
  press_->setAccessibleName(label());
  press_->setEnabled(enabled_);
  canvas_->update();
}

QSizeF StartToggle::measure(const ui::BoxConstraints& c) const {
  return c.constrain(QSizeF(diameter_ + 2 * kShadowBleed, diameter_ + 2 * kShadowBleed));
}

void StartToggle::paintEvent(QPaintEvent*) {
  const auto scheme = ui::colorScheme(this);
  if (!enabled_) return;
  const ui::Color shadow = scheme->primary.withAlpha(0.3);
  const QRect box = elastic_->geometry();
  const double dpr = devicePixelRatioF();
  const ShadowKey key{progress(), shadow, box.size(), dpr};
  // Blurred again only when the morph moves or the colour changes.
  if (!(key == shadowKey_) || shadowLayer_.isNull()) {
    shadowKey_ = key;
    shadowLayer_ = QImage(QSize(static_cast<int>(std::ceil((box.width() + 2 * kShadowBleed) * dpr)),
                                static_cast<int>(std::ceil((box.height() + 2 * kShadowBleed) * dpr))),
                          QImage::Format_ARGB32_Premultiplied);
    shadowLayer_.fill(Qt::transparent);
    shadowLayer_.setDevicePixelRatio(dpr);
    QPainter lp(&shadowLayer_);
    lp.translate(kShadowBleed, kShadowBleed);
    paintStartMorph(lp, QSizeF(box.size()), key.progress, std::nullopt, shadow, std::nullopt);
  }
  QPainter p(this);
  p.drawImage(QPointF(box.x() - kShadowBleed, box.y() - kShadowBleed), shadowLayer_);
}

void StartToggle::resizeEvent(QResizeEvent* event) {
  if (event) ui::View::resizeEvent(event);
  const int d = static_cast<int>(std::round(diameter_));
  elastic_->setGeometry((width() - d) / 2, (height() - d) / 2, d, d);
}

void StartToggle::dependenciesChanged() {
  restyle();
  ui::View::dependenciesChanged();
}

}  // namespace quorvex::pages
