// The full pages of the record feeds, for screens of other families that
// open one in a sheet (the dashboard's connection figures). The records
// family installs the builder when it registers its routes.
#pragma once

#include "app/views/app_services.h"

#include <functional>

class QWidget;

namespace quorvex::views {

enum class RecordFeedPage { liveConnections, recentRequests, dnsQueries };

// Builds the page with no parent; `atNewest`: scrolled to the newest
// records when it first shows.
using RecordFeedPageBuilder = std::function<QWidget*(const AppServices& services, RecordFeedPage page, bool atNewest)>;

void setRecordFeedPageBuilder(RecordFeedPageBuilder builder);
// Null while no builder is installed.
QWidget* buildRecordFeedPage(const AppServices& services, RecordFeedPage page, bool atNewest);

}  // namespace quorvex::views
