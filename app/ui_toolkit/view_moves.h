// How views learn that they moved.
// A relocation is a tree lifted out of its place and put into another one
// within the same step (a frame rebuilt around its body). Outside of one a
// view moved to no parent learns at once that it stands under no scope;
// inside one it learns nothing on the way out, and on the way in compares
// the scopes of the place it left with those of its new place, so that a
// body is told once rather than on the way out and again in.
#pragma once

class QWidget;

namespace quorvex::ui {

// Whether `widget` is a view that a move or a new scope is about to tell
// (it is further down the list being told): a view that passes the news on
// to the views inside it may leave those out, they hear it once anyway.
bool toldLater(const QWidget* widget);

class ScopedRelocation {
 public:
  ScopedRelocation();
  // Views still out of place now learn that they have no scopes.
  ~ScopedRelocation();
  ScopedRelocation(const ScopedRelocation&) = delete;
  ScopedRelocation& operator=(const ScopedRelocation&) = delete;
};

}  // namespace quorvex::ui
