// InputDecorator: puts an InputDecoration around an editable text. It
// resolves the decoration against the input theme, picks the outline for
// the field's state, lays out the icon slots, the padded input with its
// hint and affix texts and the line under the field (error and counter),
// and paints the container: the fill and the outline, which moves to a new
// outline over 167 ms on the frame clock. Everything it decides is a plain
// function below; the widget only calls them.
#pragma once

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/single_child_slot.h"
#include "app/ui_toolkit/text_input/input_decoration.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {

class AnimationController;

inline constexpr Duration kInputTransition = std::chrono::milliseconds(167);
inline constexpr Duration kHintFade = std::chrono::milliseconds(20);

enum class InputTextAlign { start, end, left, right, center };
// Qt's horizontal alignment flag for `align` (start and end follow the
// layout direction).
Qt::Alignment toQtAlignment(InputTextAlign align);
// The x offset of a line of `lineWidth` in `boxWidth`.
double alignedOffset(InputTextAlign align, double boxWidth, double lineWidth, Qt::LayoutDirection direction);

// Where the input sits vertically: -1 top, 0 centre, 1 bottom.
struct TextAlignVertical {
  double y = -1;
  static TextAlignVertical top() { return {-1}; }
  static TextAlignVertical center() { return {0}; }
  static TextAlignVertical bottom() { return {1}; }
  bool operator==(const TextAlignVertical&) const = default;
};

// `foreground` composited over `background` (source over).
Color alphaBlend(const Color& foreground, const Color& background);

// The side colour of a recoloured outline.
Color inputSideColor(bool enabled, bool error, bool focused, bool hovered, bool filled, const ColorScheme& scheme);

// The outline for the state of a resolved decoration: an explicit outline
// of that state exactly as given; else the base outline (the default
// AppInputBorder when unset), unchanged when it has no side, else redrawn
// with the state's side colour, 2 px when focused and enabled, 1 px else.
InputBorderPtr inputBorderForState(const InputDecoration& resolved, bool focused, bool hovered,
                                   const ColorScheme& scheme);

// The padding used when the decoration gives none.
InputPadding defaultInputPadding(bool collapsed, bool outlined, bool dense, bool filled);

struct InputDecoratorInputs {
  InputDecoration decoration = {};
  std::optional<TextStyle> baseStyle = std::nullopt;
  InputTextAlign textAlign = InputTextAlign::start;
  std::optional<TextAlignVertical> textAlignVertical = std::nullopt;
  bool isFocused = false;
  bool isHovering = false;
  bool isEmpty = true;
};

// Everything one build of the decorator decides.
struct InputDecoratorLook {
  InputDecoration decoration;  // with the theme's defaults applied
  InputBorderPtr border;
  bool collapsed = false;
  bool filled = false;
  bool outlined = false;  // the outline is an AppInputBorder
  bool error = false;
  bool enabled = true;
  double sideInset = 0;
  double densityShift = 0;
  TextAlignVertical alignment;
  // The content padding (left, top, right, bottom) after density and alignment.
  QMarginsF padding;
  // Around the input part: 4 beside an icon, else padding + side inset.
  QMarginsF inputPadding;
  double minHeight = 0;
  std::optional<Color> fill;
  std::optional<Color> hover;
  Color prefixIconColor;
  Color suffixIconColor;
  BoxConstraints prefixIconConstraints;
  BoxConstraints suffixIconConstraints;
  TextStyle hintStyle;
  TextStyle errorStyle;
  TextStyle counterStyle;
  // Left and right of the line under the field; its top is 4.
  double subtextLeft = 0;
  double subtextRight = 0;
};

InputDecoratorLook resolveInputDecorator(const InputDecoratorInputs& inputs, const InputDecorationThemeData& theme,
                                         const ThemeData& themeData, Qt::LayoutDirection direction);

// The colour the container is filled with: the hover colour blended over
// the fill when there is one; none without a fill.
std::optional<Color> containerPaintColor(const std::optional<Color>& fill, const std::optional<Color>& hover);

// Sizes of the parts, measured by the caller.
struct InputDecoratorSizes {
  std::optional<QSizeF> prefixIcon;
  std::optional<QSizeF> suffixIcon;
  double prefixTextWidth = 0;  // 0: no prefix text
  double suffixTextWidth = 0;
  // The editable text's height for a width (0 without a child).
  std::function<double(double width)> childHeight;
  double hintHeight = 0;
  std::optional<double> errorHeight;     // none: no error line
  std::optional<QSizeF> counter;         // none: no counter
};

struct InputDecoratorGeometry {
  QSizeF size;
  QRectF container;
  std::optional<QRectF> prefixIcon;  // the slot; the icon is centred in it
  std::optional<QRectF> suffixIcon;
  QRectF input;  // the input part: hint and child share it
  QRectF child;
  QRectF prefixText;
  QRectF suffixText;
  std::optional<QRectF> subtext;
  std::optional<QRectF> error;
  std::optional<QRectF> counter;
};

InputDecoratorGeometry layoutInputDecorator(const InputDecoratorLook& look, const InputDecoratorSizes& sizes,
                                            double width, Qt::LayoutDirection direction);

class InputDecorator : public View {
 public:
  explicit InputDecorator(QWidget* parent = nullptr);
  ~InputDecorator() override;

  void setInputs(InputDecoratorInputs inputs);
  const InputDecoratorInputs& inputs() const { return inputs_; }
  void setDecoration(InputDecoration decoration);
  void setFocused(bool focused);
  void setHovering(bool hovering);
  void setEmpty(bool empty);
  // The editable text, one of the decoration's several parts; the one it
  // replaces stays, hidden.
  void setChild(QWidget* child);
  QWidget* child() const { return child_.get(); }

  const InputDecoratorLook& look() const { return look_; }
  // The outline drawn now (between two outlines while it moves).
  InputBorderPtr shownBorder() const;
  const InputBorderPtr& targetBorder() const { return look_.border; }
  bool borderAnimating() const;
  double hintOpacity() const;
  double affixOpacity() const;
  double errorOpacity() const;
  // The error line's vertical shift as it slides in.
  double errorShift() const;
  InputDecoratorGeometry currentGeometry() const { return geometryFor(width()); }
  QWidget* prefixIconSlot() const;
  QWidget* suffixIconSlot() const;

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;
  void changeEvent(QEvent* event) override;

 private:
  class IconSlot;
  void rebuild();
  void placeChildren();
  InputDecoratorGeometry geometryFor(double width) const;
  InputDecoratorSizes sizesFor(double width) const;
  void adopt(QPointer<QWidget>& held, QWidget* next);
  double textScale() const;

  InputDecoratorInputs inputs_;
  InputDecoratorLook look_;
  bool built_ = false;
  bool errorShown_ = false;
  double hintTarget_ = 1.0;
  SingleChildSlot child_{this, ReplacedChild::hidden};
  IconSlot* prefixSlot_ = nullptr;
  IconSlot* suffixSlot_ = nullptr;
  QPointer<QWidget> hintView_;
  QPointer<QWidget> counterView_;
  BorderTween borderTween_;
  std::unique_ptr<AnimationController> borderT_;
  std::unique_ptr<AnimationController> hint_;
  std::unique_ptr<AnimationController> affix_;
  std::unique_ptr<AnimationController> errorIn_;
};

}  // namespace quorvex::ui
