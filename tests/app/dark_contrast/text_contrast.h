// Whether each drawn text reads against what is under it, from two looks at
// one frame: the text recorder (tests/support/text_recorder.h) gives each
// text's colour and box, a picture of the same frame gives the colours
// under it.
//
// In a text's visible box the ground is the most common colour of the
// picture (colours binned at 5 bits a channel, the bin's mean); the ink is
// the text's colour composited over that ground. A text counts as shown
// when some pixel of its box is the ink (within kInkTolerance a channel):
// a text covered by something drawn later, or dimmed under a scrim, is not
// what the user reads and is left out, and so is one whose middle a fill or
// picture drawn after it covers (the recorder's covers). Texts at under 5 %
// opacity (faded out) are left out too. A shown text fails when the contrast ratio of ink
// and ground is below the least asked for.
#pragma once

#include "tests/support/text_recorder.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

namespace quorvex::testing {

struct LowContrastText {
  QString text;
  QColor pen;  // as drawn, with its opacity
  QColor ink;
  QColor ground;
  double ratio = 1;
  QRect box;
};

constexpr int kInkTolerance = 40;

// The ground under `box` of `picture`: its most common colour.
QColor groundUnder(const QImage& picture, const QRect& box);

std::vector<LowContrastText> lowContrastTexts(const QImage& picture, const std::vector<DrawnText>& texts,
                                              const std::vector<DrawnCover>& covers, double least = 3.0);

// The picture of `widget` as the screen shows it.
QImage pictureOf(QWidget* widget);

}  // namespace quorvex::testing
