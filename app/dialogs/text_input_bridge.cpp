/*
 * Translates between the dialog service's input types and the toolkit's: one table serves both
 * keyboard lookups, and a wrapper turns input filters into a toolkit formatter.
 */
#include "app/dialogs/text_input_bridge.h"

#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/text_input/text_field.h"

#include <utility>

namespace quorvex {
namespace {

// No value repeats in either column, so converting a listed keyboard there and back gives the same
// one.
constexpr std::pair<TextInputKeyboard, ui::KeyboardType> kKeyboards[] = {
    {TextInputKeyboard::text, ui::KeyboardType::text},
    {TextInputKeyboard::multiline, ui::KeyboardType::multiline},
    {TextInputKeyboard::number, ui::KeyboardType::number},
    {TextInputKeyboard::phone, ui::KeyboardType::phone},
    {TextInputKeyboard::datetime, ui::KeyboardType::datetime},
    {TextInputKeyboard::emailAddress, ui::KeyboardType::emailAddress},
    {TextInputKeyboard::url, ui::KeyboardType::url},
    {TextInputKeyboard::visiblePassword, ui::KeyboardType::visiblePassword},
    {TextInputKeyboard::name, ui::KeyboardType::name},
};

}  // namespace

ui::TextInputFormatterPtr inputFiltersFormatter(std::vector<InputFilter> filters) {
  // The filters are captured by value, so the formatter does not depend on the caller's list.
  return ui::textInputFormatter([filters](const ui::TextEditingValue& oldValue, const ui::TextEditingValue& newValue) {
    const QString kept = QString::fromStdString(applyInputFilters(filters, newValue.text.toStdString()));
    if (kept == newValue.text) return newValue;
    // With filters that drop letters, typing "a" after "12" gives "12" again, and returning the
    // old value keeps its selection too. Pasting "a3" there gives "123", which matches neither
    // text, so a new value is made with the caret at 3.
    if (kept == oldValue.text) return oldValue;
    return ui::TextEditingValue{kept, ui::TextSelection::collapsed(static_cast<int>(kept.size()))};
  });
}

ui::KeyboardType keyboardOf(TextInputKeyboard keyboard) {
  for (const auto& [ours, toolkit] : kKeyboards)
    if (ours == keyboard) return toolkit;
  return ui::KeyboardType::url;
}

TextInputKeyboard textInputKeyboardOf(ui::KeyboardType keyboard) {
  for (const auto& [ours, toolkit] : kKeyboards)
    if (toolkit == keyboard) return ours;
  return TextInputKeyboard::url;
}

}  // namespace quorvex
