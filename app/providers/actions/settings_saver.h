// Saves the settings cells to the preferences file. A save that fails is
// told once, in the user's language, and the cells go back to what the file
// holds: no control shows a value that would be gone at the next start.
#pragma once

#include "app/common/task.h"
#include "app/models/config.h"
#include "app/providers/state/cell.h"

#include <functional>
#include <optional>
#include <string>

namespace quorvex {

struct SettingsSaverEnvironment {
  // True when the record reached the file.
  std::function<Task<bool>(const Config&)> save;
  // The system's reason for the last failed save ("No space left on device").
  std::function<std::optional<std::string>()> lastFailure;
  // Shows the message (an error banner).
  std::function<void(const std::string&)> tell;
  // False while the file is not to be written at all (an unreadable file
  // the user chose to keep, told so when asked): saves are skipped quietly.
  std::function<bool()> writable;
};

class SettingsSaver {
 public:
  // `stored`: what the file holds now (the settings the app started with).
  SettingsSaver(state::Container& cells, Config stored, SettingsSaverEnvironment env);

  // Saves what the cells hold now; false when it did not reach the file.
  Task<bool> save();
  const Config& stored() const { return stored_; }

 private:
  state::Container& cells_;
  Config stored_;
  SettingsSaverEnvironment env_;
  // Told of the failure since the last save that worked.
  bool told_ = false;
};

}  // namespace quorvex
