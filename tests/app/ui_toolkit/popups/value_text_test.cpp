/*
 * Follows one label through two quick value changes on a virtual clock, checking the stack of
 * shown texts, their opacity and the animated size, then repeats a change with animations
 * disabled.
 */
#include "app/ui_toolkit/popups/popup_value_text.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"

#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;

TEST(PopupValueTextTest, QuickChangesStackOutgoingTextsWhileTheSizeFollowsTheNewest) {
  ScopedVirtualClock clock;
  QWidget window;
  new Theme(&window, ThemeData::make());
  auto* label = new PopupValueText("Auto", &window);
  window.show();
  const QSizeF before = label->animatedSize();
  label->setValue("Rule based");
  clock->pumpFor(milliseconds(50));
  label->setValue("Global");
  std::vector<PopupValueText::Shown> shown = label->shown();
  // The list runs from oldest to newest: both earlier texts are still leaving, since the second
  // change came after just 50 ms.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(shown[0].outgoing);
  EXPECT_TRUE(shown[1].outgoing);
  EXPECT_FALSE(shown[2].outgoing);
  EXPECT_EQ(shown[2].text, "Global");
  // The incoming text shows only after 30 % of the switch.
  EXPECT_EQ(shown[2].opacity, 0);
  // The size moves from where it was toward the newest text only.
  const QSizeF mid = label->animatedSize();
  EXPECT_NE(mid, before);
  clock->pumpFor(milliseconds(150));
  shown = label->shown();
  // 150 ms into the switch the text is partly visible, so the 30 % wait is over but the fade is
  // not.
  EXPECT_GT(shown.back().opacity, 0);
  EXPECT_LT(shown.back().opacity, 1);
  clock->pumpUntilIdle();
  shown = label->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Global");
  EXPECT_EQ(shown[0].opacity, 1);
  PopupValueText alone("Global", &window);
  // A fresh label that has had no change gives the resting size, so nothing of the longer text may
  // linger.
  EXPECT_EQ(label->animatedSize(), alone.animatedSize());
  // Without animations the new value shows at once.
  new Scope<MediaSettings>(&window, std::make_shared<const MediaSettings>(MediaSettings{.disableAnimations = true}));
  label->setValue("Direct");
  ASSERT_EQ(label->shown().size(), 1u);
  EXPECT_EQ(label->animatedSize(), PopupValueText("Direct", &window).animatedSize());
}

}  // namespace
}  // namespace quorvex::ui
