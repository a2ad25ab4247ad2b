// The full pages of the record feeds, for screens of other families that
// open one in a sheet (the dashboard's connection figures). The records
// family registers them in the route table as
// "records/feed?page=live|recent|dns[&newest=1]".
#pragma once

#include "app/views/app_services.h"

#include <string>

class QWidget;

namespace quorvex::views {

enum class RecordFeedPage { liveConnections, recentRequests, dnsQueries };

// The route text of a feed page; `atNewest`: scrolled to the newest
// records when it first shows.
std::string recordFeedRoute(RecordFeedPage page, bool atNewest);

// Built with no parent; null while the records family has not registered.
QWidget* buildRecordFeedPage(const AppServices& services, RecordFeedPage page, bool atNewest);

}  // namespace quorvex::views
