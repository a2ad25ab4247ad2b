// The start toggle: the large round button of the status card that starts
// the proxy when it is stopped and stops it when it runs. Its outline
// morphs from a circle into a nine-lobed cookie (turning up to 40 degrees)
// and its icon from play into pause.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>

#include <optional>
#include <vector>

namespace quorvex::ui {
class ElasticPress;
class LiquidGlass;
class PressRegion;
}  // namespace quorvex::ui

namespace quorvex::pages {

// The circle-to-cookie morph's outline at `progress`, in the unit square
// (the morph is made once per process).
QPainterPath startMorphPath(double progress);
// The same outline moved, turned by progress x 40 degrees and scaled into
// a box of `size`.
QPainterPath startMorphPathIn(double progress, QSizeF size);
// What the shape layer paints: the shadow (6 px down, blurred by 7) and,
// without glass, the fill; with glass the shadow is clipped to outside the
// shape so that it never darkens the pane.
void paintStartMorph(QPainter& painter, QSizeF size, double progress, std::optional<ui::Color> fill,
                     ui::Color shadow, std::optional<ui::BorderSide> focus);

// 0 when disabled, else 0.1 focused, 0.08 hovered, else 0.
double startOverlayStrength(bool enabled, bool focused, bool hovered);

class StartToggle : public ui::View {
 public:
  StartToggle(views::AppServices services, double diameter, QWidget* parent = nullptr);
  ~StartToggle() override;

  void setState(bool enabled, bool running, bool suspended);
  void setDiameter(double diameter);
  bool enabled() const { return enabled_; }
  bool running() const { return running_; }
  bool suspended() const { return suspended_; }
  double progress() const;
  double overlay() const { return overlay_.value(); }
  QString label() const;
  // The press: starts or stops the proxy unless the previous toggle is
  // still on its way; without a profile, tells the user to add one.
  void toggle();
  bool toggling() const;
  ui::PressRegion* pressRegion() const { return press_; }
  // The glass pane under the icon while glass is on (hidden otherwise).
  ui::LiquidGlass* glassPane() const { return glass_; }
  // Where the shadow is painted: a view behind the toggle, on the nearest
  // holder with room for all of it (the toggle's own box may be as narrow
  // as the shape).
  QWidget* shadowView() const { return shadow_; }

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dependenciesChanged() override;

 private:
  class Canvas;
  class Shadow;
  friend class Shadow;
  // Room around the shape for its shadow.
  static constexpr double kShadowBleed = 20;
  struct ShadowKey {
    double progress = -1;
    ui::Color color;
    QSize size;
    double dpr = 0;
    bool operator==(const ShadowKey&) const = default;
  };
  void restyle();
  void setOverlayTarget();
  void syncGlass();
  void placeShadow();
  void paintShadow(QPainter& painter, QPointF origin);

  views::AppServices services_;
  double diameter_;
  bool enabled_ = false;
  bool running_ = false;
  bool suspended_ = false;
  bool hovered_ = false;
  bool pressed_ = false;
  bool focused_ = false;
  bool forward_ = true;
  bool placed_ = false;
  ui::AnimationController controller_;
  ui::AnimationController icon_;
  ui::AnimationController overlay_;
  ui::ElasticPress* elastic_;
  ui::PressRegion* press_;
  QWidget* stack_;
  ui::LiquidGlass* glass_;
  Canvas* canvas_;
  QPointer<QWidget> shadow_;
  std::vector<QPointer<QWidget>> watched_;
  bool glassOn_ = false;
  std::optional<Task<void>> toggling_;
  ShadowKey shadowKey_;
  QImage shadowLayer_;
  TaskScope tasks_;
};

}  // namespace quorvex::pages
