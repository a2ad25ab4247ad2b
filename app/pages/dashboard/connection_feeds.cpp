#include "app/pages/dashboard/connection_feeds.h"

#include "app/common/task.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/dashboard/connection_kit.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/record_feed_pages.h"
#include "app/views/scoped_sheet.h"

namespace quorvex::pages {

QString dashboardFeedLabel(DashboardFeed feed) {
  const AppLocalizations& t = currentAppLocalizations();
  switch (feed) {
    case DashboardFeed::connections: return t.liveConnections();
    case DashboardFeed::requests: return t.recentRequests();
    case DashboardFeed::dns: return t.dnsQueries();
  }
  return {};
}

void openDashboardFeed(QWidget* context, const views::AppServices& services, DashboardFeed feed) {
  const views::AppServices s = services;
  const views::RecordFeedPage page = feed == DashboardFeed::connections ? views::RecordFeedPage::liveConnections
                                     : feed == DashboardFeed::requests ? views::RecordFeedPage::recentRequests
                                                                       : views::RecordFeedPage::dnsQueries;
  // Requests and DNS queries open at their newest records: the page
  // follows its list's end, rather than being handed an offset.
  const bool atNewest = feed != DashboardFeed::connections;
  // The sheet lives on the sheet navigator, above the app's view and text
  // scopes: the page takes the opener's.
  const views::OpenerScopes scopes(context);
  detach(ui::showSnapSheet(context, [s, page, atNewest, scopes]() -> QWidget* {
    return new ui::NestedPagedSheet([s, page, atNewest, scopes]() -> QWidget* {
      QWidget* w = views::buildRecordFeedPage(s, page, atNewest);
      if (!w)
        w = liveLine(currentAppLocalizations().noData(), [](QWidget* c) { return views::DashboardText::label(c); });
      return scopes.carry(w);
    });
  }));
}

}  // namespace quorvex::pages
