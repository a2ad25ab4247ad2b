// The seeded app started with glass off (the setting's default): nothing
// asks for an OpenGL context, which would cost tens of megabytes at rest.
#include "app/ui_toolkit/gpu_context.h"
#include "tests/support/in_process_app.h"

#include <QImage>
#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(GpuAtRest, TheSeededDashboardWithGlassOffAsksForNoOpenGlContext) {
  QV_OWN_PROCESS();
  testing_support::InProcessApp app;
  if (!app.seeded()) GTEST_SKIP() << "qv-devtool is not part of this build";
  ASSERT_TRUE(app.start());
  app.settle(4, 30);
  // Painted as a shown window is: panes are laid out when they paint.
  auto paint = [&] {
    QImage frame(app.window()->size(), QImage::Format_ARGB32_Premultiplied);
    app.window()->render(&frame);
  };
  paint();
  // The narrow layout's dock and the wide one's sidebar both hold glass
  // views; neither may make a context while glass is off.
  app.window()->resize(600, 720);
  app.settle(4, 30);
  paint();
  app.window()->resize(1280, 720);
  app.settle(4, 30);
  paint();
  EXPECT_FALSE(ui::gpuContextAsked());
  app.close();
}

}  // namespace
}  // namespace quorvex
