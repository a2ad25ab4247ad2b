// The toolkit's context menu for text. An editable text hands it its
// anchors and the platform's edit items; it keeps cut, copy, paste and
// select all (select all last, and only when it can change the selection;
// never cut or copy of an obscured text), and opens after the frame: a
// popup menu below the pointer on desktop platforms, the edit menu over the
// selection on touch ones. Every deferred step first checks that the text
// and the popup are still there.
#pragma once

#include "app/ui_toolkit/text_input/editable_text.h"
#include "app/ui_toolkit/text_input/popup_route.h"

#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

namespace quorvex::ui {

class UiLocalizations;

// The menu's glyphs.
struct TextMenuGlyphs {
  static const GlyphPtr& cut();
  static const GlyphPtr& copy();
  static const GlyphPtr& paste();
  static const GlyphPtr& select();
};

// Whether select all can change anything: interactive selection allowed,
// not both read-only and obscured, some text, not all of it selected.
bool selectAllApplies(const EditableTextState& state);

// The items of an editable text's menu: the platform's without select all
// (nor cut and copy of an obscured text), then on touch platforms "Select"
// for a collapsed selection in a plain text, then select all when it applies.
std::vector<ContextMenuButtonItem> editableTextButtonItems(EditableTextState& state,
                                                           std::vector<ContextMenuButtonItem> platformItems,
                                                           bool touch, const UiLocalizations& texts);

// The popup items of the kept kinds, with the toolkit's labels and glyphs.
std::vector<PopupMenuItem> textMenuItems(const std::vector<ContextMenuButtonItem>& items, const UiLocalizations& texts);

// (type, label) of each item, for telling whether the items changed.
std::vector<std::pair<ContextMenuButtonType, QString>> itemKeysOf(const std::vector<ContextMenuButtonItem>& items);

class TextSelectionMenu : public ContextMenuHandle {
 public:
  // The builder the text field uses: a menu for `state`, a child of `parent`.
  static ContextMenuHandle* editableText(EditableTextState& state, QObject* parent);

  TextSelectionMenu(QWidget* owner, EditableTextState* state, TextSelectionToolbarAnchors anchors,
                    std::vector<ContextMenuButtonItem> buttonItems, bool touch, QObject* parent);
  ~TextSelectionMenu() override;

  void rebuild(const TextSelectionToolbarAnchors& anchors, std::vector<ContextMenuButtonItem> items) override;
  void dispose() override;
  bool disposed() const { return disposed_; }

  PopupRoute* route() const { return route_; }
  const std::vector<ContextMenuButtonItem>& buttonItems() const { return buttonItems_; }
  const TextSelectionToolbarAnchors& anchors() const { return anchors_; }
  bool isTouch() const { return touch_; }
  const std::shared_ptr<ValueNotifier<QRectF>>& selectionRect() const { return selection_; }
  const std::shared_ptr<ValueNotifier<std::vector<PopupMenuItem>>>& itemsNotifier() const { return items_; }
  // Opened routes, for telling a reopening from staying.
  int opens() const { return opens_; }

  // Selects the word at the selection's base.
  static void selectWord(EditableTextState& state);

 private:
  void scheduleOpen();
  void open();
  void close();
  void updateSelection();
  void updateItems();
  void handlePopped(PopupRoute* route);

  QPointer<QWidget> owner_;
  EditableTextState* state_;
  TextSelectionToolbarAnchors anchors_;
  std::vector<ContextMenuButtonItem> buttonItems_;
  bool touch_;
  QPointer<PopupRoute> route_;
  std::shared_ptr<ValueNotifier<QRectF>> selection_;
  std::shared_ptr<ValueNotifier<std::vector<PopupMenuItem>>> items_;
  int opens_ = 0;
  bool disposed_ = false;
};

}  // namespace quorvex::ui
