// The theme screen and its items. Every item rebuilds its rows from the
// settings it reads and writes one field at once through the settings cells.
#pragma once

#include "app/common/task.h"
#include "app/models/theme_window.h"
#include "app/pages/tools/theme/theme_preview.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <functional>
#include <optional>
#include <vector>

namespace quorvex::ui {
class Slider;
}

namespace quorvex::pages {

// An item of the theme screen: built by `build`, again after any change of
// the settings or colours (on the next turn, never inside a tap).
class ThemeItem : public ui::SingleChildView {
 public:
  ThemeItem(views::AppServices services, std::function<QWidget*(ThemeItem&)> build, QWidget* parent = nullptr);
  ~ThemeItem() override;
  views::AppServices& services() { return services_; }
  void rebuild();
  void scheduleRebuild();
  int builds() const { return builds_; }

 private:
  views::AppServices services_;
  std::function<QWidget*(ThemeItem&)> build_;
  views::CellBindings bindings_{services_.cells};
  bool scheduled_ = false;
  int builds_ = 0;
};

// The current scheme of the app, and one for a brightness (optionally with
// pure black forced or another seed).
ui::ColorSchemePtr currentAppScheme(state::Container& cells);

// The text-scale item: the value shown follows a drag at once; the stored
// scale changes only when the drag ends.
class TextScaleFactorItem : public ui::SingleChildView {
 public:
  explicit TextScaleFactorItem(views::AppServices services, QWidget* parent = nullptr);
  ~TextScaleFactorItem() override;
  std::optional<double> pendingScale() const { return pendingScale_; }
  double shownValue() const;
  QString badgeText() const;
  bool resetShown() const { return resetShown_; }
  ui::Slider* slider() const { return slider_; }
  // The slider's handlers, as a drag calls them.
  void dragTo(double value);
  void dragEnd(double value);
  void reset();
  void chooseCustom(bool custom);
  // The system's factor this item reads (the platform's by default).
  static std::function<double(QWidget*)>& systemFactor();

 private:
  void rebuild();
  void update(std::function<TextScale(TextScale)> fn);
  views::AppServices services_;
  std::optional<double> pendingScale_;
  bool resetShown_ = false;
  ui::Slider* slider_ = nullptr;
  class TextScaleSample* sample_ = nullptr;
  views::CellBindings bindings_{services_.cells};
};

// The theme screen (route tools/theme).
QWidget* themeView(const views::AppServices& services);
// The items in screen order, for the page and its tests.
std::vector<QWidget*> themeItems(const views::AppServices& services);

// The font family sheet (route tools/theme/fonts).
QWidget* fontFamilyView(const views::AppServices& services);
// Opens it as the font item does: a page in the mobile layout, else a sheet.
void openFontFamilyView(QWidget* context, const views::AppServices& services);

// The reset icon button of the theme screen's headers.
QWidget* themeResetButton(std::function<void()> onPressed);


}  // namespace quorvex::pages
