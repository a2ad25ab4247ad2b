// Everything the tray icon and its menu are built from, and the binding of
// one hot-key action for the hot-key settings rows.
#pragma once

#include "app/models/group_results.h"
#include "app/models/network_settings.h"
#include "app/models/ordered.h"

#include <string>
#include <vector>

namespace quorvex::state {

template <class T>
class Provider;
template <class Arg, class P>
class Family;

struct TrayState {
  Mode mode = Mode::rule;
  Int port = 0;
  bool autoLaunch = false;
  bool systemProxy = false;
  bool tunEnable = false;
  bool isStart = false;
  bool suspended = false;
  std::vector<Group> groups;
  TextMap selectedMap;
  bool showTrayTitle = false;
  bool monochromeTrayIcon = false;
  bool safeMode = false;
  // The bindings to show beside the menu entries.
  OrderedMap<HotAction, HotKeyAction> hotKeys;
  bool operator==(const TrayState&) const = default;
};

extern const Provider<TrayState> trayStateProvider;
// The first binding of the action; unbound: no key, no modifiers.
extern const Family<HotAction, Provider<HotKeyAction>> getHotKeyActionProvider;

}  // namespace quorvex::state
