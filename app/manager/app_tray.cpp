#include "app/manager/app_tray.h"

#include "app/common/common_print.h"
#include "app/l10n/app_localizations.h"
#include "app/manager/shortcut_labels.h"

#include <QDir>
#include <QVariantList>

namespace quorvex {
namespace {

Tray*& trayRef() {
  static Tray* t = nullptr;
  return t;
}
AppTray*& appTrayRef() {
  static AppTray* t = nullptr;
  return t;
}

constexpr std::int64_t kFirstItemId = 1024;

}  // namespace

QVariantMap trayMessage(const TraySpec& spec, const QString& assetsRoot) {
  QVariantList menu;
  std::int64_t id = kFirstItemId;
  for (const auto& item : spec.menu) {
    QVariantMap m;
    if (std::holds_alternative<TrayMenuSeparator>(item)) {
      m.insert("type", "separator");
    } else if (const auto* a = std::get_if<TrayMenuAction>(&item)) {
      m.insert("type", "action");
      m.insert("label", a->label);
      if (a->detail) m.insert("detail", *a->detail);
      m.insert("enabled", a->enabled);
    } else if (const auto* c = std::get_if<TrayMenuCheckbox>(&item)) {
      m.insert("type", "checkbox");
      m.insert("label", c->label);
      m.insert("checked", c->checked);
      if (c->detail) m.insert("detail", *c->detail);
      m.insert("enabled", c->enabled);
    }
    m.insert("id", static_cast<qlonglong>(id++));
    menu << m;
  }
  const QVariantMap icon{{"path", QDir(assetsRoot).filePath(QString::fromStdString(spec.icon.path))},
                         {"isTemplate", spec.icon.isTemplate},
                         {"size", spec.icon.size},
                         {"position", "leading"}};
  return {{"id", "quorvex"}, {"icon", icon}, {"toolTip", spec.toolTip}, {"title", QString()}, {"menu", menu}};
}

Tray::Tray(PluginChannel channel, QString assetsRoot) : channel_(channel), assetsRoot_(std::move(assetsRoot)) {
  if (channel_.raw()) {
    channel_.raw()->setCallHandler(
        tasks_.guard([this](const QString& method, const QVariant& arguments) { onCall(method, arguments); }));
  }
}

void Tray::onCall(const QString& method, const QVariant& arguments) {
  if (method == QLatin1String("onMenuItemSelected")) {
    const auto it = actions_.find(arguments.toMap().value("id").toLongLong());
    if (it != actions_.end() && it->second) it->second();
  } else if (method == QLatin1String("onIconActivated")) {
    if (onIconActivated) onIconActivated();
  } else if (method == QLatin1String("onMenuRequested")) {
    auto open = channel_.invoke("openMenu");
    open.then([](const Task<QVariant>& t) {
      if (t.hasError()) commonPrint().log("Tray operation failed: tray menu did not open", LogLevel::warning);
    });
  }
}

Task<void> Tray::serial(std::function<Task<void>()> step) {
  Completer<void> done;
  auto previous = tail_;
  auto run = [](std::optional<Task<void>> before, std::function<Task<void>()> op, Completer<void> out) -> Task<void> {
    if (before) {
      try {
        co_await *before;
      } catch (...) {
      }
    }
    try {
      auto t = op();
      co_await t;
      out.complete();
    } catch (...) {
      out.completeError(std::current_exception());
    }
  };
  // Its steps call into this tray: they run in its scope.
  tail_ = tasks_.start([&] { return run(std::move(previous), std::move(step), done); });
  auto result = done.task();
  co_await result;
}

Task<void> Tray::show(TraySpec spec) {
  auto t = serial([this, spec = std::move(spec)]() -> Task<void> {
    QVariantMap message = trayMessage(spec, assetsRoot_);
    // The actions of the newest spec answer clicks, also when the texts did not change.
    actions_.clear();
    std::int64_t id = kFirstItemId;
    for (const auto& item : spec.menu) {
      if (const auto* a = std::get_if<TrayMenuAction>(&item)) actions_[id] = a->action;
      if (const auto* c = std::get_if<TrayMenuCheckbox>(&item)) actions_[id] = c->action;
      ++id;
    }
    if (lastShown_ && *lastShown_ == message) co_return;
    auto call = channel_.invoke("show", message);
    const QVariant shown = co_await call;
    lastShown_ = message;
    if (shown.isValid() && !shown.toBool()) commonPrint().log("no tray host on this desktop: tray icon not shown");
  });
  co_await t;
}

Task<void> Tray::hide() {
  auto t = serial([this]() -> Task<void> {
    lastShown_.reset();
    auto call = channel_.invoke("hide");
    co_await call;
  });
  co_await t;
}

// ---- menu ---------------------------------------------------------------------

std::string AppTray::getTrayIcon(bool running, bool, bool safeMode, bool tunEnable) {
  const int n = safeMode ? 4 : !running ? 1 : tunEnable ? 3 : 2;
  return "assets/images/tray/windows/status_" + std::to_string(n) + ".ico";
}

std::optional<QString> AppTray::shortcut(const TrayState& state, HotAction action) {
  const auto it = state.hotKeys.find(action);
  if (it == state.hotKeys.end() || !it->second.key) return std::nullopt;
  return QString::fromStdString(
      ShortcutLabels::text(it->second.modifiers, static_cast<std::uint32_t>(*it->second.key)));
}

std::vector<TrayMenuItem> AppTray::buildMenu(const TrayActions& actions, const TrayState& state) {
  const AppLocalizations& t = currentAppLocalizations();
  auto call = [](const std::function<void()>& f) { return [f] { if (f) f(); }; };
  std::vector<TrayMenuItem> menu;
  menu.push_back(TrayMenuAction{t.show(), shortcut(state, HotAction::view), true, call(actions.showWindow)});
  menu.push_back(TrayMenuCheckbox{state.isStart ? t.stop() : t.start(), false, shortcut(state, HotAction::start), true,
                                  call(actions.toggleRunning)});
  menu.push_back(TrayMenuSeparator{});
  const std::pair<Mode, HotAction> modes[] = {
      {Mode::rule, HotAction::ruleMode}, {Mode::global, HotAction::globalMode}, {Mode::direct, HotAction::directMode}};
  for (const auto& [mode, hot] : modes) {
    const QString text = mode == Mode::rule ? t.rule() : mode == Mode::global ? t.global() : t.direct();
    auto change = actions.changeMode;
    menu.push_back(TrayMenuCheckbox{text, state.mode == mode, shortcut(state, hot), true, [change, m = mode] {
                                      if (change) change(m);
                                    }});
  }
  menu.push_back(TrayMenuSeparator{});
  if (state.isStart) {
    auto tun = actions.updateTun;
    auto proxy = actions.updateSystemProxy;
    const bool tunOn = state.tunEnable, proxyOn = state.systemProxy;
    menu.push_back(TrayMenuCheckbox{t.tun(), tunOn, shortcut(state, HotAction::tun), true, [tun, tunOn] {
                                      if (tun) tun(!tunOn);
                                    }});
    menu.push_back(TrayMenuCheckbox{t.systemProxy(), proxyOn, shortcut(state, HotAction::proxy), true,
                                    [proxy, proxyOn] {
                                      if (proxy) proxy(!proxyOn);
                                    }});
    menu.push_back(TrayMenuSeparator{});
  }
  auto launch = actions.updateAutoLaunch;
  const bool launchOn = state.autoLaunch;
  menu.push_back(TrayMenuCheckbox{t.autoLaunch(), launchOn, std::nullopt, true, [launch, launchOn] {
                                    if (launch) launch(!launchOn);
                                  }});
  menu.push_back(TrayMenuAction{t.copyEnvVar(), shortcut(state, HotAction::copyEnv), true, call(actions.copyProxyEnv)});
  menu.push_back(TrayMenuSeparator{});
  menu.push_back(TrayMenuAction{t.exit(), shortcut(state, HotAction::exit), true, call(actions.handleExit)});
  return menu;
}

TraySpec AppTray::spec(const TrayActions& actions, const TrayState& state) {
  const bool running = state.isStart && !state.suspended;
  TraySpec spec;
  spec.icon = TrayIcon{getTrayIcon(running, state.monochromeTrayIcon, state.safeMode, state.tunEnable), false, 16};
  spec.toolTip = state.safeMode ? currentAppLocalizations().safeModeAppTitle(QStringLiteral("Quorvex_Vimo"))
                                : QStringLiteral("Quorvex_Vimo");
  spec.menu = buildMenu(actions, state);
  return spec;
}

Task<void> AppTray::update(const TrayActions& actions, const TrayState& state) {
  if (shutDown_ || !tray_) co_return;
  auto shown = tray_->show(spec(actions, state));
  co_await shown;
  auto title = updateTitle(false, 0);
  co_await title;
}

Task<void> AppTray::shutdown() {
  shutDown_ = true;
  if (!tray_) co_return;
  auto h = tray_->hide();
  co_await h;
}

Tray* tray() { return trayRef(); }
AppTray* appTray() { return appTrayRef(); }
void setTray(Tray* t, AppTray* a) {
  trayRef() = t;
  appTrayRef() = a;
}

}  // namespace quorvex
