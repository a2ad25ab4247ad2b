// How every scroll view of the app behaves: which pointers drag content,
// which overscroll effect a platform gets and where the toolkit's bar goes.
// The behaviour in force is the nearest ScrollConfiguration above a view.
#pragma once

#include "app/ui_toolkit/font.h"
#include "app/ui_toolkit/pointer_event.h"
#include "app/ui_toolkit/scope.h"

#include <memory>
#include <set>

class QWidget;

namespace quorvex::ui {

class ScrollController;

enum class ScrollAxis { vertical, horizontal };
enum class OverscrollIndicator { none, stretch, glow };

bool isTouchPlatform(TargetPlatform platform);

struct ScrollbarPadding {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ScrollbarPadding&) const = default;
};

class BaseScrollBehavior {
 public:
  explicit BaseScrollBehavior(ScrollbarPadding padding = {}) : padding_(padding) {}
  virtual ~BaseScrollBehavior();

  const ScrollbarPadding& padding() const { return padding_; }
  // Every pointer kind drags content, the mouse included.
  virtual std::set<PointerDeviceKind> dragDevices() const;
  virtual OverscrollIndicator overscrollIndicator(TargetPlatform platform) const;
  // Whether a scroll view on this axis gets the toolkit's scrollbar.
  virtual bool addsScrollbar(ScrollAxis axis, TargetPlatform platform) const;
  // The same question for one scroll view, known by its controller (none:
  // the view has no controller); a scrollbar already shown around that
  // controller's view answers no.
  virtual bool buildsScrollbar(ScrollAxis axis, TargetPlatform platform, const ScrollController* controller) const;
  virtual bool shouldNotify(const BaseScrollBehavior& old) const { return !(old.padding_ == padding_); }

 private:
  ScrollbarPadding padding_;
};

// Adds the bar on touch platforms too.
class ShowBarScrollBehavior : public BaseScrollBehavior {
 public:
  using BaseScrollBehavior::BaseScrollBehavior;
  bool addsScrollbar(ScrollAxis axis, TargetPlatform platform) const override;
};

// Never adds a bar (the sidebar scrolls without one).
class HiddenBarScrollBehavior : public BaseScrollBehavior {
 public:
  using BaseScrollBehavior::BaseScrollBehavior;
  bool addsScrollbar(ScrollAxis, TargetPlatform) const override { return false; }
};

// Put below a scrollbar that already decorates the view of `controller`:
// that view gets no second bar; everything else is the wrapped behaviour's.
class OwnBarScrollBehavior : public BaseScrollBehavior {
 public:
  OwnBarScrollBehavior(std::shared_ptr<const BaseScrollBehavior> wrapped, const ScrollController* controller);
  std::set<PointerDeviceKind> dragDevices() const override { return wrapped_->dragDevices(); }
  OverscrollIndicator overscrollIndicator(TargetPlatform platform) const override {
    return wrapped_->overscrollIndicator(platform);
  }
  bool addsScrollbar(ScrollAxis axis, TargetPlatform platform) const override {
    return wrapped_->addsScrollbar(axis, platform);
  }
  bool buildsScrollbar(ScrollAxis axis, TargetPlatform platform, const ScrollController* controller) const override;
  bool shouldNotify(const BaseScrollBehavior& old) const override;
  const std::shared_ptr<const BaseScrollBehavior>& wrapped() const { return wrapped_; }
  const ScrollController* controller() const { return controller_; }

 private:
  std::shared_ptr<const BaseScrollBehavior> wrapped_;
  const ScrollController* controller_;
};

// The behaviour for the scroll views below `host`. The app root installs a
// BaseScrollBehavior with zero padding.
class ScrollConfiguration : public Scope<BaseScrollBehavior> {
 public:
  ScrollConfiguration(QWidget* host, std::shared_ptr<const BaseScrollBehavior> behavior);
  // Takes the new behaviour, telling the dependants, only when its
  // shouldNotify says so (or it is another kind of behaviour).
  void setBehavior(std::shared_ptr<const BaseScrollBehavior> behavior);
  // The nearest behaviour, else a plain BaseScrollBehavior. Never null.
  static std::shared_ptr<const BaseScrollBehavior> of(const QWidget* context);
  static std::shared_ptr<const BaseScrollBehavior> fallback();
};

}  // namespace quorvex::ui
