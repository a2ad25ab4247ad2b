#include "platform/link_watch.h"

namespace quorvex::platform {

// Windows tells of network changes through the network list manager, which
// the app reaches through Qt's network information instead.
int openLinkWatch() { return -1; }

bool drainLinkWatch(int) { return false; }

void closeLinkWatch(int) {}

}  // namespace quorvex::platform
