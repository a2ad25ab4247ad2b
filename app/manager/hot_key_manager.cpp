#include "app/manager/hot_key_manager.h"

#include "app/common/app_exception.h"
#include "app/common/common_print.h"
#include "app/native/hot_keys.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace quorvex {

namespace {

std::optional<HotKeyModifier> wireModifier(KeyboardModifier m) {
  switch (m) {
    case KeyboardModifier::alt: return HotKeyModifier::alt;
    case KeyboardModifier::capsLock: return HotKeyModifier::capsLock;
    case KeyboardModifier::control: return HotKeyModifier::control;
    case KeyboardModifier::fn: return HotKeyModifier::fn;
    case KeyboardModifier::meta: return HotKeyModifier::meta;
    case KeyboardModifier::shift: return HotKeyModifier::shift;
  }
  return std::nullopt;
}

}  // namespace

std::optional<HotKeySpec> toHotKeySpec(const HotKeyAction& action) {
  if (!action.key || action.modifiers.empty()) return std::nullopt;
  HotKeySpec spec;
  spec.action = static_cast<std::uint32_t>(action.action);
  spec.key = static_cast<std::uint32_t>(*action.key);
  for (KeyboardModifier m : action.modifiers) {
    if (auto w = wireModifier(m)) spec.modifiers.push_back(*w);
  }
  return spec;
}

HotKeyManagerEnvironment HotKeyManagerEnvironment::defaults() {
  HotKeyManagerEnvironment e;
  e.setHotKeys = [](std::vector<HotKeySpec> specs) { return quorvex::setHotKeys(specs); };
  e.hotKeyEvents = [] { return quorvex::hotKeyEvents(); };
  return e;
}

HotKeyManager::HotKeyManager(state::Container& container, HotKeyManagerEnvironment environment)
    : container_(container), env_(std::move(environment)) {
  using namespace state;
  // In safe mode no global hot key is registered or handled.
  if (container_.read(safeModeProvider)) return;
  listenToPresses();
  subscriptions_.push_back(container_.listen(
      hotKeyActionsProvider,
      tasks_.guard([this](const auto* /*previous*/, const auto& /*next*/) {
        scheduleUpdate();
      }),
      true));
  subscriptions_.push_back(container_.listen(hotKeyRecordingProvider, tasks_.guard([this](const bool* /*previous*/, const bool& /*next*/) {
    scheduleUpdate();
  })));
}

HotKeyManager::~HotKeyManager() {
  presses_.cancel();
  subscriptions_.clear();
}

void HotKeyManager::listenToPresses() {
  if (!env_.hotKeyEvents) return;
  try {
    presses_ = env_.hotKeyEvents().listen(
        tasks_.guard([this](const std::uint32_t& action) { onPress(action); }),
        [](std::exception_ptr e) { logWarning("hotkey events unavailable: " + compactError(e)); });
  } catch (const StateError& e) {
    logWarning(std::string("hotkey events unavailable: ") + e.what());
  }
}

void HotKeyManager::onPress(std::int64_t action) {
  if (action < 0 || action >= kHotActionCount) return;
  if (env_.runAction) env_.runAction(static_cast<HotAction>(action));
}

void HotKeyManager::scheduleUpdate() {
  auto chained = [](HotKeyManager* self, Task<void> before) -> Task<void> {
    try {
      co_await before;
    } catch (...) {
    }
    auto updating = self->update();
    co_await updating;
  };
  chain_ = tasks_.start([&] { return chained(this, chain_); });
  chain_.then([](const Task<void>& done) {
    if (done.hasError() && !isCancellation(done.error())) logWarning("update hotkeys failed: " + compactError(done.error()));
  });
}

Task<void> HotKeyManager::update() {
  using namespace state;
  const bool recording = container_.read(hotKeyRecordingProvider);
  std::vector<HotKeySpec> wanted;
  if (!recording) {
    for (const auto& a : container_.read(hotKeyActionsProvider))
      if (auto spec = toHotKeySpec(a)) wanted.push_back(*spec);
  }
  auto registering = registerSpecs(std::move(wanted));
  const auto failures = co_await registering;
  // While recording the failures of the empty set say nothing.
  if (recording) co_return;
  container_.notifier(hotKeyFailuresProvider).setValue(std::make_shared<const std::map<HotAction, std::string>>(failures));
}

Task<std::map<HotAction, std::string>> HotKeyManager::registerSpecs(std::vector<HotKeySpec> specs) {
  std::map<HotAction, std::string> out;
  std::exception_ptr failure;
  try {
    if (!env_.setHotKeys) throw StateError("no native hot keys");
    auto setting = env_.setHotKeys(specs);
    const std::vector<HotKeyFailure> refused = co_await setting;
    for (const auto& f : refused) {
      if (f.action < kHotActionCount) out[static_cast<HotAction>(f.action)] = f.message;
    }
    for (const auto& [action, message] : out) {
      logWarning("hotkey " + std::string(enumName(action)) + " not registered: " + message);
    }
    co_return out;
  } catch (...) {
    failure = std::current_exception();
  }
  if (isCancellation(failure)) std::rethrow_exception(failure);
  const std::string text = compactError(failure);
  logWarning("update hotkeys failed: " + text);
  // Every wanted combination is marked with the error.
  for (const auto& s : specs) {
    if (s.action < kHotActionCount) out[static_cast<HotAction>(s.action)] = text;
  }
  co_return out;
}

void installWindowShortcuts(QWidget* window, WindowShortcuts shortcuts) {
  if (!window) return;
  auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window);
  close->setContext(Qt::WindowShortcut);
  QObject::connect(close, &QShortcut::activated, window, [f = shortcuts.closeWindow] {
    if (f) f();
  });
  auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  back->setContext(Qt::WindowShortcut);
  back->setAutoRepeat(true);
  QObject::connect(back, &QShortcut::activated, window, [f = shortcuts.escapeBack] {
    if (f) f();
  });
}

}  // namespace quorvex
