// What a context menu and the selection controls read from an editable
// text: its value and flags, the platform's own edit items, where the menu
// belongs, word boundaries, and the select-all and user-update operations.
// The text field's editors implement it; so will selectable text.
#pragma once

#include "app/ui_toolkit/text_input/text_editing.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace quorvex::ui {

enum class SelectionChangedCause { tap, doubleTap, longPress, forcePress, keyboard, toolbar, drag, scribble,
                                   stylusHandwriting };

// The platform's item types; the toolkit's menu keeps cut, copy, paste,
// select all and its own "Select".
enum class ContextMenuButtonType { cut, copy, paste, selectAll, delete_, undo, redo, lookUp, searchWeb, share, custom };

struct ContextMenuButtonItem {
  ContextMenuButtonType type = ContextMenuButtonType::custom;
  std::optional<QString> label;
  std::function<void()> onPressed;
};

// Global coordinates: where the menu belongs, and an optional second point
// (the other end of the selection).
struct TextSelectionToolbarAnchors {
  QPointF primaryAnchor;
  std::optional<QPointF> secondaryAnchor;
};

class EditableTextState {
 public:
  virtual ~EditableTextState() = default;
  // The widget the menu looks up its window, texts and surface theme from.
  virtual QWidget* ownerWidget() const = 0;
  virtual bool selectionEnabled() const = 0;
  virtual bool readOnly() const = 0;
  virtual bool obscureText() const = 0;
  virtual TextEditingValue textEditingValue() const = 0;
  // The platform's edit items for the current state, enabled ones only, in
  // the platform's order.
  virtual std::vector<ContextMenuButtonItem> platformButtonItems() = 0;
  virtual TextSelectionToolbarAnchors contextMenuAnchors() const = 0;
  // The word around `offset` as a selection from its start to its end.
  virtual TextSelection wordBoundaryAt(int offset) const = 0;
  virtual void selectAll(SelectionChangedCause cause) = 0;
  // An edit as if the user made it (formatters do not run on it).
  virtual void userUpdateTextEditingValue(const TextEditingValue& value, SelectionChangedCause cause) = 0;
  // Removes the context menu this text shows, if any.
  virtual void hideToolbar() = 0;
};

// A context menu as an editable text holds it while it is shown: the text
// hands it new anchors and items whenever they may have changed, and
// deletes it to remove it (its destructor closes whatever it opened).
class ContextMenuHandle : public QObject {
 public:
  using QObject::QObject;
  virtual void rebuild(const TextSelectionToolbarAnchors& anchors, std::vector<ContextMenuButtonItem> items) = 0;
  // Removed: it closes what it opened and opens nothing more, though the
  // object itself may go only later.
  virtual void dispose() = 0;
};

// Makes the menu for `state`, a child of `parent`; null shows none.
using ContextMenuBuilder = std::function<ContextMenuHandle*(EditableTextState& state, QObject* parent)>;

}  // namespace quorvex::ui
