#include "app/ui_toolkit/rows/input_exclusion.h"

#include <QVariant>
#include <QWidget>

namespace quorvex::ui {

namespace {
constexpr const char* kExcludedProperty = "qv_input_excluded";
constexpr const char* kPolicyProperty = "qv_saved_focus_policy";
constexpr const char* kMouseProperty = "qv_saved_mouse_transparent";

void excludeOne(QWidget* w) {
  if (w->property(kPolicyProperty).isValid()) return;
  w->setProperty(kPolicyProperty, static_cast<int>(w->focusPolicy()));
  w->setProperty(kMouseProperty, w->testAttribute(Qt::WA_TransparentForMouseEvents));
  w->setFocusPolicy(Qt::NoFocus);
  w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  if (w->hasFocus()) w->clearFocus();
}

void includeOne(QWidget* w) {
  const QVariant policy = w->property(kPolicyProperty);
  if (!policy.isValid()) return;
  w->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy.toInt()));
  w->setAttribute(Qt::WA_TransparentForMouseEvents, w->property(kMouseProperty).toBool());
  w->setProperty(kPolicyProperty, QVariant());
  w->setProperty(kMouseProperty, QVariant());
}
}  // namespace

void setInputExcluded(QWidget* root, bool excluded) {
  if (!root) return;
  root->setProperty(kExcludedProperty, excluded);
  auto apply = excluded ? excludeOne : includeOne;
  apply(root);
  for (QWidget* w : root->findChildren<QWidget*>()) apply(w);
}

bool isInputExcluded(const QWidget* root) { return root && root->property(kExcludedProperty).toBool(); }

}  // namespace quorvex::ui

#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/view_moves.h"

#include <QPointer>

#include <vector>

namespace quorvex::ui {

void notifyDescendants(QWidget* root) {
  if (!root) return;
  // A view told first may rebuild and drop others of the list. Views the
  // move or scope that told `root` tells next are left to it: they would
  // hear it twice (once per wrapper they stand in, nested).
  std::vector<QPointer<QWidget>> below;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (!toldLater(w)) below.emplace_back(w);
  for (const QPointer<QWidget>& w : below)
    if (w && !toldLater(w)) notifyDependenciesChanged(w);
}

}  // namespace quorvex::ui
