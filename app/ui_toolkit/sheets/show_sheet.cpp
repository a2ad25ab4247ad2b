/*
 * Shows caller-built content as a bottom sheet, side sheet, form sheet or page, mostly by the
 * layout class of the context at the time of the call, and returns a task that carries the result.
 * Most entry points push one route and hand back its task. The snap sheet instead keeps a shared
 * call object whose own completer outlives a single route. Its content root watches the layout
 * class; on a change the current route is marked dropped, popped and replaced by the other kind,
 * and a dropped route's result is ignored.
 */
#include "app/ui_toolkit/sheets/show_sheet.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/sheets/side_sheet.h"
#include "app/ui_toolkit/sheets/snap_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/theme_data.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace quorvex::ui {

Task<QVariant> showModalSideSheet(QWidget* context, SheetBuilder builder, std::optional<QColor> background) {
  const ThemePtr theme = Theme::peek(context);
  const QColor scrim = theme ? theme->colorScheme()->alertScrim().toQColor() : QColor(0, 0, 0, 80);
  return sheetNavigatorOf(context)->push(
      new ModalSideSheetRoute(std::move(builder), background, scrim, UiLocalizations::of(context).close()));
}


Task<QVariant> showFormSheet(QWidget* context, SheetBuilder builder, const SheetProps& props) {
  Navigator* navigator = sheetNavigatorOf(context);
  if (isMobileView(context))
    return navigator->push(makeBottomSheetRoute(context, std::move(builder), props, true));
  const ThemePtr theme = Theme::peek(context);
  const QColor scrim = theme ? theme->colorScheme()->alertScrim().toQColor() : QColor(0, 0, 0, 80);
  // On this branch only the background colour is taken from the props; the bottom sheet above gets
  // them whole.
  return navigator->push(
      new FormSheetRoute(std::move(builder), props.backgroundColor, scrim, UiLocalizations::of(context).close()));
}


Task<QVariant> showSheet(QWidget* context, SheetBuilder builder, SheetProps props) {
  Navigator* navigator = sheetNavigatorOf(context);
  if (isMobileView(context))
    return navigator->push(makeBottomSheetRoute(context, std::move(builder), props, true));
  return showModalSideSheet(context, std::move(builder), props.backgroundColor);
}

namespace {

// A page that tells its content it is shown as a page, not in a sheet.
class ExtendPage : public QWidget {
 public:
  explicit ExtendPage(QWidget* child) : child_(child) {
    setObjectName(QStringLiteral("extendPage"));
    // The child was already built when this constructor runs, so a provider lookup made inside the
    // builder cannot find this page. It works once the child is parented below.
    new SheetProvider(this, std::make_shared<const SheetProviderData>(SheetProviderData{SheetType::page, {}}));
    if (child) {
      child->setParent(this);
      child->show();
    }
  }
  QSize sizeHint() const override { return child_ ? child_->sizeHint() : QWidget::sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (child_) child_->setGeometry(rect());
  }

 private:
  QPointer<QWidget> child_;
};

}  // namespace

Task<QVariant> showExtend(QWidget* context, SheetBuilder builder, ExtendProps props) {
  if (!isMobileView(context) && !props.forcePage)
    return showModalSideSheet(context, std::move(builder), std::nullopt);
  // Built once, now; should the page be built again (a re-open), it takes
  // the same view while that lives.
  QPointer<QWidget> page = new ExtendPage(builder ? builder() : nullptr);
  // The first page is handed out only while it has no parent. If it has been deleted, or still
  // sits in a parent, the builder runs again, so it must be callable more than once.
  return pushPage(context, [page, builder]() -> QWidget* {
    if (page && !page->parentWidget()) return page.data();
    return new ExtendPage(builder ? builder() : nullptr);
  });
}

namespace {

// One showSnapSheet call: it may open its content several times (moved
// between a bottom and a side sheet when the layout class changes), and
// its result arrives once.
struct SnapSheetCall : std::enable_shared_from_this<SnapSheetCall> {
  // State of one route of the call, shared by the route's listener and the home widget's
  // callbacks. Late callbacks from an old route thus test their own flags, not those of the route
  // that replaced it.
  struct Opening {
    bool mobile = false;
    bool dropped = false;
    bool closed = false;
    QPointer<Route> route;
    QPointer<QWidget> home;
  };
  QPointer<QWidget> context;
  SheetBuilder builder;
  double initialScrollOffset = 0;
  Completer<QVariant> result;
  std::shared_ptr<Opening> current;

  void open(bool mobile);
  void layoutChange(const std::shared_ptr<Opening>& opening);
  void reopenIfDropped(const std::shared_ptr<Opening>& opening);
};

// The root of the shown content: notices a change of layout class and
// its own disappearance.
class SnapSheetHome : public QWidget {
 public:
  SnapSheetHome(QWidget* child, std::function<void()> onLayoutChange, std::function<void()> onDispose)
      : onLayoutChange_(std::move(onLayoutChange)), onDispose_(std::move(onDispose)) {
    setObjectName(QStringLiteral("snapSheetHome"));
    if (child) {
      child->setParent(this);
      child_ = child;
    }
  }
  // Runs however the widget goes, including after a normal close; the opening's flags tell the
  // callee whether anything is left to do.
  ~SnapSheetHome() override {
    if (onDispose_) onDispose_();
  }
  void watch(bool mobile) {
    mobile_ = mobile;
    ViewScope::watch(this, ViewScopeAspect::isMobile, [this] {
      // Waits until the frame is over because the callback pops the route this widget is shown in.
      if (ViewScope::isMobileOf(this, false) != mobile_)
        FrameScheduler::instance().addPostFrameCallback([this](Duration) { onLayoutChange_(); }, this);
    });
  }
  QSize sizeHint() const override { return child_ ? child_->sizeHint() : QWidget::sizeHint(); }
  bool hasHeightForWidth() const override { return child_ && child_->hasHeightForWidth(); }
  int heightForWidth(int w) const override { return child_ ? child_->heightForWidth(w) : -1; }

 protected:
  bool event(QEvent* e) override {
    // Shown means placed in the view, where the layout class is known.
    if (e->type() == QEvent::Show && !watching_) {
      watching_ = true;
      watch(mobile_);
    }
    // The content's size hint changed: the sheet around hears of it now.
    if (e->type() == QEvent::LayoutRequest && parentWidget()) {
      // updateGeometry() alone would leave the parent to a posted event. The direct send is
      // handled before it returns, so a SheetContent parent lays out again at once.
      updateGeometry();
      QEvent request(QEvent::LayoutRequest);
      QCoreApplication::sendEvent(parentWidget(), &request);
    }
    return QWidget::event(e);
  }
  void resizeEvent(QResizeEvent*) override {
    if (child_) child_->setGeometry(rect());
  }

 public:
  bool mobile_ = false;

 private:
  std::function<void()> onLayoutChange_;
  std::function<void()> onDispose_;
  QPointer<QWidget> child_;
  bool watching_ = false;
};

void SnapSheetCall::open(bool mobile) {
  auto opening = std::make_shared<Opening>();
  opening->mobile = mobile;
  current = opening;
  std::weak_ptr<SnapSheetCall> weak = weak_from_this();
  // The builder and the home's callbacks hold the call weakly and do nothing once it is gone. Each
  // opening runs the caller's builder afresh, so widget state is not carried from one sheet to the
  // next.
  SheetBuilder home = [weak, opening]() -> QWidget* {
    auto call = weak.lock();
    if (!call) return nullptr;
    auto* view = new SnapSheetHome(
        call->builder ? call->builder() : nullptr,
        [weak, opening] {
          if (auto c = weak.lock()) c->layoutChange(opening);
        },
        [weak, opening] {
          if (auto c = weak.lock()) c->reopenIfDropped(opening);
        });
    // Set before the first show, so the watch compares against the class this opening was made
    // for.
    view->mobile_ = opening->mobile;
    opening->home = view;
    return view;
  };
  Route* route;
  if (mobile)
    route = makeBottomSheetRoute(context, std::move(home), SheetProps{}, false, initialScrollOffset);
  else
    route = new ModalSideSheetRoute(std::move(home), std::nullopt,
                                    Theme::peek(context) ? Theme::peek(context)->colorScheme()->alertScrim().toQColor()
                                                         : QColor(0, 0, 0, 80),
                                    UiLocalizations::of(context).close());
  opening->route = route;
  // The call's owner is kept by the route for as long as it shows.
  route->addCompletionListener([self = shared_from_this(), opening](const QVariant& value) {
    // Set for dropped openings too, which keeps the home's destructor from reopening a finished
    // route.
    opening->closed = true;
    if (!opening->dropped) self->result.complete(value);
  });
  // The push's own task is not used: it would end with this route, while the caller waits for the
  // whole call.
  detach(sheetNavigatorOf(context)->push(route));
}

void SnapSheetCall::layoutChange(const std::shared_ptr<Opening>& opening) {
  if (opening->dropped || !opening->home || !context || !opening->route) return;
  // A sheet covered by another route stays where it is.
  if (!opening->route->isCurrent()) return;
  // Must come before pop(): otherwise the completion listener would finish the caller's task with
  // the popped route's value while the next sheet opens. For example, an opening with mobile true
  // is dropped and popped, then open(false) shows a side sheet.
  opening->dropped = true;
  opening->route->navigator()->pop();
  open(!opening->mobile);
}

// Handles a home widget destroyed while its route was neither closed nor already replaced. Marking
// the opening dropped silences any later completion of that route. The layout class is read again
// on reopening, not flipped, since it may not have changed.
void SnapSheetCall::reopenIfDropped(const std::shared_ptr<Opening>& opening) {
  if (opening->dropped || opening->closed) return;
  opening->dropped = true;
  // A strong reference, as the old route and its listener may be gone before the callback runs.
  auto self = shared_from_this();
  FrameScheduler::instance().addPostFrameCallback([self](Duration) {
    if (!self->context) {
      // With no context left to open in, an empty result ends the caller's wait.
      self->result.complete(QVariant());
      return;
    }
    self->open(isMobileView(self->context));
  });
}

}  // namespace

Task<QVariant> showSnapSheet(QWidget* context, SheetBuilder builder, double initialScrollOffset) {
  // Has to be owned by a shared_ptr before open(), which takes weak and shared references to
  // itself. After this function returns, the route's completion listener keeps the call alive.
  auto call = std::make_shared<SnapSheetCall>();
  call->context = context;
  call->builder = std::move(builder);
  call->initialScrollOffset = initialScrollOffset;
  call->open(isMobileView(context));
  return call->result.task();
}


}  // namespace quorvex::ui
