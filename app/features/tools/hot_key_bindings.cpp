/*
 * Edits lists of hot-key bindings and turns key events into a draft binding. HotKeyCapture gathers
 * a key and its modifiers event by event, and its draft can be checked with conflictOf() before
 * saveBinding() stores it. The list functions work on copies; saveBinding() is the step that
 * writes to the container. One equality test on combinations serves both the conflict check and
 * the rewriting of the list, so a reported conflict is the entry that saving would remove.
 */
#include "app/features/tools/hot_key_bindings.h"

#include "app/manager/shortcut_labels.h"
#include "app/providers/state/settings_cells.h"

#include <algorithm>

namespace quorvex::tools {

namespace {

bool sameModifiers(const KeyboardModifiers& a, const KeyboardModifiers& b) {
  if (a.size() != b.size()) return false;
  // With equal sizes, containment in one direction is enough to make two sets equal.
  return std::all_of(a.begin(), a.end(), [&](KeyboardModifier m) { return b.contains(m); });
}

}  // namespace

bool sameCombination(const HotKeyAction& a, const HotKeyAction& b) {
  // Without the has_value() test two unbound actions with equal modifiers would count as the same
  // combination.
  return a.key.has_value() && a.key == b.key && sameModifiers(a.modifiers, b.modifiers);
}

std::vector<HotKeyAction> withBinding(const std::vector<HotKeyAction>& list, const HotKeyAction& binding) {
  const bool hasKey = binding.key.has_value();
  bool found = false;
  std::vector<HotKeyAction> out;
  out.reserve(list.size() + 1);
  for (const HotKeyAction& entry : list) {
    if (entry.action == binding.action) {
      // The first entry of the action is replaced where it stands and later duplicates are
      // dropped. Without a key nothing is pushed, which removes the binding.
      if (hasKey && !found) out.push_back(binding);
      found = true;
      continue;
    }
    // Another action holding this combination loses its whole entry. With view on Ctrl+A and start
    // on Ctrl+B, binding start to Ctrl+A leaves just start on Ctrl+A.
    if (hasKey && sameCombination(entry, binding)) continue;
    out.push_back(entry);
  }
  if (hasKey && !found) out.push_back(binding);
  return out;
}

void saveBinding(state::Container& cells, const HotKeyAction& binding) {
  auto& notifier = cells.notifier(state::hotKeyActionsProvider);
  notifier.setValue(withBinding(notifier.state(), binding));
}

HotKeyAction bindingOf(const std::vector<HotKeyAction>& list, HotAction action) {
  for (const HotKeyAction& entry : list)
    if (entry.action == action) return entry;
  HotKeyAction none;
  none.action = action;
  return none;
}

// The draft's own action is skipped, so recording its present combination again is no conflict. A
// draft without a key conflicts with nothing.
std::optional<HotKeyAction> conflictOf(const std::vector<HotKeyAction>& stored, const HotKeyAction& draft) {
  for (const HotKeyAction& entry : stored)
    if (entry.action != draft.action && sameCombination(entry, draft)) return entry;
  return std::nullopt;
}

const std::vector<HotKeySection>& hotKeySections() {
  // Built once on the first call, so the returned reference stays valid for later callers.
  static const std::vector<HotKeySection> sections{
      {HotKeySectionTitle::general, {HotAction::view, HotAction::start, HotAction::exit}},
      {HotKeySectionTitle::outboundMode,
       {HotAction::mode, HotAction::ruleMode, HotAction::globalMode, HotAction::directMode}},
      {HotKeySectionTitle::network, {HotAction::proxy, HotAction::tun, HotAction::copyEnv}},
      {HotKeySectionTitle::proxies, {HotAction::delayTest, HotAction::updateProfiles}},
  };
  return sections;
}

KeyboardModifiers heldModifiers(const std::set<std::uint32_t>& pressed, std::optional<std::uint32_t> except) {
  KeyboardModifiers held;
  for (KeyboardModifier m : {KeyboardModifier::alt, KeyboardModifier::capsLock, KeyboardModifier::control,
                             KeyboardModifier::fn, KeyboardModifier::meta, KeyboardModifier::shift}) {
    const std::vector<std::uint32_t> keys = physicalKeys(m);
    // Skips the whole modifier, even if its other physical key is down, so a captured key does not
    // also count as its own modifier.
    if (except && std::find(keys.begin(), keys.end(), *except) != keys.end()) continue;
    if (std::any_of(keys.begin(), keys.end(), [&](std::uint32_t k) { return pressed.count(k) != 0; })) held.insert(m);
  }
  return held;
}

HotKeyCapture::Outcome HotKeyCapture::handle(std::uint32_t usage, Phase phase, const std::set<std::uint32_t>& pressed) {
  if (isModifierKey(usage)) {
    // While only modifiers are down the display follows them; once a key is
    // captured, letting go keeps the combination; a new press starts over.
    if (phase == Phase::down || (phase == Phase::up && !key_)) {
      // Pressing a modifier after a capture discards the captured key. A modifier's auto-repeat
      // does not reach this point and changes nothing.
      key_.reset();
      modifiers_ = heldModifiers(pressed);
      return Outcome::changed;
    }
    return Outcome::unchanged;
  }
  if (phase == Phase::up) return Outcome::unchanged;
  KeyboardModifiers held = heldModifiers(pressed, usage);
  // Escape closes only when no modifier is held; with one it is captured like another key. Closing
  // leaves the earlier capture untouched.
  if (usage == kEscapeUsage && held.empty()) return Outcome::close;
  modifiers_ = std::move(held);
  key_ = usage;
  return Outcome::changed;
}

HotKeyAction HotKeyCapture::draft(HotAction action) const {
  HotKeyAction d;
  d.action = action;
  // With no key captured the draft stays keyless, and withBinding() would treat it as a removal.
  if (key_) d.key = static_cast<Int>(*key_);
  d.modifiers = modifiers_;
  return d;
}

bool HotKeyCapture::valid() const { return isValidHotKey(modifiers_, key_); }

}  // namespace quorvex::tools
