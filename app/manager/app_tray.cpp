/*
 * Turns the tray state into an icon, a tooltip and a menu, and keeps what the plugin shows in step
 * with it. AppTray builds a TraySpec, Tray::show queues it, and the codec numbers its entries and
 * makes the text that tells whether anything visible changed. A click comes back as an entry's
 * number, which onCall looks up in the stored items to run the callback. Showing, hiding and
 * opening the menu share one queue, so a step sees the state its predecessor left.
 */
#include "app/manager/app_tray.h"

#include "app/common/common_print.h"
#include "app/l10n/app_localizations.h"
#include "app/manager/shortcut_labels.h"

#include <QDir>
#include <QJsonDocument>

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

QVariantMap itemMap(std::int64_t id, const TrayMenuItem& item) {
  QVariantMap m{{"id", static_cast<qlonglong>(id)}};
  // An absent or empty detail leaves the key out instead of sending an empty text.
  auto detail = [&m](const std::optional<QString>& d) {
    if (d && !d->isEmpty()) m.insert("detail", *d);
  };
  if (std::holds_alternative<TrayMenuSeparator>(item)) {
    m.insert("type", "separator");
  } else if (const auto* c = std::get_if<TrayMenuCheckbox>(&item)) {
    m.insert("type", "checkbox");
    m.insert("label", c->label);
    detail(c->detail);
    m.insert("enabled", true);
    m.insert("checked", c->checked);
  } else if (const auto* a = std::get_if<TrayMenuAction>(&item)) {
    m.insert("type", "action");
    m.insert("label", a->label);
    detail(a->detail);
    m.insert("enabled", true);
  }
  return m;
}

}  // namespace

EncodedTray TrayCodec::encode(const TraySpec& spec) {
  EncodedTray out;
  out.toolTip = spec.toolTip;
  std::int64_t next = kFirstTrayItemId;
  for (const auto& item : spec.menu) {
    // Separators use up an id too: show, start, separator, rule become 1024, 1025, 1026, 1027. Ids
    // depend on position alone, so two menus with equal comparison text also have equal ids, which
    // lets showStep swap the callbacks without resending.
    const std::int64_t id = next++;
    out.items.emplace(id, item);
    out.menu << itemMap(id, item);
  }
  const QVariantMap icon{{"asset", QString::fromStdString(spec.icon.asset)},
                         {"isTemplate", spec.icon.isTemplate},
                         {"size", spec.icon.size},
                         {"position", "leading"}};
  const QVariantMap compared{{"icon", icon}, {"toolTip", spec.toolTip}, {"menu", out.menu}};
  out.comparison = QJsonDocument::fromVariant(compared).toJson(QJsonDocument::Compact).toStdString();
  return out;
}

Tray::Tray(PluginChannel channel, QString executableDir, QString stableId)
    : channel_(channel), executableDir_(std::move(executableDir)), stableId_(std::move(stableId)) {
  if (channel_.raw()) {
    channel_.raw()->setCallHandler(
        tasks_.guard([this](const QString& method, const QVariant& arguments) { onCall(method, arguments); }));
  }
}

void Tray::onCall(const QString& method, const QVariant& arguments) {
  if (method == QLatin1String("onIconActivated")) {
    events_.add(TrayIconActivated{});
  } else if (method == QLatin1String("onMenuRequested")) {
    events_.add(TrayMenuRequested{});
  } else if (method == QLatin1String("onMenuItemSelected")) {
    if (arguments.typeId() != QMetaType::QVariantMap) return;
    const QVariant id = arguments.toMap().value("id");
    const int type = id.typeId();
    // toLongLong would also convert a text such as "1024", so the type is checked first and
    // anything but an integer is ignored.
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt && type != QMetaType::ULongLong)
      return;
    const qlonglong n = id.toLongLong();
    const auto it = items_.find(n);
    // An id that the current menu does not have runs no callback and raises no event.
    if (it == items_.end() || std::holds_alternative<TrayMenuSeparator>(it->second)) return;
    // A copy: the callback may change the menu.
    const TrayMenuItem item = it->second;
    if (const auto* c = std::get_if<TrayMenuCheckbox>(&item); c && c->onTap) c->onTap();
    if (const auto* a = std::get_if<TrayMenuAction>(&item); a && a->onTap) a->onTap();
    events_.add(TrayMenuItemSelected{});
  }
}

Task<void> Tray::serial(std::function<Task<void>()> step) {
  Completer<void> done;
  // The coroutine takes all it needs as parameters, because those are kept in its frame while
  // captures would go with the lambda object. Keeping op there also keeps the spec it captured
  // until its step has ended.
  auto run = [](Task<void> before, std::function<Task<void>()> op, Completer<void> out) -> Task<void> {
    try {
      // Waits for the previous step whatever its outcome; a failed show must not keep a later hide
      // from running.
      co_await before;
    } catch (...) {
    }
    try {
      auto t = op();
      co_await t;
      out.complete();
    } catch (...) {
      out.completeError(std::current_exception());
    }
  };
  // The tail never fails: an error goes to its own caller only.
  tail_ = tasks_.start([&] { return run(tail_, std::move(step), done); });
  return done.task();
}

Task<void> Tray::showStep(TraySpec spec) {
  EncodedTray encoded = TrayCodec::encode(spec);
  // The shown_ test makes the first show after a hide go out even for an unchanged spec.
  if (shown_ && lastShown_ == encoded.comparison) {
    // The newest callbacks answer clicks; nothing is sent.
    items_ = std::move(encoded.items);
    co_return;
  }
  // With C:/App as the executable's folder and the running icon this gives
  // C:/App/data/assets/images/tray/windows/status_2.ico.
  const QString path = QDir(executableDir_).filePath(QStringLiteral("data/") + QString::fromStdString(spec.icon.asset));
  const QVariantMap icon{{"path", QDir::cleanPath(path)},
                         {"isTemplate", spec.icon.isTemplate},
                         {"size", spec.icon.size},
                         {"position", "leading"}};
  auto call = channel_.invoke("show", QVariantMap{{"id", stableId_},
                                                  {"icon", icon},
                                                  {"toolTip", encoded.toolTip},
                                                  {"title", QString()},
                                                  {"menu", encoded.menu}});
  const QVariant answer = co_await call;
  if (answer.isValid() && !answer.isNull() && answer.toBool()) {
    // The items change only once the plugin has accepted the menu, so a click that arrives during
    // the wait is still matched against the previous one.
    items_ = std::move(encoded.items);
    lastShown_ = std::move(encoded.comparison);
    shown_ = true;
  } else {
    // Forgetting the text makes the next show ask the plugin again, even with the same spec.
    lastShown_.reset();
    if (!noHostSaid_) commonPrint().log("no tray host on this desktop: tray icon not shown");
    noHostSaid_ = true;
  }
}

Task<void> Tray::show(TraySpec spec) {
  return serial([this, spec = std::move(spec)] { return showStep(spec); });
}

Task<void> Tray::hideStep() {
  // Cleared before the call goes out, so a click that arrives while the icon is going finds no
  // item.
  items_.clear();
  lastShown_.reset();
  if (!shown_) co_return;
  shown_ = false;
  auto call = channel_.invoke("hide");
  co_await call;
}

Task<void> Tray::openMenuStep() {
  // Tested when the step runs, not when openMenu is called: a request made right after show waits
  // for the plugin's answer and then sees its result.
  if (!shown_) co_return;
  auto call = channel_.invoke("openMenu");
  co_await call;
}

Task<void> Tray::hide() {
  return serial([this] { return hideStep(); });
}

Task<void> Tray::openMenu() {
  return serial([this] { return openMenuStep(); });
}

// ---- menu ---------------------------------------------------------------------

std::string AppTray::getTrayIcon(bool running, bool, bool safeMode, bool tunEnable) {
  // Safe mode wins over everything and a stopped core over tun: stopped with tun enabled is 1,
  // running with tun 3, running without it 2, and safe mode 4 in each of these cases.
  const int n = safeMode ? 4 : !running ? 1 : tunEnable ? 3 : 2;
  return "assets/images/tray/windows/status_" + std::to_string(n) + ".ico";
}

std::optional<QString> AppTray::shortcut(const state::TrayState& state, HotAction action) {
  const HotKeyAction* binding = state.hotKeys.find(action);
  // An action with no binding, or a binding with no key, gives no detail, so the entry shows its
  // label alone.
  if (!binding || !binding->key) return std::nullopt;
  return QString::fromStdString(ShortcutLabels::text(binding->modifiers, static_cast<std::uint32_t>(*binding->key)));
}

std::vector<TrayMenuItem> AppTray::buildMenu(const TrayActions& actions, const state::TrayState& state) {
  const AppLocalizations& t = currentAppLocalizations();
  // Holds its own copy of the action, since the menu outlives the reference passed in; an action
  // that is not set makes the click do nothing.
  auto call = [](const std::function<void()>& f) { return [f] { if (f) f(); }; };
  std::vector<TrayMenuItem> menu;
  menu.push_back(TrayMenuAction{t.show(), shortcut(state, HotAction::view), true, call(actions.showWindow)});
  // Never drawn as checked: the label itself switches between start and stop.
  menu.push_back(TrayMenuCheckbox{state.isStart ? t.stop() : t.start(), false, shortcut(state, HotAction::start), true,
                                  call(actions.toggleRunning)});
  menu.push_back(TrayMenuSeparator{});
  const std::pair<Mode, HotAction> modes[] = {
      {Mode::rule, HotAction::ruleMode}, {Mode::global, HotAction::globalMode}, {Mode::direct, HotAction::directMode}};
  for (const auto& [mode, hot] : modes) {
    const QString text = mode == Mode::rule ? t.rule() : mode == Mode::global ? t.global() : t.direct();
    auto change = actions.changeMode;
    // The mode is copied into the callback because the array it comes from ends with this
    // function.
    menu.push_back(TrayMenuCheckbox{text, state.mode == mode, shortcut(state, hot), true, [change, m = mode] {
                                      if (change) change(m);
                                    }});
  }
  menu.push_back(TrayMenuSeparator{});
  // These entries exist only while started, so later ids shift: auto launch is 1034 with them and
  // 1031 without.
  if (state.isStart) {
    auto tun = actions.updateTun;
    auto proxy = actions.updateSystemProxy;
    const bool tunOn = state.tunEnable, proxyOn = state.systemProxy;
    // A click asks for the opposite of what this menu displayed: built with tun on, it calls
    // tun(false). A changed state needs a newly built menu to ask for the right value.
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

TraySpec AppTray::spec(const TrayActions& actions, const state::TrayState& state) {
  // Suspension affects the icon only. Started but suspended outside safe mode shows status_1,
  // while the menu, built from isStart, still offers stop and the tun and proxy entries.
  const bool running = state.isStart && !state.suspended;
  TraySpec spec;
  spec.icon = TrayIcon{getTrayIcon(running, state.monochromeTrayIcon, state.safeMode, state.tunEnable), false, 16};
  spec.toolTip = state.safeMode ? currentAppLocalizations().safeModeAppTitle(QStringLiteral("Quorvex_Vimo"))
                                : QStringLiteral("Quorvex_Vimo");
  spec.menu = buildMenu(actions, state);
  return spec;
}

Task<void> AppTray::update(const TrayActions& actions, const state::TrayState& state) {
  // After shutdown an update is dropped, so a late state change cannot bring the icon back.
  if (shutDown_ || !tray_) return Task<void>::done();
  return tray_->show(spec(actions, state));
}

Task<void> AppTray::shutdown() {
  // Set before the hide is queued: a show already waiting runs first and the hide then removes its
  // icon.
  shutDown_ = true;
  if (!tray_) return Task<void>::done();
  return tray_->hide();
}

Tray* tray() { return trayRef(); }
AppTray* appTray() { return appTrayRef(); }
// Keeps plain pointers without taking ownership, so both objects must outlive their use through
// tray() and appTray().
void setTray(Tray* t, AppTray* a) {
  trayRef() = t;
  appTrayRef() = a;
}

}  // namespace quorvex
