// Tonal buttons: round or pill buttons in a raised-surface tone that swell
// when pressed. TonalButtonTheme re-styles the icon and filled buttons below
// it for its look (embedded, plain, glass or goo); TonalButton is one
// labelled pill; TonalButtonGroup is a row sharing one pill and one hover
// mark.
#pragma once

#include "app/ui_toolkit/buttons/button_style.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/tonal/tonal_metrics.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace quorvex::ui {

class ElasticPress;
class FilledButton;
class HoverMark;
class HoverMarkScope;
class LiquidGlass;
class Surface;

// Whether the tonal buttons below are effectively glass.
struct GlassButtons {
  bool glass = false;
  bool operator==(const GlassButtons&) const = default;
};

struct TonalButtonThemeArgs {
  bool embedded = false;
  bool glass = false;
  TonalButtonSize size = TonalButtonSize::bar;
};

// Lives on `host`; re-reads its place (scheme, surface level, goo) on
// `rebuild` and whenever the enclosing button theme or theme changes.
class TonalButtonTheme : public ButtonTheme {
 public:
  TonalButtonTheme(QWidget* host, TonalButtonThemeArgs args);
  void rebuild();
  const TonalLook& look() const { return look_; }
  const TonalButtonThemeArgs& args() const { return args_; }
  Color baseFill() const { return baseFill_; }

  // The nearest answer (a dependency); false with no tonal theme above.
  static bool glassOf(QWidget* context);

 private:
  TonalButtonThemeArgs args_;
  TonalLook look_;
  Color baseFill_;
  bool watching_ = false;
};

// The fill of a pill one surface level above `context`.
Color raisedFillOf(QWidget* context);

class TonalButton : public View {
 public:
  TonalButton(TonalButtonSize size, GlyphPtr glyph, QString label, std::function<void()> onPressed = nullptr,
              QWidget* parent = nullptr);
  ElasticPress* press() const { return press_; }
  FilledButton* button() const { return button_; }
  Surface* pill() const { return pill_; }
  TonalButtonTheme* theme() const { return theme_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  ElasticPress* press_;
  Surface* pill_;
  QWidget* host_;
  TonalButtonTheme* theme_;
  FilledButton* button_;
};

// A row laid out at its children's own sizes, centred vertically.
class TonalRow : public View {
 public:
  explicit TonalRow(QWidget* parent = nullptr);
  void addChild(QWidget* child);
  // Takes the children out of the row; they stay alive.
  std::vector<QPointer<QWidget>> takeChildren();
  // Lays the children out again at their own sizes.
  void place();
  const std::vector<QPointer<QWidget>>& children() const { return children_; }
  QSizeF measure(const BoxConstraints& constraints) const override;
  // Runs after a child measured anew and the row placed its children again.
  std::function<void()> onRemeasured;

 protected:
  void layoutChildren() override;
  bool event(QEvent* event) override;

 private:
  std::vector<QPointer<QWidget>> children_;
};

class TonalButtonGroup : public View {
 public:
  // `make` builds the children into the given parent (the group's row).
  using Builder = std::function<std::vector<QWidget*>(QWidget* row)>;
  TonalButtonGroup(TonalButtonSize size, Builder make, QWidget* parent = nullptr);
  ~TonalButtonGroup() override;
  // Builds new children in place of the old ones, which leave the row now
  // and are deleted after the current event.
  void setChildren(Builder make);

  HoverMark* mark() const { return mark_; }
  TonalRow* row() const { return row_; }
  ElasticPress* press() const { return press_; }
  // The glass pane when the group sits on glass, else null.
  LiquidGlass* glassPane() const { return glass_; }
  const std::optional<int>& pressedPointer() const { return pressedPointer_; }
  // The pressed-pointer rule of a glass group (also driven by tests).
  void pointerDown(int pointer, Qt::MouseButtons buttons);
  void pointerUp(int pointer);
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Look { plain, glass, goo };
  Look lookHere();
  void applyBackground();
  void buildChildren(const Builder& make);
  TonalButtonSize size_;
  std::optional<Look> look_;
  bool lookPending_ = false;
  ElasticPress* press_;
  QWidget* background_;
  Surface* pill_ = nullptr;
  LiquidGlass* glass_ = nullptr;
  QWidget* host_;
  TonalButtonTheme* theme_;
  QWidget* stack_;
  TonalRow* row_;
  QWidget* painter_ = nullptr;
  HoverMark* mark_ = nullptr;
  HoverMarkScope* markScope_ = nullptr;
  std::optional<int> pressedPointer_;
};

}  // namespace quorvex::ui
