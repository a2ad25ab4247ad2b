// The edit menu's frame: which label cells fit the bar, where the bar and
// the unfolded card go around the selection, and the frame between them.
#pragma once

#include <QMarginsF>
#include <QRectF>

#include <vector>

namespace quorvex::ui {

// A cell is its label's width rounded up plus 16 on each side.
double editMenuCellWidth(double labelWidth);
// How many cells show on a bar of `available` width: all when they fit,
// else as many as leave room for the more button, at least one.
int editMenuFittingCells(const std::vector<double>& widths, double available);

struct EditMenuFrame {
  int cells = 0;
  bool allFit = false;
  bool below = false;
  QRectF bar;
  QRectF card;
  // Bar, joined with the card when it can unfold, inflated by 4.
  QRectF bounds;
};

// `screen` is the route's size; `padding` the media padding, `viewInsets`
// the keyboard; `anchor` the selection rectangle.
EditMenuFrame editMenuFrame(const std::vector<double>& cellWidths, QSizeF screen, const QMarginsF& padding,
                            const QMarginsF& viewInsets, const QRectF& anchor);

// The frame while the bar unfolds into the card (0 bar, 1 card).
QRectF editMenuUnfoldRect(const EditMenuFrame& f, double unfolded);

}  // namespace quorvex::ui
