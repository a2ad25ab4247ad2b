// Global hot keys through the native library: register a whole set, and one
// stream of the action indexes of pressed keys.
#pragma once

#include "app/common/task.h"
#include "app/native/event_stream.h"
#include "app/native/native_types.h"

#include <cstdint>
#include <vector>

namespace quorvex {

// Replaces every registered hot key (an empty list removes all); answers the
// keys that failed, each with the library's message.
Task<std::vector<HotKeyFailure>> setHotKeys(const std::vector<HotKeySpec>& specs);

// The action index of every press of a registered key; subscribe once.
EventStream<std::uint32_t> hotKeyEvents();

}  // namespace quorvex
