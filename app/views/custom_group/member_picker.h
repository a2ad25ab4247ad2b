// The page that adds members: what the value under edit did not hold when
// the page opened, in titled categories, searchable from ten entries. Every
// tick rewrites the value from that first state, so unticking undoes
// exactly what ticking did; there is no confirming button.
#pragma once

#include "app/common/text_helpers.h"
#include "app/features/custom_groups/member_picker_model.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/rows/collapsible_section.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/page_host.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>


namespace quorvex::views {

class MemberHostBinding;
class Scaffold;

class MemberPicker : public PageHost {
 public:
  MemberPicker(AppServices services, std::shared_ptr<const MemberHostBinding> host,
               std::optional<std::int64_t> profileId, QWidget* parent = nullptr);

  // Every category as the page computes it now, and what it shows.
  std::vector<groups::PickerCategory> categories() const;
  const std::vector<groups::PickerCategory>& shownCategories() const { return shown_; }
  bool offersSearch() const;
  const groups::MemberList& selection() const { return selection_; }
  void toggle(const groups::Member& member);
  void search(const QString& text);
  Scaffold* scaffold() const { return scaffold_; }
  ui::SliverCollapsibleGroups* groupsView() const { return groups_; }


 private:
  void rebuild(bool structure);
  QWidget* buildEntry(std::size_t category, std::size_t entry);
  QString categoryTitle(groups::PickerCategoryKind kind) const;

  AppServices services_;
  std::shared_ptr<const MemberHostBinding> host_;
  std::optional<std::int64_t> profileId_;
  std::shared_ptr<const void> origin_;
  groups::MemberList selection_;
  SearchQuery query_;
  std::vector<groups::PickerCategory> shown_;
  Scaffold* scaffold_ = nullptr;
  QPointer<ui::NullStatusSwitcher> switcher_;
  QPointer<ui::SliverCollapsibleGroups> groups_;
  CellBindings bindings_;
};

}  // namespace quorvex::views
