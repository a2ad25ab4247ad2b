// The app's actions over the state container: the shared action context,
// the setup and core actions, and the feed of the core's record events into
// the state's buffers. Made once the container exists.
#pragma once

#include "app/application.h"
#include "app/bootstrap.h"
#include "app/manager/app_tray.h"
#include "app/providers/cell.h"

namespace quorvex {

// Builds the actions for `container` (once) and points the start-up's
// hooks, the tray's entries and the application's chores at them.
void wireActions(state::Container& container, BootstrapHooks& hooks);
void wireApplication(ApplicationHooks& hooks);
TrayActions wiredTrayActions();
bool actionsWired();

}  // namespace quorvex
