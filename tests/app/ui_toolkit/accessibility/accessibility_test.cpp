// What a screen reader is told about the toolkit's frame: read back through
// Qt's accessibility interfaces as an assistive tool would.
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/dialogs/alert_dialog.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/rows/decoration_list_item.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/rows/sortable.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/sheets/side_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QAccessible>
#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace quorvex::ui {
namespace {

constexpr Duration kFrame = std::chrono::microseconds(16667);

QAccessibleInterface* accessibleOf(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

// The first widget below `root` (or `root`) that reads back with `role`.
QWidget* withRole(QWidget* root, QAccessible::Role role) {
  if (QAccessibleInterface* a = accessibleOf(root); a && a->role() == role) return root;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (QAccessibleInterface* a = accessibleOf(w); a && a->role() == role) return w;
  return nullptr;
}

struct Window {
  ScopedVirtualClock clock;
  std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
  Navigator* nav = nullptr;
  explicit Window(QSize size = QSize(1200, 800)) {
    new Theme(host.get(), Theme::fallback());
    new Scope<UiLocalizations>(host.get(), std::shared_ptr<const UiLocalizations>(&UiLocalizations::english(),
                                                                                  [](const UiLocalizations*) {}));
    new ViewScope(host.get(), ViewData{QSizeF(size), false, {}});
    host->resize(size);
    nav = new Navigator(host.get());
    nav->setGeometry(QRect(QPoint(0, 0), size));
    nav->addInitialRoute(new HomeRoute([] { return new QWidget(); }));
    host->show();
  }
  void settle() { clock->pumpUntilIdle(kFrame); }
};

TEST(ToolkitAccessibility, TheBarTitleIsAHeadingNamedByItsText) {
  Window w;
  AppBarArgs args;
  args.title = new StyledText(QStringLiteral("Profiles"));
  auto* bar = new AppBar(std::move(args), w.host.get());
  bar->setGeometry(0, 0, 600, 72);
  bar->show();
  QWidget* heading = withRole(bar, QAccessible::Heading);
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(accessibleOf(heading)->text(QAccessible::Name), "Profiles");
}

TEST(ToolkitAccessibility, APushedRouteIsAScopeOfItsOwnAndASideSheetsIsNamedAsADialog) {
  Window w;
  QWidget* page = nullptr;
  detach(pushPage(w.nav, [&] {
    page = new QWidget();
    return page;
  }));
  w.settle();
  ASSERT_TRUE(page);
  Route* route = Route::of(page);
  ASSERT_TRUE(route && route->scope());
  QAccessibleInterface* scope = accessibleOf(route->scope());
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->role(), QAccessible::Pane);
  // The page's content lies inside that scope for the reader.
  QAccessibleInterface* content = accessibleOf(page);
  ASSERT_TRUE(content);
  bool inside = false;
  for (QAccessibleInterface* up = content->parent(); up && !inside; up = up->parent()) inside = up->object() == route->scope();
  EXPECT_TRUE(inside);

  QWidget* sheetContent = nullptr;
  detach(showModalSideSheet(w.nav, [&] {
    sheetContent = new QWidget();
    return sheetContent;
  }, std::nullopt));
  w.settle();
  ASSERT_TRUE(sheetContent);
  Route* sheet = Route::of(sheetContent);
  ASSERT_TRUE(sheet && sheet != route);
  QAccessibleInterface* sheetScope = accessibleOf(sheet->scope());
  EXPECT_EQ(sheetScope->role(), QAccessible::Pane);
  EXPECT_EQ(sheetScope->text(QAccessible::Name), UiLocalizations::english().dialog());
}

TEST(ToolkitAccessibility, AnAlertIsADialogNamedByItsTitle) {
  Window w(QSize(600, 500));
  auto* dialog = new AlertDialog({.title = QStringLiteral("Delete profile?"), .content = new QWidget()}, w.host.get());
  dialog->setGeometry(w.host->rect());
  dialog->show();
  QAccessibleInterface* a = accessibleOf(dialog);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->role(), QAccessible::Dialog);
  EXPECT_EQ(a->text(QAccessible::Name), "Delete profile?");
}

TEST(ToolkitAccessibility, ASortHandleSaysWhichRowItMovesAndWhereThatRowIs) {
  Window w(QSize(400, 600));
  const std::vector<QString> names{"Home", "Office", "Travel"};
  QWidget page(w.host.get());
  SortModeScope::place(&page, true);
  OrmellReorderableListView::Options o;
  o.itemCount = names.size();
  o.itemBuilder = [&](std::size_t i) -> QWidget* {
    DecorationListItem::Args a;
    a.title = new RowText(names[i]);
    return new SortableItem(i, new DecorationListItem(a));
  };
  auto* list = new OrmellReorderableListView(o, &page);
  page.resize(400, 600);
  list->setGeometry(0, 0, 400, 600);
  page.show();
  list->relayout();
  w.settle();
  for (std::size_t i = 0; i < names.size(); ++i) {
    SortHandle* handle = nullptr;
    for (QWidget* c : list->rowFor(i)->findChildren<QWidget*>())
      if ((handle = dynamic_cast<SortHandle*>(c))) break;
    ASSERT_NE(handle, nullptr) << i;
    QAccessibleInterface* a = accessibleOf(handle);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), UiLocalizations::english().sort() + " " + names[i]);
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("%1/3").arg(i + 1));
  }
}

}  // namespace
}  // namespace quorvex::ui
