// Small pieces the group sections share: a row of views laid out towards
// the end edge, the texts of a view's language, the digit formatter of the
// number fields and the picker rows' trailing value.
#pragma once

#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QString>

#include <vector>

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::views {

const AppLocalizations& groupTexts(const QObject* context);

// Children side by side, centred vertically, packed against the end edge;
// the one flexible child (if any) takes the room the others leave.
class EndRow : public ui::View {
 public:
  EndRow(std::vector<QWidget*> children, QWidget* flexible = nullptr, double gap = 4, QWidget* parent = nullptr);
  // Replaces the child at `index` (the old one is deleted); null leaves a
  // hole.
  void setChild(std::size_t index, QWidget* child);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override { place(); }

 private:
  void place();
  std::vector<QPointer<QWidget>> children_;
  QPointer<QWidget> flexible_;
  double gap_;
};

// Digits 0 to 9 only, at most `n`: an edit that brings anything else, or
// one more digit, keeps the text as it was.
ui::TextInputFormatterPtr optionDigitsFormatter(int n);

}  // namespace quorvex::views
