/*
 * Lays out a run of slivers against one scroll position and repeats until the offsets settle or
 * the attempts run out. Each sliver gets constraints made from what the ones before it used; a
 * correction moves the position and starts the run again, and then the position must accept the
 * new content range. Lists share a LayoutPass, created at the first request and held across those
 * retries until endLayoutPass. Slivers are not owned: they and the viewport hold plain pointers to
 * each other, which setSlivers and the destructor unlink.
 */
#include "app/ui_toolkit/lists/list_viewport.h"

#include "app/ui_toolkit/lists/super_sliver_list.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

// With lists A, B, C and B estimating, only A gets true. An estimating list that is not in the
// pass counts as coming after everything, and so does an unknown caller's position before the
// target.
bool LayoutPass::sliverIsBeforeSliverWithOffsetEstimation(const SuperSliverList* list) const {
  if (!estimationList) return false;
  const auto target = std::find(lists.begin(), lists.end(), estimationList);
  if (target == lists.end()) return true;
  const auto self = std::find(lists.begin(), lists.end(), list);
  return self == lists.end() || self < target;
}

ListViewport::~ListViewport() {
  for (SuperSliverList* list : getSuperSliverLists()) list->viewport_ = nullptr;
  for (Sliver* s : slivers_) s->topOf_ = nullptr;
}

void ListViewport::setSlivers(std::vector<Sliver*> slivers) {
  // The old run is unlinked before slivers_ is replaced, because the list search walks slivers_.
  for (SuperSliverList* list : getSuperSliverLists()) list->viewport_ = nullptr;
  for (Sliver* s : slivers_) s->topOf_ = nullptr;
  slivers_ = std::move(slivers);
  // Nulls go first; the loops below and the layout dereference every entry.
  std::erase(slivers_, nullptr);
  for (Sliver* s : slivers_) {
    s->parent_ = nullptr;
    s->topOf_ = this;
  }
  for (SuperSliverList* list : getSuperSliverLists()) list->viewport_ = this;
  // The old pass may point to lists that are no longer here.
  pass_.reset();
  needsLayout_ = true;
}

namespace {

// Visiting parents before children in order gives the tree order on which the pass compares lists.
void gatherSliverList(Sliver& sliver, std::vector<SuperSliverList*>& lists) {
  if (auto* list = dynamic_cast<SuperSliverList*>(&sliver)) {
    lists.push_back(list);
    return;
  }
  sliver.visitChildren([&](Sliver& child) { gatherSliverList(child, lists); });
}

}  // namespace

std::vector<SuperSliverList*> ListViewport::getSuperSliverLists() const {
  std::vector<SuperSliverList*> lists;
  for (Sliver* s : slivers_) gatherSliverList(*s, lists);
  return lists;
}

double ListViewport::precedingScrollExtentOf(const Sliver* list) const {
  double preceding = 0;
  for (const Sliver* s : slivers_) {
    if (s == list) break;
    if (s->isAncestorOf(list)) {
      // For a nested list, only the part inside its ancestor is added: 700 before the list and 500
      // before the ancestor add 200. A sliver found nowhere yields the sum of all extents.
      preceding += list->constraints().precedingScrollExtent - s->constraints().precedingScrollExtent;
      break;
    }
    preceding += s->geometry().scrollExtent;
  }
  return preceding;
}

double ListViewport::contentExtent() const {
  double total = 0;
  for (const Sliver* s : slivers_) total += s->geometry().scrollExtent;
  return total;
}

void ListViewport::forgetList(const SuperSliverList* list) {
  if (!pass_) return;
  std::erase(pass_->lists, list);
  std::erase(pass_->laidOut, list);
  pass_->states.erase(list);
  // Flag and pointer are cleared together, so later queries see no estimation rather than a stale
  // pointer.
  if (pass_->estimationList == list) {
    pass_->estimationList = nullptr;
    pass_->hasEstimation = false;
  }
}

void ListViewport::sliverGone(Sliver& sliver) {
  std::erase(slivers_, &sliver);
  needsLayout_ = true;
}

LayoutPass& ListViewport::getLayoutPass(SuperSliverList* caller) {
  // Only the frame's first caller builds the pass; later attempts reuse it, with the pixels
  // recorded at its start.
  if (!pass_) {
    LayoutPass pass;
    pass.lists = getSuperSliverLists();
    pass.pixels = position_->pixels();
    for (SuperSliverList* list : pass.lists) {
      if (!list->estimation_) continue;
      // A jump that did not land where the reveal expected (the user dragged
      // meanwhile) is not corrected any more.
      const auto& target = list->estimation_->targetScrollOffset;
      if (target && std::abs(*target - position_->pixels()) > 1) {
        list->estimation_.reset();
      } else {
        pass.hasEstimation = true;
        pass.estimationList = list;
      }
      // Stops at the first list holding an estimation, kept or dropped, so a pass has one at most.
      break;
    }
    pass_ = std::move(pass);
  }
  // Retries call this again, so the caller is added only once, keeping the order of first layout.
  if (std::find(pass_->laidOut.begin(), pass_->laidOut.end(), caller) == pass_->laidOut.end())
    pass_->laidOut.push_back(caller);
  return *pass_;
}

void ListViewport::markNeedsLayoutDelayed(SuperSliverList*) {
  // Every list re-runs its layout whenever the viewport lays out, so marking
  // this list and the ones after it is asking for one more layout.
  afterPass_.push_back([this] { needsLayout_ = true; });
}

bool ListViewport::endLayoutPass() {
  pass_.reset();
  // Moved out before running, so a callback that queues another does not change the vector being
  // walked.
  auto callbacks = std::move(afterPass_);
  afterPass_.clear();
  for (auto& callback : callbacks) callback();
  return needsLayout_;
}

double ListViewport::layoutChildSequence() {
  const double pixels = position_->pixels();
  double scrollOffset = std::max(0.0, pixels);
  // Content pulled below its start (negative pixels) moves down on screen.
  double layoutOffset = std::max(0.0, -pixels);
  double precedingScrollExtent = 0;
  // The cached area reaches one cache extent beyond each edge: a viewport of 600 with 250 gives
  // 1100, starting at −250.
  double remainingCacheExtent = mainAxisExtent_ + 2 * cacheExtent_;
  double cacheOrigin = -cacheExtent_;
  for (Sliver* sliver : slivers_) {
    const double sliverScrollOffset = std::max(0.0, scrollOffset);
    // The cache cannot begin before the sliver does. At scroll offset 100 the origin −250 becomes
    // −100, and the correction of −150 leaves 950 of 1100 for this sliver.
    const double correctedCacheOrigin = std::max(cacheOrigin, -sliverScrollOffset);
    const double cacheExtentCorrection = cacheOrigin - correctedCacheOrigin;
    SliverConstraints c;
    c.scrollOffset = sliverScrollOffset;
    c.cacheOrigin = correctedCacheOrigin;
    c.remainingPaintExtent = std::max(0.0, mainAxisExtent_ - layoutOffset);
    c.remainingCacheExtent = std::max(0.0, remainingCacheExtent + cacheExtentCorrection);
    c.precedingScrollExtent = precedingScrollExtent;
    c.viewportMainAxisExtent = mainAxisExtent_;
    c.crossAxisExtent = crossAxisExtent_;
    c.axisDirection = axisDirection_;
    const SliverGeometry g = Sliver::layoutChild(*sliver, c, *this, layoutOffset, 0);
    // Ends the run at once: the slivers after this one would be placed from an offset about to
    // change.
    if (g.scrollOffsetCorrection != 0) return g.scrollOffsetCorrection;
    // Goes negative once a sliver extends past the offset; the clamp above then starts later
    // slivers at 0.
    scrollOffset -= g.scrollExtent;
    precedingScrollExtent += g.scrollExtent;
    layoutOffset += g.layoutExtent;
    // Charges the part cut off at the start as well: 400 cached with a correction of −150 takes
    // 550 from the 1100.
    remainingCacheExtent -= g.cacheExtent - cacheExtentCorrection;
    cacheOrigin = std::min(correctedCacheOrigin + g.cacheExtent, 0.0);
  }
  return 0;
}

int ListViewport::layout(double mainAxisExtent, double crossAxisExtent) {
  mainAxisExtent_ = std::max(0.0, mainAxisExtent);
  crossAxisExtent_ = std::max(0.0, crossAxisExtent);
  position_->applyViewportDimension(mainAxisExtent_);
  // Cleared before the slivers run, so a request made during layout survives for the next one.
  needsLayout_ = false;
  int attempts = 0;
  while (true) {
    ++attempts;
    const double correction = layoutChildSequence();
    if (correction != 0) {
      position_->correctBy(correction);
      if (attempts < kMaxCorrectionsPerLayout) continue;
      // Give up correcting: lay out once more where the position stands.
      // Lists that still ask for a correction report no geometry this frame.
      layoutChildSequence();
    }
    double total = 0;
    for (const Sliver* s : slivers_) total += s->geometry().scrollExtent;
    // Content of 1500 in a viewport of 600 scrolls up to 900; shorter content gives 0. A false
    // answer leads to another attempt, up to the cap.
    const bool stands = position_->applyContentDimensions(0, std::max(0.0, total - mainAxisExtent_));
    if (stands || attempts >= kMaxCorrectionsPerLayout) break;
  }
  return attempts;
}

}  // namespace quorvex::ui
