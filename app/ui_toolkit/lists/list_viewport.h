// A scroll viewport over a run of slivers: it lays them out against one
// scroll position, applies their scroll-offset corrections, and coordinates
// its variable-extent lists through one layout pass per frame.
#pragma once

#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/sliver.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorvex::ui {

class SuperSliverList;

struct SliverLayoutState {
  bool startedEmpty = false;
  bool garbageCollected = false;
  bool constraintsRemembered = false;
};

struct LayoutPass {
  std::vector<SuperSliverList*> lists;  // tree order
  double pixels = 0;                    // the position when the pass began
  bool hasEstimation = false;
  SuperSliverList* estimationList = nullptr;
  std::vector<SuperSliverList*> laidOut;  // order of first layout
  std::map<const SuperSliverList*, SliverLayoutState> states;

  SliverLayoutState& getLayoutState(const SuperSliverList* list) { return states[list]; }
  bool sliverIsBeforeSliverWithOffsetEstimation(const SuperSliverList* list) const;
};

class ListViewport {
 public:
  static constexpr double kDefaultCacheExtent = 250;
  // Corrections that keep coming (oscillating estimates) end after this many
  // relayouts in one frame; the last layout is then accepted.
  static constexpr int kMaxCorrectionsPerLayout = 10;

  explicit ListViewport(ScrollPosition& position) : position_(&position) {}
  ~ListViewport();
  ListViewport(const ListViewport&) = delete;
  ListViewport& operator=(const ListViewport&) = delete;

  // The slivers in tree order; the viewport does not own them.
  void setSlivers(std::vector<Sliver*> slivers);
  const std::vector<Sliver*>& slivers() const { return slivers_; }
  void setCacheExtent(double extent) { cacheExtent_ = std::isfinite(extent) ? std::max(0.0, extent) : kDefaultCacheExtent; }
  double cacheExtent() const { return cacheExtent_; }
  void setAxisDirection(AxisDirection direction) { axisDirection_ = direction; needsLayout_ = true; }
  AxisDirection axisDirection() const { return axisDirection_; }
  // The scroll position the viewport lays out against (a new one when the
  // scroll view gets a controller that makes its own kind).
  void setPosition(ScrollPosition& position) { position_ = &position; needsLayout_ = true; }

  // Lays out for the given size; returns the number of layout attempts.
  int layout(double mainAxisExtent, double crossAxisExtent);
  // Ends the current layout pass (call after the frame's layout); answers
  // whether some list asked to be laid out again after the frame.
  bool endLayoutPass();

  ScrollPosition& position() { return *position_; }
  const ScrollPosition& position() const { return *position_; }
  // The scroll extents of the slivers added up, as of the last layout.
  double contentExtent() const;
  double mainAxisExtent() const { return mainAxisExtent_; }
  double crossAxisExtent() const { return crossAxisExtent_; }
  bool needsLayout() const { return needsLayout_; }
  void markNeedsLayout() { needsLayout_ = true; }
  bool hasLayoutPass() const { return pass_.has_value(); }

  // Used by the lists.
  LayoutPass& getLayoutPass(SuperSliverList* caller);
  void markNeedsLayoutDelayed(SuperSliverList* list);
  // The variable-extent lists of the viewport, depth first in tree order;
  // a list's own children are not searched.
  std::vector<SuperSliverList*> getSuperSliverLists() const;
  // The list's distance from the start of the scrollable content in the
  // slivers' current geometry: the slivers before it at the top level, plus
  // what its top-level ancestor puts before it.
  double precedingScrollExtentOf(const Sliver* list) const;
  // A list going away leaves the current pass.
  void forgetList(const SuperSliverList* list);
  // A top-level sliver going away leaves the viewport.
  void sliverGone(Sliver& sliver);

 private:
  double layoutChildSequence();

  ScrollPosition* position_;
  std::vector<Sliver*> slivers_;
  std::optional<LayoutPass> pass_;
  std::vector<std::function<void()>> afterPass_;
  double cacheExtent_ = kDefaultCacheExtent;
  double mainAxisExtent_ = 0;
  double crossAxisExtent_ = 0;
  AxisDirection axisDirection_ = AxisDirection::down;
  bool needsLayout_ = true;
};

}  // namespace quorvex::ui
