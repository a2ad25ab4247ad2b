// The dashboard editor: the chosen cards as a reorderable list in which
// every card sways and carries a remove button, then "Available to add".
// Every add, remove and move is saved at once; kinds this platform cannot
// show keep their stored places.
#pragma once

#include "app/features/dashboard/dashboard_layout.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quorvex::ui {
class OrmellReorderableListView;
class BackLayerScope;
}  // namespace quorvex::ui

namespace quorvex::pages {

class EditableCard;

struct DashboardEditorArgs {
  dashboard::Widgets cards;
  // The kind's one card widget (kept across editing).
  std::function<QWidget*(DashboardWidget)> cardOf;
  // Where a card goes while no row holds it.
  QWidget* holder = nullptr;
  double horizontal = 16, top = 0, bottom = 16;
  double spacing = 12;
  std::function<void()> onEnd;
};

class DashboardEditor : public ui::View {
 public:
  DashboardEditor(views::AppServices services, DashboardEditorArgs args, QWidget* parent = nullptr);
  ~DashboardEditor() override;

  // The stored list changed (maybe by this editor's own save).
  void setCards(const dashboard::Widgets& cards);
  const dashboard::EditorCards& model() const { return model_; }
  void add(DashboardWidget kind);
  void remove(DashboardWidget kind);
  void reorder(std::size_t from, std::size_t to);
  ui::OrmellReorderableListView* list() const { return list_; }
  // The add rows' kinds as shown under "Available to add".
  dashboard::Widgets addable() const { return dashboard::addableWidgets(model_.shown()); }
  QWidget* addButtonFor(DashboardWidget kind) const;
  QWidget* removeButtonFor(DashboardWidget kind) const;
  // 0 closed .. 1 open; the share of the presence that opens the room.
  double roomOf(DashboardWidget kind) const;
  double sway() const { return sway_.value(); }
  bool swaying() const { return sway_.isAnimating(); }

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  friend class EditableCard;
  void save();
  void refresh();
  void rebuildFooter();
  void run(DashboardWidget kind, bool leaving);
  void settle(DashboardWidget kind);
  void reveal(DashboardWidget kind);
  ui::AnimationController& presence(DashboardWidget kind, double initial);
  void adopt(EditableCard* host);
  void release(EditableCard* host);
  void refreshRowInput(DashboardWidget kind);

  views::AppServices services_;
  DashboardEditorArgs args_;
  dashboard::EditorCards model_;
  ui::OrmellReorderableListView* list_ = nullptr;
  QWidget* footer_ = nullptr;
  ui::BackLayerScope* back_ = nullptr;
  ui::AnimationController sway_;
  std::map<DashboardWidget, std::unique_ptr<ui::AnimationController>> presences_;
  std::map<DashboardWidget, std::vector<EditableCard*>> hosts_;
  std::map<DashboardWidget, QPointer<QWidget>> removeButtons_;
  std::map<DashboardWidget, QPointer<QWidget>> addRows_;
  // The latest run of each presence; an interrupted run does not settle.
  std::map<DashboardWidget, int> runIds_;
  std::map<DashboardWidget, int> statusListeners_;
  std::map<DashboardWidget, int> followers_;
};

}  // namespace quorvex::pages
