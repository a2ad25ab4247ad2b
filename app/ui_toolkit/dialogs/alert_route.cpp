#include "app/ui_toolkit/dialogs/alert_route.h"

#include "app/ui_toolkit/single_child_view.h"

#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/dialogs/modal_focus.h"

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>

#include <algorithm>

namespace quorvex::ui {
namespace {

// The page: a safe area around the dialog, at the surface level its content
// picks colours for. The dialog stays clear of the system's padding and
// sees none of it, nor the keyboard's insets at the sides.
class AlertPage : public SingleChildView {
 public:
  explicit AlertPage(QWidget* parent) : SingleChildView(parent), area_(new SingleChildView()) {
    setObjectName(QStringLiteral("alertPage"));
    area_->setObjectName(QStringLiteral("alertSafeArea"));
    setChild(area_);
    followMedia();
  }
  // Where the dialog is built and shown.
  SingleChildView* area() const { return area_; }

  // Tab goes round inside the dialog: a modal leaves the keys to nothing
  // behind it.
  void moveFocus(bool next) { ModalFocus::moveFocus(this, next); }

 protected:
  bool focusNextPrevChild(bool next) override {
    moveFocus(next);
    return true;
  }
  void dependenciesChanged() override {
    SingleChildView::dependenciesChanged();
    followMedia();
  }
  void layoutChildren() override { area_->setGeometry(rect().marginsRemoved(padding_.toMargins())); }

 private:
  void followMedia() {
    MediaData media = mediaDataOf(this);
    padding_ = QMarginsF(std::max(0.0, media.padding.left()), std::max(0.0, media.padding.top()),
                         std::max(0.0, media.padding.right()), std::max(0.0, media.padding.bottom()));
    media.padding = QMarginsF();
    media.viewInsets.setLeft(0);
    media.viewInsets.setRight(0);
    placeMediaData(area_, media);
    layoutChildren();
  }
  SingleChildView* area_;
  QMarginsF padding_;
};

const AlertDialog* dialogIn(const QWidget* page) {
  for (const QWidget* w : page->findChildren<QWidget*>())
    if (const auto* dialog = dynamic_cast<const AlertDialog*>(w)) return dialog;
  return nullptr;
}

// The press target of the dialog's default action: its last one, the
// primary or destructive answer.
QWidget* defaultAction(const QWidget* page) {
  const AlertDialog* dialog = page ? dialogIn(page) : nullptr;
  if (!dialog || !dialog->actionArea() || dialog->actionArea()->actions().empty()) return nullptr;
  QWidget* action = dialog->actionArea()->actions().back();
  if (action->focusPolicy() & Qt::TabFocus) return action;
  for (QWidget* w : action->findChildren<QWidget*>())
    if (w->focusPolicy() & Qt::TabFocus) return w;
  return nullptr;
}

// The keys that reach the route's scope: Tab from the scope itself enters
// the dialog; Return or Space that no control took answers a dialog of a
// single action with it (that action is the default).
class AlertKeys : public QObject {
 public:
  AlertKeys(QWidget* scope, AlertPage* page) : QObject(page), scope_(scope), page_(page) {
    scope->installEventFilter(this);
  }
  ~AlertKeys() override {
    if (scope_) scope_->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != scope_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (key->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        page_->moveFocus(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
      case Qt::Key_Select: {
        if (key->isAutoRepeat()) return false;
        QWidget* action = singleAction();
        if (!action) return false;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(action, &press);
        return true;
      }
      default: return false;
    }
  }

 private:
  // The press target of the dialog's only action, if it has just one.
  QWidget* singleAction() const {
    const AlertDialog* dialog = dialogIn(page_);
    if (!dialog || !dialog->actionArea() || dialog->actionArea()->actions().size() != 1) return nullptr;
    return defaultAction(page_);
  }
  QPointer<QWidget> scope_;
  AlertPage* page_;
};

}  // namespace

AlertRoute::AlertRoute(DialogBuilder builder, QColor barrierColor, bool dismissible,
                       std::optional<QString> barrierLabel)
    : builder_(std::move(builder)), barrierColor_(barrierColor), dismissible_(dismissible),
      barrierLabel_(dismissible ? std::move(barrierLabel) : std::nullopt) {
  setName(QStringLiteral("alertRoute"));
}

AlertRoute::~AlertRoute() {
  if (!disposed()) dispose();
}

QWidget* AlertRoute::buildPage(QWidget* parent) {
  if (!motion_) motion_ = std::make_unique<AlertMotion>(animation());
  // The scrim is the scope's first child, so it lies under the page.
  QPointer<AlertRoute> self(this);
  scrim_ = new AlertScrim(parent, this, *motion_, barrierColor_, dismissible_, barrierLabel_, [self] {
    if (self && self->navigator() && self->isCurrent()) self->navigator()->maybePop();
  });
  scrim_->setGeometry(parent->rect());
  scrim_->show();
  auto* page = new AlertPage(parent);
  new AlertKeys(parent, page);
  QPointer<AlertPage> at(page);
  new ModalFocus(page, this, [at]() -> QWidget* { return at ? defaultAction(at) : nullptr; });
  new SurfaceScope(page, Theme::brightnessOf(parent) == Brightness::dark ? SurfaceLevel::block : SurfaceLevel::card);
  page->setGeometry(parent->rect());
  if (builder_) {
    dialog_ = builder_(page->area());
    page->area()->setChild(dialog_);
  }
  return page;
}

QWidget* AlertRoute::buildTransitions(QWidget* parent, QWidget* page) {
  transition_ = new AlertTransition(parent, *motion_, page, scrim_);
  return transition_;
}

void AlertRoute::dispose() {
  Route::dispose();
  // The widgets that read the motion went with the scope.
  motion_.reset();
}

Task<QVariant> showFloatingDialogValue(QWidget* context, DialogBuilder builder, bool dismissible) {
  Navigator* navigator = Navigator::maybeOf(context);
  if (!navigator) navigator = Navigator::root();
  if (!navigator) throw std::logic_error("showFloatingDialog: no navigator");
  const ThemePtr theme = Theme::peek(context ? context : navigator);
  const QColor scrim = theme->colorScheme()->alertScrim().toQColor();
  std::optional<QString> label;
  if (dismissible) label = UiLocalizations::of(context ? context : navigator).close();
  return navigator->push(new AlertRoute(std::move(builder), scrim, dismissible, label));
}

void closeDialog(const QWidget* inside, const QVariant& result) {
  for (Route* r = Route::of(inside); r; r = r->navigator() ? Route::of(r->navigator()) : nullptr) {
    if (dynamic_cast<AlertRoute*>(r)) {
      if (r->isActive() && r->navigator()) {
        if (r->isCurrent()) r->navigator()->pop(result);
      }
      return;
    }
  }
}

}  // namespace quorvex::ui
