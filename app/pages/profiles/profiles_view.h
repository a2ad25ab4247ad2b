// The profiles page: every profile as a card in a grid of one to three
// columns, update all and sort in the bar, the add menu, the empty state;
// the sort sheet; and the page's routes.
#pragma once

#include "app/models/profile.h"
#include "app/models/view_states.h"
#include "app/common/task.h"
#include "app/providers/state/profiles_view_state.h"
#include "app/ui_toolkit/lists/sliver.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/forms/named_url_form.h"
#include "app/views/page_host.h"
#include "app/views/scaffold.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::ui {
class OrmellListView;
class NullStatus;
}  // namespace quorvex::ui

namespace quorvex::pages {

class ProfileItem;

// The add menu around the caller's trigger: QR code, File, Link, then
// Custom after a section break.
std::vector<ui::PopupMenuItem> addProfileMenuItems(QWidget* context, const views::AppServices& services);
using AddProfileTrigger = std::function<QWidget*(std::function<void()> open)>;
QWidget* makeAddProfileMenu(const views::AppServices& services, AddProfileTrigger builder);

// What the link form hands back: one entry is added with its label and
// age key, several as one batch of links. False when a single link was not
// stored (its failure shown).
Task<bool> addProfilesFromNamedUrls(views::AppServices services, std::vector<views::NamedUrl> entries);
// Update all: every url profile at once, the failures shown once.
Task<void> updateAllProfiles(views::AppServices services, std::vector<Profile> profiles);
// Sort save: the working order merged with the stored list read now.
Task<void> saveProfilesOrder(views::AppServices services, std::vector<Profile> working);

class ProfilesGrid : public ui::View {
 public:
  ProfilesGrid(const views::AppServices& services, bool revealCurrent, QWidget* parent = nullptr);
  ~ProfilesGrid() override;
  void setData(std::vector<Profile> profiles, std::optional<Int> currentId, double spacing);
  int columns() const;
  double rowHeight() const;
  ui::OrmellListView* list() const { return list_; }
  std::vector<ProfileItem*> liveCards() const;
  // The reveal of the current card, once per grid.
  void revealCurrent();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuildList();
  views::AppServices services_;
  bool revealCurrent_;
  bool revealed_ = false;
  std::vector<Profile> profiles_;
  std::optional<Int> currentId_;
  double spacing_ = 16;
  int columns_ = 0;
  double extent_ = 0;
  ui::EdgeInsets padding_;
  ui::OrmellListView* list_ = nullptr;
};

class ProfilesView : public views::Scaffold {
 public:
  ProfilesView(const views::AppServices& services, bool inSheet = false, QWidget* parent = nullptr);
  ~ProfilesView() override;
  const ProfilesState& state() const;
  ProfilesGrid* grid() const { return grid_; }
  ui::NullStatus* emptyStatus() const { return empty_; }
  bool updatingAll() const { return updatingAll_; }
  void updateAll();
  void openSort();
  // The bar's add menu (or the empty state's), opened as by a press.
  void openAddMenu();
  TaskScope& taskScope() { return tasks_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Shows `s`, redoing only the parts it changes; the same state twice does nothing.
  void apply(const state::ProfilesViewState& s);
  void rebuild();
  void rebuildBody();
  Task<void> runUpdateAll(std::vector<Profile> profiles);
  views::AppServices services_;
  views::CellBindings bindings_;
  bool inSheet_;
  bool updatingAll_ = false;
  // The state last applied (none before the first).
  std::optional<state::ProfilesViewState> applied_;
  QWidget* host_ = nullptr;
  ProfilesGrid* grid_ = nullptr;
  ui::NullStatus* empty_ = nullptr;
  QWidget* emptyAnchor_ = nullptr;
  TaskScope tasks_;
};

// The sort sheet: drag the profiles into a new order, Save stores it.
class ReorderableProfilesSheet : public views::PageHost {
 public:
  ReorderableProfilesSheet(const views::AppServices& services, std::vector<Profile> profiles, QWidget* parent = nullptr);
  const std::vector<Profile>& profiles() const { return profiles_; }
  // Moves a row as its handle's keys or a drag do.
  void reorder(std::size_t from, std::size_t to);
  void save();
  QWidget* list() const { return list_; }

 private:
  void moveItem(std::size_t from, std::size_t to);
  views::AppServices services_;
  std::vector<Profile> profiles_;
  views::Scaffold* scaffold_ = nullptr;
  QWidget* list_ = nullptr;
};

// The routes "profiles" (with ?menu=add or ?menu=card), "profiles/add/link",
// "profiles/<id>/qr" and "profiles/<id>/preview".
void registerProfilesRoutes();

}  // namespace quorvex::pages
