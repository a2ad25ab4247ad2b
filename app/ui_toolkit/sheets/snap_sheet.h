// Bottom sheets: the snap sheet route (presentation spring, barrier, the
// dismiss handler, the cover link that makes a sheet below recede), its
// page (model, viewport, gestures, scopes for the content) and the entry
// points that pick a bottom sheet in the compact layout and a side sheet
// otherwise.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/sheets/sheet_model.h"
#include "app/ui_toolkit/velocity_tracker.h"

#include <QColor>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

class SheetViewport;
class SheetScrollController;

using SheetBuilder = std::function<QWidget*()>;
// Intercepts a sheet's dismissal (a nested paged sheet asking first).
using SheetDismissHandler = std::shared_ptr<const std::function<void()>>;

struct SheetProps {
  std::optional<QColor> backgroundColor;
  std::vector<double> detents{0.5625, 0.9};
};

// The sheet's live facts for the views inside it.
struct SheetCorners {
  SheetValue<CornerRadii>* corners = nullptr;
};
struct SheetOverhang {
  SheetValue<double>* lift = nullptr;
  bool fitsContent = false;
};
struct SheetDismiss {
  ValueNotifier<SheetDismissHandler>* handler = nullptr;
};
using SheetCornersScope = Scope<SheetCorners>;
using SheetOverhangScope = Scope<SheetOverhang>;
using SheetDismissScope = Scope<SheetDismiss>;
// The sheet's current corners; none outside a bottom sheet.
std::optional<CornerRadii> sheetCornersOf(QWidget* context);
// False outside sheets and in sheets that fit their content.
bool sheetFillsDetentOf(QWidget* context);
ValueNotifier<SheetDismissHandler>* sheetDismissOf(QWidget* context);

// A route that covers the route below it: the one below sees this route's
// entry as its cover.
class SheetCoverLink {
 public:
  explicit SheetCoverLink(Route& route) : route_(route) {}
  ~SheetCoverLink() { uncover(); }
  void didChangePrevious(Route* previous);
  void uncover();

 private:
  Route& route_;
  QPointer<Route> covered_;
};
// The cover animation of `route` (0 until a covering route drives it).
AnimationProxy& coverOf(Route* route);
// The cover of the sheet around `context`, past sheets' page navigators.
AnimationProxy& sheetCoverOf(QWidget* context);

class SnapSheetRoute : public Route, public SheetPresentation {
 public:
  struct Options {
    std::vector<double> detents{0.5625, 0.9};
    bool fitsContent = false;
    double initialScrollOffset = 0;
  };
  // Throws std::invalid_argument unless the detents are non-empty,
  // ascending and in (0, 1].
  SnapSheetRoute(QString barrierLabel, SheetBuilder builder, QColor barrierColor, Options options);
  SnapSheetRoute(QString barrierLabel, SheetBuilder builder, QColor barrierColor)
      : SnapSheetRoute(std::move(barrierLabel), std::move(builder), barrierColor, Options{}) {}
  ~SnapSheetRoute() override;

  const std::vector<double>& detents() const { return options_.detents; }
  bool fitsContent() const { return options_.fitsContent; }
  double initialScrollOffset() const { return options_.initialScrollOffset; }
  ValueNotifier<SheetDismissHandler>& dismissHandler() { return dismissHandler_; }
  ValueNotifier<double>& coverReach() { return coverReach_; }
  SnapSheetRoute* previousSheet() const { return previousSheet_; }
  double closeVelocity() const { return closeVelocity_; }
  // The sheet's model and viewport once the page is built.
  SheetModel* model() const;
  SheetViewport* viewport() const;
  // The content's scroll controller (a sheet that fits its content gives
  // it to its first list; other content attaches it itself).
  SheetScrollController* scrollController() const;

  bool opaque() const override { return false; }
  Duration transitionDuration() const override { return std::chrono::milliseconds(500); }
  QColor barrierColor() const override;
  bool barrierDismissible() const override { return true; }
  QString barrierLabel() const override { return barrierLabel_; }
  bool canTransitionTo(Route*) const override { return false; }

  // The dismiss handler when one is set, else a pop if the route may go.
  void dismiss();

  // SheetPresentation
  double presentationValue() const override;
  bool presentationClosing() const override;
  double dragPresentation(double value) override;
  void restorePresentation(double velocity) override;
  void closePresentation(double velocity) override;
  Listenable* presentationChanges() override { return &animation(); }

 protected:
  void install() override;
  void didPush() override;
  bool didPop(const QVariant& result) override;
  void didChangeNext(Route* next) override;
  void didChangePrevious(Route* previous) override;
  void dispose() override;
  QWidget* buildPage(QWidget* parent) override;

 private:
  std::shared_ptr<const Simulation> presentationSpring(double target, double velocity) const;
  QString barrierLabel_;
  SheetBuilder builder_;
  QColor barrierColor_;
  Options options_;
  ValueNotifier<SheetDismissHandler> dismissHandler_;
  ValueNotifier<double> coverReach_{0.0};
  QPointer<SnapSheetRoute> previousSheet_;
  double closeVelocity_ = 0;
  SheetCoverLink cover_{*this};
  std::unique_ptr<class SheetBarrierTaps> barrierTaps_;
  QPointer<QWidget> view_;
};

// The navigator new sheets go on: the nearest one past every sheet's own
// page navigator.
Navigator* sheetNavigatorOf(QWidget* context);
// The nearest navigator is a sheet's page navigator.
bool isSheetPage(QWidget* context);

// A bottom sheet that fits its content in the compact layout, else a side
// sheet with the props' colour.
Task<QVariant> showSheet(QWidget* context, SheetBuilder builder, SheetProps props = {});
struct ExtendProps {
  // A full page even where a side sheet would fit.
  bool forcePage = false;
};
// More of a view: a page in the compact layout (or when forced), built at
// once, else a side sheet.
Task<QVariant> showExtend(QWidget* context, SheetBuilder builder, ExtendProps props = {});
// A bottom sheet at the detents (not fitting) in the compact layout, else a
// side sheet.
Task<QVariant> showSnapSheet(QWidget* context, SheetBuilder builder, double initialScrollOffset = 0);
// The route `showSheet` pushes in the compact layout.
SnapSheetRoute* makeBottomSheetRoute(QWidget* context, SheetBuilder builder, const SheetProps& props,
                                     bool fitsContent, double initialScrollOffset = 0);

}  // namespace quorvex::ui
