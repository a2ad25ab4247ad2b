// The desktop managers around the app for as long as it runs: core events,
// system proxy, window, tray and hot keys, pointed at the app's actions.
// Made once the state container and the actions exist; dropped before the
// runner lets go of its plugins.
#pragma once

#include "app/manager/app_tray.h"
#include "app/providers/state/cell.h"

#include <QStringList>

#include <functional>

class QWidget;

namespace quorvex {

struct AppActionsEnvironment;

// `view` is the app's content area; its window carries the window's own
// shortcuts (both may be null).
void startDesktopManagers(state::Container& container, QWidget* view);
void stopDesktopManagers();
bool desktopManagersRunning();
// The connectivity plugin's results, to the connectivity manager; it hands
// them on to the handler (the application's).
void desktopConnectivityChanged(const QStringList& kinds);
void setNetworkChangeHandler(std::function<void(const QStringList&)> handler);

// What the actions reach of the desktop: window, tray, system proxy queue,
// core service, clipboard, the local address.
AppActionsEnvironment desktopActionsEnvironment();
// The tray's entries, over the wired actions and the desktop's own ones.
TrayActions desktopTrayActions();
// The window's close button: hides the window or exits by minimizeOnExit.
Task<void> handleWindowClose();
// Reads the tray state and hands the menu to the tray.
Task<void> updateDesktopTray();

}  // namespace quorvex
