// Sheets of the wide layout: a side sheet that slides in from the right
// edge over a dimming barrier, and a centred form sheet shown like an
// alert. Their geometry is plain functions.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/dialogs/alert_motion.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/sheets/sheet_parts.h"

#include <QColor>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {



// 0.4 of the view's width, kept within 360..560.
double sideSheetWidthFor(double viewWidth);
// The sheet's rectangle in a page of `pageSize` at `progress` (0 hidden
// just past the right edge .. 1 shown): as wide as it can be up to `width`.
QRectF sideSheetRect(QSizeF pageSize, double width, double progress);
// The room a form sheet may take: 40 in from every side (the bottom also
// above the keyboard), centred, at most 440 × 720; `contentHeight` below
// that makes it shorter.
QRectF formSheetRect(QSizeF viewSize, double keyboard, double contentHeight);

class ModalSideSheetRoute : public Route {
 public:
  ModalSideSheetRoute(SheetBuilder builder, std::optional<QColor> background, QColor barrierColor,
                      QString barrierLabel);
  ~ModalSideSheetRoute() override;

  bool opaque() const override { return false; }
  Duration transitionDuration() const override { return std::chrono::milliseconds(300); }
  Duration reverseTransitionDuration() const override { return std::chrono::milliseconds(200); }
  QColor barrierColor() const override { return barrierColor_; }
  bool barrierDismissible() const override { return true; }
  QString barrierLabel() const override { return barrierLabel_; }
  bool canTransitionTo(Route*) const override { return false; }
  // The part of the page the sheet covers, as a right inset.
  double clipRightInset() const { return clipRight_; }
  QWidget* sheet() const;
  // Drag back: follows the pointer linearly toward the right edge.
  void startDragBack();
  void updateDragBack(double dx);
  void endDragBack(double velocity);
  bool draggingBack() const { return draggingBack_; }

 protected:
  void install() override;
  void dispose() override;
  QWidget* buildPage(QWidget* parent) override;

 private:
  friend class SideSheetView;
  SheetBuilder builder_;
  std::optional<QColor> background_;
  QColor barrierColor_;
  QString barrierLabel_;
  double clipRight_ = 0;
  bool draggingBack_ = false;
  QPointer<QWidget> view_;
  std::unique_ptr<class SheetCoverLink> cover_;
};


class FormSheetRoute : public Route {
 public:
  // Opens and closes on the alert motion, over its own alert scrim.
  FormSheetRoute(SheetBuilder builder, std::optional<QColor> background, QColor barrierColor, QString barrierLabel);
  ~FormSheetRoute() override;

  bool opaque() const override { return false; }
  Duration transitionDuration() const override { return kAlertTransitionDuration; }
  // The scrim is the alert motion's; the navigator's barrier stays unbuilt.
  QColor barrierColor() const override { return Qt::transparent; }
  bool barrierDismissible() const override { return false; }
  QColor scrimColor() const { return barrierColor_; }
  QString barrierLabel() const override { return barrierLabel_; }
  bool canTransitionTo(Route*) const override { return false; }
  ValueNotifier<SheetDismissHandler>& dismissHandler() { return dismissHandler_; }
  AlertMotion* motion() const { return motion_.get(); }
  AlertScrim* scrim() const { return scrim_; }
  QWidget* card() const;
  void dismiss();

 protected:
  void install() override;
  void dispose() override;
  QWidget* buildPage(QWidget* parent) override;
  QWidget* buildTransitions(QWidget* parent, QWidget* page) override;

 private:
  SheetBuilder builder_;
  std::optional<QColor> background_;
  QColor barrierColor_;
  QString barrierLabel_;
  std::unique_ptr<AlertMotion> motion_;
  QPointer<AlertScrim> scrim_;
  ValueNotifier<SheetDismissHandler> dismissHandler_;
  QPointer<QWidget> view_;
  std::unique_ptr<class SheetCoverLink> cover_;
};


}  // namespace quorvex::ui
