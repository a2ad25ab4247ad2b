// What the sheet routes share, below them: the builder and props types,
// the scopes a sheet puts around its content, the cover link that makes a
// sheet below recede, the barrier taps that go to a sheet's dismissal and
// the navigator new sheets go on.
#pragma once

#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/sheets/sheet_model.h"

#include <QColor>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {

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

// A tap on a sheet route's barrier goes to the route's dismissal (which a
// paged sheet may take over to ask first), not to Back: Back goes through
// the route's pop entries (a paged sheet pops its own pages there).
class SheetBarrierTaps : public QObject {
 public:
  SheetBarrierTaps(Route& route, std::function<void()> dismiss) : route_(route), dismiss_(std::move(dismiss)) {}
  void watch(QWidget* barrier);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Route& route_;
  std::function<void()> dismiss_;
  bool pressed_ = false;
};

// The navigator new sheets go on: the nearest one past every sheet's own
// page navigator.
Navigator* sheetNavigatorOf(QWidget* context);
// The nearest navigator is a sheet's page navigator.
bool isSheetPage(QWidget* context);

}  // namespace quorvex::ui
