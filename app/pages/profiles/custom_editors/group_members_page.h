// A page over one stored proxy group of a custom profile with the group's
// members and options, edited in a scope of the page's own (nothing is
// saved): the developer page `tools/debug/group-members?profile=ID&group=GID`.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/dirar_config.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"
#include "app/views/route_table.h"

namespace quorvex::ui {
class OrmellReorderableListView;
}

namespace quorvex::views {
class GroupOptionsSection;
class MembersSection;
class PendingLoad;
class Scaffold;
}  // namespace quorvex::views

namespace quorvex::pages {

class GroupMembersPage : public views::PageHost {
 public:
  GroupMembersPage(views::AppServices services, Int profileId, Int groupId, QWidget* parent = nullptr);
  ~GroupMembersPage() override;

  // Null until the profile's groups have been read (and when the group is
  // not among them).
  views::MembersSection* members() const { return members_.get(); }
  views::GroupOptionsSection* options() const { return options_; }
  ui::OrmellReorderableListView* list() const { return list_; }
  // The scope that holds the group under edit.
  state::Container* scope() const { return scope_.get(); }
  std::optional<ProxyGroup> edited() const;
  bool missing() const { return missing_; }

 private:
  void open(const ProxyGroup& group);
  views::AppServices services_;
  Int profileId_, groupId_;
  views::Scaffold* scaffold_ = nullptr;
  std::unique_ptr<state::Container> scope_;
  std::unique_ptr<views::MembersSection> members_;
  views::GroupOptionsSection* options_ = nullptr;
  ui::OrmellReorderableListView* list_ = nullptr;
  bool missing_ = false;
  views::CellBindings bindings_{services_.cells};
  std::unique_ptr<views::PendingLoad> loading_;
};

void registerCustomEditorRoutes();

// The pages under profiles/<id>/custom/ for a custom profile: "rules",
// "rules/<rid>", "rules/new", "groups/<gid>" and "groups/new".
// Null for a path it does not know.
QWidget* customEditorRoute(const views::AppServices& services, Int profileId, const std::vector<std::string>& path,
                           const views::RouteArgs& args);

}  // namespace quorvex::pages
