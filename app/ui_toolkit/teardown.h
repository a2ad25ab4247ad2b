// Teardown of views: from the start of a view's teardown until its child
// widgets are gone, the view and everything inside it are dying, and a dying
// widget takes and sends no notifications (scopes skip it, moves tell it
// nothing). See the toolkit's README for who may touch what meanwhile.
#pragma once

class QWidget;

namespace quorvex::ui {

class View;

// Whether `widget` is a view being torn down or lies inside one.
bool isDying(const QWidget* widget);

// Marks `view` dying and deletes its child widgets now. A view whose own
// members its children reach calls it first in its destructor, so that the
// children go while those members still stand; View's destructor does it
// for every other view.
void tearDownChildren(View* view);

}  // namespace quorvex::ui
