// Bottom sheets: the snap sheet route (presentation spring, barrier, the
// dismiss handler, the cover of the sheet below) and its page (model,
// viewport, gestures, scopes for the content). The entry points that pick
// it are in show_sheet.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/sheets/sheet_model.h"
#include "app/ui_toolkit/sheets/sheet_parts.h"
#include "app/ui_toolkit/velocity_tracker.h"

#include <QColor>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

class SheetViewport;
class SheetScrollController;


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


// The route `showSheet` pushes in the compact layout.
SnapSheetRoute* makeBottomSheetRoute(QWidget* context, SheetBuilder builder, const SheetProps& props,
                                     bool fitsContent, double initialScrollOffset = 0);

}  // namespace quorvex::ui
