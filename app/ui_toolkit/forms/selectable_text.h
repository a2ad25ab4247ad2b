// SelectableText: read-only text, plain or in styled runs, that the user
// can select with the pointer and copy through the text menu. A bare,
// read-only text field holds the plain text; the runs' styles are laid
// over it. Tab passes over it.
#pragma once

#include "app/ui_toolkit/text_input/text_field.h"

namespace quorvex::ui {

// Styled runs of text; the plain text is the runs' texts in order.
struct TextSpan {
  struct Run {
    QString text;
    std::optional<TextStyle> style;
    bool operator==(const Run&) const = default;
  };
  std::vector<Run> runs;
  QString toPlainText() const;
  bool operator==(const TextSpan&) const = default;
};

// A controller that shows a span: its text is always the span's plain text.
class SpanController : public TextEditingController {
 public:
  explicit SpanController(TextSpan span);
  const TextSpan& span() const { return span_; }
  // Keeps the selection only when the plain text stays the same.
  void setSpan(TextSpan span);

 private:
  TextSpan span_;
};

struct SelectableTextArgs {
  std::optional<QString> data = std::nullopt;
  // Wins over `data`.
  std::optional<TextSpan> textSpan = std::nullopt;
  // Merged over the field's body style.
  std::optional<TextStyle> style = std::nullopt;
  InputTextAlign textAlign = InputTextAlign::start;
};

class SelectableText : public View {
 public:
  explicit SelectableText(SelectableTextArgs args, QWidget* parent = nullptr);
  ~SelectableText() override;

  // New inputs; the shown span changes only when data or span differ.
  void setArgs(SelectableTextArgs args);
  SpanController& controller() const { return *controller_; }
  TextField* textField() const { return field_; }
  QString text() const { return controller_->text(); }

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static TextSpan shownSpan(const SelectableTextArgs& args);
  void paintRuns();

  SelectableTextArgs args_;
  std::unique_ptr<SpanController> controller_;
  TextField* field_ = nullptr;
  int listener_ = 0;
};

}  // namespace quorvex::ui
