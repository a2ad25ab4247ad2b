// The text menu with real right clicks on a shown window, its item rules,
// the deferred open, reopen and close, the popup route and menu, the
// selection controls and loupe placement, and the toolkit's texts.
#include "app/l10n/app_localizations.h"
#include "app/l10n/intl.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/message_lookup.h"
#include "app/l10n/ui_localizations_binding.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/ui_toolkit/popups/edit_menu.h"
#include "app/ui_toolkit/surface_level.h"
#include "app/ui_toolkit/text_input/text_selection_controls.h"
#include "app/ui_toolkit/text_input/text_selection_menu.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QClipboard>
#include <QImage>
#include <cmath>
#include <QGuiApplication>
#include <QLineEdit>
#include <QResizeEvent>
#include <gtest/gtest.h>

#include "tests/app/ui_toolkit/text_input/text_input_test_util.h"

namespace quorvex::ui {
namespace {

using namespace text_input_test;

// The deleter does nothing because english() hands out a reference to an object this pointer does
// not own. Scope wants a shared_ptr, so the reference is wrapped; with the default deleter the
// last copy to go would delete the shared English texts.
std::shared_ptr<const UiLocalizations> englishTexts() {
  return std::shared_ptr<const UiLocalizations>(&UiLocalizations::english(), [](const UiLocalizations*) {});
}

// A Root whose window carries the English texts, so that the labels can be compared literally. The
// clipboard belongs to the whole process and a text in it adds Paste to the menu, so it is cleared
// before and after each test; a leftover text would break the exact label lists below.
struct MenuRoot : Root {
  MenuRoot() {
    new Scope<UiLocalizations>(&window, englishTexts());
    QGuiApplication::clipboard()->clear();
  }
  ~MenuRoot() { QGuiApplication::clipboard()->clear(); }
  // The field is created before the window is shown, so it appears together with it. A field added
  // after show() needs a show() of its own, as the deletion test does for its second field.
  TextField* shownField(TextFieldArgs args = {}) {
    TextField* f = field(std::move(args));
    show();
    return f;
  }
  // Right click in the field, then the frame after which the menu opens.
  TextSelectionMenu* openMenu(TextField* f) {
    // The click creates the menu object and the pump ends the frame in which its popup is pushed.
    // The result can therefore be non-null while its route() is null, which is what happens when
    // no item applies.
    rightClick(f->editor(), QPoint(20, f->editor()->height() / 2));
    clock->pump();
    return dynamic_cast<TextSelectionMenu*>(f->contextMenu());
  }
};

// The menu in a popup's window (toolkit views have no meta-object of their
// own: found by their C++ type).
PopupMenu* menuIn(QWidget* window) {
  if (!window) return nullptr;
  // The search goes through all descendants and returns the first match, so it expects one
  // PopupMenu per popup window.
  for (QWidget* w : window->findChildren<QWidget*>())
    if (auto* menu = dynamic_cast<PopupMenu*>(w)) return menu;
  return nullptr;
}

// Gives an empty list when there is no menu, no route, no window or no PopupMenu in it, so an
// empty result does not tell these cases apart. Tests that care assert the route first.
std::vector<QString> labelsOf(const TextSelectionMenu* m) {
  std::vector<QString> out;
  if (!m || !m->route() || !m->route()->window()) return out;
  const auto* menu = menuIn(m->route()->window());
  if (!menu) return out;
  for (const PopupMenuItem& i : menu->items()) out.push_back(i.label);
  return out;
}

// The route's window is passed on unchecked because menuIn() accepts null.
PopupMenu* popupMenuOf(const TextSelectionMenu* m) {
  return m && m->route() ? menuIn(m->route()->window()) : nullptr;
}

TEST(TextSelectionMenu, RightClickOpensBelowThePointerAfterTheFrame) {
  MenuRoot r;
  TextField* f = r.shownField();
  f->setText(QStringLiteral("hello world"));
  rightClick(f->editor(), QPoint(20, 10));
  auto* menu = dynamic_cast<TextSelectionMenu*>(f->contextMenu());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->route(), nullptr);  // not before the end of the frame
  r.clock->pump();
  ASSERT_NE(menu->route(), nullptr);
  // One label exactly: with no selection there is nothing to cut or copy, MenuRoot emptied the
  // clipboard, and the text is not yet wholly selected.
  EXPECT_EQ(labelsOf(menu), std::vector<QString>{QStringLiteral("Select all")});
  // In the window, below the pointer (the window's coordinates).
  const QPoint pointer = f->editor()->mapTo(f->window(), QPoint(20, 10));
  EXPECT_EQ(menu->route()->window()->parentWidget(), f->window());
  EXPECT_EQ(menu->route()->content()->pos(), pointer);
  auto* route = dynamic_cast<AnchoredPopupRoute*>(menu->route());
  ASSERT_NE(route, nullptr);
  // Not being modal is what lets a press outside both close the popup and reach the widget under
  // it, as AnOutsidePressClosesItAndStillArrives checks.
  EXPECT_FALSE(route->options().modal);
  EXPECT_EQ(route->barrierLabel(), QStringLiteral("Close"));
  // The popup must not hold the keyboard focus. The field draws its selection highlight only while
  // focused, so a popup that took the focus would blank the selection it acts on.
  EXPECT_FALSE(f->editor()->window()->focusWidget() && route->window()->isAncestorOf(QApplication::focusWidget()));

  // All text selected: no select all; with a clipboard text, paste too.
  QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
  f->lineEdit()->selectAll();
  // This right click arrives while the first popup is still open. It leaves the full selection in
  // place, hence Cut and Copy, and the depth of 1 below shows that the new popup replaced the old
  // one and was not stacked on it.
  TextSelectionMenu* again = r.openMenu(f);
  EXPECT_EQ(labelsOf(again), (std::vector<QString>{QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste")}));
  EXPECT_EQ(PopupNavigator::of(f)->depth(), 1);  // the first menu's popup went
}

TEST(TextSelectionMenu, ObscuredFieldsOfferNoCutOrCopyAndReadOnlyOnesNoSelectAll) {
  MenuRoot r;
  TextField* f = r.shownField({.obscureText = true});
  f->setText(QStringLiteral("secret"));
  // Three of the six characters are selected, so a plain field would offer Cut and Copy here. The
  // obscured one withholds both, and Select all still applies because the selection is partial.
  f->lineEdit()->setSelection(0, 3);
  EXPECT_EQ(labelsOf(r.openMenu(f)), std::vector<QString>{QStringLiteral("Select all")});
  // Even when the platform offers them.
  std::vector<ContextMenuButtonItem> platform = {{ContextMenuButtonType::cut, std::nullopt, [] {}},
                                                 {ContextMenuButtonType::copy, std::nullopt, [] {}},
                                                 {ContextMenuButtonType::paste, std::nullopt, [] {}},
                                                 {ContextMenuButtonType::selectAll, std::nullopt, [] {}},
                                                 {ContextMenuButtonType::lookUp, std::nullopt, [] {}}};
  // The platform's list is filtered and reordered: cut and copy drop out, and select all, fourth
  // of five, moves behind look up to the end. The result is paste, look up, select all.
  const auto items = editableTextButtonItems(f->editableText(), platform, false, UiLocalizations::english());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].type, ContextMenuButtonType::paste);
  EXPECT_EQ(items[1].type, ContextMenuButtonType::lookUp);
  EXPECT_EQ(items[2].type, ContextMenuButtonType::selectAll);
  // Read-only and obscured: nothing to select.
  f->setReadOnly(true);
  EXPECT_FALSE(selectAllApplies(f->editableText()));
  // With no platform items and select all not applying, no source of items is left, which sets up
  // the empty menu tested next.
  EXPECT_TRUE(editableTextButtonItems(f->editableText(), {}, false, UiLocalizations::english()).empty());
  // Nothing at all: no menu opens. (The open popup, in the window, lies
  // under the pointer: close it first.)
  PopupNavigator::of(f)->pop();
  // Runs the closing time out, so that the following right click lands on the field and not on the
  // popup's window.
  r.clock->pumpUntilIdle();
  TextSelectionMenu* none = r.openMenu(f);
  // The click still creates the menu object; having no items shows as a null route and an
  // untouched navigator, not as a missing menu.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->route(), nullptr);
  EXPECT_EQ(PopupNavigator::of(f)->depth(), 0);
  // Only the kept kinds reach the popup, with the toolkit's labels.
  const auto popup = textMenuItems(items, UiLocalizations::english());
  // Of paste, look up and select all, look up is dropped, leaving 2. By the same rule the
  // platform's five become 4, and a custom item is dropped even though it brings its own label.
  EXPECT_EQ(popup.size(), 2u);
  EXPECT_EQ(textMenuItems(platform, UiLocalizations::english()).size(), 4u);
  EXPECT_EQ(textMenuItems({{ContextMenuButtonType::custom, QStringLiteral("Share"), nullptr}}, UiLocalizations::english()).size(), 0u);
}

TEST(TextSelectionMenu, TouchFormEndsWithSelectThenSelectAll) {
  MenuRoot r;
  auto* touch = new View(&r.window);
  // This second theme sits on the inner view, so a field built under that view resolves to the
  // android platform and gets the touch form. That is why the field is constructed by hand here
  // and not with r.field(), which would not place it under this view.
  new Theme(touch, ThemeData::make({.platform = TargetPlatform::android}));
  touch->setGeometry(0, 0, 400, 300);
  auto* f = new TextField({}, touch);
  f->setGeometry(10, 10, 300, 60);
  r.show();
  f->setText(QStringLiteral("hello world"));
  // The caret goes inside the first word with nothing selected: Select has a word to take, and
  // running it must give "hello", characters 0 to 5, not the whole text.
  f->lineEdit()->setCursorPosition(2);
  const auto items = editableTextButtonItems(f->editableText(), {}, true, UiLocalizations::english());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].label, QStringLiteral("Select"));
  EXPECT_EQ(items[1].type, ContextMenuButtonType::selectAll);
  items[0].onPressed();
  EXPECT_EQ(f->lineEdit()->selectedText(), QStringLiteral("hello"));
  // The touch menu is the edit menu route over the selection.
  f->lineEdit()->setCursorPosition(2);
  TextSelectionMenu* m = r.openMenu(f);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->isTouch());
  auto* edit = dynamic_cast<EditMenuRoute*>(m->route());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(m->itemsNotifier()->value().back().label, QStringLiteral("Select all"));
}

TEST(TextSelectionMenu, ItemsChangingWhileOpenReopenThePopup) {
  MenuRoot r;
  TextField* f = r.shownField();
  f->setText(QStringLiteral("hello"));
  TextSelectionMenu* m = r.openMenu(f);
  ASSERT_NE(m->route(), nullptr);
  // Held in a QPointer because the replaced route may already be deleted when it is compared
  // further down; the checks accept both a deleted and an inactive route.
  QPointer<PopupRoute> first = m->route();
  EXPECT_EQ(m->opens(), 1);
  // The selection changes while the menu shows: new items, a new popup.
  f->lineEdit()->selectAll();
  // The old route is dropped at once when the items change, while the new one waits for a frame.
  // Code that reads route() in between has to expect null.
  EXPECT_EQ(m->route(), nullptr);
  // The reopening is spread over frames, so the clock is pumped twice before the new popup is
  // expected.
  r.clock->pump();
  r.clock->pump();
  ASSERT_NE(m->route(), nullptr);
  EXPECT_NE(m->route(), first.data());
  EXPECT_EQ(m->opens(), 2);
  EXPECT_TRUE(!first || !first->isActive());
  // Everything is selected now, so Select all has gone, and with the clipboard empty there is no
  // Paste.
  EXPECT_EQ(labelsOf(m), (std::vector<QString>{QStringLiteral("Cut"), QStringLiteral("Copy")}));
  EXPECT_EQ(PopupNavigator::of(f)->depth(), 1);
  // Only the anchors changing keeps the popup.
  QPointer<PopupRoute> second = m->route();
  // New anchors are passed with the items the field offers at this moment. Since the items are the
  // same, the same route stays up; reopening on an anchor change would make the popup flicker on
  // every move.
  m->rebuild({QPointF(5, 5), std::nullopt}, f->editableText().platformButtonItems());
  r.clock->pump();
  EXPECT_EQ(m->route(), second.data());
}

TEST(TextSelectionMenu, ChoosingAnItemPopsRunsItAndRemovesTheMenu) {
  MenuRoot r;
  TextField* f = r.shownField();
  f->setText(QStringLiteral("hello"));
  TextSelectionMenu* m = r.openMenu(f);
  PopupMenu* popup = popupMenuOf(m);
  ASSERT_NE(popup, nullptr);
  QPointer<PopupRoute> route = m->route();
  QPointer<TextSelectionMenu> alive(m);
  // Index 0 is the sole item, since nothing is selected and the clipboard is empty. The action
  // runs inside this call, so its effects can be checked without a pump.
  popup->activate(0);  // select all
  EXPECT_EQ(f->lineEdit()->selectedText(), QStringLiteral("hello"));
  EXPECT_FALSE(route && route->isActive());
  EXPECT_EQ(f->contextMenu(), nullptr);
  // The field lets go of the menu at once but the object is deleted through a posted event. No
  // event loop runs here, so deferred deletes have to be delivered by hand before the QPointer
  // turns null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);
  r.clock->pumpUntilIdle();
}

TEST(TextSelectionMenu, AnOutsidePressClosesItAndStillArrives) {
  MenuRoot r;
  TextField* f = r.field();
  TextField* other = r.field();
  // Moved down so that the press on it falls outside the popup opened over the first field.
  other->move(10, 150);
  r.show();
  f->setText(QStringLiteral("hello"));
  TextSelectionMenu* m = r.openMenu(f);
  ASSERT_NE(m->route(), nullptr);
  QPointer<PopupRoute> route = m->route();
  clickInWindow(other->editor(), QPoint(10, 10), Qt::LeftButton);
  EXPECT_FALSE(route && route->isActive());
  EXPECT_TRUE(other->isFocused());  // the press reached the other field
  EXPECT_EQ(f->contextMenu(), nullptr);
  r.clock->pumpUntilIdle();
}

TEST(TextSelectionMenu, AFieldDeletedWithItsMenuPendingOrOpenDoesNotCrash) {
  MenuRoot r;
  TextField* f = r.shownField();
  f->setText(QStringLiteral("hello"));
  rightClick(f->editor(), QPoint(20, 10));
  ASSERT_NE(f->contextMenu(), nullptr);
  // The scheduled callback outlives the field, so it must notice that the field has gone and push
  // nothing; the depth of 0 after the pump shows this.
  delete f;  // the open is still scheduled
  r.clock->pumpUntilIdle();
  EXPECT_EQ(PopupNavigator::of(&r.window)->depth(), 0);

  TextField* g = r.field();
  // The window is already visible, and Qt keeps a child added to a visible parent hidden until it
  // is shown itself.
  g->show();
  g->setText(QStringLiteral("again"));
  TextSelectionMenu* m = r.openMenu(g);
  ASSERT_NE(m, nullptr);
  QPointer<PopupRoute> route = m->route();
  ASSERT_TRUE(route);
  delete g;  // the close is deferred and finds the popup still there
  EXPECT_TRUE(route->isActive());
  r.clock->pump();
  EXPECT_FALSE(route && route->isActive());
  r.clock->pumpUntilIdle();
  // Closing and deletion are separate steps: the pump makes the route inactive, the idle run ends
  // its animation, and delivering the deferred deletes frees the object, which the QPointer then
  // reports.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(route);
}

TEST(PopupMenu, CheckedAndToggleRule) {
  MenuRoot r;
  int runs = 0;
  std::vector<PopupMenuItem> items(3);
  items[0] = {.label = QStringLiteral("Plain"), .action = [&] { ++runs; }};
  items[1] = {.label = QStringLiteral("On"), .action = [&] { ++runs; }, .checked = true, .toggle = true};
  items[2] = {.label = QStringLiteral("Sub"), .checked = true, .subItems = {PopupMenuItem{.label = QStringLiteral("x")}}};
  PopupNavigator* nav = PopupNavigator::of(&r.window);
  r.show();
  // The anchor is an empty rectangle at (10, 10), in effect a point, to match belowPoint. It is a
  // callback, and the content builder keeps its own copy of the items, while the actions still
  // count into this test's runs.
  auto* route = new AnchoredPopupRoute([] { return QRectF(10, 10, 0, 0); }, QStringLiteral("Close"),
                                       [items](QWidget*) -> QWidget* { return new PopupMenu(items); },
                                       PopupPlacement::belowPoint);
  bool completed = false;
  nav->push(route, [&] { completed = true; });
  auto* menu = menuIn(route->window());
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->isChecked(0));
  EXPECT_TRUE(menu->isChecked(1));
  EXPECT_FALSE(menu->isChecked(2));  // items with sub-items show no check
  // Activating the toggle runs its action and flips the mark in one call. Over the test, runs goes
  // to 1 and 2 with the toggle and to 3 with the plain item, which also pops the route and fires
  // the completion callback.
  menu->activate(1);
  EXPECT_FALSE(menu->isChecked(1));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(route->isActive());  // a toggle keeps the menu open
  menu->activate(1);
  EXPECT_TRUE(menu->isChecked(1));
  menu->activate(0);
  EXPECT_EQ(runs, 3);
  EXPECT_TRUE(completed);
  EXPECT_EQ(nav->depth(), 0);
  // Open in 450 ms, close in 200 ms.
  EXPECT_EQ(route->openDuration(), std::chrono::milliseconds(450));
  // The popped route is still read here, so this has to stay ahead of pumpUntilIdle(), which lets
  // the closing finish and the route go.
  EXPECT_EQ(route->closeDuration(), std::chrono::milliseconds(200));
  r.clock->pumpUntilIdle();
}

TEST(EditMenuRoute, RebuildsOnEitherNotifierAndFoldsBackOnNewItems) {
  MenuRoot r;
  r.show();
  // Items and selection are separate notifiers shared with the route, so changing either one from
  // outside updates the open menu without pushing a new route.
  auto items = std::make_shared<ValueNotifier<std::vector<PopupMenuItem>>>(
      std::vector<PopupMenuItem>{{.label = QStringLiteral("Copy")}});
  auto selection = std::make_shared<ValueNotifier<QRectF>>(QRectF(50, 100, 80, 20));
  auto* route = new EditMenuRoute(items, selection, true);
  PopupNavigator::of(&r.window)->push(route);
  EXPECT_TRUE(route->elevated());
  const QPoint before = route->content()->pos();
  selection->setValue(QRectF(150, 120, 80, 20));
  EXPECT_NE(route->content()->pos(), before);
  items->setValue({{.label = QStringLiteral("Copy")}, {.label = QStringLiteral("Paste")}});
  EXPECT_EQ(route->row(), 0);
  // One rebuild for the moved selection and one for the new items; the first build is not counted.
  EXPECT_EQ(route->rebuilds(), 2);
  EXPECT_EQ(route->window()->findChild<EditMenuBar*>()->items().size(), 2u);
  EXPECT_EQ(route->openDuration(), std::chrono::milliseconds(405));
  EXPECT_EQ(route->closeDuration(), std::chrono::milliseconds(150));
  PopupNavigator::of(&r.window)->pop();
  r.clock->pumpUntilIdle();
}

TEST(SelectionControls, PointerHasNoHandlesTouchHasSizesAndAnchors) {
  const TextSelectionControls* pointer = textSelectionControlsFor(TargetPlatform::windows);
  // Compared by address: the desktop platforms share one controls object, and so do the two touch
  // platforms below.
  EXPECT_EQ(pointer, textSelectionControlsFor(TargetPlatform::linux));
  EXPECT_EQ(pointer->handleSize(20), QSizeF(0, 0));
  EXPECT_EQ(pointer->handleAnchor(TextSelectionHandleType::left, 20), QPointF(0, 0));
  const TextSelectionControls* touch = textSelectionControlsFor(TargetPlatform::android);
  EXPECT_EQ(touch, textSelectionControlsFor(TargetPlatform::iOS));
  EXPECT_EQ(touch->handleSize(20), QSizeF(16.5, 33.5));
  // For a line height of 20 the handle is 33.5 high. The left anchor is at its bottom, 33.5, the
  // right one at the line height, 20, and the collapsed one midway, (33.5 + 20) / 2 = 26.75. The x
  // is half the width, 16.5 / 2 = 8.25.
  EXPECT_EQ(touch->handleAnchor(TextSelectionHandleType::left, 20), QPointF(8.25, 33.5));
  EXPECT_EQ(touch->handleAnchor(TextSelectionHandleType::right, 20), QPointF(8.25, 20));
  EXPECT_EQ(touch->handleAnchor(TextSelectionHandleType::collapsed, 20), QPointF(8.25, 26.75));
  // The caret's handle is a box of the full size with nothing drawn.
  QWidget parent;
  new Theme(&parent, ThemeData::make());
  QWidget* collapsed = touch->buildHandle(TextSelectionHandleType::collapsed, 20, &parent);
  EXPECT_EQ(measureWidget(collapsed, BoxConstraints{}), QSizeF(16.5, 33.5));
  QImage image(collapsed->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // DrawChildren without the window background flag keeps Qt from filling the image, so any pixel
  // that differs from the transparent start was drawn by the handle itself.
  collapsed->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image, [&] { QImage e(image.size(), image.format()); e.fill(Qt::transparent); return e; }());
  // The left handle: the knob above in the handle colour.
  QImage left(17, 34, QImage::Format_ARGB32_Premultiplied);
  left.fill(Qt::transparent);
  {
    // The block ends the painter before the pixels are read. The image is 17 by 34, the handle's
    // 16.5 by 33.5 rounded up, and both probes use x = 8, next to the centre line at 8.25.
    QPainter p(&left);
    HandlePainter(kBlack).paint(p, QSizeF(16.5, 33.5));
  }
  EXPECT_EQ(left.pixelColor(8, 8), QColor(Qt::black));
  EXPECT_EQ(left.pixelColor(8, 30), QColor(Qt::black));  // the stem
  EXPECT_TRUE(HandlePainter(kBlack).shouldRepaint(HandlePainter(kWhite)));
  EXPECT_FALSE(HandlePainter(kBlack).shouldRepaint(HandlePainter(kBlack)));
  // Text fields use the pointer controls.
  TextField field({}, &parent);
  EXPECT_EQ(field.selectionControls(), pointer);
  TextField noSelection({.enableInteractiveSelection = false}, &parent);
  EXPECT_EQ(noSelection.selectionControls(), nullptr);
}

TEST(TextLoupe, PlacementKeepsTheBubbleOnScreen) {
  // Near either edge the centre stops 65.5 in, so the 115 bubble keeps 8 clear.
  EXPECT_EQ(loupeTargetX(3, 0, 400), 65.5);
  // The right limit mirrors the left one: 400 - 65.5 = 334.5. In a range of 100 the two limits
  // cross, 65.5 against 34.5, and the left one wins.
  EXPECT_EQ(loupeTargetX(399, 0, 400), 400 - 65.5);
  EXPECT_EQ(loupeTargetX(200, 0, 400), 200);
  EXPECT_EQ(loupeTargetX(50, 0, 100), 65.5);  // narrower than 131
  for (const double gesture : {0.0, 5.0, 395.0, 400.0}) {
    const double x = loupeTargetX(gesture, 0, 400);
    const LoupePlacement l = loupePlacement(QRectF(gesture, 200, 2, 20), x, 1.0);
    // At gesture 0 the centre is 65.5, so the bubble spans 8 to 123; at 400 the centre is 334.5
    // and it spans 277 to 392. The 1e-9 allows for floating-point rounding.
    EXPECT_GE(l.rect.left(), 8.0 - 1e-9) << gesture;
    EXPECT_LE(l.rect.right(), 392.0 + 1e-9) << gesture;
    EXPECT_EQ(l.rect.size(), QSizeF(115, 85));
    // The caret box spans 200 to 220, so its centre is 210 and the bubble's is 75 higher, at 135.
    // With a height of 85 it ends at 177.5, clear of the line being read.
    EXPECT_EQ(l.rect.center().y(), 210 - 75);
    EXPECT_EQ(l.opacity, 1.0);
  }
  // Growing out of the caret: at 0 the caret's own box.
  const LoupePlacement start = loupePlacement(QRectF(100, 200, 2, 20), 300, 0.0);
  // At zero growth the target x of 300 has no effect yet; the rectangle is the caret's box and
  // fully transparent.
  EXPECT_EQ(start.rect, QRectF(100, 200, 2, 20));
  EXPECT_EQ(start.opacity, 0.0);
}

TEST(TextLoupe, JumpsFirstThenSpringsAndHidesByShrinking) {
  Root r;
  MagnifierController controller;
  auto info = std::make_shared<ValueNotifier<MagnifierInfo>>(MagnifierInfo{QPointF(10, 100), QRectF(10, 90, 2, 20)});
  TextLoupe loupe(&controller, info);
  // The screen rectangle comes before the first new position because the clamping depends on it:
  // 12 lies left of the limit and becomes 65.5.
  loupe.setScreenRect(QRectF(0, 0, 400, 300));
  info->setValue({QPointF(12, 100), QRectF(12, 90, 2, 20)});
  EXPECT_EQ(loupe.x(), 65.5);  // the first placement, at once
  controller.show(&loupe);
  EXPECT_EQ(controller.animation() != nullptr, true);
  r.clock->pumpFor(std::chrono::milliseconds(150));
  EXPECT_GT(loupe.grow(), 0.2);
  r.clock->pumpFor(std::chrono::milliseconds(2000));
  EXPECT_NEAR(loupe.grow(), 1.0, 0.01);
  // 200 lies between the limits 65.5 and 334.5, so it is itself the target. After the first
  // placement x travels there over time: strictly in between at 50 ms, settled within 0.5 after a
  // further second.
  info->setValue({QPointF(200, 100), QRectF(200, 90, 2, 20)});
  r.clock->pumpFor(std::chrono::milliseconds(50));
  EXPECT_GT(loupe.x(), 65.5);
  EXPECT_LT(loupe.x(), 200);
  r.clock->pumpFor(std::chrono::milliseconds(1000));
  EXPECT_NEAR(loupe.x(), 200, 0.5);
  controller.hide();
  r.clock->pumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(loupe.grow(), 0.0);
  EXPECT_FALSE(loupe.isVisible());
  // Desktop builds no loupe; touch does.
  EXPECT_EQ(buildTextLoupe(TargetPlatform::windows, &controller, info, nullptr), nullptr);
  // Built without a parent, so the caller owns the loupe and the unique_ptr deletes it.
  std::unique_ptr<TextLoupe> touch(buildTextLoupe(TargetPlatform::android, &controller, info, nullptr));
  EXPECT_NE(touch, nullptr);
}

// The bubble casts a soft outer shadow inside its window's margin: around
// the capsule, never under the lens.
TEST(TextLoupe, TheBubbleCastsAnOuterShadowInItsWindowsMargin) {
  Root r;
  MagnifierController controller;
  auto info = std::make_shared<ValueNotifier<MagnifierInfo>>(MagnifierInfo{QPointF(200, 200), QRectF(200, 190, 2, 20)});
  TextLoupe loupe(&controller, info);
  loupe.setScreenRect(QRectF(0, 0, 400, 400));
  // show() is not called in this test; pumping the clock is enough for the loupe to grow. The
  // pixels are compared only once it has settled, since size and opacity change on the way.
  r.clock->pumpFor(std::chrono::milliseconds(2000));
  ASSERT_NEAR(loupe.grow(), 1.0, 0.01);
  const int m = loupeShadowMargin();
  // Worked out: 12 * 0.57735 + 0.5 is about 7.43, three times that about 22.28, rounded up to 23
  // pixels on each side.
  EXPECT_EQ(m, static_cast<int>(std::ceil(3 * (12 * 0.57735 + 0.5))));
  EXPECT_EQ(loupe.geometry(), loupe.placement().rect.toAlignedRect().adjusted(-m, -m, m, m));
  QImage shot(loupe.size(), QImage::Format_ARGB32_Premultiplied);
  shot.fill(Qt::transparent);
  loupe.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  const int midY = shot.height() / 2;
  EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
  // With m = 23 this samples x = 20, three pixels outside the bubble, and the later probe x = 7,
  // near the window's edge. The alpha has to drop from the first to the second.
  const int inner = qAlpha(shot.pixel(m - 3, midY));
  EXPECT_GT(inner, 0);
  EXPECT_LE(inner, 0x0F);
  EXPECT_GT(inner, qAlpha(shot.pixel(m / 3, midY)));  // fading outwards
  EXPECT_EQ(qAlpha(shot.pixel(shot.width() / 2, midY)), 0x0A);  // only the lens tint
}

TEST(UiLocalizations, FollowTheLanguageAndFallBackToEnglishKeyByKey) {
  // The locale registry is global state, so it is reset at the start and again at the end to keep
  // the altered French catalogue away from other tests.
  l10n::resetForTesting();
  // A French catalogue that lacks "copy".
  const l10n::data::CatalogueSpec* french = nullptr;
  for (std::size_t i = 0; i < l10n::data::kCatalogueCount; ++i)
    if (qstrcmp(l10n::data::kCatalogues[i].localeName, "fr") == 0) french = &l10n::data::kCatalogues[i];
  ASSERT_NE(french, nullptr);
  const l10n::MessageId copyId = *l10n::messageIdOf(u"copy");
  // The messages, the catalogue and the lookup are static because each refers to the one before by
  // pointer and the registry keeps reaching the lookup through the loader. The list is filled
  // before data() is taken, as growing the vector could move its storage.
  static std::vector<l10n::data::TranslatedMessage> kept;
  kept.clear();
  for (std::size_t m = 0; m < french->count; ++m)
    if (l10n::MessageId{french->messages[m].id} != copyId) kept.push_back(french->messages[m]);
  static l10n::data::CatalogueSpec lacking;
  lacking = {"fr", kept.data(), kept.size()};
  static std::unique_ptr<l10n::MessageLookup> lookup;
  lookup = std::make_unique<l10n::MessageLookup>(lacking);
  l10n::installCompositeLookup();
  l10n::addLocale(QStringLiteral("fr"), [](const QString&) { return lookup.get(); });

  OrmellApp app;
  LocalizationScope scope;
  scope.attachTo(&app);
  scope.setLocale(l10n::getLocaleForString(QStringLiteral("en")));
  bindUiLocalizations(app, scope);
  auto* field = new QWidget(&app);
  EXPECT_EQ(UiLocalizations::of(field).cut(), QStringLiteral("Cut"));
  scope.setLocale(l10n::getLocaleForString(QStringLiteral("fr")));
  const UiLocalizations& fr = UiLocalizations::of(field);
  EXPECT_EQ(fr.copy(), QStringLiteral("Copy"));  // the missing key, in English
  EXPECT_NE(fr.cut(), QStringLiteral("Cut"));
  // Both ways of asking give the same French text, so the binding reads the active locale and
  // keeps no copy from the time it was bound.
  EXPECT_EQ(fr.cut(), AppLocalizations().cut());
  l10n::resetForTesting();
}

}  // namespace
}  // namespace quorvex::ui
