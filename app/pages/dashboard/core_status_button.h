// The core status button of the dashboard's bar: whether the app is
// connected to the core (with "connecting" held for at least 600 ms) and,
// after a confirmation, a restart of the core.
#pragma once

#include "app/pages/dashboard/status_holds.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/view.h"
#include "app/views/app_services.h"
#include "app/views/cell_bindings.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace quorvex::ui {
class FadeScaleBox;
}

namespace quorvex::pages {

class CoreStatusButton : public ui::View {
 public:
  explicit CoreStatusButton(views::AppServices services, QWidget* parent = nullptr);
  ~CoreStatusButton() override;
  TaskScope& taskScope() { return tasks_; }

  CoreStatus displayed() const { return hold_.displayed(); }
  bool labelled() const { return labelled_; }
  // The fill is a tinted glass pane (glass bar buttons, a status with a colour).
  bool onGlass() const { return glass_; }
  // The press: asks, then restarts the core; nothing while connecting.
  void press();
  QWidget* button() const { return button_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  // The box measures the larger of the leaving and the coming button: when
  // a wide labelled one has faded out, the bar gives its room back.
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  static Task<void> handleConnection(CoreStatusButton* self);
  void rebuild();

  views::AppServices services_;
  views::CellBindings bindings_;
  ConnectingHold hold_;
  ui::FadeScaleBox* box_;
  QPointer<QWidget> button_;
  // What the built button shows: built again when any of it changes.
  struct Shown {
    CoreStatus status = CoreStatus::disconnected;
    bool labelled = false;
    bool glass = false;
    ui::ColorSchemePtr scheme;
    QString locale;
    double textSide = 0;
    bool operator==(const Shown&) const = default;
  };
  Shown shownNow();
  std::optional<Shown> built_;
  bool labelled_ = false;
  bool glass_ = false;
  TaskScope tasks_;
};

}  // namespace quorvex::pages
