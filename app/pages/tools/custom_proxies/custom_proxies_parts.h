// Small views the custom proxy screens share: two views side by side at a
// row's end (an issue button and a check box, a value and a chevron), and
// the input formatter of the shared text filters.
#pragma once

#include "app/common/input_parsing.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/view.h"

#include <vector>

namespace quorvex::pages {

class SideBySide : public ui::View {
 public:
  // Either may be null.
  SideBySide(QWidget* first, QWidget* second, QWidget* parent = nullptr);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* first_;
  QWidget* second_;
};

// An edit the filters would change is refused as a whole (the text stays).
ui::TextInputFormatterPtr filtersFormatter(std::vector<InputFilter> filters);

}  // namespace quorvex::pages
