// Popup routes shown inside their window: each route is an overlay widget
// over the navigator's host, its content placed in host coordinates. The
// anchored popup route places its popup with the top-right pin and follows
// its anchor one frame after the host changes size; the edit menu route
// places the bar of text actions around the selection.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/popups/edit_menu_layout.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/popups/popup_placement.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

class PopupMorph;
class PopupNavigator;

class PopupRoute : public QObject {
 public:
  ~PopupRoute() override;
  PopupNavigator* navigator() const { return navigator_; }
  // The overlay widget over the navigator's host.
  QWidget* window() const { return window_; }
  // The popup content inside the overlay.
  QWidget* content() const { return content_; }
  // Pushed and not yet popped or removed.
  bool isActive() const { return active_; }
  bool isCurrent() const;
  // The route whose overlay holds `widget`; null elsewhere.
  static PopupRoute* of(const QWidget* widget);
  double transitionValue() const { return transition_ ? transition_->value() : 0.0; }
  AnimationController* transition() const { return transition_.get(); }
  Duration openDuration() const { return open_; }
  Duration closeDuration() const { return close_; }
  // The widget whose theme the popup shows (the navigator's host when unset).
  void setOrigin(QWidget* origin) { origin_ = origin; }
  // Runs a picked entry's action: at once, or once the close has finished
  // when the popup returns into its anchor.
  virtual void runPicked(std::function<void()> action);
  // The content's size changed: placed again (a pinned popup keeps its
  // top-right corner).
  void contentChanged() { relayout(); }

 protected:
  PopupRoute(Duration open, Duration close);
  // Makes the content; called once, when pushed.
  virtual QWidget* buildContent(QWidget* overlay) = 0;
  // The content's rectangle in the overlay for its largest size.
  virtual QRectF placeContent(QSizeF overall, const QWidget* content) = 0;
  // A modal popup takes every press outside it (and closes on a tap there);
  // a non-modal one closes on any press outside, which still reaches below.
  virtual bool modal() const { return false; }
  // The reverse duration for a close starting at `value`.
  virtual Duration reverseDurationAt(double value) const;
  // Once the content and the transition exist; by default the content
  // fades with the transition.
  virtual void beginTransition(QWidget* overlay);
  virtual CurvePtr openCurve() const;
  virtual void transitionTick();
  void relayout();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class PopupNavigator;
  void install(PopupNavigator* navigator);
  void finish();
  // The navigator goes: the route stops listening and completes nothing more.
  void detach();

  Duration open_;
  Duration close_;
  PopupNavigator* navigator_ = nullptr;
  QPointer<QWidget> window_;
  QPointer<QWidget> content_;
  QPointer<QWidget> origin_;
  // Where the keys were when the popup opened; they go back there.
  QPointer<QWidget> opener_;
  std::unique_ptr<AnimationController> transition_;
  bool active_ = false;
  bool relayoutPending_ = false;
  std::function<void()> onComplete_;
};

// The routes shown over one window, the last one on top.
class PopupNavigator : public QObject {
 public:
  // The navigator of `context`'s window (made on first use).
  static PopupNavigator* of(QWidget* context);
  // The widget whose coordinates anchors are given in.
  QWidget* host() const { return host_; }
  // Takes the route; `onComplete` runs once when it is popped or removed.
  void push(PopupRoute* route, std::function<void()> onComplete = nullptr);
  // Pops the current route; false when there is none.
  bool pop();
  // Takes a route out from anywhere in the stack.
  void remove(PopupRoute* route);
  PopupRoute* current() const;
  int depth() const { return static_cast<int>(routes_.size()); }
  ~PopupNavigator() override;

 private:
  explicit PopupNavigator(QWidget* host);
  void take(PopupRoute* route);
  QWidget* host_;
  std::vector<QPointer<PopupRoute>> routes_;
};

struct AnchoredPopupOptions {
  bool modal = true;
  bool elevated = false;
  std::optional<QRectF> avoid = std::nullopt;
  bool bareSource = false;
  // The anchor's own image will arrive: the close returns into it and
  // picked actions wait for that.
  bool sourceImage = false;
  // The anchor's fill, where the morph starts from.
  Color sourceColor = kTransparent;
  // Where that image arrives (made by the route when not given). The route
  // shares it; the image lives as long as any holder.
  std::shared_ptr<ValueNotifier<QImage>> image = nullptr;
};

// A press that began on the anchor and continues into the popup; the
// popup content fills the slots (global positions).
struct CarriedPress {
  std::function<void(QPointF)> slide = nullptr;
  std::function<void(QPointF)> release = nullptr;
  std::function<void()> cancel = nullptr;
};

// A popup next to an anchor rectangle in the host's coordinates. The
// anchor is read when the popup is placed and again after the frame in
// which the host changed size; a missing answer keeps the last rectangle.
class AnchoredPopupRoute : public PopupRoute {
 public:
  AnchoredPopupRoute(std::function<std::optional<QRectF>()> anchor, QString barrierLabel,
                     std::function<QWidget*(QWidget* context)> builder, PopupPlacement placement,
                     AnchoredPopupOptions options = {});
  ~AnchoredPopupRoute() override;
  const QString& barrierLabel() const { return barrierLabel_; }
  const AnchoredPopupOptions& options() const { return options_; }
  PopupPlacement placement() const { return placement_; }
  QRectF lastAnchor() const { return lastAnchor_; }
  const PopupPin& pin() const { return pin_; }
  void runPicked(std::function<void()> action) override;

  CarriedPress& carriedPress() { return carried_; }
  // The topmost menu card in the content's coordinates when more than one
  // level is open; filled by the menu.
  std::function<std::optional<QRectF>()>& topCard() { return topCard_; }
  // True while the morph paints the card itself.
  bool platter() const { return platter_->value(); }
  const std::shared_ptr<ValueNotifier<bool>>& platterNotifier() const { return platter_; }
  // The content unfolded a nested level: the content's own card takes over.
  void notifyUnfolded();
  const std::shared_ptr<ValueNotifier<QImage>>& sourceImage() const { return options_.image; }
  PopupMorph* morph() const;

 protected:
  QWidget* buildContent(QWidget* overlay) override;
  QRectF placeContent(QSizeF overall, const QWidget* content) override;
  bool modal() const override { return options_.modal; }
  Duration reverseDurationAt(double value) const override;
  void beginTransition(QWidget* overlay) override;
  void transitionTick() override;
  // The morph reads the time from the value: linear.
  CurvePtr openCurve() const override;

 private:
  void updatePlatter();
  std::shared_ptr<ValueNotifier<bool>> platter_ = std::make_shared<ValueNotifier<bool>>(true);
  bool unfolded_ = false;
  CarriedPress carried_;
  std::function<std::optional<QRectF>()> topCard_;
  QPointer<QWidget> morph_;
  std::function<std::optional<QRectF>()> anchor_;
  QString barrierLabel_;
  std::function<QWidget*(QWidget*)> builder_;
  PopupPlacement placement_;
  AnchoredPopupOptions options_;
  QRectF lastAnchor_;
  bool anchorRead_ = false;
  PopupPin pin_;
};

// The edit menu: the bar of text actions above or below the selection
// rectangle (host coordinates), placed again when either notifier changes
// and folded back to its bar when new items arrive. It only listens to the
// notifiers.
class EditMenuRoute : public PopupRoute {
 public:
  EditMenuRoute(std::shared_ptr<ValueNotifier<std::vector<PopupMenuItem>>> items,
                std::shared_ptr<ValueNotifier<QRectF>> selection, bool elevated);
  int row() const { return row_; }
  int rebuilds() const { return rebuilds_; }
  bool elevated() const { return elevated_; }
  const EditMenuFrame& frame() const { return frame_; }

 protected:
  QWidget* buildContent(QWidget* overlay) override;
  QRectF placeContent(QSizeF overall, const QWidget* content) override;
  // The menu scales and fades along its own curves.
  void beginTransition(QWidget* overlay) override;
  void transitionTick() override;
  CurvePtr openCurve() const override;

 private:
  void rebuild(bool newItems);
  std::shared_ptr<ValueNotifier<std::vector<PopupMenuItem>>> items_;
  std::shared_ptr<ValueNotifier<QRectF>> selection_;
  bool elevated_;
  int row_ = 0;
  int rebuilds_ = 0;
  EditMenuFrame frame_;
  QPointer<class EditMenuBar> menu_;
};

}  // namespace quorvex::ui
