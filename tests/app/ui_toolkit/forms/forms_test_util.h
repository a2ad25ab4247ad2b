// Shared set-up of the forms tests: the text input tests' themed window on
// a virtual clock, with the toolkit's English texts placed.
#pragma once

#include "app/ui_toolkit/ui_localizations.h"

#include <QClipboard>
#include <QGuiApplication>

#include "tests/app/ui_toolkit/text_input/text_input_test_util.h"

namespace quorvex::ui::forms_test {

struct FormsRoot : text_input_test::Root {
  FormsRoot() {
    new Scope<UiLocalizations>(&window, std::shared_ptr<const UiLocalizations>(&UiLocalizations::english(),
                                                                               [](const UiLocalizations*) {}));
    QGuiApplication::clipboard()->clear();
  }
  ~FormsRoot() { QGuiApplication::clipboard()->clear(); }
};

inline void pressKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(target, &release);
}

// A primary click on the middle of a shown widget.
inline void pressButton(QWidget* button) {
  text_input_test::clickInWindow(button, button->rect().center(), Qt::LeftButton);
}

}  // namespace quorvex::ui::forms_test
