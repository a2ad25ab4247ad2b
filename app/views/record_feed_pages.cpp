#include "app/views/record_feed_pages.h"

namespace quorvex::views {

namespace {
RecordFeedPageBuilder& installedFeedPageBuilder() {
  static RecordFeedPageBuilder b;
  return b;
}
}  // namespace

void setRecordFeedPageBuilder(RecordFeedPageBuilder builder) { installedFeedPageBuilder() = std::move(builder); }

QWidget* buildRecordFeedPage(const AppServices& services, RecordFeedPage page, bool atNewest) {
  const RecordFeedPageBuilder& b = installedFeedPageBuilder();
  return b ? b(services, page, atNewest) : nullptr;
}

}  // namespace quorvex::views
