// SelectionArea: the region inside which text can be selected with the
// pointer across all the text views below it, in reading order, copied with
// the keyboard or through the text menu (copy and select all).
#pragma once

#include "app/ui_toolkit/text_input/editable_text.h"
#include "app/ui_toolkit/single_child_view.h"

#include <QPointer>

#include <vector>

namespace quorvex::ui {

class SelectableTextSource;

class SelectionArea : public SingleChildView, public EditableTextState {
 public:
  explicit SelectionArea(QWidget* child = nullptr, QWidget* parent = nullptr);
  ~SelectionArea() override;

  // The visible text views below, top to bottom, then by reading direction.
  std::vector<SelectableTextSource*> sources() const;
  // The selected parts of each view, one view's part per line.
  QString selectedText() const;
  void clearSelection();
  ContextMenuHandle* contextMenu() const { return menu_; }

  // The text as a menu sees it: every view's text, one per line.
  QWidget* ownerWidget() const override { return const_cast<SelectionArea*>(this); }
  bool selectionEnabled() const override { return true; }
  bool readOnly() const override { return true; }
  bool obscureText() const override { return false; }
  TextEditingValue textEditingValue() const override;
  std::vector<ContextMenuButtonItem> platformButtonItems() override;
  TextSelectionToolbarAnchors contextMenuAnchors() const override;
  TextSelection wordBoundaryAt(int offset) const override;
  void selectAll(SelectionChangedCause cause) override;
  void userUpdateTextEditingValue(const TextEditingValue& value, SelectionChangedCause cause) override;
  void hideToolbar() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Position {
    QPointer<QWidget> view;
    int offset = 0;
  };
  // The view and offset nearest `p` (area coordinates), in reading order.
  Position positionAt(QPointF p) const;
  // Global offsets over the joined text.
  int globalOffsetOf(const Position& pos, const std::vector<SelectableTextSource*>& list) const;
  void applySelection();
  void setGlobalSelection(int base, int extent);
  void copySelection() const;

  ContextMenuBuilder builder_;
  Position anchor_;
  Position focus_;
  bool dragging_ = false;
  QPointF lastPointer_;
  QPointer<ContextMenuHandle> menu_;
};

}  // namespace quorvex::ui
