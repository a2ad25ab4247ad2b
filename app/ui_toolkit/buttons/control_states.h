// Control states of interactive controls and values that depend on them.
#pragma once

#include "app/ui_toolkit/animation_controller.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace quorvex::ui {

enum class ControlState : std::uint8_t { disabled, hovered, focused, pressed, selected };

// A small set of control states.
class ControlStates {
 public:
  ControlStates() = default;
  ControlStates(std::initializer_list<ControlState> states) {
    for (ControlState s : states) bits_ |= bit(s);
  }
  bool has(ControlState s) const { return (bits_ & bit(s)) != 0; }
  ControlStates with(ControlState s) const {
    ControlStates out = *this;
    out.bits_ |= bit(s);
    return out;
  }
  ControlStates without(ControlState s) const {
    ControlStates out = *this;
    out.bits_ &= static_cast<std::uint8_t>(~bit(s));
    return out;
  }
  bool empty() const { return bits_ == 0; }
  bool operator==(const ControlStates&) const = default;

 private:
  static std::uint8_t bit(ControlState s) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(s)); }
  std::uint8_t bits_ = 0;
};

// The states of one control; listeners hear of every change.
class ControlStatesController : public Listenable {
 public:
  const ControlStates& value() const { return states_; }
  void update(ControlState state, bool on) {
    const ControlStates next = on ? states_.with(state) : states_.without(state);
    if (next == states_) return;
    states_ = next;
    notifyListeners();
  }

 private:
  ControlStates states_;
};

// A value chosen by the states; none means unset (the next source decides).
template <typename T>
using StateValue = std::function<std::optional<T>(const ControlStates&)>;

template <typename T>
StateValue<T> constantStateValue(T value) {
  return [value](const ControlStates&) -> std::optional<T> { return value; };
}

}  // namespace quorvex::ui
