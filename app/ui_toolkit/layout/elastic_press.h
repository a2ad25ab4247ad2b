// The press feedback of the app's pressable controls: the control swells
// when pressed, a little when hovered, and is pulled toward a dragging
// pointer as if on rubber bands; everything springs back on release. It is
// a paint-time transform (a LayerEffect on this widget, only while moving),
// so layout never changes. Swollen pixels outside this widget's rectangle
// paint over the parent but do not take hits (Qt hit-tests rectangles).
#pragma once

#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

class MouseRegion;
class ElasticPressProbe;
class PressSurface;
class Spring;

// The swell-and-stretch matrix for bounds `r`: scales by (sx, sy) about the
// centre, then moves by the pull. None for empty or non-finite input.
std::optional<QTransform> elasticPressMatrix(const QRectF& r, double lift, QPointF pull, double reach);

class ElasticPress : public SingleChildView {
 public:
  static constexpr double kDefaultReach = 16;
  static constexpr double kHoverSwell = 0.4;
  static constexpr double kSettleAt = 0.975;
  using BoundsOf = std::function<QRectF(const QWidget* self)>;

  explicit ElasticPress(QWidget* child = nullptr, QWidget* parent = nullptr);
  ~ElasticPress() override;

  void setPressEnabled(bool enabled);
  bool pressEnabled() const { return enabled_; }
  void setPullFromEdges(bool fromEdges) { pullFromEdges_ = fromEdges; }
  void setReach(double reach);
  void setStretchLimit(std::optional<double> limit) { stretchLimit_ = limit; }
  void setBoundsOf(BoundsOf boundsOf);

  // Driving from outside: press once, drag per move, release at the end.
  void press(QPointF global);
  void drag(QPointF global);
  void hover(bool in);
  void release();

  // The nearest ElasticPress on `context` or above it.
  static ElasticPress* maybeOf(const QWidget* context);
  using Unsubscribe = std::function<void()>;
  // Calls `follower` on every change of any ElasticPress above `widget`;
  // the returned function unsubscribes. Changing followers while they are
  // being told is a logic_error.
  static Unsubscribe followPresses(const QWidget* widget, std::function<void()> follower);
  // The rectangle `box` visibly covers under every press above it, in its
  // own coordinates.
  static QRectF paintBoundsOf(const QWidget* box);
  // The press spring of the nearest ElasticPress above `widget`; 0 without.
  static double pressOf(const QWidget* widget);

  // As handed to the transform: lift + (1 − lift) × hover.
  double lift() const { return shownLift_; }
  double pressValue() const { return shownPress_; }
  QPointF pull() const { return shownPull_; }
  QRectF bounds() const;
  QTransform matrix() const;
  bool hasActivePointer() const { return activePointer_.has_value(); }
  int hoverCount() const { return hoverCount_; }
  const Spring& liftSpring() const { return *lift_; }
  const Spring& hoverSpring() const { return *hover_; }
  std::size_t followerCount() const { return followers_.size(); }

 protected:
  // The transform follows where the child now stands.
  void layoutChildren() override;
  void applyLayer();

 private:
  friend class ElasticPressProbe;
  void pointerDown(int pointer, Qt::MouseButtons buttons, QPointF global);
  void pointerMove(int pointer, QPointF global);
  void pointerEnd(int pointer);
  void swell(QPointF local);
  void pullToward(QPointF local);
  void releaseInternal();
  void settleCheck();
  void retargetHover();
  void onMotion();
  void notifyFollowers();
  int addFollower(std::function<void()> follower);
  void removeFollower(int id);

  bool enabled_ = true;
  bool pullFromEdges_ = false;
  double reach_ = kDefaultReach;
  std::optional<double> stretchLimit_;
  BoundsOf boundsOf_;
  std::unique_ptr<Spring> lift_, hover_, pullX_, pullY_;
  std::optional<int> activePointer_;
  int hoverCount_ = 0;
  QPointF pressPoint_;
  bool releasing_ = false;
  double shownLift_ = 0, shownPress_ = 0;
  QPointF shownPull_;
  struct Follower {
    int id;
    std::function<void()> fn;
  };
  std::vector<Follower> followers_;
  int nextFollower_ = 1;
  bool notifying_ = false;
  // Expires with this object's members, before its children are deleted, so
  // that a child's unsubscribe from its destructor does not touch them.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

// Lends pointer hover to the nearest ElasticPress around it.
class ElasticHover : public SingleChildView {
 public:
  explicit ElasticHover(QWidget* child = nullptr, QWidget* parent = nullptr);
  ~ElasticHover() override;
  bool lending() const { return lentTo_ != nullptr; }
  // The enter and exit of its mouse region (also for tests).
  void enter();
  void exit();

 private:
  QPointer<ElasticPress> lentTo_;
  MouseRegion* region_ = nullptr;
};

// A button whose only press feedback is the swell: an enabled ElasticPress
// of reach 16 with every press surface inside showing no press look.
class ElasticButton : public ElasticPress {
 public:
  explicit ElasticButton(QWidget* button, QWidget* parent = nullptr);
};

}  // namespace quorvex::ui
