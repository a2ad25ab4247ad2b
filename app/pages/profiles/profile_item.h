// One card of the profiles grid: the label with its expiry chip, the
// traffic or kind line, the update time (a spinner while it updates) or a
// custom profile's group count, the check badge of the current one, and
// the context menu of every per-profile action.
#pragma once

#include "app/features/profiles/profiles_model.h"
#include "app/models/profile.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"
#include "app/views/subscription_views.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace quorvex::ui {
class ActivityIndicator;
class Card;
class ContextMenuRegion;
class SelectionBadge;
class TonalChip;
}  // namespace quorvex::ui

namespace quorvex::views {
class ChipTitle;
class LastUpdateTimeText;
}  // namespace quorvex::views

namespace quorvex::pages {

using views::qDateTimeOf;
// The card's second line: "5GB / 100GB", or the kind.
QString profileSubtitle(const Profile& profile);

class ProfileItem : public ui::View {
 public:
  ProfileItem(const views::AppServices& services, QWidget* parent = nullptr);
  ~ProfileItem() override;
  void setProfile(const Profile& profile, std::optional<Int> currentProfileId, std::function<void(Int)> onSelect);

  const Profile& profile() const { return profile_; }
  bool selected() const { return currentId_ && *currentId_ == profile_.id; }
  bool updating() const { return updating_; }
  std::optional<Int> groupsCount() const { return groups_; }
  std::vector<ui::PopupMenuItem> menuItems() const;
  ui::ContextMenuRegion* menuRegion() const { return region_; }
  void tap();
  // Opens the context menu (the route facility's ?menu=card).
  void openMenu();

  QSizeF measure(const ui::BoxConstraints& constraints) const override;
  TaskScope& taskScope() { return tasks_; }

 // Places the title and the trailing group in the card's body.
  void layoutBody() { place(); }

 protected:
  void layoutChildren() override;
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;

 private:
  void bind();
  void refresh();
  // The group chip bakes the theme's colours in.
  ui::LookStamp look_;
  void place();
  void run(profiles::CardAction action);
  Task<void> exportFile();

  views::AppServices services_;
  views::CellBindings bindings_;
  Profile profile_;
  std::optional<Int> currentId_;
  std::function<void(Int)> onSelect_;
  bool updating_ = false;
  std::optional<Int> groups_;
  std::optional<Int> boundId_;
  ui::ContextMenuRegion* region_ = nullptr;
  ui::Card* card_ = nullptr;
  QWidget* body_ = nullptr;
  views::ChipTitle* title_ = nullptr;
  views::LastUpdateTimeText* time_ = nullptr;
  ui::ActivityIndicator* spinner_ = nullptr;
  ui::SelectionBadge* badge_ = nullptr;
  ui::TonalChip* chip_ = nullptr;
  double spinnerOpacity_ = 0;
  TaskScope tasks_;
};

}  // namespace quorvex::pages
