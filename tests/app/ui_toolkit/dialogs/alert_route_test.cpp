#include "app/ui_toolkit/dialogs/alert_route.h"

#include "app/common/task_wait.h"

#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/dialogs/modal_focus.h"
#include "app/ui_toolkit/glass/liquid_glass_capture.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/page_transition.h"
#include "app/ui_toolkit/sheets/side_sheet.h"
#include "app/ui_toolkit/surface.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <set>

#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/ui_toolkit/dialogs/alert_test_util.h"

namespace quorvex::ui {
namespace {

using alert_test::Window;

TEST(AlertMotionMaths, ScaleFollowsTheCurvedValue) {
  struct Case {
    double curved, scale;
  };
  for (const Case c : {Case{0, 1.2}, Case{0.25, 1.15}, Case{0.5, 1.1}, Case{1, 1.0}})
    EXPECT_NEAR(alertScaleOf(c.curved), c.scale, 1e-12) << c.curved;
  // The spring is critically damped over the whole 404 ms and ends at 1.
  EXPECT_EQ(kAlertTransitionDuration, std::chrono::milliseconds(404));
  EXPECT_DOUBLE_EQ(alertSpring()->transform(1.0), 1.0);
  EXPECT_GT(alertSpring()->transform(0.25), 0.5);
  EXPECT_EQ(alertScrimColorAt(QColor(0, 0, 0, 200), 0.5).alpha(), 100);
  EXPECT_EQ(alertScrimColorAt(QColor(0, 0, 0, 200), 1.3).alpha(), 200);
}

// The animation time at which the spring curve reaches `curved`.
double timeAt(double curved) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (alertSpring()->transform(mid) < curved ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

TEST(AlertMotionTest, APopMidOpeningHoldsItsScaleAndAPopFromRestFlipsTheCurve) {
  ScopedVirtualClock clock;
  auto controller = std::make_shared<AnimationController>(nullptr, AnimationController::Options{
                                                                       .duration = kAlertTransitionDuration});
  AnimationProxy proxy;
  proxy.setParent(controller);
  AlertMotion motion(proxy);
  controller->forward();
  controller->setValue(timeAt(0.25));
  controller->forward();
  EXPECT_NEAR(motion.value(), 0.25, 1e-9);
  controller->reverse();
  ASSERT_TRUE(motion.frozenScale());
  EXPECT_NEAR(*motion.frozenScale(), 1.15, 1e-9);
  clock->pumpFor(std::chrono::milliseconds(50));
  EXPECT_NEAR(motion.scale(), 1.15, 1e-9);
  EXPECT_LT(motion.opacity(), 0.25);
  clock->pumpUntilIdle();
  EXPECT_TRUE(controller->isDismissed());
  EXPECT_FALSE(motion.frozenScale());
  EXPECT_NEAR(motion.scale(), 1.2, 1e-12);

  // A close from rest runs the mirrored curve: slow at first.
  controller->setValue(1.0);
  controller->forward();
  clock->pumpUntilIdle();
  controller->reverse();
  controller->setValue(0.75);
  EXPECT_NEAR(motion.value(), 1.0 - alertSpring()->transform(0.25), 1e-9);
  EXPECT_NEAR(motion.scale(), 1.0, 1e-12);
}

struct Pushed {
  AlertRoute* route;
  Task<QVariant> task;
};

Pushed push(Window& w, bool dismissible) {
  Task<QVariant> t = showFloatingDialogValue(
      w.home,
      [](QWidget* parent) {
        return new AlertDialog({.title = QStringLiteral("Title"), .content = new QWidget()}, parent);
      },
      dismissible);
  auto* route = dynamic_cast<AlertRoute*>(w.nav->currentRoute());
  return {route, std::move(t)};
}

TEST(AlertRouteTest, DismissibleScrimIsLabelledAndATapOutsideAnswersAbsent) {
  Window w;
  Pushed p = push(w, true);
  ASSERT_TRUE(p.route);
  ASSERT_TRUE(p.route->scrim());
  EXPECT_EQ(p.route->scrim()->accessibleName(), "Close");
  EXPECT_EQ(p.route->scrim()->color(), w.scheme().alertScrim().toQColor());
  // No navigator barrier: the scrim is the route's own, under the page.
  EXPECT_EQ(p.route->barrier(), nullptr);
  // While it moves the page takes no input.
  w.clock->pump(alert_test::kFrame);
  EXPECT_TRUE(p.route->transition()->inputBlocked());
  w.settle();
  EXPECT_FALSE(p.route->transition()->inputBlocked());
  EXPECT_NEAR(p.route->motion()->opacity(), 1.0, 1e-9);
  // A tap on the card keeps it; one beside it closes with no value.
  auto* dialog = static_cast<AlertDialog*>(p.route->dialog());
  const QRectF card = dialog->cardRect().translated(QPointF(dialog->mapTo(w.nav, QPoint(0, 0))));
  alert_test::tapAt(w.nav, card.center().toPoint());
  w.settle();
  EXPECT_EQ(w.nav->currentRoute(), p.route);
  alert_test::tapAt(w.nav, QPoint(5, 5));
  w.settle();
  ASSERT_TRUE(p.task.isDone());
  EXPECT_FALSE(p.task.result().isValid());
  EXPECT_NE(w.nav->currentRoute(), p.route);
}

// The dialog fades through the glass-aware fade (its glass keeps the live
// backdrop) while it scales; at rest it is plain; closing fades its grab.
TEST(AlertRouteTest, TheDialogFadesThroughTheGlassAwareFade) {
  Window w;
  Pushed p = push(w, true);
  ASSERT_TRUE(p.route);
  AlertTransition* transition = p.route->transition();
  ASSERT_TRUE(transition && transition->fade());
  QWidget* page = transition->page();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->parentWidget(), transition->fade());
  EXPECT_EQ(glassLayerKindOf(page), GlassLayerKind::fade);
  for (int i = 0; i < 3; ++i) w.clock->pump(alert_test::kFrame);
  const double o = p.route->motion()->opacity();
  ASSERT_GT(o, 0.0);
  ASSERT_LT(o, 1.0);
  EXPECT_EQ(transition->fade()->alpha(), static_cast<int>(std::lround(o * 255)));
  EXPECT_NEAR(layerOf(page).opacity, transition->fade()->alpha() / 255.0, 1e-12);
  EXPECT_GT(layerOf(page).transform.m11(), 1.0);  // still scaled up
  w.settle();
  EXPECT_EQ(transition->fade()->alpha(), 255);
  EXPECT_EQ(layerOf(page).opacity, 1.0);
  EXPECT_TRUE(layerOf(page).transform.isIdentity());
  w.nav->pop();
  w.clock->pump(alert_test::kFrame);
  EXPECT_TRUE(transition->paintsGrab());
  EXPECT_FALSE(transition->fade()->isVisible());
  w.settle();
  EXPECT_TRUE(p.task.isDone());
}

TEST(AlertRouteTest, TheDialogKeepsClearOfTheSafeAreaAndSeesNoSideInsets) {
  Window w;
  MediaData media;
  media.size = QSizeF(600, 500);
  media.padding = QMarginsF(10, 30, 20, 16);
  media.viewInsets = QMarginsF(40, 0, 50, 200);  // a keyboard at the bottom and sides
  placeMediaData(w.host.get(), media);
  QWidget* dialog = nullptr;
  Task<QVariant> t = showFloatingDialogValue(w.home, [&](QWidget* parent) {
    // Built where it lives: it reads the media it will see.
    const MediaData seen = mediaDataOf(parent);
    EXPECT_EQ(seen.padding, QMarginsF());
    EXPECT_EQ(seen.viewInsets, QMarginsF(0, 0, 0, 200));
    dialog = new QWidget(parent);
    return dialog;
  });
  w.settle();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(QRect(dialog->mapTo(w.nav, QPoint(0, 0)), dialog->size()), QRect(10, 30, 570, 454));
  // A new padding moves it and is kept from it again.
  media.padding = QMarginsF(0, 0, 0, 40);
  placeMediaData(w.host.get(), media);
  EXPECT_EQ(QRect(dialog->mapTo(w.nav, QPoint(0, 0)), dialog->size()), QRect(0, 0, 600, 460));
  EXPECT_EQ(mediaDataOf(dialog).padding, QMarginsF());
  closeDialog(dialog);
  w.settle();
  EXPECT_TRUE(t.isDone());
}

TEST(AlertRouteTest, NonDismissibleScrimHasNoLabelAndIgnoresTaps) {
  Window w;
  Pushed p = push(w, false);
  w.settle();
  EXPECT_TRUE(p.route->scrim()->accessibleName().isEmpty());
  EXPECT_FALSE(p.route->scrim()->dismissible());
  alert_test::tapAt(w.nav, QPoint(5, 5));
  w.settle();
  EXPECT_EQ(w.nav->currentRoute(), p.route);
  EXPECT_FALSE(p.task.isDone());
  // Closing with a value hands it over.
  closeDialog(p.route->dialog(), QVariant(true));
  // The closing dialog is painted from one grab at its held scale.
  w.clock->pump(alert_test::kFrame);
  EXPECT_TRUE(p.route->transition()->paintsGrab());
  EXPECT_NEAR(p.route->motion()->scale(), 1.0, 1e-9);
  w.settle();
  ASSERT_TRUE(p.task.isDone());
  EXPECT_EQ(p.task.result(), QVariant(true));
}

TEST(AlertRouteTest, TypedResultsAreAbsentForADismissal) {
  Window w;
  auto asked = showFloatingDialog<bool>(w.home, [](QWidget* parent) { return new QWidget(parent); });
  w.settle();
  alert_test::tapAt(w.nav, QPoint(5, 5));
  w.settle();
  EXPECT_FALSE(waitFor(asked).has_value());
  auto typed = showFloatingDialog<QString>(w.home, [](QWidget* parent) { return new QWidget(parent); });
  w.settle();
  closeDialog(static_cast<AlertRoute*>(w.nav->currentRoute())->dialog(), QStringLiteral("x"));
  w.settle();
  EXPECT_EQ(waitFor(typed), QStringLiteral("x"));
}

TEST(AlertRouteTest, FormSheetsOpenOnTheSameMotionOverAnAlertScrim) {
  Window w;
  Task<QVariant> t = w.nav->push(
      new FormSheetRoute([] { return new QWidget(); }, std::nullopt, QColor(0, 0, 0, 80), QStringLiteral("Close")));
  auto* route = dynamic_cast<FormSheetRoute*>(w.nav->currentRoute());
  ASSERT_TRUE(route);
  EXPECT_EQ(route->transitionDuration(), kAlertTransitionDuration);
  EXPECT_EQ(route->barrier(), nullptr);
  ASSERT_TRUE(route->scrim());
  EXPECT_EQ(route->scrim()->accessibleName(), "Close");
  EXPECT_EQ(route->scrimColor(), QColor(0, 0, 0, 80));
  w.clock->pump(alert_test::kFrame);
  EXPECT_GT(route->motion()->scale(), 1.0);
  w.settle();
  EXPECT_DOUBLE_EQ(route->motion()->scale(), 1.0);
  // A tap beside the card is the route's own dismissal.
  alert_test::tapAt(w.nav, QPoint(3, 3));
  w.settle();
  ASSERT_TRUE(t.isDone());
  EXPECT_FALSE(t.result().isValid());
}

// An alert of `labels` actions, each closing with its index.
Pushed pushActions(Window& w, std::vector<QString> labels) {
  Task<QVariant> t = showFloatingDialogValue(w.home, [labels](QWidget* parent) {
    std::vector<QWidget*> actions;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      QPointer<QWidget> at(parent);
      actions.push_back(new TextButton(new StyledText(labels[i]), nullptr, [at, i] {
        if (at) closeDialog(at, QVariant(int(i)));
      }));
    }
    return new AlertDialog({.title = QStringLiteral("Tip"), .content = new QWidget(), .actions = actions}, parent);
  });
  return {dynamic_cast<AlertRoute*>(w.nav->currentRoute()), std::move(t)};
}

void sendKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_TRUE(target);
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &release);
}

struct KeyedWindow : Window {
  QPushButton* behind = nullptr;   // a control of the page under the alert
  QPushButton* caption = nullptr;  // a control of the window outside the navigator
  KeyedWindow() {
    settle();
    behind = new QPushButton(QStringLiteral("Behind"), home);
    behind->show();
    caption = new QPushButton(QStringLiteral("Pin"), host.get());
    caption->setGeometry(0, 0, 40, 20);
    caption->show();
    QApplication::setActiveWindow(host.get());
    behind->setFocus(Qt::TabFocusReason);
  }
};

TEST(AlertRouteKeys, ReturnOrSpaceAnswersAnAlertOfOneAction) {
  for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
    KeyedWindow w;
    ASSERT_EQ(QApplication::focusWidget(), w.behind);
    Pushed p = pushActions(w, {QStringLiteral("OK")});
    w.settle();
    ASSERT_TRUE(p.route);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(p.route->scope()->isAncestorOf(focus) || focus == p.route->scope()) << key;
    sendKey(key);
    w.settle();
    ASSERT_TRUE(p.task.isDone()) << key;
    EXPECT_EQ(p.task.result(), QVariant(0)) << key;
    EXPECT_EQ(QApplication::focusWidget(), w.behind) << "the keys go back where they were";
  }
}

TEST(AlertRouteKeys, TabGoesRoundInsideTheAlertWhereverTheFocusEscapes) {
  KeyedWindow w;
  Pushed p = pushActions(w, {QStringLiteral("Cancel"), QStringLiteral("Delete")});
  w.settle();
  ASSERT_TRUE(p.route);
  QWidget* dialog = p.route->dialog();
  std::set<QWidget*> seen;
  for (int i = 0; i < 6; ++i) {
    if (i < 4) sendKey(Qt::Key_Tab);
    else sendKey(Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(dialog->isAncestorOf(focus)) << i;
    EXPECT_NE(focus, w.caption);
    seen.insert(focus);
  }
  EXPECT_EQ(seen.size(), 2u) << "both actions are reached";
  // The window's own chain moved the focus out (to the caption, or behind
  // the scrim): it comes back, to the first stop after a Tab, the last
  // after Shift+Tab, and Tab sent there goes on inside.
  const std::vector<QWidget*> stops = ModalFocus::tabStops(p.route->page());
  ASSERT_EQ(stops.size(), 2u);
  w.caption->setFocus(Qt::TabFocusReason);
  w.settle();
  EXPECT_EQ(QApplication::focusWidget(), stops.front());
  w.behind->setFocus(Qt::BacktabFocusReason);
  w.settle();
  EXPECT_EQ(QApplication::focusWidget(), stops.back());
  w.caption->setFocus(Qt::OtherFocusReason);
  sendKey(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), stops.front()) << "a Tab sent outside enters the dialog";
  EXPECT_FALSE(p.task.isDone());
}

// A question opens with its default action (the last) focused, so Return
// answers it at once: whether the keys were on the page behind it, on the
// window's caption (as after a native file dialog) or on nothing.
TEST(AlertRouteKeys, AQuestionOpensOnItsDefaultActionWhereverTheFocusWas) {
  enum class From { page, caption, nothing };
  for (const From from : {From::page, From::caption, From::nothing}) {
    KeyedWindow w;
    if (from == From::caption) w.caption->setFocus(Qt::ActiveWindowFocusReason);
    if (from == From::nothing) w.behind->clearFocus();
    Pushed p = pushActions(w, {QStringLiteral("Cancel"), QStringLiteral("Delete")});
    w.settle();
    ASSERT_TRUE(p.route);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << int(from);
    EXPECT_TRUE(p.route->dialog()->isAncestorOf(focus)) << int(from);
    sendKey(Qt::Key_Return);
    w.settle();
    ASSERT_TRUE(p.task.isDone()) << int(from);
    EXPECT_EQ(p.task.result(), QVariant(1)) << int(from);
  }
}

// The window's focus comes back to the caption after the alert showed (a
// native dialog closing): the alert takes it again, and a key the window
// gets with the focus on nothing is the alert's.
TEST(AlertRouteKeys, TheAlertTakesBackTheFocusTheWindowGivesElsewhere) {
  KeyedWindow w;
  Pushed p = pushActions(w, {QStringLiteral("OK")});
  w.settle();
  ASSERT_TRUE(p.route);
  w.caption->setFocus(Qt::ActiveWindowFocusReason);
  w.settle();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus);
  EXPECT_TRUE(p.route->dialog()->isAncestorOf(focus));
  focus->clearFocus();
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w.host.get(), &press);
  w.settle();
  ASSERT_TRUE(p.task.isDone());
  EXPECT_EQ(p.task.result(), QVariant(0));
}

// A form sheet of three fields: however many Tabs, the focus stays in the
// sheet; a route pushed over the sheet (a menu it opened) keeps its keys.
TEST(AlertRouteKeys, AFormSheetKeepsTabInsideAndLeavesTheKeysToARouteAbove) {
  KeyedWindow w;
  std::vector<QPointer<QLineEdit>> fields;
  Task<QVariant> t = w.nav->push(new FormSheetRoute(
      [&fields] {
        auto* form = new QWidget();
        for (int i = 0; i < 3; ++i) {
          auto* field = new QLineEdit(form);
          field->setGeometry(10, 10 + 40 * i, 200, 30);
          fields.emplace_back(field);
        }
        return form;
      },
      std::nullopt, QColor(0, 0, 0, 80), QStringLiteral("Close")));
  w.settle();
  ASSERT_EQ(fields.size(), 3u);
  QWidget* page = w.nav->currentRoute()->page();
  ASSERT_TRUE(page);
  std::set<QWidget*> seen;
  for (int i = 0; i < 11; ++i) {
    sendKey(Qt::Key_Tab);
    w.settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << i;
    EXPECT_TRUE(page->isAncestorOf(focus)) << "Tab " << i + 1 << " left the sheet";
    seen.insert(focus);
  }
  EXPECT_EQ(seen.size(), 3u);
  QPushButton* above = nullptr;
  Task<QVariant> pushedAbove = w.nav->push(new HomeRoute([&above] {
    auto* p = new QWidget();
    above = new QPushButton(QStringLiteral("Above"), p);
    return p;
  }));
  w.settle();
  ASSERT_TRUE(above);
  above->setFocus(Qt::TabFocusReason);
  w.settle();
  EXPECT_EQ(QApplication::focusWidget(), above);
}

// An editor of its own that takes typed text (a code field) in a sheet
// keeps its Tab; a plain field's Tab moves on.
TEST(AlertRouteKeys, AnEditorThatTakesTextKeepsItsTabInASheet) {
  struct Editor : QWidget {
    int tabs = 0;
    explicit Editor(QWidget* parent) : QWidget(parent) {
      setFocusPolicy(Qt::StrongFocus);
      setAttribute(Qt::WA_InputMethodEnabled);
    }
    bool event(QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
        ++tabs;
        return true;
      }
      return QWidget::event(e);
    }
  };
  KeyedWindow w;
  Editor* editor = nullptr;
  QLineEdit* field = nullptr;
  Task<QVariant> t = w.nav->push(new FormSheetRoute(
      [&] {
        auto* form = new QWidget();
        field = new QLineEdit(form);
        field->setGeometry(10, 10, 200, 30);
        editor = new Editor(form);
        editor->setGeometry(10, 60, 200, 100);
        return form;
      },
      std::nullopt, QColor(0, 0, 0, 80), QStringLiteral("Close")));
  w.settle();
  ASSERT_TRUE(editor && field);
  editor->setFocus(Qt::TabFocusReason);
  sendKey(Qt::Key_Tab);
  EXPECT_EQ(editor->tabs, 1);
  EXPECT_EQ(QApplication::focusWidget(), editor);
  field->setFocus(Qt::TabFocusReason);
  sendKey(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), editor);
}

}  // namespace
}  // namespace quorvex::ui
