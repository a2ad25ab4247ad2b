// Holds a view that can step aside: hidden with its state kept, or replaced
// by an empty box of a given size (the container transform leaves one in
// the list while the card is shown inside its route).
#pragma once

#include "app/ui_toolkit/view.h"

#include <QPointer>

#include <optional>

namespace quorvex::ui {

class Hideable : public View {
 public:
  explicit Hideable(QWidget* child, QWidget* parent = nullptr);
  // Each changes the view only when the value differs.
  void setPlaceholderSize(std::optional<QSizeF> size);
  void setShown(bool shown);
  std::optional<QSizeF> placeholderSize() const { return placeholder_; }
  bool shown() const { return shown_; }
  int rebuilds() const { return rebuilds_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  void rebuild();
  QPointer<QWidget> child_;
  std::optional<QSizeF> placeholder_;
  bool shown_ = true;
  int rebuilds_ = 0;
};

}  // namespace quorvex::ui
