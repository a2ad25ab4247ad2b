// The app update's state on the dashboard: a button in the bar (progress,
// "Update ready") that asks before it stops the download or installs the
// update, and in the single column a slot that opens a card while an
// update downloads or waits.
#pragma once

#include "app/providers/actions/common_action.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/buttons/button_style.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <QString>

#include <optional>

namespace quorvex::ui {
class FadeBox;
}

namespace quorvex::pages {

// The button's label while downloading: the whole percentage (at most
// 100) when the size is known, else the received bytes ("1.5MB").
QString updateButtonLabel(const UpdateDownloading& state);
// The card's progress text: received, and " / " total when known.
QString updateProgressText(const UpdateDownloading& state);
// The bar's value (at most 1), none when the size is unknown.
std::optional<double> updateProgressValue(const UpdateDownloading& state);
bool hasUpdate(const UpdateDownload& state);
// Asks as the bar button does, then stops the download or installs.
Task<void> confirmUpdateStep(views::AppServices services, UpdateDownload shown);

class UpdateStatusButton : public ui::View {
 public:
  explicit UpdateStatusButton(views::AppServices services, QWidget* parent = nullptr);
  const UpdateDownload& state() const { return state_; }
  QWidget* button() const { return button_; }
  QString label() const;
  // Whether the ready look is a glass pane (the bar's buttons are glass).
  bool glassLook() const { return glass_; }
  // Asks, then stops the download or installs.
  void press();
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  // The box grows and shrinks as its children fade and scale.
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  void follow(const UpdateDownload& next);
  ui::ButtonStylePtr buttonStyle(bool ready);
  views::AppServices services_;
  views::CellBindings bindings_;
  UpdateDownload state_;
  ui::FadeBox* box_ = nullptr;
  QWidget* button_ = nullptr;
  QString label_;
  bool glass_ = false;
  TaskScope tasks_;
};

class UpdateStatusCard;

class UpdateStatusSlot : public ui::View {
 public:
  UpdateStatusSlot(views::AppServices services, double gap, QWidget* parent = nullptr);
  const UpdateDownload& shown() const { return shown_; }
  double openness() const { return controller_.value(); }
  UpdateStatusCard* card() const { return card_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void follow(const UpdateDownload& next);
  void show(const UpdateDownload& state);
  views::AppServices services_;
  views::CellBindings bindings_;
  double gap_;
  UpdateDownload shown_;
  bool closing_ = false;
  bool watching_ = false;
  ui::AnimationController controller_;
  UpdateStatusCard* card_ = nullptr;
};

class UpdateStatusCard : public ui::View {
 public:
  UpdateStatusCard(views::AppServices services, UpdateDownload state, QWidget* parent = nullptr);
  const UpdateDownload& state() const { return state_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;

 private:
  views::AppServices services_;
  UpdateDownload state_;
  QWidget* card_ = nullptr;
};

}  // namespace quorvex::pages
