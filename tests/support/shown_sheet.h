// A sheet's presentation that is fully shown and follows a drag, for the
// tests of what scrolls or drags inside a sheet without a route around it.
#pragma once

#include "app/ui_toolkit/sheets/sheet_model.h"

namespace quorvex::testing_support {

class ShownSheet : public ui::SheetPresentation {
 public:
  double presentationValue() const override { return value; }
  bool presentationClosing() const override { return false; }
  double dragPresentation(double v) override { return value = v; }
  void restorePresentation(double) override {}
  void closePresentation(double) override {}
  double value = 1.0;
};

}  // namespace quorvex::testing_support
