// PressRegion: the light pressable (menu and popup rows, small icon
// buttons, badges, check boxes, sidebar buttons). It keeps the interaction
// states, paints a translucent overlay for them inside its outline behind
// the content (fading between overlay colours in 50 ms), and is focusable,
// keyboard-activatable and a button to accessibility.
#pragma once

#include "app/ui_toolkit/accessible_press.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/view.h"

#include <functional>
#include <optional>
#include <set>

namespace quorvex::ui {

class TapGestureRecognizer;

using InteractionStates = std::set<InteractionState>;

// The standard overlay colours: press (when `presses`), focus, hover (when
// `hovers`), first match wins.
struct StateOverlay {
  bool hovers = true;
  bool presses = true;
  std::optional<Color> resolve(const InteractionStates& states, Brightness brightness) const;
  bool operator==(const StateOverlay&) const = default;
};

class PressRegion : public SingleChildView, public AccessiblePress {
 public:
  explicit PressRegion(QWidget* parent = nullptr);
  ~PressRegion() override;

  // Enabled exactly while given.
  void setOnPressed(std::function<void()> onPressed);
  std::function<void(bool)> onHover;
  std::function<void(bool)> onPressedChanged;
  std::function<void(bool)> onFocusChange;
  void setShape(std::optional<RoundedSuperellipseBorder> shape);
  void setColor(std::optional<Color> color);
  void setOverlay(std::optional<StateOverlay> overlay);
  // Any other per-state colour.
  void setOverlayColors(std::function<std::optional<Color>(const InteractionStates&)> overlay);
  void setHoverColor(std::optional<Color> color);
  void setFocusable(bool focusable);
  void setExcludeSemantics(bool exclude);
  void setMouseCursor(std::optional<Qt::CursorShape> cursor);

  bool enabled() const { return onPressed_ != nullptr; }
  const InteractionStates& states() const { return states_; }
  // The colour the states ask for now (none: transparent).
  std::optional<Color> overlayColor() const;
  // The overlay as painted at this moment.
  Color shownOverlay() const;
  int rebuilds() const { return rebuilds_; }

  bool accessiblePressable() const override { return enabled() && !excludeSemantics_; }
  bool accessibleEnabled() const override { return enabled(); }
  void accessiblePress() override { activate(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // A replaced child may be the one being pressed: it goes after the event.
  void releaseChild(QWidget* old) override { old->deleteLater(); }
  void childChanged() override { applyFocusability(); }
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool hasOverlay() const { return overlay_.has_value() || overlayColors_ != nullptr; }
  void activate();
  void setPressed(bool pressed);
  void setState(InteractionState state, bool on);
  void rebuild();
  void applyFocusability();

  std::function<void()> onPressed_;
  std::optional<RoundedSuperellipseBorder> shape_;
  std::optional<Color> color_;
  std::optional<StateOverlay> overlay_;
  std::function<std::optional<Color>(const InteractionStates&)> overlayColors_;
  std::optional<Color> hoverColor_;
  bool focusable_ = true;
  bool excludeSemantics_ = false;
  std::optional<Qt::CursorShape> cursor_;
  InteractionStates states_;
  AnimationController fade_;
  Color fadeFrom_ = kTransparent;
  Color fadeTo_ = kTransparent;
  TapGestureRecognizer* tap_ = nullptr;
  int rebuilds_ = 0;
};

}  // namespace quorvex::ui
