// Chips: Chip, the section-high pill that can be pressed, selected or
// removed; TonalChip, a caption tag on its own colours; MetaChip, the
// smallest tag one surface level up. Callers can reserve a tonal chip's
// width before building it.
#pragma once

#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/text_style.h"
#include "app/ui_toolkit/tonal/tonal_metrics.h"
#include "app/ui_toolkit/view.h"

#include <functional>
#include <optional>

namespace quorvex::ui {

class Card;
class DefaultTextStyle;
class GlyphIcon;
class PressSurface;
class StyledText;
class Surface;

class Chip : public View {
 public:
  Chip(QString label, std::function<void()> onDeleted = nullptr, std::function<void()> onPressed = nullptr,
       bool selected = false, QWidget* parent = nullptr);
  const ChipLook& look() const { return look_; }
  Card* card() const { return card_; }
  StyledText* label() const { return label_; }
  // The remove cross when deletable, else null.
  GlyphIcon* cross() const { return cross_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void restyle();
  ChipLook look_;
  Card* card_;
  StyledText* label_;
  DefaultTextStyle* labelStyle_ = nullptr;
  GlyphIcon* cross_ = nullptr;
};

// Places its child by cap height: the band from the child's baseline up one
// cap height sits in the middle of the box.
class CapCentered : public View {
 public:
  CapCentered(double fontSize, QWidget* child, QWidget* parent = nullptr);
  void setFontSize(double fontSize);
  double capHeight() const { return capHeight_; }
  int layouts() const { return layouts_; }
  QSizeF measure(const BoxConstraints& constraints) const override;
  std::optional<qreal> baseline() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void setCapHeight(double capHeight);
  void place();
  double childTop() const;
  double fontSize_;
  double capHeight_;
  QWidget* child_;
  int layouts_ = 0;
};

// The label width of a tonal chip, from the nearest Measure.
double chipLabelWidth(QWidget* context, const QString& label);

class TonalChip : public View {
 public:
  TonalChip(QString label, Color backgroundColor, Color foregroundColor, std::function<void()> onPressed = nullptr,
            QWidget* parent = nullptr);
  static double widthOf(QWidget* context, const QString& label);
  // In place: a chip shown for another name keeps its widgets (whoever
  // placed it places it again at its new width).
  void setLabel(QString label);
  const QString& label() const;
  // The press surface when pressable, else null.
  PressSurface* surface() const { return surface_; }
  CapCentered* capCentered() const { return cap_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Color background_;
  PressSurface* surface_ = nullptr;
  QWidget* padded_;
  CapCentered* cap_;
  StyledText* text_;
};

class MetaChip : public View {
 public:
  explicit MetaChip(QString label, QWidget* parent = nullptr);
  Color fill() const { return fill_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;

 private:
  TextStyle labelStyleHere();
  DefaultTextStyle* labelStyle_;
  StyledText* label_;
  Color fill_;
};

}  // namespace quorvex::ui
