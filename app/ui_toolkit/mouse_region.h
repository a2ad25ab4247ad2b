// Hover tracking and cursor for one widget.
#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <Qt>

#include <functional>
#include <optional>

class QWidget;

namespace quorvex::ui {

class MouseRegion : public QObject {
 public:
  explicit MouseRegion(QWidget* widget);

  std::function<void(QPointF local)> onEnter;
  std::function<void(QPointF local)> onHover;
  std::function<void()> onExit;

  // Shown while the pointer is over the widget; none leaves the widget's.
  void setCursor(std::optional<Qt::CursorShape> cursor);
  bool isHovered() const { return hovered_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> widget_;
  bool hovered_ = false;
  std::optional<Qt::CursorShape> cursor_;
};

}  // namespace quorvex::ui
