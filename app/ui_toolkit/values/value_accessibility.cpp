/*
 * Describes the check box, switch and slider to Qt's accessibility layer. Qt hands an object to
 * the factory, which picks a wrapper by the object's type; the wrapper keeps a typed pointer and
 * reads the widget on each query, so there is no copied state to keep in step. Actions go back
 * through the widget's own methods.
 */
#include "app/ui_toolkit/values/value_accessibility.h"

#include "app/ui_toolkit/values/selection_marks.h"
#include "app/ui_toolkit/values/slider.h"
#include "app/ui_toolkit/values/switch.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace quorvex::ui {
namespace {

class CheckboxAccessible : public QAccessibleWidget {
 public:
  explicit CheckboxAccessible(Checkbox* box) : QAccessibleWidget(box, QAccessible::CheckBox), box_(box) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = box_->value();
    s.checkStateMixed = false;
    // Taken from the control's own flag, overriding what the base class reports.
    s.disabled = !box_->controlEnabled();
    return s;
  }

 private:
  Checkbox* box_;
};

class SwitchAccessible : public QAccessibleWidget {
 public:
  // Presented in the check box role, with on and off carried by the checkable and checked states.
  explicit SwitchAccessible(Switch* sw) : QAccessibleWidget(sw, QAccessible::CheckBox), switch_(sw) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return switch_->semanticLabel();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = switch_->value();
    // Switch disables itself by its callback and not through QWidget::setEnabled(), so the base
    // state alone would still call it enabled.
    s.disabled = !switch_->switchEnabled();
    s.focusable = switch_->switchEnabled();
    return s;
  }
  QStringList actionNames() const override {
    if (!switch_->switchEnabled()) return {};
    return {pressAction()};
  }
  void doAction(const QString& name) override {
    // requestFlip() checks again that the switch is enabled, which covers an action that was
    // listed before it was disabled.
    if (name == pressAction()) switch_->requestFlip();
  }

 private:
  Switch* switch_;
};

class SliderAccessible : public QAccessibleWidget {
 public:
  explicit SliderAccessible(Slider* s) : QAccessibleWidget(s, QAccessible::Slider), slider_(s) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return sliderAccessibleTexts(slider_->range()).value;
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.disabled = !slider_->sliderEnabled();
    s.focusable = slider_->sliderEnabled();
    return s;
  }
  QStringList actionNames() const override {
    if (!slider_->sliderEnabled()) return {};
    return {increaseAction(), decreaseAction()};
  }
  // The value texts the increase and decrease actions lead to.
  QString localizedActionDescription(const QString& name) const override {
    // Worked out without moving the slider: at 0.5 in 0..1 with no divisions the texts are 50%,
    // 60% and 40%.
    const SliderAccessibleTexts t = sliderAccessibleTexts(slider_->range());
    if (name == increaseAction()) return t.increased;
    if (name == decreaseAction()) return t.decreased;
    return QAccessibleWidget::localizedActionDescription(name);
  }
  void doAction(const QString& name) override {
    if (name == increaseAction()) slider_->adjust(+1);
    if (name == decreaseAction()) slider_->adjust(-1);
  }

 private:
  Slider* slider_;
};

// The class name is ignored and the casts decide, so subclasses are matched too. Null leaves other
// objects to Qt's remaining factories.
QAccessibleInterface* valueAccessibleFactory(const QString&, QObject* object) {
  if (auto* box = dynamic_cast<Checkbox*>(object)) return new CheckboxAccessible(box);
  if (auto* sw = dynamic_cast<Switch*>(object)) return new SwitchAccessible(sw);
  if (auto* s = dynamic_cast<Slider*>(object)) return new SliderAccessible(s);
  return nullptr;
}

}  // namespace

void installValueAccessibility() {
  // Every Switch constructor comes through here; the static's initialiser runs on the first call
  // only, so the factory is not registered again.
  static const bool installed = [] {
    QAccessible::installFactory(valueAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace quorvex::ui
