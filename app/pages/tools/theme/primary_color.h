// The theme screen's colour item (swatches of the palette, its edits and
// the colour style) and the custom-colour sheet it opens.
#pragma once

#include "app/models/theme_window.h"
#include "app/pages/tools/theme/palette.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::pages {

class ColorSwatch : public ui::View {
 public:
  // No colour: the swatch that follows the system colour.
  ColorSwatch(std::optional<Int> color, ui::Color systemColor, bool selected, QString label,
              std::function<void()> onTap, QWidget* parent = nullptr);
  std::optional<Int> color() const { return color_; }
  ui::Color shownColor() const;
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  void setSystemColor(ui::Color color);
  // The ring's opacity and the check mark's scale now.
  double ring() const { return anim_.value(); }
  void tap();
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<Int> color_;
  ui::Color system_;
  bool selected_;
  std::function<void()> onTap_;
  ui::AnimationController anim_;
};

struct SwatchActions {
  std::function<void(std::optional<Int>)> onSelect;
  std::function<void(Int)> onEdit;
  std::function<void(Int)> onDelete;
  std::function<void()> onAdd;
};

// The raised panel of swatches: the system swatch, the palette, the add
// button, in rows laid out by the width.
class ColorSwatches : public ui::View {
 public:
  ColorSwatches(SwatchActions actions, QWidget* parent = nullptr);
  // Same colours: only the selection and the system colour move (with
  // their animation); else the swatches are made again.
  void setState(std::vector<std::optional<Int>> colors, std::optional<Int> selected, ui::Color systemColor);
  const std::vector<ColorSwatch*>& swatches() const { return swatches_; }
  QWidget* addButton() const { return add_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();
  std::vector<QWidget*> items() const;
  SwatchActions actions_;
  std::vector<std::optional<Int>> colors_;
  std::vector<ColorSwatch*> swatches_;
  std::vector<QWidget*> wrapped_;
  QWidget* add_ = nullptr;
};

// The colour item of the theme screen. A sheet's result reaches it only
// while it is still shown.
class PrimaryColorItem : public ui::SingleChildView {
 public:
  explicit PrimaryColorItem(views::AppServices services, QWidget* parent = nullptr);
  ~PrimaryColorItem() override;
  ColorSwatches* swatches() const { return swatches_; }
  bool resetShown() const { return resetShown_; }
  void handleAdd();
  void handleEdit(Int color);
  Task<void> handleDelete(Int color);
  Task<void> handleReset();
  TaskScope& taskScope() { return tasks_; }
  // The last sheet opened, while it lives.
  class CustomColorSheet* openSheet() const;

 private:
  void rebuild();
  void update(std::function<ThemeProps(ThemeProps)> fn);
  ui::Color systemColor() const;
  void showColorSheet(Int start, std::function<void(Int)> onResult);
  views::AppServices services_;
  ColorSwatches* swatches_ = nullptr;
  bool resetShown_ = false;
  bool scheduled_ = false;
  std::shared_ptr<QPointer<CustomColorSheet>> sheet_;
  views::CellBindings bindings_{services_.cells};
  TaskScope tasks_;
};

// Light and dark miniatures in the colour, beside its hex field.
class CustomColorPreview : public ui::View {
 public:
  CustomColorPreview(views::AppServices services, ui::Color color, std::function<void(const ui::Color&)> onChanged,
                     QWidget* parent = nullptr);
  void setColor(const ui::Color& color);
  HexColorField* hexField() const { return hex_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuildScreens();
  views::AppServices services_;
  ui::Color color_;
  QWidget* screens_[2]{nullptr, nullptr};
  HexColorField* hex_ = nullptr;
};

// "Custom color": the preview above the palette; "Confirm" hands the
// colour over once the sheet has finished closing.
class CustomColorSheet : public views::PageHost {
 public:
  CustomColorSheet(views::AppServices services, ui::Color initial, std::function<void(Int)> onConfirm,
                   QWidget* parent = nullptr);
  ~CustomColorSheet() override;
  ColorValue& controller() { return controller_; }
  Palette* palette() const { return palette_; }
  CustomColorPreview* preview() const { return preview_; }
  void confirm();

 private:
  views::AppServices services_;
  ColorValue controller_;
  std::function<void(Int)> onConfirm_;
  bool confirmed_ = false;
  Palette* palette_ = nullptr;
  CustomColorPreview* preview_ = nullptr;
  QWidget* scaffold_ = nullptr;
};

// Opens the sheet from `context`; `onConfirm` gets the colour after it
// has closed.
// The handle is filled once the sheet is made.
std::shared_ptr<QPointer<CustomColorSheet>> showCustomColorSheet(QWidget* context, const views::AppServices& services,
                                                                 Int start, std::function<void(Int)> onConfirm);

}  // namespace quorvex::pages
