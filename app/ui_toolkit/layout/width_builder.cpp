/*
 * Keeps a child widget in step with a width-dependent builder, and wraps a widget so that its row
 * can be recognised. Resizes and builder changes both end in layoutFor, which compares width and
 * builder with those of the last build, replaces the content if either differs, and fits it to the
 * full rect in any case. KeepScope forwards size, baseline and geometry to its one child.
 */
#include "app/ui_toolkit/layout/width_builder.h"

#include <QResizeEvent>

namespace quorvex::ui {

WidthBuilder::WidthBuilder(std::shared_ptr<const Builder> builder, QWidget* parent)
    : View(parent), builder_(std::move(builder)) {}

void WidthBuilder::setBuilder(std::shared_ptr<const Builder> builder) {
  builder_ = std::move(builder);
  // Builders are compared by pointer, so an equal function in a new shared_ptr still rebuilds, at
  // once and at the current width.
  if (builder_ != builtWith_) layoutFor(width());
}

// Measures the content as last built; the constraints never trigger a build.
QSizeF WidthBuilder::measure(const BoxConstraints& constraints) const {
  if (!content_) return constraints.smallest();
  return measureWidget(content_, constraints);
}

void WidthBuilder::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  layoutFor(event->size().width());
}

void WidthBuilder::layoutFor(double width) {
  if (!builtWidth_ || *builtWidth_ != width || builtWith_ != builder_) {
    delete content_;
    // A null pointer and an empty function both leave no content, yet the build is recorded, so it
    // is not retried until width or builder changes.
    content_ = builder_ && *builder_ ? (*builder_)(this, width) : nullptr;
    builtWidth_ = width;
    builtWith_ = builder_;
    ++builds_;
    // Qt keeps a child hidden when it is added to an already visible parent, until it is shown
    // explicitly.
    if (content_) content_->show();
  }
  if (content_) content_->setGeometry(rect());
}

KeepScope::KeepScope(QWidget* child, QWidget* parent) : View(parent), child_(child) {
  if (child_) child_->setParent(this);
}

bool KeepScope::keeps(const QWidget* row) {
  if (!row) return false;
  if (dynamic_cast<const KeepScope*>(row)) return true;
  // KeepScope has no Q_OBJECT, so findChildren cannot select it by type; descendants are tested
  // one by one. The row itself is tested above because findChildren leaves it out.
  for (const QWidget* o : row->findChildren<QWidget*>()) {
    if (dynamic_cast<const KeepScope*>(o)) return true;
  }
  return false;
}

QSizeF KeepScope::measure(const BoxConstraints& constraints) const {
  return child_ ? measureWidget(child_, constraints) : constraints.smallest();
}

std::optional<qreal> KeepScope::baseline() const { return child_ ? baselineOf(child_) : std::nullopt; }

void KeepScope::layoutChildren() { if (child_) child_->setGeometry(rect()); }

}  // namespace quorvex::ui
