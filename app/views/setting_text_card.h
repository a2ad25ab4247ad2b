// SettingTextCard: a tappable card of one line of text that can be shown
// selected (a choice among sources in a picker); without an action it is
// drawn disabled.
#pragma once

#include "app/ui_toolkit/layout/card.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <functional>

namespace quorvex::ui {
class DefaultTextStyle;
class StyledText;
}  // namespace quorvex::ui

namespace quorvex::views {

class SettingTextCard : public ui::View {
 public:
  SettingTextCard(QString label, bool selected, std::function<void()> onPressed = nullptr, QWidget* parent = nullptr);
  void setSelected(bool selected);
  ui::Card* card() const { return card_; }
  ui::StyledText* label() const { return label_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  bool event(QEvent* event) override;
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void restyle();
  QString text_;
  bool selected_;
  std::function<void()> onPressed_;
  ui::StyledText* label_;
  ui::Card* card_;
  ui::DefaultTextStyle* labelStyle_ = nullptr;
};

}  // namespace quorvex::views
