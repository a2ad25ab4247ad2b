// How every scroll view of the app behaves: which pointers drag content,
// which overscroll effect a platform gets and where the toolkit's bar goes.
#pragma once

#include "app/ui_toolkit/font.h"
#include "app/ui_toolkit/pointer_event.h"

#include <set>

namespace quorvex::ui {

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
  std::set<PointerDeviceKind> dragDevices() const;
  OverscrollIndicator overscrollIndicator(TargetPlatform platform) const;
  // Whether a scroll view on this axis gets the toolkit's scrollbar.
  virtual bool addsScrollbar(ScrollAxis axis, TargetPlatform platform) const;
  bool shouldNotify(const BaseScrollBehavior& old) const { return !(old.padding_ == padding_); }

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

}  // namespace quorvex::ui
