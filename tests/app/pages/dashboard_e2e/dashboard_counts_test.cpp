// The seeded profile's counts, on the desktop grid where the profile card
// and the proxy group card stand side by side, and in the profile's sheet.
#include "app/l10n/app_localizations.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/pages/dashboard/desktop_dashboard.h"
#include "app/pages/dashboard/profiles_card.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "tests/support/in_process_app.h"
#include "tests/support/tap.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>
#include <type_traits>
#include <vector>

namespace quorvex {
namespace {

template <class T>
T* shownIn(QWidget* root, QWidget* window) {
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* found = dynamic_cast<T*>(w); found && found->isVisibleTo(window)) return found;
  return nullptr;
}

// The seeded profile's counts as the profile card shows them, as its side
// sheet's tiles show them, and the proxy group card's count beside them on
// the same screen: one configuration, one set of figures.
TEST(DashboardCounts, TheProfileCardAndItsSheetCountTheGroupsTheGroupCardShows) {
  QV_OWN_PROCESS();
  testing_support::InProcessApp app;
  if (!app.seeded()) GTEST_SKIP() << "qv-devtool is not part of this build";
  ASSERT_TRUE(app.start());
  // The summary row stands under the small cards at this size.
  app.window()->resize(1152, 720);
  pages::DashboardPage* page = nullptr;
  pages::ProfilesCard* card = nullptr;
  QWidget* groups = nullptr;
  // The summary's figure: the one whole number it draws.
  const auto groupCount = [&]() -> QString {
    if (!groups) return {};
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    for (QWidget* w : groups->findChildren<QWidget*>())
      if (auto* t = dynamic_cast<ui::StyledText*>(w); t && t->isVisibleTo(app.window()) && number.match(t->text()).hasMatch())
        return t->text();
    return {};
  };
  ASSERT_TRUE(app.pumpUntil(
      [&] {
        page = shownIn<pages::DashboardPage>(app.app(), app.window());
        if (!page || !page->dashboardBody()->grid()) return false;
        card = shownIn<pages::ProfilesCard>(page, app.window());
        groups = page->dashboardBody()->grid()->summaryGroups();
        if (!card || !groups->isVisibleTo(app.window())) return false;
        const QStringList counts = card->countTexts();
        return counts.size() == 3 && !counts.contains(QString()) && !groupCount().isEmpty();
      },
      std::chrono::seconds(30)));
  app.settle(4, 30);
  const QStringList counts = card->countTexts();
  EXPECT_EQ(counts[0], groupCount());

  // The sheet, through the card's details button as a user opens it.
  const AppLocalizations& t = currentAppLocalizations();
  QWidget* details = nullptr;
  for (QWidget* w : card->findChildren<QWidget*>())
    if (auto* b = dynamic_cast<ui::StyledButton*>(w);
        b && b->tooltip() && b->tooltip()->message() == t.details(t.profile()) && b->isVisibleTo(app.window()))
      details = b;
  ASSERT_TRUE(details);
  testing_support::tapCentre(details);
  // A tile: a value over its label, outside the page.
  std::map<QString, QString> tiles;
  ASSERT_TRUE(app.pumpUntil(
      [&] {
        tiles.clear();
        for (QWidget* w : app.app()->findChildren<QWidget*>()) {
          auto* block = dynamic_cast<views::DashboardBlock*>(w);
          if (!block || page->isAncestorOf(block) || !block->isVisibleTo(app.window())) continue;
          std::vector<ui::StyledText*> texts;
          for (QWidget* c : block->findChildren<QWidget*>())
            if (auto* s = dynamic_cast<ui::StyledText*>(c)) texts.push_back(s);
          if (texts.size() == 2) tiles[texts[1]->text()] = texts[0]->text();
        }
        return tiles.size() >= 4;
      },
      std::chrono::seconds(10)));
  const int groupsN = counts[0].toInt(), proxiesN = counts[1].toInt(), rulesN = counts[2].toInt();
  EXPECT_GT(groupsN, 0);
  EXPECT_EQ(tiles[t.proxyGroupCountLabel(groupsN)], counts[0]);
  EXPECT_EQ(tiles[t.proxyCountLabel(proxiesN)], counts[1]);
  EXPECT_EQ(tiles[t.ruleCountLabel(rulesN)], counts[2]);
  app.close();
}

}  // namespace
}  // namespace quorvex
