// The toolkit's own twenty texts. The toolkit carries none itself: the app
// implements this interface and the application root places it.
#pragma once

#include <QString>

class QWidget;

namespace quorvex::ui {

class UiLocalizations {
 public:
  virtual ~UiLocalizations() = default;
  virtual QString back() const = 0;
  virtual QString cancel() const = 0;
  virtual QString clearSearch() const = 0;
  virtual QString close() const = 0;
  virtual QString copy() const = 0;
  virtual QString cut() const = 0;
  virtual QString dialog() const = 0;
  virtual QString hidePassword() const = 0;
  virtual QString more() const = 0;
  virtual QString noSearchResults() const = 0;
  virtual QString paste() const = 0;
  virtual QString reset() const = 0;
  virtual QString search() const = 0;
  virtual QString select() const = 0;
  virtual QString selectAll() const = 0;
  virtual QString showLess() const = 0;
  virtual QString showMore() const = 0;
  virtual QString showPassword() const = 0;
  virtual QString sort() const = 0;
  virtual QString submit() const = 0;

  // The texts placed above `context`. None placed above a widget in a shown
  // window is a programming error: it asserts, and answers English where
  // asserts are off. A widget in the middle of a move or of its teardown
  // stands under no scope for that moment: it gets English, no assert.
  static const UiLocalizations& of(const QWidget* context);
  // The English answer of a missing scope.
  static const UiLocalizations& english();
};

}  // namespace quorvex::ui
