// Connects the app's actions (made once per state container, see
// app/providers/actions/app_actions.h) to the start-up, the application's
// chores and the tray. The actions themselves are cells: everything else
// reads them from the container.
#pragma once

#include "app/application.h"
#include "app/bootstrap.h"
#include "app/manager/app_tray.h"
#include "app/providers/state/cell.h"

namespace quorvex {

class AppActions;

// Gives the actions of `container` the desktop's environment, makes them
// (once) and points the start-up's hooks at them.
void wireActions(state::Container& container, BootstrapHooks& hooks);
// The auto-updates, network reports and install links of the application.
void wireApplication(ApplicationHooks& hooks);
// The actions of the global state's container; null before wireActions.
AppActions* wiredActions();

}  // namespace quorvex
