// The opener of an anchored popup: wraps a control, opens the popup over it
// on a press (after 100 ms inside scrollable content), captures an image of
// the control for the morph and hides the control while that image travels
// with the popup. The opening press keeps being followed and is handed to
// the popup, so it can slide into a menu and release on an entry.
#pragma once

#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/popups/popup_placement.h"
#include "app/ui_toolkit/view.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {

class AnchoredPopupRoute;
template <typename T>
class ValueNotifier;

// One press on the anchor: accepted at once, or after `delay` when it
// stays within the slop (a release before then still opens).
class PopupPressRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  ~PopupPressRecognizer() override;
  Duration delay{0};
  std::function<bool()> canOpen;
  std::function<void(const PointerEvent&)> onPress;
  std::function<void(const PointerEvent&)> onMove;
  std::function<void(const PointerEvent&)> onUp;
  std::function<void()> onCancel;

  bool isPointerAllowed(const PointerEvent& down) const override;
  void handleEvent(const PointerEvent& event) override;
  void acceptGesture(int) override {}
  void rejectGesture(int pointer) override;
  bool pending() const { return down_.has_value(); }

 protected:
  void addAllowedPointer(const PointerEvent& down) override;

 private:
  void press();
  void reset();
  std::optional<PointerEvent> down_;
  bool accepted_ = false;
  int timer_ = 0;
};

class PopupAnchor : public View {
 public:
  using Builder = std::function<QWidget*(std::function<void()> open)>;
  using PopupBuilder = std::function<QWidget*(QWidget* context)>;
  PopupAnchor(Builder builder, PopupBuilder popupBuilder, PopupPlacement placement, bool bare = false,
              QWidget* parent = nullptr);
  ~PopupAnchor() override;

  QWidget* control() const { return control_; }
  // Opens the popup (the control's own press action, so keys open it too).
  void open();
  // No pointer held, no popup open, and the control is enabled.
  bool canOpen() const;
  // The first press surface or press region inside the control decides.
  bool targetEnabled() const;
  // The control's own fill, or what the popup card would be.
  Color sourceColor() const;
  // The control in the popup host's coordinates; none while it is not laid
  // out.
  std::optional<QRectF> sourceRect() const;
  bool hidden() const { return hidden_; }
  AnchoredPopupRoute* route() const;
  PopupPressRecognizer& recognizer() const { return *recognizer_; }

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  void handlePress(const PointerEvent& down);
  void handlePointerMove(const PointerEvent& move);
  void handlePointerUp(const PointerEvent& up);
  void handlePressCancel();
  void captureSource(const std::shared_ptr<ValueNotifier<QImage>>& image);
  void setHidden(bool hidden);
  bool insideScrollable() const;

  PopupBuilder popupBuilder_;
  PopupPlacement placement_;
  bool bare_;
  QWidget* control_ = nullptr;
  PopupPressRecognizer* recognizer_ = nullptr;
  QPointer<QObject> route_;
  bool hidden_ = false;
  std::optional<int> heldPointer_;
  QPointF pressStart_;
  bool moved_ = false;
};

}  // namespace quorvex::ui
