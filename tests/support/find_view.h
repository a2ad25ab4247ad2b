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

// `root` itself when it is a T, else findView<T>(root); null for a null root.
template <class T>
T* findViewFrom(QWidget* root) {
  if (!root) return nullptr;
  if (auto* t = dynamic_cast<T*>(root)) return t;
  return findView<T>(root);
}

// The first widget of type T below `root` that is visible (isVisible()).
template <class T>
T* findShownView(const QObject* root) {
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* t = dynamic_cast<T*>(w); t && w->isVisible()) return t;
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

// Every visible widget of type T below `root`, in findChildren order.
template <class T>
std::vector<T*> findShownViews(const QObject* root) {
  std::vector<T*> out;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* t = dynamic_cast<T*>(w); t && w->isVisible()) out.push_back(t);
  return out;
}

}  // namespace quorvex::testing_support
