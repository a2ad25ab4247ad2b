// Shared set-up of the text input tests: a themed window on a virtual
// frame clock, fields placed in it, and input sent the way Qt delivers it.
#pragma once

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace quorvex::ui::text_input_test {

struct Root {
  ScopedVirtualClock clock;
  QWidget window;
  ThemePtr theme = ThemeData::make();
  Root() {
    new Theme(&window, theme);
    window.resize(400, 300);
  }
  const ColorScheme& scheme() const { return *theme->colorScheme(); }
  TextField* field(TextFieldArgs args = {}) {
    auto* f = new TextField(std::move(args), &window);
    f->setGeometry(10, 10, 300, 80);
    return f;
  }
  void show() {
    window.show();
    QApplication::setActiveWindow(&window);
  }
  // The platform's request to disable animations, for this window.
  void disableAnimations() {
    MediaSettings settings;
    settings.disableAnimations = true;
    new Scope<MediaSettings>(&window, std::make_shared<const MediaSettings>(settings));
  }
};

inline void type(QWidget* editor, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(editor, &press);
  }
}

inline void typeCluster(QWidget* editor, const QString& cluster) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, cluster);
  QApplication::sendEvent(editor, &press);
}

// A mouse press and release as the window system hands them to the shown
// window: Qt routes them to the widget under the point and makes the
// context menu event of a secondary click itself.
inline void clickInWindow(QWidget* target, QPoint local, Qt::MouseButton button) {
  QWidget* top = target->window();
  QWindow* handle = top->windowHandle();
  const QPointF inWindow = target->mapTo(top, local);
  const QPointF global = target->mapToGlobal(QPointF(local));
  QMouseEvent press(QEvent::MouseButtonPress, inWindow, inWindow, global, button, button, Qt::NoModifier);
  QApplication::sendEvent(handle, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, inWindow, inWindow, global, button, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &release);
}

inline void rightClick(QWidget* target, QPoint local) { clickInWindow(target, local, Qt::RightButton); }

}  // namespace quorvex::ui::text_input_test
