#include "app/shell/home_shell.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigation/navigation_bar.h"
#include "app/ui_toolkit/navigation/navigation_dock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace quorvex {
namespace {

using namespace std::chrono_literals;

TEST(HomeShell, MobileShowsTheBarOrTheDockAndTheDockReservesItsInset) {
  ui::ScopedVirtualClock clock;
  QWidget root;
  auto* body = new QWidget;
  auto* shell = new HomeShell(body, &root);
  std::vector<QString> asked;
  shell->onToPage = [&](const QString& key) { asked.push_back(key); };
  shell->setItems({{"dashboard", ui::Glyphs::search(), "Dashboard"}, {"proxies", ui::Glyphs::edit(), "Proxies"}}, 0);
  root.resize(400, 800);
  shell->setGeometry(0, 0, 400, 800);
  root.show();
  auto settle = [&] {
    for (int f = 0; f < 30; ++f) {
      clock->pump(16ms);
      QCoreApplication::sendPostedEvents();
    }
  };
  struct Case {
    bool mobile, floating;
    bool bar, dock;
    double inset;
    int bodyHeight;
  };
  const Case cases[] = {
      {true, false, true, false, 0, 720},
      {true, true, false, true, 83, 800},
      {false, true, false, false, 0, 800},
  };
  for (const Case& c : cases) {
    shell->setLayout(c.mobile, c.floating);
    settle();
    EXPECT_EQ(shell->barShown(), c.bar) << c.mobile << c.floating;
    EXPECT_EQ(shell->dockShown(), c.dock) << c.mobile << c.floating;
    EXPECT_EQ(ui::BottomInsetScope::of(body), c.inset) << c.mobile << c.floating;
    EXPECT_EQ(body->height(), c.bodyHeight) << c.mobile << c.floating;
  }
  shell->setLayout(true, false);
  shell->bar()->onSelected(1);
  shell->dock()->onSelected(0);
  EXPECT_EQ(asked, (std::vector<QString>{"proxies", "dashboard"}));
}

}  // namespace
}  // namespace quorvex
