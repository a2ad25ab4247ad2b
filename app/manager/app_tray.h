// The notification-area icon: the status icon, the tooltip and the context
// menu built from the tray state, handed to the runner's "tray" plugin.
// Tray runs its operations one at a time, numbers the menu items, skips
// resending an unchanged menu and routes the plugin's calls back as events
// and menu callbacks.
#pragma once

#include "app/common/task.h"
#include "app/manager/plugin_channel.h"
#include "app/models/enums.h"
#include "app/native/event_stream.h"
#include "app/providers/state/tray_state.h"

#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvex {

struct TrayIcon {
  std::string asset;  // among the packaged assets, relative to the executable's data folder
  bool isTemplate = false;
  int size = 16;
  bool operator==(const TrayIcon&) const = default;
};

struct TrayMenuAction {
  QString label;
  std::optional<QString> detail;
  bool enabled = true;
  std::function<void()> onTap;
};
struct TrayMenuCheckbox {
  QString label;
  bool checked = false;
  std::optional<QString> detail;
  bool enabled = true;
  std::function<void()> onTap;
};
struct TrayMenuSeparator {};
using TrayMenuItem = std::variant<TrayMenuAction, TrayMenuCheckbox, TrayMenuSeparator>;

struct TraySpec {
  TrayIcon icon;
  QString toolTip;
  std::vector<TrayMenuItem> menu;
};

struct TrayIconActivated {};
struct TrayMenuRequested {};
struct TrayMenuItemSelected {};
using TrayEvent = std::variant<TrayIconActivated, TrayMenuRequested, TrayMenuItemSelected>;

inline constexpr std::int64_t kFirstTrayItemId = 1024;

struct EncodedTray {
  QString toolTip;
  QVariantList menu;
  std::map<std::int64_t, TrayMenuItem> items;
  // The JSON text of icon, tool tip and menu: equal menus compare equal.
  std::string comparison;
};

struct TrayCodec {
  // Ids from 1024 in menu order; callbacks are not part of the comparison.
  static EncodedTray encode(const TraySpec& spec);
};

class Tray {
 public:
  // `executableDir` and `stableId` make the icon's path and the plugin's id.
  Tray(PluginChannel channel, QString executableDir, QString stableId = QStringLiteral("Quorvex_Vimo"));
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;
  // Its coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  Task<void> show(TraySpec spec);
  Task<void> hide();
  // Only while the icon is shown.
  Task<void> openMenu();
  EventStream<TrayEvent> events() const { return events_.stream(); }
  bool shown() const { return shown_; }

 private:
  Task<void> serial(std::function<Task<void>()> step);
  Task<void> showStep(TraySpec spec);
  Task<void> hideStep();
  Task<void> openMenuStep();
  void onCall(const QString& method, const QVariant& arguments);

  PluginChannel channel_;
  QString executableDir_;
  QString stableId_;
  std::map<std::int64_t, TrayMenuItem> items_;
  std::optional<std::string> lastShown_;
  bool shown_ = false;
  bool noHostSaid_ = false;  // a desktop without a tray host is said once per run
  Task<void> tail_ = Task<void>::done();
  StreamController<TrayEvent> events_;
  TaskScope tasks_;  // last: its coroutines and the plugin's calls stop before the members go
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

  Task<void> update(const TrayActions& actions, const state::TrayState& state);
  Task<void> shutdown();

  static std::string getTrayIcon(bool running, bool monochrome, bool safeMode, bool tunEnable);
  static std::vector<TrayMenuItem> buildMenu(const TrayActions& actions, const state::TrayState& state);
  static std::optional<QString> shortcut(const state::TrayState& state, HotAction action);
  static TraySpec spec(const TrayActions& actions, const state::TrayState& state);

 private:
  Tray* tray_;
  bool shutDown_ = false;
};

// The process's tray and menu; nullptr before the entry made them.
Tray* tray();
AppTray* appTray();
void setTray(Tray* tray, AppTray* appTray);

}  // namespace quorvex
