// How views learn that they moved.
// A relocation is a tree lifted out of its place and put into another one
// within the same step (a frame rebuilt around its body). Outside of one a
// view learns of each move at once (moved to no parent, that it stands under
// no scope); inside one the views moved learn nothing on the way, and when
// it ends each compares the scopes where it stood before with those where it
// stands then, so that a body is told once rather than on every step.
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
  // Tells the views moved meanwhile (each once) what changed for them.
  ~ScopedRelocation();
  ScopedRelocation(const ScopedRelocation&) = delete;
  ScopedRelocation& operator=(const ScopedRelocation&) = delete;
};

}  // namespace quorvex::ui
