// The completion list shown at the caret: one row per suggestion with its
// label and, where there is room, its detail; the selected row highlighted
// and kept in view; a press on a row accepts that suggestion.
#pragma once

#include "app/editor/view/code_editor.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/text_style.h"

#include <vector>

namespace quorvex {

class EditorCompletionRows;

class EditorCompletionPopup : public ui::Surface {
 public:
  static constexpr double kDetailGap = 16;
  static constexpr double kListInsetX = 8;
  static constexpr double kListInsetY = 6;
  static constexpr double kRowInsetX = 10;
  static constexpr double kRowSpace = 2;
  static constexpr double kWidthAllowance = 36;
  static constexpr double kMinWidth = 160;

  EditorCompletionPopup(CodeForgeSuggestionDetails details, ui::TextStyle textStyle, QWidget* parent = nullptr);
  ~EditorCompletionPopup() override;

  // A new list or selection; a new selected index is revealed after the frame.
  void reconfigure(CodeForgeSuggestionDetails details, ui::TextStyle textStyle);
  const CodeForgeSuggestionDetails& details() const { return details_; }
  const ui::TextStyle& textStyle() const { return textStyle_; }

  // Row height: twice the font size plus 4 (14 px without one).
  static double itemExtent(const ui::TextStyle& style);
  double itemExtent() const { return itemExtent(textStyle_); }
  ui::TextStyle detailStyle() const;
  // The width the rows want (widest row plus 36) and each label's width.
  std::pair<double, std::vector<double>> measureWidths() const;
  // The popup width for an available width: the wanted width clamped to
  // min(160, available) ... available.
  double popupWidth(double available) const;
  // Scroll offset of the row list and its largest value.
  double scrollOffset() const;
  double maxScrollOffset() const;
  // Whether a row shows its detail, and the label box width, for a width.
  bool showsDetail(int index, double popupWidth) const;
  void revealSelected();

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void dependenciesChanged() override;

 private:
  friend class EditorCompletionRows;
  void applyColors();

  CodeForgeSuggestionDetails details_;
  ui::TextStyle textStyle_;
  EditorCompletionRows* rows_;
};

// The suggestion-popup builder of the app's code editor.
QWidget* buildEditorCompletionPopup(const CodeForgeSuggestionDetails& details, const ui::TextStyle& textStyle,
                                    QWidget* previous);

}  // namespace quorvex
