// How the hot-key screen and its recorder change the stored bindings: one
// binding per action, each combination on at most one action, a re-bound
// action keeping its place. Also the recorder's capture: the held
// modifiers and the key, from the set of physical keys that are down.
#pragma once

#include "app/models/config.h"
#include "app/models/enums.h"
#include "app/models/network_settings.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace quorvex::state {
class Container;
}

namespace quorvex::tools {

// True when `a` has a key, both keys are equal and both hold the same
// modifiers, in any order.
bool sameCombination(const HotKeyAction& a, const HotKeyAction& b);

// The list with `binding` stored: it replaces its action's entry in place
// (or is appended), takes its combination from any other action, and a
// binding without a key removes its action's entry. `list` is not changed.
std::vector<HotKeyAction> withBinding(const std::vector<HotKeyAction>& list, const HotKeyAction& binding);

// Stores `binding` in the container's hot-key list.
void saveBinding(state::Container& cells, const HotKeyAction& binding);

// The stored binding of `action`, or one with no key and no modifiers.
HotKeyAction bindingOf(const std::vector<HotKeyAction>& list, HotAction action);

// The first stored binding of another action with the draft's combination.
std::optional<HotKeyAction> conflictOf(const std::vector<HotKeyAction>& stored, const HotKeyAction& draft);

// The four sections of the hot-key screen, in order.
enum class HotKeySectionTitle { general, outboundMode, network, proxies };
struct HotKeySection {
  HotKeySectionTitle title;
  std::vector<HotAction> actions;
};
const std::vector<HotKeySection>& hotKeySections();

// Escape: keyboard page 7, usage 0x29.
inline constexpr std::uint32_t kEscapeUsage = 0x00070029;

// The modifiers (alt, capsLock, control, fn, meta, shift) any of whose
// physical keys is down; a modifier one of whose keys is `except` is not.
KeyboardModifiers heldModifiers(const std::set<std::uint32_t>& pressed, std::optional<std::uint32_t> except = {});

// What the recorder captured from the keyboard.
class HotKeyCapture {
 public:
  enum class Phase { down, up, repeat };
  enum class Outcome { unchanged, changed, close };

  // One key event of physical key `usage`; `pressed` holds the keys that
  // are down now (the event's own key included on a press).
  Outcome handle(std::uint32_t usage, Phase phase, const std::set<std::uint32_t>& pressed);

  const KeyboardModifiers& modifiers() const { return modifiers_; }
  std::optional<std::uint32_t> key() const { return key_; }
  // The edited action with what was captured.
  HotKeyAction draft(HotAction action) const;
  // A key and at least one of Ctrl, Alt, Shift, Win.
  bool valid() const;
  // A key but not valid.
  bool invalid() const { return key_ && !valid(); }

 private:
  KeyboardModifiers modifiers_;
  std::optional<std::uint32_t> key_;
};

}  // namespace quorvex::tools
