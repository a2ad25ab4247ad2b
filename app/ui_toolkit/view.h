// Base of toolkit widgets: synchronous measuring (dry layout, intrinsic
// sizes, baseline), scope dependencies and a paint generation. Geometry and
// colour maths of a view live in plain functions; the widget only calls them.
#pragma once

#include "app/ui_toolkit/box_constraints.h"
#include "app/ui_toolkit/scope.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace quorvex::ui {

class View : public QWidget {
 public:
  explicit View(QWidget* parent = nullptr);
  ~View() override;

  // The size this view would take under `constraints`, without laying out.
  virtual QSizeF measure(const BoxConstraints& constraints) const;
  virtual qreal minIntrinsicWidth(qreal height) const;
  virtual qreal maxIntrinsicWidth(qreal height) const;
  virtual qreal minIntrinsicHeight(qreal width) const;
  virtual qreal maxIntrinsicHeight(qreal width) const;
  // Distance from the top to the first alphabetic baseline, if any.
  virtual std::optional<qreal> baseline() const { return std::nullopt; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // Bumped on every paint of this view, for caches keyed by its looks.
  std::uint64_t paintGeneration() const { return paintGeneration_; }
  int dependencyChanges() const { return dependencyChanges_; }

  // Called by scopes this view depends on (after a reparent that puts it
  // under other scopes, and on a LanguageChange).
  void notifyDependencies();

 protected:
  // Re-read scopes here; the default repaints.
  virtual void dependenciesChanged();
  // Places the children in this view's rectangle. The base calls it after
  // each resize and on each layout request (a child's size hint changed, or
  // the texts did), and then asks the parent to measure this view again, as
  // its size follows its children. A view that leaves it alone places
  // nothing here and its layout requests go on as Qt's own.
  virtual void layoutChildren();
  bool event(QEvent* event) override;

 private:
  void moved();
  // Cleared by the default `layoutChildren`: the view has no hook.
  bool laysOutChildren_ = true;
  std::uint64_t paintGeneration_ = 0;
  int dependencyChanges_ = 0;
  // The parent this view was last placed in: a move compares the scopes in
  // force there with those of the new place (Qt does not say where from).
  QPointer<QWidget> placedIn_;
  bool placed_ = false;
};

// Measures any widget: Views by their own rule, others from their size hints.
QSizeF measureWidget(const QWidget* widget, const BoxConstraints& constraints);
std::optional<qreal> baselineOf(const QWidget* widget);

// Asks `widget` to lay out again, shown or hidden (updateGeometry reaches
// only a shown widget's parent): posted, or sent at once.
void postLayoutRequest(QWidget* widget);
void sendLayoutRequest(QWidget* widget);

// Keeps `child` covering `host` (a window's view that is not its parent's
// layout's business) from now on, for as long as the child lives.
void keepFilling(QWidget* child, QWidget* host);

}  // namespace quorvex::ui
