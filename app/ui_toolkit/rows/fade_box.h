// FadeBox and FadeScaleBox cross-fade (and scale) to each new child; each
// child carries its fade as an ActivityPresence so views below can follow
// it. MemoBuilder rebuilds its child only when its dependencies change.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace quorvex::ui {

class FadeBox : public View {
 public:
  enum class Kind { fade, fadeScale };
  explicit FadeBox(QWidget* child, Qt::Alignment alignment = Qt::AlignCenter, Kind kind = Kind::fade,
                   QWidget* parent = nullptr);
  ~FadeBox() override;
  // A different child cross-fades in; the same one again does nothing.
  // Not on a single-child slot: the outgoing child stays, in a layer of its
  // own, while it fades out.
  void setChild(QWidget* child);
  QWidget* current() const;
  QWidget* outgoing() const;
  // The incoming and outgoing values (0 … 1) as eased now.
  double incomingValue() const;
  double outgoingValue() const;
  const AnimationController& incoming() const { return *in_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void sync();
  QRectF rectFor(QWidget* layer, double value) const;
  Kind kind_;
  Qt::Alignment alignment_;
  QPointer<QWidget> in_layer_, out_layer_;
  std::unique_ptr<AnimationController> in_, out_;
};

// FadeScaleBox: the same switch in a fixed 300 ms with ease-in-back and
// ease-out-back, scaling each child from 0.4 to 1.
class FadeScaleBox : public FadeBox {
 public:
  explicit FadeScaleBox(QWidget* child, Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter,
                        QWidget* parent = nullptr)
      : FadeBox(child, alignment, Kind::fadeScale, parent) {}
};

class MemoBuilder : public View {
 public:
  using Builder = std::function<QWidget*(QWidget* parent)>;
  MemoBuilder(std::vector<QVariant> dependencies, Builder builder, QWidget* parent = nullptr);
  // Equal dependencies keep the very same child.
  void setDependencies(std::vector<QVariant> dependencies);
  QWidget* child() const { return child_; }
  int builds() const { return builds_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void build();
  std::vector<QVariant> deps_;
  Builder builder_;
  QPointer<QWidget> child_;
  int builds_ = 0;
};

}  // namespace quorvex::ui
