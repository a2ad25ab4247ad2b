// One banner on screen: the rounded panel with its text, its drop from
// above, its exit, and the vertical drag that pushes it away. The host
// places it; it reports back when it has gone, was swiped away or tapped,
// and when a drag starts or ends.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/banners/banner.h"
#include "app/ui_toolkit/view.h"
#include "app/ui_toolkit/velocity_tracker.h"

#include <functional>
#include <map>
#include <optional>

namespace quorvex::ui {

struct Color;
struct ColorScheme;

// Fill (none for info: the surface colour) and text colour by level.
std::optional<Color> bannerFillOf(BannerLevel level, const ColorScheme& scheme);
Color bannerContentOf(BannerLevel level, const ColorScheme& scheme);

// A pull downwards of `travel` pixels: a rubber band that never reaches 40.
double bannerPullDown(double travel);
// The drag offset past which a release dismisses.
double bannerDismissThreshold(double topInset, std::optional<double> height);
// Top of a banner in single mode.
double singleBannerTop(double topInset, double drop, double drag, double height);

struct BannerReports {
  std::function<void()> removed;
  std::function<void()> dismissed;
  std::function<void()> tapped;  // none when the message has no tap action
  std::function<void(bool)> draggingChanged;
};

class Banner : public View {
 public:
  static constexpr double kMinHeight = 52;
  static constexpr double kGap = 8;           // below each stacked banner
  static constexpr double kShadowMargin = 12;  // room for the panel's shadow

  Banner(const BannerMessage& message, bool visible, bool stacked, bool glass, BannerReports reports,
         QWidget* parent = nullptr);
  ~Banner() override;

  int id() const { return id_; }
  BannerLevel level() const { return level_; }
  QString text() const { return text_; }
  void setVisibleFlag(bool visible);
  bool visibleFlag() const { return visible_; }
  void setTapReport(std::function<void()> tapped);
  void setTopInset(double inset) { topInset_ = inset; }
  // The host tells the view its motion should be placed again.
  void setOnMotion(std::function<void()> fn) { onMotion_ = std::move(fn); }

  // The panel's height at `width`.
  double panelHeightFor(double width) const;
  // The panel's laid-out height, none before its first layout.
  std::optional<double> laidOutHeight() const { return laidOut_; }
  // Places the panel at `rect` (the view grows around it for the shadow).
  void placePanel(const QRectF& rect);
  QRectF panelRect() const { return panelRect_; }

  double drop() const { return drop_.value(); }
  double drag() const { return drag_.value(); }
  double fade() const { return fade_.value(); }
  bool dragging() const { return dragging_; }

  // The vertical drag, also driven by the mouse handlers below.
  void dragStart();
  void dragUpdate(double dy);
  void dragEnd(double velocity);
  void dragCancel() { dragEnd(0); }
  void tapped();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void settle(AnimationController& controller, double from, double to, double velocity = 0);
  void exit();
  void finishExit();
  void buildPanel();
  void motion();

  int id_;
  QString text_;
  BannerLevel level_;
  bool visible_;
  bool stacked_;
  bool glass_;
  BannerReports reports_;
  double topInset_ = 8;
  AnimationController drop_;
  AnimationController drag_;
  AnimationController fade_;
  double accumulator_ = 0;
  bool dragging_ = false;
  bool exited_ = false;
  std::optional<double> laidOut_;
  std::map<const AnimationController*, int> generation_;
  QRectF panelRect_;
  QWidget* frame_ = nullptr;  // the fade (stacked) or a plain holder
  QWidget* panel_ = nullptr;
  class BannerContent* content_ = nullptr;
  std::function<void()> onMotion_;
  // Mouse gesture
  std::optional<QPointF> pressAt_;
  bool mouseDragging_ = false;
  VelocityTracker velocity_;
};

}  // namespace quorvex::ui
