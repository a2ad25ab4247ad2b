// A user's click: the pointer moves onto a control, then presses once. Each
// kind of pressable control answers that first press.
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/switch.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

struct Control {
  std::string name;
  // Builds the control in `window` and has it count its presses.
  std::function<QWidget*(QWidget* window, int* presses)> make;
};

const std::vector<Control> kControls = {
    {"PressSurface",
     [](QWidget* window, int* presses) {
       auto* s = new PressSurface(window);
       s->setMinimum({120, BoxConstraints::kInfinity, 48, BoxConstraints::kInfinity});
       s->setOnPressed([presses] { ++*presses; });
       s->resize(s->sizeHint());
       return s;
     }},
    {"IconButton",
     [](QWidget* window, int* presses) {
       auto* b = new IconButton(new QWidget(), {.onPressed = [presses] { ++*presses; }}, window);
       b->resize(48, 48);
       return b;
     }},
    {"list row",
     [](QWidget* window, int* presses) {
       DecorationListItem::Args a;
       a.title = new RowText("General");
       a.onTap = [presses] { ++*presses; };
       auto* row = new DecorationListItem(a, window);
       row->setGeometry(0, 0, 300, 56);
       return row;
     }},
    {"switch",
     [](QWidget* window, int* presses) {
       auto* sw = new Switch(false, window);
       sw->setGeometry(0, 0, 60, 48);
       sw->setOnChanged([sw, presses](bool v) {
         ++*presses;
         sw->setValue(v);
       });
       return sw;
     }},
};

TEST(GestureBindingClick, MoveThenOneClickPressesEachControl) {
  for (const Control& c : kControls) {
    ScopedVirtualClock clock;
    QWidget window;
    window.resize(320, 120);
    new Theme(&window, ThemeData::make({.brightness = Brightness::light}));
    int presses = 0;
    QWidget* control = c.make(&window, &presses);
    control->move(10, 10);
    window.show();
    QApplication::processEvents();
    // Through the window, as the window system delivers it: to the
    // innermost widget under the pointer, with enter and leave on the way.
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint centre = control->mapTo(&window, control->rect().center());
    QTest::mouseMove(handle, QPoint(300, 110));
    QTest::mouseMove(handle, centre + QPoint(-8, 3));
    QTest::mouseMove(handle, centre);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, centre);
    clock->pumpFor(400ms);
    EXPECT_EQ(presses, 1) << c.name;
    // And the next click after a move, as the second of a user's clicks.
    QTest::mouseMove(handle, centre + QPoint(2, 0));
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, centre + QPoint(2, 0));
    clock->pumpFor(400ms);
    EXPECT_EQ(presses, 2) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::ui
