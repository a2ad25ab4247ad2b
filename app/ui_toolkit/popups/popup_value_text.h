// The value label of popup buttons: a new value fades in from a blur while
// the old one fades out into one at the end edge, taking no room, and the
// label's size follows the newest text.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <memory>
#include <vector>

namespace quorvex::ui {

class PopupValueText : public View {
 public:
  static constexpr Duration kSwitch = std::chrono::milliseconds(300);

  explicit PopupValueText(QString value, QWidget* parent = nullptr);
  ~PopupValueText() override;

  void setValue(QString value);
  const QString& value() const;

  // What is shown now, oldest first; the last one is the incoming text.
  struct Shown {
    QString text;
    // Opacity after its curve; the blur's sigma is (1 − opacity) × 4.
    double opacity = 1;
    bool outgoing = false;
  };
  std::vector<Shown> shown() const;
  // The animated size of the label.
  QSizeF animatedSize() const;
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Entry {
    QString text;
    std::unique_ptr<AnimationController> animation;
    bool outgoing = false;
  };
  QSizeF textSize(const QString& text) const;
  double opacityOf(const Entry& e) const;
  void prune();

  std::vector<std::unique_ptr<Entry>> entries_;
  std::unique_ptr<AnimationController> size_;
  QSizeF sizeFrom_;
  QSizeF sizeTo_;
};

}  // namespace quorvex::ui
