// Accessibility of toolkit views the stock interfaces say nothing useful
// about: a view opts in by deriving from AccessibleNode and telling its role
// (a heading, a route's scope, a dialog) and, where it knows better than its
// widget's accessible name and description, its texts.
#pragma once

#include <QAccessible>
#include <QString>

#include <optional>

namespace quorvex::ui {

class AccessibleNode {
 public:
  virtual ~AccessibleNode() = default;
  virtual QAccessible::Role accessibleRole() const = 0;
  // None: the widget's own text of that kind.
  virtual std::optional<QString> accessibleText(QAccessible::Text) const { return std::nullopt; }
};

// Installs the accessibility factory once per process.
void installNodeAccessibility();

}  // namespace quorvex::ui
