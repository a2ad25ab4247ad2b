// The editing value of a text field (text and selection), the controller
// that holds it for its owner, and the input formatters that every user
// edit passes through, among them the length limiter that counts what the
// user sees as characters (grapheme clusters), not UTF-16 units.
#pragma once

#include "app/ui_toolkit/animation_controller.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quorvex::ui {

// Offsets in UTF-16 units; -1 means no selection.
struct TextSelection {
  int base = -1;
  int extent = -1;

  static TextSelection collapsed(int offset) { return {offset, offset}; }
  bool isValid() const { return base >= 0 && extent >= 0; }
  bool isCollapsed() const { return base == extent; }
  int start() const { return std::min(base, extent); }
  int end() const { return std::max(base, extent); }
  bool operator==(const TextSelection&) const = default;
};

struct TextEditingValue {
  QString text;
  TextSelection selection;
  bool operator==(const TextEditingValue&) const = default;
};

// The number of user-perceived characters (extended grapheme clusters):
// "e" with a combining accent, a flag or a family emoji count one each.
int graphemeCount(const QString& text);
// The UTF-16 length of the first `count` grapheme clusters of `text`.
int graphemePrefixLength(const QString& text, int count);
// The word around `offset` of `text`: from the word start before it to the
// word end after it (the word before when `offset` ends one).
TextSelection wordAround(const QString& text, int offset);

// Holds the value for its owner; listeners hear of every change. A field
// never disposes of a controller it was given.
class TextEditingController : public Listenable {
 public:
  explicit TextEditingController(QString text = {});

  const TextEditingValue& value() const { return value_; }
  const QString& text() const { return value_.text; }
  const TextSelection& selection() const { return value_.selection; }
  void setValue(TextEditingValue value);
  // New text with an invalid selection (as a fresh controller has).
  void setText(QString text);
  void setSelection(TextSelection selection);
  void clear() { setValue({}); }

 private:
  TextEditingValue value_;
};

class TextInputFormatter {
 public:
  virtual ~TextInputFormatter() = default;
  // The value to keep for an edit from `oldValue` to `newValue`.
  virtual TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const = 0;
};
using TextInputFormatterPtr = std::shared_ptr<const TextInputFormatter>;

// A formatter from a function.
TextInputFormatterPtr textInputFormatter(
    std::function<TextEditingValue(const TextEditingValue& oldValue, const TextEditingValue& newValue)> fn);

// Enforces at most `maxLength` characters (grapheme clusters); 0 or less
// lets everything through. An edit of a value already at the limit with a
// collapsed selection keeps the old value; any other edit past it is cut to
// the first `maxLength` characters, the selection clamped into what is left.
class LengthLimitingTextInputFormatter : public TextInputFormatter {
 public:
  explicit LengthLimitingTextInputFormatter(int maxLength) : maxLength_(maxLength) {}
  int maxLength() const { return maxLength_; }
  static TextEditingValue truncate(const TextEditingValue& value, int maxLength);
  TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const override;

 private:
  int maxLength_;
};

// Runs `formatters` in order, each on the previous one's result.
TextEditingValue applyFormatters(const std::vector<TextInputFormatterPtr>& formatters, const TextEditingValue& oldValue,
                                 const TextEditingValue& newValue);

}  // namespace quorvex::ui
