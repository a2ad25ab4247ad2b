/*
 * Presents widgets that are also AccessiblePress to assistive tools as buttons. The installed
 * factory wraps such a widget, and the wrapper asks it for its state on each query and passes a
 * press action back to it.
 */
#include "app/ui_toolkit/accessible_press.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace quorvex::ui {
namespace {

class AccessiblePressInterface : public QAccessibleWidget {
 public:
  AccessiblePressInterface(QWidget* w, AccessiblePress* press) : QAccessibleWidget(w, QAccessible::Button), press_(press) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // Replaces the flag derived from the widget, so accessibleEnabled() alone decides.
    s.disabled = !press_->accessibleEnabled();
    s.selectable = true;
    s.selected = press_->accessibleSelected();
    return s;
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (press_->accessiblePressable()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    // Asked again here because the widget may have stopped being pressable since the names were
    // listed; the base class then handles the name.
    if (name == pressAction() && press_->accessiblePressable()) {
      press_->accessiblePress();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  AccessiblePress* press_;
};

QAccessibleInterface* pressAccessibleFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  auto* press = dynamic_cast<AccessiblePress*>(object);
  if (!widget || !press) return nullptr;
  return new AccessiblePressInterface(widget, press);
}

}  // namespace

void installPressAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(pressAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace quorvex::ui
