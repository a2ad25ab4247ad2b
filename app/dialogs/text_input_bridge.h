// A text input asked for through the dialog service, in the toolkit's
// terms and back: the keyboard type and the formatter its filters make.
// Screens that build a toolkit input from the service's options (or the
// other way round) use these rather than the dialogs themselves.
#pragma once

#include "app/common/dialog_service.h"
#include "app/common/input_parsing.h"

#include <memory>
#include <vector>

namespace quorvex {

namespace ui {
class TextInputFormatter;
using TextInputFormatterPtr = std::shared_ptr<const TextInputFormatter>;
enum class KeyboardType;
}  // namespace ui

// The formatter of a text input's filters: an edit they change is refused
// when they would give the old text back, else the filtered text stands
// with the caret at its end.
ui::TextInputFormatterPtr inputFiltersFormatter(std::vector<InputFilter> filters);
// The toolkit's keyboard for a text input's, and back.
ui::KeyboardType keyboardOf(TextInputKeyboard keyboard);
TextInputKeyboard textInputKeyboardOf(ui::KeyboardType keyboard);

}  // namespace quorvex
