// SearchField: the one-line pill search box of bars and the find bar. No
// fill and no outline (its callers put it on a pane), a leading glyph, an
// optional row of trailing controls, a clear button once there is text,
// and a focus ring only while focus is being moved by key.
#pragma once

#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/text_input/text_field.h"

#include <QPointer>

namespace quorvex::ui {

class IconButton;
class FocusNode;

// At most this many characters (grapheme clusters).
inline constexpr int kSearchFieldMaxLength = 256;

struct SearchFieldArgs {
  std::function<void(const QString&)> onChanged = nullptr;
  // Required, owned by the caller.
  TextEditingController* controller = nullptr;
  // The caller's handle on the field's focus (optional, owned by the caller).
  FocusNode* focusNode = nullptr;
  bool autofocus = false;
  // Unset: the side of a bar-sized tonal button.
  std::optional<double> height = std::nullopt;
  GlyphPtr glyph = nullptr;
  // Unset: the toolkit's "Search".
  std::optional<QString> hintText = std::nullopt;
  std::function<void()> onSubmitted = nullptr;
  // Shown before the clear button; the field takes it in.
  QWidget* trailing = nullptr;
};

// The decoration's parts that follow from the field's state.
struct SearchFieldLook {
  bool showClear = false;
  bool showGap = false;
  bool hasSuffix = false;
  double endPadding = 0;
  bool ring = false;
};
SearchFieldLook searchFieldLook(bool empty, bool hasTrailing, bool ringDue);

class SearchField : public View {
 public:
  explicit SearchField(SearchFieldArgs args, QWidget* parent = nullptr);
  ~SearchField() override;

  TextField* textField() const { return field_; }
  IconButton* clearButton() const { return clear_; }
  // Whether the clear button is part of the field now.
  bool clearShown() const;
  bool ringShown() const { return look_.ring; }
  const SearchFieldLook& look() const { return look_; }
  double fieldHeight() const;

  QSizeF measure(const BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void handleClear();

  SearchFieldArgs args_;
  SearchFieldLook look_;
  TextField* field_ = nullptr;
  QWidget* leading_ = nullptr;
  class SearchTrailingRow* trailingRow_ = nullptr;
  IconButton* clear_ = nullptr;
  int controllerListener_ = 0;
  int keyListener_ = 0;
  QPointer<FocusNode> focusNode_;
};

}  // namespace quorvex::ui
