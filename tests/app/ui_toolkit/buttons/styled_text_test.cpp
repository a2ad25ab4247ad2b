// A text's measured size follows every input it is laid out from, however
// often the same text was measured before: its text, style, line limit,
// and width.
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/text_style.h"

#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

QSizeF measured(const StyledText& t, double width) { return t.measure(BoxConstraints::loose(QSizeF(width, 1000))); }

TEST(StyledTextMeasure, FollowsTheTextStyleLinesAndWidth) {
  const QString words = QStringLiteral("several words that wrap at a narrow width");
  StyledText text(words);
  const QSizeF wide = measured(text, 1000);
  const QSizeF narrow = measured(text, 80);
  EXPECT_GT(narrow.height(), wide.height());
  EXPECT_EQ(measured(text, 1000), wide);  // asked again: the same

  text.setText(words + words);
  EXPECT_GT(measured(text, 1000).width(), wide.width());
  text.setText(words);

  TextStyle big;
  big.fontSize = 40;
  StyledText large(words, big);
  EXPECT_GT(measured(large, 1000).height(), wide.height());

  StyledText oneLine(words, std::nullopt, 1);
  EXPECT_LT(measured(oneLine, 80).height(), narrow.height());

  EXPECT_EQ(measured(text, 1000), wide);
}

}  // namespace
}  // namespace quorvex::ui
