// PressSurface: the toolkit's tappable surface (buttons, cards, rows,
// tiles, chips). It decides when and how a press shows (ink, tint or
// nothing), fades between looks, shows the focus ring only after keyboard
// moves, starts sparkles where the theme asks for them, reports its
// interaction states and activates from the keyboard; CardSurface draws.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/card_surface.h"
#include "app/ui_toolkit/text_style.h"

#include <memory>
#include <optional>
#include <set>

class QKeyEvent;

namespace quorvex::ui {

class AnimationController;
class DefaultTextStyle;
class IconStyleScope;
class PressSparkles;
class PressTapRecognizer;

enum class InteractionState { hovered, focused, pressed, disabled };

// The set of interaction states of a control; listeners hear of changes.
class InteractionStatesController : public Listenable {
 public:
  void update(InteractionState state, bool on);
  bool has(InteractionState state) const { return states_.count(state) != 0; }
  const std::set<InteractionState>& states() const { return states_; }

 private:
  std::set<InteractionState> states_;
};

// What content under a surface draws icons with.
struct IconStyle {
  std::optional<Color> color;
  std::optional<double> size;
  bool operator==(const IconStyle&) const = default;
};
// The nearest icon style (a dependency); empty when none is above.
IconStyle iconStyleOf(QWidget* context);

// A look: fill, content colour and side.
struct PressLookState {
  Color fill;
  std::optional<Color> content;
  BorderSide side;
  bool operator==(const PressLookState&) const = default;
};

// Whether `widget` lies in a scroll area that can scroll now.
bool inScrollableThatCanScroll(const QWidget* widget);

class PressSurface : public CardSurface {
 public:
  explicit PressSurface(QWidget* parent = nullptr);
  ~PressSurface() override;

  void setColor(Color color);
  // The fill shown at once, with no look transition: a row's stripe that
  // follows its new place (a fade would pass through neither colour).
  void jumpColor(Color color);
  void setShape(const RoundedSuperellipseBorder& shape);
  void setLook(PressLook look);
  void setSide(const BorderSide& side);
  void setFocusColor(std::optional<Color> color);
  void setRingStandsOff(bool standsOff);
  void setContentColor(std::optional<Color> color);
  void setInkColor(std::optional<Color> color);
  void setIconSize(std::optional<double> size);
  void setTextStyle(std::optional<TextStyle> style);
  void setPadding(const QMarginsF& padding);
  void setMinimum(const BoxConstraints& minimum);
  void setTapTarget(QSizeF tapTarget);
  void setOnPressed(std::function<void()> onPressed);
  void setDisabled(bool disabled);
  void setSelected(bool selected);
  void setStatesController(InteractionStatesController* controller);
  void setReportsHover(bool reports);
  void setHoverTint(bool tint);
  void setChildFills(bool fills);
  // Return true to take the key.
  std::function<bool(QKeyEvent*)> onKeyEvent;

  bool enabled() const { return onPressed_ && !disabled_; }
  bool isFocused() const { return focused_; }
  // The focus ring is the side shown now.
  bool showsFocusRing() const;
  double pressValue() const;
  bool hasPendingPress() const { return pressTimer_ != 0; }
  const PressLookState& currentLook() const { return current_; }
  PressSparkles& sparkles() { return *sparkles_; }
  // The themed content colour as shown now.
  std::optional<Color> shownContentColor() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void dependenciesChanged() override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void rebuild();
  void moveLook(const PressLookState& look);
  BorderSide sideOf(const ColorScheme& scheme) const;
  void themeContent();
  void handlePointerDown(const PointerEvent& down);
  void handlePointerEnd(const PointerEvent& event);
  void handleTapDown(QPointF global);
  void handleTap();
  void showPress();
  void fadeInInk();
  void releasePress();
  void cancelPress();
  void activate();
  void invoke();
  bool sparkling() const;
  void handleFocusChange(bool focused);
  void stopWatchingKeys();
  void handleHover(bool hovered);
  void ensurePressController(double value);
  void tell(InteractionState state, bool on);
  void cancelPressTimer();

  Color color_ = kTransparent;
  RoundedSuperellipseBorder shape_;
  PressLook look_ = PressLook::ink;
  BorderSide side_ = BorderSide::none();
  std::optional<Color> focusColor_;
  bool ringStandsOff_ = false;
  std::optional<Color> contentColor_;
  std::optional<Color> inkColor_;
  std::optional<double> iconSize_;
  std::optional<TextStyle> textStyle_;
  CardSurfaceMetrics metrics_;
  std::function<void()> onPressed_;
  bool disabled_ = false;
  bool selected_ = false;
  InteractionStatesController* states_ = nullptr;
  bool reportsHover_ = false;
  bool hoverTint_ = false;

  std::unique_ptr<PressSparkles> sparkles_;
  bool inkPress_ = false;
  bool inkShown_ = false;
  std::unique_ptr<AnimationController> press_;
  std::unique_ptr<AnimationController> lookController_;
  bool hasLook_ = false;
  bool shown_ = false;
  bool jumpLook_ = false;
  PressLookState current_;
  std::optional<PressLookState> previous_;
  std::optional<int> activePointer_;
  int pressTimer_ = 0;
  bool focused_ = false;
  bool watchingKeys_ = false;
  int keyListener_ = 0;
  std::unique_ptr<PressTapRecognizer> tap_;
  DefaultTextStyle* textScope_ = nullptr;
  IconStyleScope* iconScope_ = nullptr;
  bool building_ = false;
};

}  // namespace quorvex::ui
