/*
 * Opens a feed page through the route table by its route text alone, so the names written here
 * must match the ones the route is registered and read with.
 */
#include "app/views/record_feed_pages.h"

#include "app/views/route_table.h"

namespace quorvex::views {

std::string recordFeedRoute(RecordFeedPage page, bool atNewest) {
  std::string route = "records/feed?page=";
  switch (page) {
    case RecordFeedPage::liveConnections: route += "live"; break;
    case RecordFeedPage::recentRequests: route += "recent"; break;
    case RecordFeedPage::dnsQueries: route += "dns"; break;
  }
  // For dns at the newest: records/feed?page=dns&newest=1.
  if (atNewest) route += "&newest=1";
  return route;
}

QWidget* buildRecordFeedPage(const AppServices& services, RecordFeedPage page, bool atNewest) {
  return buildRoute(services, recordFeedRoute(page, atNewest));
}

}  // namespace quorvex::views
