// Alert routes: a dialog floating over the page above its own scrim, on
// the alert motion. `showFloatingDialog` pushes one on the navigator of its
// context and completes with the value the dialog is closed with (absent
// for a dismissal).
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/dialogs/alert_motion.h"
#include "app/ui_toolkit/navigator/navigator.h"

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {

// Builds the dialog inside `parent`, so that it reads the scopes it will
// live under while it is made.
using DialogBuilder = std::function<QWidget*(QWidget* parent)>;

class AlertRoute : public Route {
 public:
  AlertRoute(DialogBuilder builder, QColor barrierColor, bool dismissible, std::optional<QString> barrierLabel);
  ~AlertRoute() override;

  bool opaque() const override { return false; }
  Duration transitionDuration() const override { return kAlertTransitionDuration; }
  // The route draws its own scrim; the navigator's barrier stays unbuilt.
  QColor barrierColor() const override { return Qt::transparent; }
  bool barrierDismissible() const override { return false; }
  QString barrierLabel() const override { return barrierLabel_.value_or(QString()); }
  bool canTransitionTo(Route*) const override { return false; }

  bool dismissible() const { return dismissible_; }
  QColor scrimColor() const { return barrierColor_; }
  AlertMotion* motion() const { return motion_.get(); }
  AlertScrim* scrim() const { return scrim_; }
  AlertTransition* transition() const { return transition_; }
  // The dialog the builder made.
  QWidget* dialog() const { return dialog_; }

 protected:
  QWidget* buildPage(QWidget* parent) override;
  QWidget* buildTransitions(QWidget* parent, QWidget* page) override;
  void dispose() override;

 private:
  DialogBuilder builder_;
  QColor barrierColor_;
  bool dismissible_;
  std::optional<QString> barrierLabel_;
  std::unique_ptr<AlertMotion> motion_;
  QPointer<AlertScrim> scrim_;
  QPointer<AlertTransition> transition_;
  QPointer<QWidget> dialog_;
};

// Pushes an AlertRoute on the navigator nearest to `context` (the root one
// when there is none); the scrim is the scheme's alert scrim, labelled with
// the toolkit's "Close" when dismissible. Completes with the pop's value.
Task<QVariant> showFloatingDialogValue(QWidget* context, DialogBuilder builder, bool dismissible = true);

// Closes the alert route that holds `inside` with `result`.
void closeDialog(const QWidget* inside, const QVariant& result = QVariant());

template <typename T>
Task<std::optional<T>> showFloatingDialog(QWidget* context, DialogBuilder builder, bool dismissible = true) {
  auto shown = showFloatingDialogValue(context, std::move(builder), dismissible);
  const QVariant v = co_await shown;
  if (!v.isValid() || !v.canConvert<T>()) co_return std::nullopt;
  co_return v.value<T>();
}

}  // namespace quorvex::ui
