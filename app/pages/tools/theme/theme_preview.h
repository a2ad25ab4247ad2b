// The theme screen's live preview (a phone-shaped miniature that blends
// colours, cross-fades bar changes and plays the tab animation) and the
// groups of choice rows led by miniature thumbnails.
#pragma once

#include "app/pages/tools/theme/mini_screen.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/layout/card.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <functional>
#include <optional>
#include <vector>

namespace quorvex::pages {

class ThemeLivePreview : public ui::View {
 public:
  explicit ThemeLivePreview(views::AppServices services, QWidget* parent = nullptr);
  ~ThemeLivePreview() override;

  // Moves to page `index` with the set tab animation; the page already
  // shown does nothing.
  void select(int index);

  int page() const { return page_; }
  std::optional<int> previousPage() const { return previousPage_; }
  double progress() const;
  // What the picture shows now (the blended scheme, flags and transition).
  MiniScreenSpec currentSpec() const;
  bool crossFading() const { return fade_.isAnimating(); }
  bool blending() const { return blend_.isAnimating(); }
  QRectF pictureRect() const;
  ui::AnimationController& slide() { return slide_; }

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void follow();
  ui::ColorSchemePtr shownScheme() const;

  views::AppServices services_;
  ui::AnimationController slide_;
  ui::CurvePtr slideCurve_;
  int page_ = 0;
  std::optional<int> previousPage_;
  // Colours: from the scheme shown when the change came to the new one.
  ui::AnimationController blend_;
  ui::ColorSchemePtr fromScheme_, toScheme_;
  // Bar style or glass changed: the old picture fades out.
  ui::AnimationController fade_;
  bool floating_ = true, glass_ = false;
  std::optional<std::pair<bool, bool>> oldFlags_;
  TabAnimation tabAnimation_ = TabAnimation::slide;
  std::optional<int> pressedCell_;
  views::CellBindings bindings_{services_.cells};
};

// A child given the whole width it is offered (a header then starts at
// the leading edge).
QWidget* stretched(QWidget* child);

// One choice row: the value's index, its label and thumbnail.
struct PreviewChoiceRow {
  QString label;
  MiniPicture thumb;
};

// A titled group of rows; the row of `selected` carries the check mark; a
// tap always reports, also on the selected row.
class PreviewChoiceGroupBase : public ui::View {
 public:
  PreviewChoiceGroupBase(ui::Info info, std::vector<PreviewChoiceRow> rows, std::optional<std::size_t> selected,
                         std::function<void(std::size_t)> onTap, QWidget* parent = nullptr);
  std::optional<std::size_t> selectedRow() const { return selected_; }
  std::size_t rowCount() const { return rows_.size(); }
  // A tap on row `index`, as the pointer does it.
  void tap(std::size_t index);
  QWidget* rowWidget(std::size_t index) const { return rowWidgets_.at(index); }
  const MiniScreenThumb* thumb(std::size_t index) const { return thumbs_.at(index); }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  std::vector<PreviewChoiceRow> rows_;
  std::optional<std::size_t> selected_;
  std::function<void(std::size_t)> onTap_;
  QWidget* column_ = nullptr;
  std::vector<QWidget*> rowWidgets_;
  std::vector<MiniScreenThumb*> thumbs_;
};

template <class T>
struct PreviewChoice {
  T value;
  QString label;
  MiniPicture thumb;
};

template <class T>
PreviewChoiceGroupBase* previewChoiceGroup(ui::Info info, std::vector<PreviewChoice<T>> choices, const T& value,
                                           std::function<void(const T&)> onChanged) {
  std::vector<PreviewChoiceRow> rows;
  std::vector<T> values;
  std::optional<std::size_t> selected;
  for (auto& c : choices) {
    if (!selected && c.value == value) selected = rows.size();
    values.push_back(c.value);
    rows.push_back({std::move(c.label), std::move(c.thumb)});
  }
  return new PreviewChoiceGroupBase(std::move(info), std::move(rows), selected,
                                    [values = std::move(values), onChanged = std::move(onChanged)](std::size_t i) {
                                      if (onChanged && i < values.size()) onChanged(values[i]);
                                    });
}

}  // namespace quorvex::pages
