// Fold controls under the pointer: the chevron folds, the " ..." marker
// unfolds, and the cursor shows where a press would toggle.
#include "tests/app/editor_input/input_rig.h"

#include <gtest/gtest.h>

namespace quorvex::editor_test {
namespace {

void hover(CodeField* field, QPoint p) {
  QMouseEvent move(QEvent::MouseMove, QPointF(p), field->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(field, &move);
}

TEST(FoldPointer, theChevronFoldsAndTheMarkerUnfolds) {
  EditorRig rig(QStringLiteral("dns:\n  a: 1\n  b: 2\nrules: []"));
  CodeField* f = rig.field();
  const int chevronX = static_cast<int>(f->gutterWidth() - f->foldIconStripWidth() / 2);
  const QPoint chevron(chevronX, rig.gutterAt(0).y());
  hover(f, chevron);
  EXPECT_EQ(f->cursorShape(), std::optional(Qt::PointingHandCursor));
  hover(f, rig.gutterAt(0));
  EXPECT_EQ(f->cursorShape(), std::nullopt);

  const TextSelection before = rig.controller.selection();
  QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, chevron);
  EXPECT_TRUE(rig.controller.isLineInFoldedRegion(2));
  // The press toggled; it selected no lines from the gutter.
  EXPECT_EQ(rig.controller.selection(), before);

  const QPoint end = rig.at(0, 4);
  const QPoint marker(end.x() + 8, end.y());
  hover(f, marker);
  EXPECT_EQ(f->cursorShape(), std::optional(Qt::PointingHandCursor));
  QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, marker);
  EXPECT_FALSE(rig.controller.isLineInFoldedRegion(2));
  hover(f, marker);
  EXPECT_EQ(f->cursorShape(), std::optional(Qt::IBeamCursor));
}

}  // namespace
}  // namespace quorvex::editor_test
