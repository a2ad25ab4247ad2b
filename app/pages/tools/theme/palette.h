// The colour picker of the custom-colour sheet: a grid of prepared
// colours, a free spectrum and hue/saturation/brightness sliders over one
// shared colour, and the hex field beside the previews.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/values/slider.h"
#include "app/ui_toolkit/view.h"

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace quorvex::ui {
class TextField;
class SurfaceScope;
template <typename T>
class SegmentedControl;
}  // namespace quorvex::ui

namespace quorvex::pages {

using ColorValue = ui::ValueNotifier<ui::Color>;

// ---- colour models ----
struct Hsv {
  double hue = 0;  // degrees 0..360
  double saturation = 0;
  double value = 0;
  bool operator==(const Hsv&) const = default;
};
Hsv hsvOf(const ui::Color& color);
ui::Color colorOfHsv(const Hsv& hsv);
struct Hsl {
  double hue = 0;
  double saturation = 0;
  double lightness = 0;
};
Hsl hslOf(const ui::Color& color);
ui::Color colorOfHsl(const Hsl& hsl);
// Light when (relative luminance + 0.05)^2 > 0.15.
bool countsAsLight(const ui::Color& color);

// ---- grid ----
inline constexpr int kGridColumns = 12;
// Ten rows: greys from white to black, then nine HCT tones by twelve hues.
const std::vector<std::vector<ui::Color>>& gridRows();
// The last cell, in reading order, holding `color`.
struct GridPick {
  int row = 0;
  int column = 0;
  bool operator==(const GridPick&) const = default;
};
std::optional<GridPick> selectedGridCell(const ui::Color& color);

// The thumb of the spectrum and the sliders: shadow, white ring, colour.
void paintColorThumb(QPainter& painter, QPointF centre, const ui::Color& color, double radius);

// An area that picks at the pointer: it takes the press at once (no
// surrounding scroll view gets the drag) and picks again on every move,
// the position clamped into the area.
class PickArea : public ui::View {
 public:
  explicit PickArea(QWidget* parent = nullptr);
  // The pointer's path, as a press, moves and a release do it.
  void pointerDown(QPointF local);
  void pointerMove(QPointF local);

 protected:
  virtual void picked(QPointF position, QSizeF size) = 0;

 private:
  class Recognizer;
  Recognizer* recognizer_ = nullptr;
};

class ColorGrid : public PickArea {
 public:
  ColorGrid(ui::Color color, std::function<void(const ui::Color&)> onPick, QWidget* parent = nullptr);
  void setColor(const ui::Color& color);
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void picked(QPointF position, QSizeF size) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  ui::Color color_;
  std::function<void(const ui::Color&)> onPick_;
};

class Spectrum : public PickArea {
 public:
  Spectrum(ui::Color color, std::function<void(const ui::Color&)> onPick, QWidget* parent = nullptr);
  void setColor(const ui::Color& color);
  // Where the thumb stands, normalised to 0..1 both ways.
  QPointF thumbPosition() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void picked(QPointF position, QSizeF size) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  ui::Color color_;
  std::function<void(const ui::Color&)> onPick_;
  // The last pick: its colour and normalised position.
  std::optional<std::pair<ui::Color, QPointF>> remembered_;
};

// A pill track with a gradient, a thin outline and a round colour thumb.
class GradientSliderShape : public ui::SliderShape {
 public:
  GradientSliderShape(std::vector<ui::Color> track, ui::Color outline, ui::Color thumb)
      : track_(std::move(track)), outline_(outline), thumb_(thumb) {}
  void paint(QPainter& painter, QSizeF size, std::optional<int> divisions, bool enabled, bool rtl, double activation,
             double value) const override;
  bool equals(const ui::SliderShape& other) const override;
  const std::vector<ui::Color>& track() const { return track_; }

 private:
  std::vector<ui::Color> track_;
  ui::Color outline_, thumb_;
};

class HsvSliders : public ui::View {
 public:
  HsvSliders(Hsv hsv, std::function<void(const Hsv&)> onChanged, QWidget* parent = nullptr);
  void setHsv(const Hsv& hsv);
  ui::Slider* slider(int index) const { return sliders_.at(index); }
  // Slider `index` moved to `value`, as its drag reports it.
  void change(int index, double value);
  // "208°", "50%" and so on.
  QString valueText(int index) const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;

 private:
  void restyle();
  void place();
  Hsv hsv_;
  std::function<void(const Hsv&)> onChanged_;
  std::vector<ui::Slider*> sliders_;
  ui::SurfaceScope* scope_ = nullptr;
};

enum class PaletteMode { grid, spectrum, sliders };

class Palette : public ui::View {
 public:
  // `color` is the owner's; it outlives the palette.
  // A new palette starts on the grid.
  explicit Palette(ColorValue* color, PaletteMode mode = PaletteMode::grid, QWidget* parent = nullptr);
  ~Palette() override;
  PaletteMode mode() const { return mode_; }
  // The picker area's height moves over 250 ms unless `animate` is off.
  void setMode(PaletteMode mode, bool animate = true);
  const Hsv& hsv() const { return hsv_; }
  QWidget* picker() const { return picker_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override { place(); }

 private:
  void syncHsv();
  void pick(const ui::Color& color);
  void pickHsv(const Hsv& hsv);
  void buildPicker();
  void place();
  double pickerHeight(double width) const;

  ColorValue* color_;
  int listener_ = -1;
  PaletteMode mode_ = PaletteMode::grid;
  Hsv hsv_;
  ui::SegmentedControl<PaletteMode>* segments_ = nullptr;
  QWidget* picker_ = nullptr;
  // The picker area's height follows a mode change over 250 ms.
  ui::AnimationController grow_;
  double fromHeight_ = 0;
  std::optional<double> settledHeight_;
};

// "#" and six hex digits: each complete colour typed goes to `onChanged`
// (fully opaque); fewer digits change nothing.
class HexColorField : public ui::View {
 public:
  HexColorField(ui::Color color, std::function<void(const ui::Color&)> onChanged, QWidget* parent = nullptr);
  ~HexColorField() override;
  void setColor(const ui::Color& color);
  ui::TextField* field() const { return field_; }
  QString text() const;
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  std::function<void(const ui::Color&)> onChanged_;
  ui::TextEditingController controller_;
  ui::TextField* field_ = nullptr;
};

}  // namespace quorvex::pages
