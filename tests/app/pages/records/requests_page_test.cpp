// The requests page as a person uses it, pointer first: the title's feed
// switch.
#include "app/pages/records/requests_view.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tests/support/recording_dialogs.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

template <class T>
std::vector<T*> shownViewsOf(QWidget* root) {
  std::vector<T*> out;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) out.push_back(t);
  return out;
}

TrackerInfo request(const std::string& id, const std::string& host, Int download) {
  TrackerInfo t;
  t.id = id;
  t.download = download;
  t.start = DateTime{Int(1777629600) * 1000000 + download, true};
  t.metadata.network = "tcp";
  t.metadata.host = host;
  t.metadata.destinationIP = "203.0.113.9";
  t.metadata.destinationPort = "443";
  t.chains = {"DIRECT"};
  t.rule = "Match";
  return t;
}

struct RequestsHost {
  RequestsHost() {
    new ui::Theme(&window, ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}));
    new ui::ViewScope(&window, ui::ViewData{QSizeF(1280, 720), false, QSizeF()});
    new ui::Scope<ui::UiLocalizations>(&window, std::shared_ptr<const ui::UiLocalizations>(
                                                    &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    cells.notifier(state::appSettingProvider).update([](AppSettingProps p) {
      p.requestFeed = RequestFeed::recent;
      return p;
    });
    auto& buffer = cells.notifier(state::requestsProvider);
    buffer.addRequest(request("1", "b.example", 300));
    buffer.addRequest(request("2", "a.example", 100));
    buffer.addRequest(request("3", "c.example", 200));
    window.resize(1280, 720);
    page = new RequestsView(views::AppServices{cells, &dialogs}, nullptr, std::nullopt, &window);
    page->setGeometry(0, 0, 1280, 720);
    window.show();
    settle();
  }
  ~RequestsHost() {
    while (ui::PopupNavigator::of(&window)->depth() > 0) ui::PopupNavigator::of(&window)->pop();
    settle();
  }
  void settle() {
    clock->pumpFor(std::chrono::milliseconds(600));
    QApplication::processEvents();
  }
  // As the window system does: to the deepest widget under the point.
  void click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint p = w->mapTo(&window, at);
    QWidget* hit = window.childAt(p);
    if (!hit) hit = &window;
    const QPoint local = hit->mapFrom(&window, p);
    QTest::mouseMove(hit, local);
    QTest::mouseClick(hit, button, {}, local);
  }
  ui::PopupMenu* openMenu() {
    auto menus = shownViewsOf<ui::PopupMenu>(&window);
    return menus.empty() ? nullptr : menus.back();
  }
  // Presses the menu's entry with that label.
  bool choose(const QString& label) {
    ui::PopupMenu* menu = openMenu();
    if (!menu) return false;
    for (const auto& row : menu->accessibleRows())
      if (row.label == label) {
        click(menu, row.rect.center().toPoint());
        settle();
        return true;
      }
    return false;
  }
  ui::ScopedVirtualClock clock;
  state::Container cells;
  testing_support::RecordingDialogs dialogs;
  QWidget window;
  RequestsView* page = nullptr;
};

TEST(RequestsPage, TheTitleMenuSwitchesTheFeed) {
  RequestsHost h;
  ASSERT_EQ(h.page->feed(), RequestFeed::recent);
  auto anchors = shownViewsOf<ui::PopupAnchor>(h.page);
  // The title's is the leftmost of the bar's menus.
  ui::PopupAnchor* title = nullptr;
  for (auto* a : anchors)
    if (a->control() && (!title || a->mapTo(&h.window, QPoint()).x() < title->mapTo(&h.window, QPoint()).x())) title = a;
  ASSERT_NE(title, nullptr);
  h.click(title->control(), title->control()->rect().center());
  h.settle();
  ui::PopupMenu* menu = h.openMenu();
  ASSERT_NE(menu, nullptr) << "the title opened its menu";
  std::vector<QString> labels;
  for (const auto& row : menu->accessibleRows()) labels.push_back(row.label);
  EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("Recent requests"), QStringLiteral("Running")}));
  ASSERT_TRUE(h.choose(QStringLiteral("Running")));
  EXPECT_EQ(h.page->feed(), RequestFeed::live);
  EXPECT_EQ(h.cells.read(state::appSettingProvider).requestFeed, RequestFeed::live);
}

}  // namespace
}  // namespace quorvex::pages
