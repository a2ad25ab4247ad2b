// The members of the value under edit as one ordered list: a proxy group's
// proxies, providers, include switches and filters ("Nodes"), or a proxy
// provider's filters ("Filters"). Rows are reordered by dragging or with a
// handle's arrow keys, removed one by one (animating out in place) and
// extended through the member picker. Nothing is saved here: every change
// goes into the edit cell at once.
//
// A section is the parts a reorderable list shows: put header() above the
// rows, buildItem() as the list's rows, reorder() as its reorder callback
// and addRow() below them, then attach() the list.
#pragma once

#include "app/common/task.h"
#include "app/features/custom_groups/group_members.h"
#include "app/providers/state/cell.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quorvex::ui {
class EntryTransitions;
class ListHeader;
class OrmellReorderableListView;
}  // namespace quorvex::ui

namespace quorvex::views {

class FormRow;

// The value under edit behind a members list or picker, without its type.
class MemberHostBinding {
 public:
  virtual ~MemberHostBinding() = default;
  virtual bool isGroup() const = 0;
  virtual const std::vector<groups::MemberKind>& kinds() const = 0;
  virtual groups::MemberList members(state::Container& cells) const = 0;
  // Told, through `bindings`, of every later change of the member list's
  // content.
  virtual void onMembersChange(CellBindings& bindings,
                               std::function<void(const groups::MemberList&)> onChange) const = 0;
  // value := withMembers(value, change(membersOf(value))).
  virtual void update(state::Container& cells,
                      const std::function<groups::MemberList(groups::MemberList)>& change) const = 0;
  // The picker's origin: the value as it is now.
  virtual std::shared_ptr<const void> snapshot(state::Container& cells) const = 0;
  virtual TextList namesOf(const void* origin, groups::MemberKind kind) const = 0;
  // The group's own name ("" for a provider's options).
  virtual std::string ownName(const void* origin) const = 0;
  // The value under edit := the origin with the picked names added.
  virtual void writePicked(state::Container& cells, const void* origin, const groups::MemberList& picked) const = 0;
};

std::shared_ptr<const MemberHostBinding> groupMembersHost();
std::shared_ptr<const MemberHostBinding> providerFiltersHost();

// Member keys of the list's rows.
QString memberKey(const groups::Member& m);

class MembersSection {
 public:
  MembersSection(AppServices services, std::shared_ptr<const MemberHostBinding> host, QWidget* context);
  ~MembersSection();
  MembersSection(const MembersSection&) = delete;
  MembersSection& operator=(const MembersSection&) = delete;

  QWidget* header();
  QWidget* addRow();
  std::size_t itemCount() const { return entries_.size(); }
  QWidget* buildItem(std::size_t index);
  void reorder(std::size_t from, std::size_t to);
  void attach(ui::OrmellReorderableListView* list);

  const groups::MemberList& members() const { return members_; }
  // The members on screen, leaving ones included, in order.
  const groups::MemberList& entries() const { return entries_; }
  bool isLeaving(const groups::Member& m) const;
  void remove(const groups::Member& m);
  // Pushes the member picker over the editor.
  void openPicker();
  const MemberHostBinding& host() const { return *host_; }

  // What a row shows.
  struct RowLook {
    QString title;
    std::optional<QString> subtitle;
    bool valid = true;
    QString invalidMessage;
    bool operator==(const RowLook&) const = default;
  };
  RowLook lookOf(const groups::Member& m) const;

 private:
  void handleMembers(const groups::MemberList& list);
  void handleLeft(const QString& key);
  void refreshRows();
  void update(const std::function<groups::MemberList(groups::MemberList)>& change);
  std::optional<std::int64_t> profileId() const;

  AppServices services_;
  std::shared_ptr<const MemberHostBinding> host_;
  QPointer<QWidget> context_;
  groups::MemberList members_;
  groups::MemberList entries_;
  std::unique_ptr<ui::EntryTransitions> transitions_;
  QPointer<ui::OrmellReorderableListView> list_;
  QPointer<QWidget> header_;
  QPointer<QWidget> addRow_;
  CellBindings bindings_;
  TaskScope tasks_;
};

// The "Nodes" of the proxy group under edit, and the "Filters" of the
// proxy provider options under edit.
std::unique_ptr<MembersSection> proxyGroupMembersSliver(AppServices services, QWidget* context);
std::unique_ptr<MembersSection> proxyProviderFiltersSliver(AppServices services, QWidget* context);

}  // namespace quorvex::views
