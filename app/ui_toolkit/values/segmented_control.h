// SegmentedControl: one value out of a few, as equal segments in a pill with
// a sliding thumb under the chosen one. It keeps no value: the owner
// rebuilds it with the new one after onChanged.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quorvex::ui {

class PressSurface;
class SegmentLabel;

// The control over segment positions; SegmentedControl<T> maps values.
class SegmentedControlBase : public View {
 public:
  static constexpr int kHeight = 44;
  static constexpr int kPadding = 4;

  explicit SegmentedControlBase(QWidget* parent = nullptr);
  ~SegmentedControlBase() override;

  int count() const { return static_cast<int>(segments_.size()); }
  std::optional<int> chosenIndex() const { return chosen_; }
  // Directional alignment the thumb shows now (-1 start .. +1 end).
  double shownAlignment() const;
  double targetAlignment() const { return to_; }
  // The thumb in the control's coordinates, when there is one.
  std::optional<QRectF> thumbRect() const;
  PressSurface* segment(int index) const { return segments_.at(index); }
  // 0 (regular) .. 1 (chosen) style of a segment's label now.
  double labelEmphasis(int index) const;

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void setLabels(const std::vector<QString>& labels);
  void setChosen(std::optional<int> index);
  // A tap on a segment that is not the chosen one.
  virtual void segmentTapped(int index) = 0;

  void paintEvent(QPaintEvent* event) override;
  void layoutChildren() override;
  void changeEvent(QEvent* event) override;
  void dependenciesChanged() override;

 private:
  void layoutSegments();
  void restyleSegments();

  std::vector<PressSurface*> segments_;
  std::vector<SegmentLabel*> labels_;
  std::optional<int> chosen_;
  double from_ = 0;
  double to_ = 0;
  AnimationController thumb_;
};

template <typename T>
class SegmentedControl : public SegmentedControlBase {
 public:
  using Segment = std::pair<T, QString>;
  explicit SegmentedControl(QWidget* parent = nullptr) : SegmentedControlBase(parent) {}

  void setSegments(std::vector<Segment> segments) {
    values_.clear();
    std::vector<QString> labels;
    for (auto& s : segments) {
      values_.push_back(std::move(s.first));
      labels.push_back(std::move(s.second));
    }
    setLabels(labels);
    choose();
  }
  void setSelected(T selected) {
    selected_ = std::move(selected);
    choose();
  }
  std::function<void(const T&)> onChanged;

 protected:
  void segmentTapped(int index) override {
    const auto call = onChanged;
    if (call) call(values_.at(index));
  }

 private:
  void choose() {
    std::optional<int> index;
    for (int i = 0; selected_ && i < static_cast<int>(values_.size()); ++i) {
      if (values_[i] == *selected_) {
        index = i;
        break;
      }
    }
    setChosen(index);
  }
  std::vector<T> values_;
  std::optional<T> selected_;
};

}  // namespace quorvex::ui
