#include "app/ui_toolkit/rows/animated_visibility.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/rows/input_exclusion.h"
#include "app/ui_toolkit/scope.h"

#include <gtest/gtest.h>

#include <QPushButton>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;

struct SizedChild : QPushButton {
  QSize sizeHint() const override { return {200, 80}; }
};

TEST(AnimatedVisibility, HidesAlongItsAxisAndDropsTheChildAtTheEnd) {
  ScopedVirtualClock clock;
  auto* child = new SizedChild;
  AnimatedVisibility bar(true, VisibilityMotion::bottomNavigation(), child);
  bar.resize(200, 80);
  bar.show();
  EXPECT_EQ(bar.measure(BoxConstraints::tightFor(200, 1000).loosen()), QSizeF(200, 80));
  EXPECT_EQ(bar.childRect(), QRectF(0, 0, 200, 80));

  bar.setShown(false);
  // Input goes at once, though the child is still on screen.
  EXPECT_TRUE(isInputExcluded(&bar));
  EXPECT_TRUE(child->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
  clock->pumpFor(milliseconds(150));
  ASSERT_EQ(bar.presentedChild(), child);
  const double mid = bar.value();
  EXPECT_GT(mid, 0.0);
  EXPECT_LT(mid, 1.0);
  // The bar collapses vertically and slides down, keeping its width.
  EXPECT_NEAR(bar.measure(BoxConstraints::tightFor(200, 1000).loosen()).height(), 80 * mid, 1e-6);
  EXPECT_EQ(bar.measure(BoxConstraints::tightFor(200, 1000).loosen()).width(), 200);
  EXPECT_NEAR(bar.childRect().y(), 80 * (1 - mid), 1e-6);
  clock->pumpFor(milliseconds(200));
  EXPECT_EQ(bar.presentedChild(), nullptr);
  EXPECT_EQ(bar.measure(BoxConstraints::tightFor(200, 1000).loosen()), QSizeF(0, 0));

  bar.setShown(true);
  EXPECT_FALSE(child->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(child->focusPolicy(), Qt::StrongFocus);
  clock->pumpFor(milliseconds(400));
  EXPECT_DOUBLE_EQ(bar.value(), 1.0);
  EXPECT_EQ(child->graphicsEffect(), nullptr);
}

TEST(AnimatedVisibility, SidebarFoldsHorizontallyAndStartsHidden) {
  ScopedVirtualClock clock;
  auto* child = new SizedChild;
  AnimatedVisibility side(false, VisibilityMotion::sidebar(), child);
  EXPECT_EQ(side.presentedChild(), nullptr);
  EXPECT_EQ(side.measure(BoxConstraints::tightFor(1000, 80).loosen()).width(), 0);
  side.setShown(true);
  clock->pumpFor(milliseconds(100));
  const double v = side.value();
  const QSizeF s = side.measure(BoxConstraints{0, 1000, 80, 80});
  EXPECT_NEAR(s.width(), 200 * v, 1e-6);
  EXPECT_EQ(s.height(), 80);
  // A new child while shown replaces the presented one at once.
  auto* other = new SizedChild;
  side.setChild(other);
  EXPECT_EQ(side.presentedChild(), other);
}

struct Shade {
  int shade = 0;
};

// Reads the nearest shade, as a row reads its theme.
class ShadeReader : public View {
 public:
  ShadeReader() { read(); }
  int shade = -1;
  int reads = 0;

 protected:
  void dependenciesChanged() override { read(); }

 private:
  void read() {
    ++reads;
    const auto s = Scope<Shade>::of(this);
    shade = s ? s->shade : -1;
  }
};

// Wrappers pass what they are told on to the views inside them; a move that
// tells the whole tree reaches a view inside nested wrappers once, and a
// change of a scope only the wrapper reads still reaches it through them.
TEST(AnimatedVisibility, AViewInsideNestedWrappersHearsAMoveOnce) {
  ScopedVirtualClock clock;
  View light, dark;
  new Scope<Shade>(&light, std::make_shared<Shade>(Shade{1}));
  new Scope<Shade>(&dark, std::make_shared<Shade>(Shade{2}));
  auto* reader = new ShadeReader;
  auto* inner = new AnimatedVisibility(true, VisibilityMotion::sidebar(), reader);
  auto* outer = new AnimatedVisibility(true, VisibilityMotion::sidebar(), inner, &light);
  ASSERT_EQ(reader->shade, 1);
  const int before = reader->reads;
  outer->setParent(&dark);
  EXPECT_EQ(reader->shade, 2);
  EXPECT_EQ(reader->reads, before + 1);

  // Told of its own (not a move): the wrapper passes it on to all inside.
  const int again = reader->reads;
  notifyDependenciesChanged(outer);
  EXPECT_EQ(reader->reads, again + 2) << "once by each wrapper";
  delete outer;
}

}  // namespace
}  // namespace quorvex::ui
