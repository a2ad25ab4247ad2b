/*
 * Gathers the state behind the tray icon and menu into one TrayState, and looks up single hot-key
 * bindings. The tray provider watches narrow selections of the settings together with the run
 * time, groups, selection, safe mode and suspension, then fills the record. Its hot keys come from
 * trayHotKeys, which leaves out bindings the menu should not show, whereas getHotKeyActionProvider
 * returns a binding whatever its modifiers or registration result.
 */
#include "app/providers/state/tray_state.h"

#include "app/models/view_states.h"
#include "app/providers/state/proxies_view.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"

namespace quorvex::state {

namespace {

// A key is shown only with a real modifier (fn and caps lock do not count),
// and not while its registration failed.
OrderedMap<HotAction, HotKeyAction> trayHotKeys(Ref& ref) {
  const HotKeyFailureMap& failures = ref.watch(hotKeyFailuresProvider);
  const quorvex::HotKeyActions& bindings = ref.watch(hotKeyActionsProvider);
  OrderedMap<HotAction, HotKeyAction> out;
  for (const auto& b : bindings) {
    // A binding without a key has nothing to show, even if it has modifiers.
    if (!b.key) continue;
    const bool modified = std::any_of(b.modifiers.begin(), b.modifiers.end(), [](KeyboardModifier m) {
      return m == KeyboardModifier::control || m == KeyboardModifier::alt || m == KeyboardModifier::shift ||
             m == KeyboardModifier::meta;
    });
    if (!modified) continue;
    // Without a failure map no binding is held back; with one, an action listed in it is left out.
    if (failures && failures->count(b.action)) continue;
    out.set(b.action, b);
  }
  return out;
}

}  // namespace

const Provider<TrayState> trayStateProvider(
    "trayStateProvider",
    [](Ref& ref) {
      TrayState s;
      // Started means that a run time exists. Selecting just that fact keeps a ticking run time
      // from changing the result.
      s.isStart = ref.watchSelect(runTimeProvider, [](const std::optional<Int>& t) { return t.has_value(); });
      s.systemProxy = ref.watchSelect(networkSettingProvider, [](const NetworkProps& n) { return n.systemProxy; });
      const auto core = ref.watchSelect(patchDirarConfigProvider, [](const PatchDirarConfig& p) {
        // The order of this tuple must match the std::tie that unpacks it below; the same goes for
        // the app settings.
        return std::make_tuple(p.mixedPort, p.mode, p.tun.enable);
      });
      const auto app = ref.watchSelect(appSettingProvider, [](const AppSettingProps& a) {
        return std::make_tuple(a.autoLaunch, a.monochromeTrayIcon, a.showTrayTitle);
      });
      s.groups = ref.watch(currentGroupsStateProvider).value;
      s.selectedMap = ref.watch(selectedMapProvider);
      s.safeMode = ref.watch(safeModeProvider);
      const bool suspended = ref.watch(suspendProvider);
      s.hotKeys = trayHotKeys(ref);
      std::tie(s.port, s.mode, s.tunEnable) = core;
      std::tie(s.autoLaunch, s.monochromeTrayIcon, s.showTrayTitle) = app;
      // An excluded Wi-Fi name counts only while started: with isStart false the tray shows no
      // suspension, whatever suspendProvider says.
      s.suspended = s.isStart && suspended;
      return s;
    },
    false);

const Family<HotAction, Provider<HotKeyAction>> getHotKeyActionProvider(
    "getHotKeyActionProvider",
    [](std::string name, const HotAction& action) {
      return std::make_unique<Provider<HotKeyAction>>(
          std::move(name),
          [action](Ref& ref) {
            return ref.watchSelect(hotKeyActionsProvider, [action](const quorvex::HotKeyActions& list) {
              // The first match in list order wins, so a later duplicate for the same action is
              // ignored.
              for (const auto& b : list)
                if (b.action == action) return b;
              // The action is filled in even when nothing is bound, so the caller can tell which
              // action the empty binding belongs to.
              HotKeyAction unbound;
              unbound.action = action;
              return unbound;
            });
          },
          false);
    },
    [](const HotAction& a) { return std::string(enumName(a)); });

}  // namespace quorvex::state
