// Views found below a root by their type: toolkit views carry no meta-object
// of their own, so findChild<> cannot tell them apart.
#pragma once

#include <QObject>
#include <QWidget>

#include <vector>

namespace quorvex::testing_support {

// The first widget of type T below `root` (not `root` itself), in
// findChildren order; null when there is none.
template <class T>
T* findView(const QObject* root) {
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* t = dynamic_cast<T*>(w)) return t;
  return nullptr;
}

// Every widget of type T below `root`, in findChildren order.
template <class T>
std::vector<T*> findViews(const QObject* root) {
  std::vector<T*> out;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
  return out;
}

}  // namespace quorvex::testing_support
