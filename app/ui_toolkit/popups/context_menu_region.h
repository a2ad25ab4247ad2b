// Wraps a child (typically a list row) and opens a popup menu of its items
// on a secondary click at the pointer, on a touch or stylus long press at
// the touch point, or from the menu key or Shift+F10 at the row's
// bottom-left corner. It closes its menu by itself once it is disabled (no
// items, or its list is being sorted) or goes away.
#pragma once

#include "app/ui_toolkit/popups/context_menu_triggers.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

#include <vector>

namespace quorvex::ui {

class AnchoredPopupRoute;

class ContextMenuRegion : public View {
 public:
  ContextMenuRegion(std::vector<PopupMenuItem> items, QWidget* child, QWidget* parent = nullptr);
  ~ContextMenuRegion() override;
  void setItems(std::vector<PopupMenuItem> items);
  // The surrounding list entered or left its sort mode.
  void setSorting(bool sorting);
  bool enabled() const { return !items_.empty() && !sorting_; }
  AnchoredPopupRoute* route() const;
  // Whether a region inside `ancestor` has its menu open: looks at the
  // regions with a menu, not at every widget under `ancestor` (a table of
  // hundreds of cells asks at every poll).
  static bool anyOpenWithin(const QWidget* ancestor);
  QWidget* child() const { return child_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void layoutChildren() override;

 private:
  // `global` is a global position; `avoid` keeps the menu off the row.
  // `byKeys`: opened by the menu key, the first entry takes the keys.
  void open(QPointF global, bool avoid, bool byKeys = false);
  void closeUnlessEnabled();
  void closeMenu();
  bool handle(QEvent* event);
  void startLongPress(QPointF global);
  void cancelLongPress();

  std::vector<PopupMenuItem> items_;
  QWidget* child_;
  bool sorting_ = false;
  QPointer<AnchoredPopupRoute> route_;
  int longPress_ = 0;
  QPointF pressAt_;
};

}  // namespace quorvex::ui
