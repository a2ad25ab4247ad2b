/*
 * Checks that the box around a nested navigator follows the size of the page it shows, through
 * pushes, pops and back drags. The fixture puts a second Navigator inside a NavigatorResizable and
 * counts the notifications of sizes(). Pages give their size through sizeHint(), and the tests
 * step virtual frames to read the height both on the way and at rest. The last test checks the
 * size arithmetic alone, without widgets.
 */
#include "app/ui_toolkit/navigator/navigator_resizable.h"
#include "tests/app/ui_toolkit/navigator/navigator_fixture.h"

#include <QCoreApplication>

namespace quorvex::ui::testing {
namespace {

class SizedPage : public QWidget {
 public:
  explicit SizedPage(QSize size) : size_(size) {}
  QSize sizeHint() const override { return size_; }
  void setSize(QSize size) {
    size_ = size;
    // For a visible widget Qt only posts a layout request here, so the new hint takes effect once
    // posted events are delivered.
    updateGeometry();
  }

 private:
  QSize size_;
};

class ResizableTest : public NavigatorTest {
 protected:
  void SetUp() override {
    NavigatorTest::SetUp();
    inner = new Navigator();
    resizable = new NavigatorResizable(inner, host.get());
    resizable->setGeometry(0, 0, kWidth, kHeight);
    resizable->show();
    notified = 0;
    // Added after the box is laid out and shown, so the count covers what the test itself causes.
    resizable->sizes().addListener([this] { ++notified; });
  }
  static PageRoute* sheetPage(SizedPage** out, QSize size) {
    // `*out` is set when the route builds its page. Until then the caller's pointer is still null.
    return new PageRoute(
        [out, size] {
          *out = new SizedPage(size);
          return *out;
        },
        {true, true, true, true});
  }
  double height() { return resizable->sizes().value().height(); }

  Navigator* inner = nullptr;
  NavigatorResizable* resizable = nullptr;
  int notified = 0;
};

TEST_F(ResizableTest, TheBoxFollowsThePushedAndPoppedPagesSize) {
  // Nothing measured yet: as big as the constraints allow.
  EXPECT_EQ(resizable->measure(BoxConstraints::loose(QSizeF(300, 800))), QSizeF(300, 800));
  SizedPage* first = nullptr;
  SizedPage* second = nullptr;
  inner->addInitialRoute(sheetPage(&first, QSize(200, 300)));
  settle();
  EXPECT_EQ(height(), 300);
  Task<QVariant> t = inner->push(sheetPage(&second, QSize(200, 500)));
  // Five frames are about 83 ms, early enough to catch the height strictly between the two pages.
  frames(5);
  EXPECT_GT(height(), 300);
  EXPECT_LT(height(), 500);
  settle();
  EXPECT_EQ(height(), 500);
  inner->pop();
  frames(3);
  EXPECT_GT(height(), 300);
  EXPECT_LT(height(), 500);
  settle();
  EXPECT_EQ(height(), 300);
  EXPECT_EQ(resizable->measure(BoxConstraints::loose(QSizeF(300, 800))), QSizeF(200, 300));
}

TEST_F(ResizableTest, DraggingBackMovesTheSizeAndTheReleaseSettlesIt) {
  SizedPage* first = nullptr;
  SizedPage* second = nullptr;
  inner->addInitialRoute(sheetPage(&first, QSize(200, 300)));
  auto* top = sheetPage(&second, QSize(200, 500));
  Task<QVariant> t = inner->push(top);
  settle();
  top->dragBack()->startDragBack({}, QSizeF(kWidth, kHeight));
  // Half of the 300 px width is half of the way back: 500 - 0.5 × (500 - 300) = 400. The twelve
  // frames give the shown size time to catch up with the finger, and the tolerance of 3 takes what
  // is left.
  top->dragBack()->updateDragBack({kWidth / 2.0, 0});
  frames(12);
  EXPECT_NEAR(height(), 400, 3);
  top->dragBack()->endDragBack({});  // half way without a fling: it pops
  settle();
  EXPECT_EQ(height(), 300);
  EXPECT_EQ(resizable->sizes().settledRoute(), inner->currentRoute());
}

TEST_F(ResizableTest, ASizeReportEqualToTheShownOneNotifiesNothing) {
  SizedPage* first = nullptr;
  inner->addInitialRoute(sheetPage(&first, QSize(200, 300)));
  settle();
  const int before = notified;
  // The page already rests at 200 × 300, so this report carries no change and the count must stay
  // where it was.
  resizable->sizes().didChangeContentSize(inner->currentRoute(), QSizeF(200, 300));
  EXPECT_EQ(notified, before);
  first->setSize(QSize(200, 350));  // the content grows: the next layout tells
  // Delivers the layout request at once. No frame is pumped, so the height has to jump to 350
  // rather than animate.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(height(), 350);
  EXPECT_GT(notified, before);
}

TEST(RouteSizesMaths, TheEndOfALineThroughTheShownSize) {
  // From 300 at x = 0 through 420 at x = 0.6: 500 at x = 1.
  EXPECT_EQ(lerpEndSize(QSizeF(100, 300), QSizeF(100, 420), 0.6), QSizeF(100, 500));
  // At x = 0 there is no line to extend, since the slope would divide by zero. The shown size
  // itself is the answer.
  EXPECT_EQ(lerpEndSize(QSizeF(100, 300), QSizeF(100, 420), 0.0), QSizeF(100, 420));
}

}  // namespace
}  // namespace quorvex::ui::testing
