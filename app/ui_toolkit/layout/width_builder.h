// WidthBuilder builds its content for the width it is given, and again only
// when that width or the builder changes. KeepScope marks a row that the
// lazy list keeps while it is scrolled out of view.
#pragma once

#include "app/ui_toolkit/view.h"

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {

class WidthBuilder : public View {
 public:
  // Makes the content for a width, as a child of `parent`.
  using Builder = std::function<QWidget*(QWidget* parent, double width)>;
  explicit WidthBuilder(std::shared_ptr<const Builder> builder, QWidget* parent = nullptr);
  // A new builder object rebuilds at the next layout; the same one does not.
  void setBuilder(std::shared_ptr<const Builder> builder);
  QWidget* content() const { return content_; }
  int buildCount() const { return builds_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutFor(double width);
  std::shared_ptr<const Builder> builder_;
  // The last build: its width and builder.
  std::optional<double> builtWidth_;
  std::shared_ptr<const Builder> builtWith_;
  QWidget* content_ = nullptr;
  int builds_ = 0;
};

class KeepScope : public View {
 public:
  explicit KeepScope(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  // Whether a row holds a KeepScope (the lazy list then keeps it).
  static bool keeps(const QWidget* row);
  QSizeF measure(const BoxConstraints& constraints) const override;
  std::optional<qreal> baseline() const override;

 protected:
  void layoutChildren() override;

 private:
  QWidget* child_;
};

}  // namespace quorvex::ui
