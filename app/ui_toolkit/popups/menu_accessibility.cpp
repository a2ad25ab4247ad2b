// The popup menu's rows to assistive technology: the menu is one painted
// widget, so each row of its top level is a child interface of its own (a
// button, enabled as its row, with a tick state only when its entry has
// one). Covered levels are left out.
#include "app/ui_toolkit/popups/popup_menu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

namespace quorvex::ui {
namespace {

// Presents a painted popup menu to QAccessible as a menu with one button per row. MenuAccessible,
// made by the installed factory, creates a MenuRowAccessible the first time a slot is asked for
// and keeps its registry id until it is destroyed itself. A row object stores only a guarded menu
// pointer and a slot number; each query reads the menu's rows afresh, so answers follow the
// current content. When the menu or slot is gone, the row reports itself invalid and returns empty
// values. A press action goes back to the menu by slot number.
class MenuRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  MenuRowAccessible(PopupMenu* menu, int slot) : menu_(menu), slot_(slot) {}
  bool isValid() const override { return menu_ && row().has_value(); }
  // A row has no QObject behind it, so it is reached through the id that MenuAccessible registers
  // for it.
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* parent() const override { return menu_ ? QAccessible::queryAccessibleInterface(menu_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QWindow* window() const override { return menu_ ? menu_->window()->windowHandle() : nullptr; }
  QString text(QAccessible::Text t) const override {
    const std::optional<PopupMenu::AccessibleRow> r = row();
    if (!r) return {};
    if (t == QAccessible::Name) return r->label;
    if (t == QAccessible::Description && r->subtitle) return *r->subtitle;
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const std::optional<PopupMenu::AccessibleRow> r = row();
    if (!r || !menu_) return {};
    // Only the corner is mapped to the screen; the size is carried over as it is, rounded to whole
    // pixels.
    return QRect(menu_->mapToGlobal(r->rect.topLeft().toPoint()), r->rect.size().toSize());
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State s;
    const std::optional<PopupMenu::AccessibleRow> r = row();
    if (!r) {
      // A client may still hold this interface after the menu has fewer rows, so the state says so
      // instead of describing another row.
      s.invalid = true;
      return s;
    }
    s.disabled = !r->enabled;
    // An absent tick value leaves the row uncheckable, while a present false makes it checkable
    // but unticked.
    if (r->checked) {
      s.checkable = true;
      s.checked = *r->checked;
    }
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters because the action interface is the second base: its address differs from
    // this object's, and the caller receives a bare void pointer.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override {
    const std::optional<PopupMenu::AccessibleRow> r = row();
    return r && r->enabled ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& name) override {
    if (name != pressAction() || !menu_) return;
    // The row may close the menu: nothing of this interface is used after.
    QPointer<PopupMenu> menu = menu_;
    menu->activateAccessibleRow(slot_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Fetches the row list anew on every call and returns a copy of one entry, or none when the menu
  // is destroyed or the slot is past the end. The other queries rely on this check instead of
  // testing the slot themselves.
  std::optional<PopupMenu::AccessibleRow> row() const {
    if (!menu_) return std::nullopt;
    const std::vector<PopupMenu::AccessibleRow> rows = menu_->accessibleRows();
    if (slot_ < 0 || slot_ >= static_cast<int>(rows.size())) return std::nullopt;
    return rows[static_cast<std::size_t>(slot_)];
  }
  QPointer<PopupMenu> menu_;
  int slot_;
};

// The menu's own interface. Its children are numbered by their position in accessibleRows(), and
// the id map is mutable because rows are created inside the const child().
class MenuAccessible : public QAccessibleWidget {
 public:
  explicit MenuAccessible(PopupMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu), menu_(menu) {}
  ~MenuAccessible() override {
    // The registry would otherwise keep the row interfaces after their parent is gone.
    for (auto& [slot, id] : ids_) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override { return menu_ ? static_cast<int>(menu_->accessibleRows().size()) : 0; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    auto it = ids_.find(index);
    if (it == ids_.end()) {
      // Registered once per slot; the registry owns the interface.
      auto* row = new MenuRowAccessible(menu_, index);
      it = ids_.emplace(index, QAccessible::registerAccessibleInterface(row)).first;
    }
    // Looks the row up by id on every call, so no raw pointer to a registered interface is kept
    // here.
    return QAccessible::accessibleInterface(it->second);
  }
  // Finds only rows that child() has already created; any other interface gives -1.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (const auto& [slot, id] : ids_) {
      if (QAccessible::accessibleInterface(id) == child) return slot;
    }
    return -1;
  }

 private:
  QPointer<PopupMenu> menu_;
  mutable std::map<int, QAccessible::Id> ids_;
};

// Returning null for objects that are not a PopupMenu lets Qt go on to its other factories.
QAccessibleInterface* menuAccessibleFactory(const QString&, QObject* object) {
  if (auto* menu = dynamic_cast<PopupMenu*>(object)) return new MenuAccessible(menu);
  return nullptr;
}

}  // namespace

void installMenuAccessibility() {
  // The static's initializer runs once, so repeated calls do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(menuAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace quorvex::ui
