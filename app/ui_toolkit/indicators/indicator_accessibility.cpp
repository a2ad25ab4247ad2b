/*
 * Gives Qt's accessibility layer its own interfaces for the progress bar and the skeletons. One
 * factory is registered with Qt, which hands it an object and gets back an interface chosen by the
 * object's dynamic type. Text and state are answered at query time, from the widget itself or as
 * fixed blanks.
 */
#include "app/ui_toolkit/indicators/indicator_accessibility.h"

#include "app/ui_toolkit/indicators/linear_progress.h"
#include "app/ui_toolkit/indicators/skeleton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace quorvex::ui {
namespace {

class ProgressAccessible : public QAccessibleWidget {
 public:
  explicit ProgressAccessible(LinearProgressIndicator* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar), bar_(bar) {}
  QString text(QAccessible::Text t) const override {
    // Asked of the bar on each query, so no stored copy can go stale.
    if (t == QAccessible::Value) return bar_->valueText();
    return QAccessibleWidget::text(t);
  }

 private:
  LinearProgressIndicator* bar_;
};

// Placeholders say nothing: readers skip invisible objects without a role.
class PlaceholderAccessible : public QAccessibleWidget {
 public:
  explicit PlaceholderAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::NoRole) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.invisible = true;
    s.focusable = false;
    return s;
  }
  QString text(QAccessible::Text) const override { return {}; }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
};

// Null leaves the object to Qt's other factories.
QAccessibleInterface* indicatorAccessibleFactory(const QString&, QObject* object) {
  if (auto* bar = dynamic_cast<LinearProgressIndicator*>(object)) return new ProgressAccessible(bar);
  if (auto* pill = dynamic_cast<SkeletonPill*>(object)) return new PlaceholderAccessible(pill);
  if (auto* text = dynamic_cast<SkeletonText*>(object)) return new PlaceholderAccessible(text);
  return nullptr;
}

}  // namespace

void installIndicatorAccessibility() {
  // A local static is initialised once, even under concurrent first calls, so widget constructors
  // can call this repeatedly.
  static const bool installed = [] {
    QAccessible::installFactory(indicatorAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace quorvex::ui
