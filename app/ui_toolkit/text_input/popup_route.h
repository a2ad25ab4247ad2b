// The least popup services the text menu needs until the navigator takes
// them over behind the same names: a per-window stack of popup routes
// (PopupNavigator), a popup anchored to a rectangle (AnchoredPopupRoute)
// placed below a point, the touch edit menu's route over two value
// notifiers (EditMenuRoute), the popup menu view with its check and toggle
// rule, and a plain alert dialog. (The page-activity flag is the
// navigator's own, in navigator/deferred_push.h.)
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quorvex::ui {

struct PopupMenuItem {
  QString label = {};
  GlyphPtr glyph = nullptr;
  std::function<void()> action = nullptr;
  bool destructive = false;
  // None counts as unchecked.
  std::optional<bool> checked = std::nullopt;
  // Activating toggles the check and keeps the menu open.
  bool toggle = false;
  std::vector<PopupMenuItem> subItems = {};
  // Items compare by what they show.
  bool operator==(const PopupMenuItem& o) const {
    return label == o.label && glyph == o.glyph && destructive == o.destructive && checked == o.checked &&
           toggle == o.toggle && subItems == o.subItems;
  }
};

enum class PopupPlacement { belowPoint };

// The top-left corner of a popup of `size` for `anchor` (global), kept
// inside `bounds` and, when it can be, clear of `avoid`: below the anchor's
// bottom left; above it when there is no room below; shifted in from the
// sides.
QPointF placePopup(PopupPlacement placement, const QRectF& anchor, QSizeF size, const QRectF& bounds,
                   const std::optional<QRectF>& avoid = std::nullopt);

class PopupNavigator;

// A route shown in a window of its own above its navigator's window.
class PopupRoute : public QObject {
 public:
  ~PopupRoute() override;
  PopupNavigator* navigator() const { return navigator_; }
  QWidget* window() const { return window_; }
  // Pushed and not yet popped or removed.
  bool isActive() const { return active_; }
  bool isCurrent() const;
  // The route whose window holds `widget`; null elsewhere.
  static PopupRoute* of(const QWidget* widget);
  double transitionValue() const { return transition_ ? transition_->value() : 0.0; }
  Duration openDuration() const { return open_; }
  Duration closeDuration() const { return close_; }
  // The widget whose theme the popup shows (the navigator's host when unset).
  void setOrigin(QWidget* origin) { origin_ = origin; }

 protected:
  PopupRoute(Duration open, Duration close);
  // Makes the window's content; called once, when pushed.
  virtual QWidget* buildContent(QWidget* window) = 0;
  // Where the window goes (global), for its content's size.
  virtual QPoint placeWindow(QSize size) = 0;
  // Whether a press outside the window is taken (a modal barrier).
  virtual bool modal() const { return false; }
  void reposition();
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
  QPointer<QWidget> origin_;
  std::unique_ptr<AnimationController> transition_;
  bool active_ = false;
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
};

// A popup anchored to a rectangle (the navigator's host coordinates). The
// anchor is asked when the popup is built and again, after the frame, when
// the host window moves or changes size; the popup follows a new answer.
// Not modal: any press outside pops it while the press still reaches what
// lies below.
class AnchoredPopupRoute : public PopupRoute {
 public:
  AnchoredPopupRoute(std::function<QRectF()> anchor, QString barrierLabel,
                     std::function<QWidget*(QWidget* context)> builder, PopupPlacement placement,
                     AnchoredPopupOptions options = {});
  const QString& barrierLabel() const { return barrierLabel_; }
  const AnchoredPopupOptions& options() const { return options_; }
  QRectF lastAnchor() const { return lastAnchor_; }

 protected:
  QWidget* buildContent(QWidget* window) override;
  QPoint placeWindow(QSize size) override;
  bool modal() const override { return options_.modal; }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<QRectF()> anchor_;
  QString barrierLabel_;
  std::function<QWidget*(QWidget*)> builder_;
  PopupPlacement placement_;
  AnchoredPopupOptions options_;
  QRectF lastAnchor_;
  bool watching_ = false;
};

// The touch edit menu: a row of the items above the selection rectangle
// (host coordinates), rebuilt when either notifier changes and folded back
// to its first row when new items arrive. It only listens to the notifiers.
class EditMenuRoute : public PopupRoute {
 public:
  EditMenuRoute(std::shared_ptr<ValueNotifier<std::vector<PopupMenuItem>>> items,
                std::shared_ptr<ValueNotifier<QRectF>> selection, bool elevated);
  int row() const { return row_; }
  int rebuilds() const { return rebuilds_; }
  bool elevated() const { return elevated_; }

 protected:
  QWidget* buildContent(QWidget* window) override;
  QPoint placeWindow(QSize size) override;

 private:
  void rebuild(bool newItems);
  std::shared_ptr<ValueNotifier<std::vector<PopupMenuItem>>> items_;
  std::shared_ptr<ValueNotifier<QRectF>> selection_;
  bool elevated_;
  int row_ = 0;
  int rebuilds_ = 0;
  QPointer<class PopupMenu> menu_;
};

// The toolkit's popup menu: one row per item.
class PopupMenu : public View {
 public:
  explicit PopupMenu(std::vector<PopupMenuItem> items, QWidget* parent = nullptr);
  void setItems(std::vector<PopupMenuItem> items);
  const std::vector<PopupMenuItem>& items() const { return items_; }
  // An item without sub-items shows a check when its own flag differs from
  // whether it was toggled while the menu is open.
  bool isChecked(int index) const;
  // A toggle item flips and runs its action, the menu staying; any other
  // pops the menu's route, then runs its action.
  void activate(int index);
  int hoveredIndex() const { return hovered_; }
  QRectF rowRect(int index) const;
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int indexAt(QPointF pos) const;
  std::vector<PopupMenuItem> items_;
  std::set<int> toggled_;
  int hovered_ = -1;
};

// A dialog: title, content and a row of actions.
struct AlertDialogArgs {
  QString title = {};
  QWidget* content = nullptr;
  std::vector<QWidget*> actions = {};
  bool formLayout = false;
  bool destructive = false;
};

class AlertDialog : public View {
 public:
  explicit AlertDialog(AlertDialogArgs args, QWidget* parent = nullptr);
  const AlertDialogArgs& args() const { return args_; }
  // Left, top, right and bottom padding of the content.
  QMarginsF contentPadding() const;
  double contentMaxWidth() const;
  QWidget* title() const { return title_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double layoutAt(double width, bool apply) const;
  AlertDialogArgs args_;
  QWidget* title_ = nullptr;
  QWidget* contentHost_ = nullptr;
};

}  // namespace quorvex::ui
