// The page frame: a top bar floating over the content, the body below it,
// an optional floating foot and, in compact sheets, a footer. It publishes
// the insets content uses to stay clear of the bar and the foot, keeps
// keyboard focus out from under the bar, and in a bottom or form sheet
// becomes a floating-header body with the bar as the sheet's tool bar.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace quorvex::ui {

class ScaffoldBar;
class BarItemPresence;

// Where a scaffold is shown.
struct ScaffoldSurface {
  std::shared_ptr<const SheetProviderData> provider;
  bool inSheet = false;
  bool compactSheet = false;
  bool bottomSheet = false;
  static ScaffoldSurface of(QWidget* context);
};

// The top of the bar area: status bar plus the bar's height (none: 0).
double scaffoldBarArea(double statusBar, const ScaffoldBar* bar);

struct OrmellScaffoldArgs {
  ScaffoldBar* bar = nullptr;
  QWidget* body = nullptr;
  Listenable* listenable = nullptr;  // none: never notifies
  std::function<QWidget*(QWidget* context)> headerBuilder;
  QWidget* foot = nullptr;
  bool hideFoot = false;
  double footHeight = 64;
  QWidget* footer = nullptr;
  std::optional<Color> background;
  std::optional<bool> avoidKeyboard;  // none counts as true
};

class OrmellScaffold : public View {
 public:
  explicit OrmellScaffold(OrmellScaffoldArgs args, QWidget* parent = nullptr);
  ~OrmellScaffold() override;

  const ScaffoldSurface& surface() const { return surface_; }
  ScaffoldBar* bar() const { return bar_; }
  QWidget* body() const { return args_.body; }
  QWidget* header() const { return header_; }
  BarItemPresence* footPresence() const { return footPresence_; }
  // The frame (absent when a hugging compact sheet returns its result as is).
  QWidget* frame() const { return frame_; }
  // The height of the bar area over the body.
  double barArea() const;
  bool hugs() const { return hugs_; }
  void setHideFoot(bool hide);
  // A new background for a page's frame as it stands (a compact sheet's
  // bakes its colour into what it holds: it is built anew instead).
  void setBackground(std::optional<Color> background);
  // Runs the header builder again (the listenable does this).
  void rebuildHeader();
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;
  // The sheet's header body sizes the content: its header and body follow.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void layout();
  void layoutContent();
  void revealFocus(QWidget* focused);
  double contentTop() const;
  // Tells the views up to the sheet that the content's height changed.
  void askSheetForSize();

  OrmellScaffoldArgs args_;
  ScaffoldSurface surface_;
  bool hugs_ = false;
  ScaffoldBar* bar_ = nullptr;
  QWidget* frame_ = nullptr;       // _ScaffoldFrame, or the compact result
  QWidget* bodyBox_ = nullptr;     // the body boundary: its own view data
  QWidget* content_ = nullptr;     // runs the content builder
  QWidget* bodyHost_ = nullptr;    // the body's scopes
  QWidget* header_ = nullptr;
  BarItemPresence* footPresence_ = nullptr;
  FloatingBarScope* contentBar_ = nullptr;
  TopInsetScope* contentTopInset_ = nullptr;
  FloatingBarScope* bodyBar_ = nullptr;
  int listener_ = 0;
  QMetaObject::Connection focus_;
  bool revealScheduled_ = false;
  QSize bodyBoxSize_;
};

// Pads its child down by the bar inset and tells it there is no bar above.
class AppBarClearance : public View {
 public:
  explicit AppBarClearance(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dependenciesChanged() override;

 private:
  void place();
  QPointer<QWidget> child_;
};

// How far to move a vertical scroll position so that a focused view's top
// meets the bar's bottom; zero when nothing is hidden.
double focusRevealOffset(double barBottom, double focusedTop, double scrollViewTop, bool upwards, double pixels,
                         double minExtent, double maxExtent);
// The jump that brings a focused view whose bottom lies past the scroll
// view's bottom edge up to that edge (0 when it is in view), clamped.
double focusRevealBelowOffset(double viewBottom, double focusedBottom, bool upwards, double pixels, double minExtent,
                              double maxExtent);

}  // namespace quorvex::ui
