// The popup services the text menu uses (routes, popup menu, edit menu)
// are the popups library's; a plain alert dialog stays here until dialogs
// have their own home. (The page-activity flag is the navigator's own, in
// navigator/deferred_push.h.)
#pragma once

#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/view.h"

#include <QMarginsF>
#include <QString>

#include <vector>

namespace quorvex::ui {

// A dialog: title, content and a row of actions.
struct AlertDialogArgs {
  QString title = {};
  QWidget* content = nullptr;
  std::vector<QWidget*> actions = {};
  bool formLayout = false;
  bool destructive = false;
};

class AlertDialog : public View {
 public:
  explicit AlertDialog(AlertDialogArgs args, QWidget* parent = nullptr);
  const AlertDialogArgs& args() const { return args_; }
  // Left, top, right and bottom padding of the content.
  QMarginsF contentPadding() const;
  double contentMaxWidth() const;
  QWidget* title() const { return title_; }
  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double layoutAt(double width, bool apply) const;
  AlertDialogArgs args_;
  QWidget* title_ = nullptr;
  QWidget* contentHost_ = nullptr;
};

}  // namespace quorvex::ui
