// The end of a resource row on the virtual frame clock: a new kind fades in
// over 300 ms while the old one fades out; the same kind changes in place.
#include "app/pages/resources/resources_parts.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <gtest/gtest.h>

#include <chrono>

namespace quorvex::pages {
namespace {

using namespace std::chrono_literals;

QWidget* label(const QString& text) {
  auto* l = new QLabel(text);
  l->setObjectName(text);
  return l;
}

TEST(TrailingSwitcher, ANewKindCrossFadesTheSameKindChangesInPlace) {
  ui::ScopedVirtualClock clock;
  QWidget host;
  auto* box = new TrailingSwitcher(&host);
  box->resize(80, 40);
  host.show();

  box->setChild("chip", [] { return label("1 KB"); });
  ASSERT_TRUE(box->current());
  EXPECT_EQ(box->current()->objectName(), "1 KB");
  EXPECT_FALSE(box->leaving()) << "the first end shows at once";
  EXPECT_DOUBLE_EQ(ui::layerOf(box->current()).opacity, 1.0);

  box->setChild("updating", [] { return label("busy"); });
  QPointer<QWidget> chip = box->leaving();
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->objectName(), "1 KB");
  clock->pump();  // the fade's first frame
  clock->pumpFor(150ms);
  const double in = ui::layerOf(box->current()).opacity;
  EXPECT_GT(in, 0.2);
  EXPECT_LT(in, 0.8);
  EXPECT_NEAR(ui::layerOf(chip).opacity, 1.0 - in, 1e-9);
  clock->pumpFor(151ms);
  EXPECT_FALSE(box->leaving());
  EXPECT_DOUBLE_EQ(ui::layerOf(box->current()).opacity, 1.0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(chip) << "the old end goes once faded";

  // The same kind with another look: replaced without motion.
  box->setChild("updating", [] { return label("busy again"); });
  EXPECT_EQ(box->current()->objectName(), "busy again");
  EXPECT_FALSE(box->leaving());
  EXPECT_DOUBLE_EQ(ui::layerOf(box->current()).opacity, 1.0);

  // Nothing is a kind too, and the row's end sits at its right edge.
  box->setChild("none", nullptr);
  ASSERT_TRUE(box->leaving());
  EXPECT_EQ(box->leaving()->geometry().right(), box->width() - 1);
}

}  // namespace
}  // namespace quorvex::pages
