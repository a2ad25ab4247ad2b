// The notification-area icon: the status icon, the tooltip and the context
// menu built from the tray state, handed to the runner's "tray" plugin.
// Tray assigns the item ids and routes the user's clicks back to the items.
#pragma once

#include "app/common/task.h"
#include "app/manager/plugin_channel.h"
#include "app/models/enums.h"
#include "app/models/network_settings.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvex {

struct TrayIcon {
  std::string path;  // asset path, relative to the executable's folder
  bool isTemplate = false;
  int size = 16;
  bool operator==(const TrayIcon&) const = default;
};

struct TrayMenuAction {
  QString label;
  std::optional<QString> detail;
  bool enabled = true;
  std::function<void()> action;
};
struct TrayMenuCheckbox {
  QString label;
  bool checked = false;
  std::optional<QString> detail;
  bool enabled = true;
  std::function<void()> action;
};
struct TrayMenuSeparator {};
using TrayMenuItem = std::variant<TrayMenuAction, TrayMenuCheckbox, TrayMenuSeparator>;

struct TraySpec {
  TrayIcon icon;
  QString toolTip;
  std::vector<TrayMenuItem> menu;
};

// The plugin's message for a spec; ids from 1024 in menu order. Actions are
// compared by nothing: two specs with the same texts send the same message.
QVariantMap trayMessage(const TraySpec& spec, const QString& assetsRoot);

class Tray {
 public:
  explicit Tray(PluginChannel channel, QString assetsRoot);
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;
  // Its coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }
  // Calls run one at a time; an unchanged spec is not sent again.
  Task<void> show(TraySpec spec);
  Task<void> hide();

 private:
  Task<void> serial(std::function<Task<void>()> step);
  void onCall(const QString& method, const QVariant& arguments);

  PluginChannel channel_;
  QString assetsRoot_;
  std::optional<QVariantMap> lastShown_;
  std::map<std::int64_t, std::function<void()>> actions_;
  std::optional<Task<void>> tail_;

 public:
  // The icon itself was clicked (not the menu).
  std::function<void()> onIconActivated;

 private:
  TaskScope tasks_;  // last: its coroutines and the plugin's calls stop before the members go
};

// What the tray shows, derived from the app state.
struct TrayState {
  Mode mode = Mode::rule;
  bool autoLaunch = false;
  bool systemProxy = false;
  bool tunEnable = false;
  bool isStart = false;
  bool suspended = false;
  bool safeMode = false;
  bool monochromeTrayIcon = false;
  std::map<HotAction, HotKeyAction> hotKeys;
};

// What the menu's entries do.
struct TrayActions {
  std::function<void()> showWindow;
  std::function<void()> toggleRunning;
  std::function<void(Mode)> changeMode;
  std::function<void(bool)> updateTun;
  std::function<void(bool)> updateSystemProxy;
  std::function<void(bool)> updateAutoLaunch;
  std::function<void()> copyProxyEnv;
  std::function<void()> handleExit;
};

class AppTray {
 public:
  explicit AppTray(Tray* tray) : tray_(tray) {}

  Task<void> update(const TrayActions& actions, const TrayState& state);
  Task<void> updateTitle(bool, std::int64_t) { return Task<void>::done(); }
  Task<void> shutdown();

  static std::string getTrayIcon(bool running, bool monochrome, bool safeMode, bool tunEnable);
  static std::vector<TrayMenuItem> buildMenu(const TrayActions& actions, const TrayState& state);
  static std::optional<QString> shortcut(const TrayState& state, HotAction action);
  static TraySpec spec(const TrayActions& actions, const TrayState& state);

 private:
  Tray* tray_;
  bool shutDown_ = false;
};

// The process's tray and menu; nullptr before the entry made them.
Tray* tray();
AppTray* appTray();
void setTray(Tray* tray, AppTray* appTray);

}  // namespace quorvex
