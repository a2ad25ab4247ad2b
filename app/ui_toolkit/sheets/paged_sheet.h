// Paged sheets: a sheet that holds a navigator of its own, so that further
// pages slide in as cards inside it while the sheet stays; its dismissal
// (a barrier tap, a drag to close) first asks the host, which may know of
// unsaved pages. And the sheet chrome: the drag handle, the floating
// header's scrim and the foot bar that stays put while the sheet is
// dragged down.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/view.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

template <typename T>
class ValueNotifier;
using SheetBuilder = std::function<QWidget*()>;

// A card page inside a sheet's own navigator.
class SheetScrollController;

// A card page inside a sheet's own navigator. In a bottom sheet its first
// list scrolls with a controller of its own bound to the sheet, so that
// dragging the page's list drags the sheet too.
class PagedSheetRoute : public PageRoute {
 public:
  explicit PagedSheetRoute(PageBuilder builder);
  ~PagedSheetRoute() override;
  // The corners the card transition uses inside the sheet around `context`.
  static CornerRadii cardRadiusOf(QWidget* context);
  // Made on the first build inside a bottom sheet; lives with the route.
  SheetScrollController* scrollController() const { return scroll_.get(); }

 protected:
  QWidget* buildPage(QWidget* parent) override;

 private:
  std::unique_ptr<SheetScrollController> scroll_;
};

// The corners of an expanded bottom sheet on this (square) display.
CornerRadii bottomSheetRadiusOf(QWidget* context);

// Opens a sheet from an ordinary page; inside a sheet, pushes a card page
// onto the sheet's own navigator.
Task<QVariant> showInSheet(QWidget* context, SheetBuilder builder);

class NavigatorResizable;

// A sheet of pages: the pages' navigator takes the height of the page it
// shows (moving between two pages' heights as one slides over the other).
// In a bottom or form sheet it fills the sheet; in a side sheet or a page
// it sits at the bottom and a press above it dismisses.
class NestedPagedSheet : public View {
 public:
  // `dismissHook` is told whether pages were pushed; without one a
  // dismissal closes the sheet.
  using DismissHook = std::function<void(bool hasPushedPages)>;
  NestedPagedSheet(PageBuilder firstPage, std::function<void()> onClose = nullptr, DismissHook dismissHook = nullptr,
                   QWidget* parent = nullptr);
  ~NestedPagedSheet() override;

  Navigator* pages() const { return navigator_; }
  NavigatorResizable* resizable() const { return resizable_; }
  bool hasPushedPages() const { return navigator_ && navigator_->canPop(); }
  // In a bottom sheet the handle lies over the pages' top edge.
  bool showsHandle() const;
  // Back inside the sheet: a pushed page goes, else the sheet closes.
  void handlePop();
  // Closes the whole sheet (with a result).
  void popSheet(const QVariant& result = QVariant());
  void close();
  // Where the pages are, in this widget's coordinates.
  QRect sheetRect() const;
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  bool event(QEvent* event) override;
  void layoutChildren() override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void handleDismiss();
  void registerDismiss();
  void releaseDismiss();
  void ensurePages(bool shown = false);
  void guardRoute();
  void syncProvider();
  void syncHandle();
  void place();
  bool fillsSheet() const;
  Navigator* navigator_;
  NavigatorResizable* resizable_ = nullptr;
  QWidget* handle_ = nullptr;
  PageBuilder firstPage_;
  std::function<void()> onClose_;
  DismissHook dismissHook_;
  ValueNotifier<std::shared_ptr<const std::function<void()>>>* registeredWith_ = nullptr;
  std::shared_ptr<const std::function<void()>> handler_;
  std::optional<SheetType> type_;
  bool pressedOutside_ = false;
  bool pagesAdded_ = false;
  // Back on the route that shows the sheet pops a pushed page or closes
  // the sheet here; it never pops the route by itself.
  class BackGuard;
  std::unique_ptr<BackGuard> back_;
  QPointer<Route> guarded_;
  // The tallest room the sheet has offered the pages.
  mutable double room_ = 0;
};

// The 28 × 4 pill above a bottom sheet's bar, 6 below its top.
class SheetDragHandle : public QWidget {
 public:
  explicit SheetDragHandle(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {28, 10}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A sheet page's bar: the drag handle above it in a plain bottom sheet (a
// paged sheet draws its own), else 10 of space; 10 of space below.
class SheetToolBar : public QWidget {
 public:
  SheetToolBar(QWidget* bar, bool bottomSheet, QWidget* parent = nullptr);
  bool showsHandle() const { return handle_ && !handle_->isHidden(); }
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void sync();
  QPointer<QWidget> bar_;
  SheetDragHandle* handle_ = nullptr;
  bool bottomSheet_;
};

// The gradient under a floating header of height `height`: solid for
// `fraction`, then eased out over the rest and `extension` below it.
struct ScrimStop {
  double at;
  double alpha;
};
std::vector<ScrimStop> floatingHeaderScrim(double height, double fraction, double extension);

// A header over scrolling content with a scrim under it that fades out
// over its lower part and `extension` below it (which takes no presses).
class FloatingHeader : public QWidget {
 public:
  FloatingHeader(QWidget* child, QColor scrim, double fraction, double extension, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  // Places the header (its child) at `rect`; the scrim runs on below it.
  void place(const QRect& rect);
  void setScrim(QColor scrim) {
    if (scrim == scrim_) return;
    scrim_ = scrim;
    update();
  }
  QColor scrim() const { return scrim_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<QWidget> child_;
  QColor scrim_;
  double fraction_, extension_;
};

class SheetOverhangLift;

// A sheet page: the body fills it, the tool bar floats over its top with a
// scrim of the background colour under it (solid over the upper half,
// fading out below), and a foot, if any, stays at the bottom edge of the
// screen while the sheet is dragged down. The body's lists hear of the
// room the bar and the foot take through the inset scopes.
class FloatingHeaderBody : public View {
 public:
  FloatingHeaderBody(std::optional<QColor> background, QWidget* toolBar, QWidget* body, QWidget* foot = nullptr,
                  QWidget* parent = nullptr);
  QWidget* body() const { return body_; }
  FloatingHeader* header() const { return header_; }
  SheetOverhangLift* foot() const { return foot_; }
  // The body's size (a list takes all the room there is); never less than
  // the bar.
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  bool event(QEvent* event) override;
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void place();
  void followTheme();
  QPointer<QWidget> body_;
  QPointer<QWidget> toolBar_;
  FloatingHeader* header_ = nullptr;
  SheetOverhangLift* foot_ = nullptr;
  QWidget* bodyHost_ = nullptr;
  std::optional<QColor> background_;
};

// Keeps its child in place on screen while the sheet slides down by the
// lift (the child is moved up by it).
class SheetOverhangLift : public QWidget {
 public:
  explicit SheetOverhangLift(QWidget* child, QWidget* parent = nullptr);
  void setLift(ValueNotifier<double>* lift);
  QWidget* child() const { return child_; }
  // Where the host places it; it is shown `lift` above that.
  void setBaseGeometry(const QRect& base);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void sync();
  QPointer<QWidget> child_;
  QRect base_;
  ValueNotifier<double>* lift_ = nullptr;
  int listener_ = 0;
};

}  // namespace quorvex::ui
