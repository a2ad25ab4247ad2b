#include "app/views/http_requests_tab.h"

namespace quorvex::views {

HttpRequestsTab& httpRequestsTab() {
  static HttpRequestsTab tab;
  return tab;
}

}  // namespace quorvex::views
