// The notifier of an item under edit in a form: the form overrides its
// first value; update() writes only a value that differs.
#pragma once

#include "app/providers/state/cell.h"

#include <string>
#include <utility>

namespace quorvex::state {

template <class T>
class EditNotifier : public Notifier<T> {
 public:
  explicit EditNotifier(std::string cellName) : cellName_(std::move(cellName)) {}
  T build() override { throw mustBeOverridden(cellName_); }

 private:
  std::string cellName_;
};

}  // namespace quorvex::state
