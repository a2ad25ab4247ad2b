/*
 * Gives widgets that are also AccessibleNodes an accessibility interface that takes its role and
 * texts from the node. Qt offers an object to the installed factory, which casts it to both types
 * and wraps it.
 */
#include "app/ui_toolkit/accessible_node.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace quorvex::ui {
namespace {

class NodeInterface : public QAccessibleWidget {
 public:
  NodeInterface(QWidget* w, const AccessibleNode* node) : QAccessibleWidget(w, node->accessibleRole()), node_(node) {}
  QAccessible::Role role() const override { return node_->accessibleRole(); }
  QString text(QAccessible::Text t) const override {
    // An empty string still counts as the node's own answer; only nullopt falls back to the
    // widget's text.
    if (const std::optional<QString> own = node_->accessibleText(t)) return *own;
    return QAccessibleWidget::text(t);
  }

 private:
  const AccessibleNode* node_;
};

QAccessibleInterface* nodeAccessibleFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  const auto* node = dynamic_cast<const AccessibleNode*>(object);
  // Null declines the object, leaving it to Qt's other factories.
  if (!widget || !node) return nullptr;
  return new NodeInterface(widget, node);
}

}  // namespace

void installNodeAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(nodeAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace quorvex::ui
