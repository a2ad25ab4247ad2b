#include "app/ui_toolkit/view.h"

#include <QEvent>
#include <QPointer>

#include <cmath>
#include <vector>

namespace quorvex::ui {
namespace {

int ceilToInt(qreal v) {
  if (!std::isfinite(v) || v <= 0) return 0;
  if (v > 1e6) return 1000000;
  return static_cast<int>(std::ceil(v - 1e-9));
}

}  // namespace

View::View(QWidget* parent) : QWidget(parent) {}

QSizeF View::measure(const BoxConstraints& constraints) const { return constraints.sane().smallest(); }

qreal View::minIntrinsicWidth(qreal height) const {
  return measure(BoxConstraints{0, BoxConstraints::kInfinity, 0, height}.sane()).width();
}
qreal View::maxIntrinsicWidth(qreal height) const { return minIntrinsicWidth(height); }
qreal View::minIntrinsicHeight(qreal width) const {
  return measure(BoxConstraints{0, width, 0, BoxConstraints::kInfinity}.sane()).height();
}
qreal View::maxIntrinsicHeight(qreal width) const { return minIntrinsicHeight(width); }

QSize View::sizeHint() const {
  const QSizeF s = measure(BoxConstraints{});
  return {ceilToInt(s.width()), ceilToInt(s.height())};
}

QSize View::minimumSizeHint() const { return sizeHint(); }

void View::notifyDependencies() {
  ++dependencyChanges_;
  dependenciesChanged();
}

void View::dependenciesChanged() { update(); }

bool View::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint: ++paintGeneration_; break;
    case QEvent::ParentChange: {
      // Qt tells only the widget that moved; the views inside it moved too
      // and may now stand under other scopes (theme, media, locale): a page
      // built before it is placed learns where it stands.
      notifyDependencies();
      std::vector<QPointer<View>> inner;
      for (QWidget* w : findChildren<QWidget*>())
        if (auto* v = dynamic_cast<View*>(w)) inner.emplace_back(v);
      for (const QPointer<View>& v : inner)
        if (v) v->notifyDependencies();
      break;
    }
    default: break;
  }
  return QWidget::event(event);
}

QSizeF measureWidget(const QWidget* widget, const BoxConstraints& constraints) {
  if (!widget) return constraints.sane().smallest();
  if (const auto* view = dynamic_cast<const View*>(widget)) return view->measure(constraints.sane());
  const BoxConstraints c = constraints.sane();
  const QSize hint =
      widget->sizeHint().expandedTo(widget->minimumSizeHint()).expandedTo(widget->minimumSize());
  QSizeF s(hint.isValid() ? hint : QSize(0, 0));
  if (widget->hasHeightForWidth() && c.hasBoundedWidth()) {
    const qreal w = c.constrainWidth(s.width());
    s = QSizeF(w, widget->heightForWidth(static_cast<int>(std::floor(w))));
  }
  return c.constrain(s);
}

std::optional<qreal> baselineOf(const QWidget* widget) {
  if (const auto* view = dynamic_cast<const View*>(widget)) return view->baseline();
  return std::nullopt;
}

namespace {

class HostFollower : public QObject {
 public:
  HostFollower(QWidget* child, QWidget* host) : QObject(child), child_(child) { host->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && child_) child_->setGeometry(static_cast<QWidget*>(watched)->rect());
    return false;
  }

 private:
  QPointer<QWidget> child_;
};

}  // namespace

void keepFilling(QWidget* child, QWidget* host) {
  if (!child || !host) return;
  child->setGeometry(host->rect());
  new HostFollower(child, host);
}

}  // namespace quorvex::ui
