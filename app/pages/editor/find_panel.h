// The find-and-replace bar the code editor view hands to the editing
// component: it edits the find controller's query and replacement, shows
// the match counter, toggles match case, regular expressions and replace
// mode, and runs previous, next, replace, replace all and close. All search
// logic is the find controller's; the panel follows its notifications.
// From 440 logical pixels (times the text scale) it is a two-column table,
// below that a stacked column.
#pragma once

#include "app/editor/find_controller.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/view.h"

#include <memory>

namespace quorvex::ui {
class FilledButton;
class FocusNode;
class GooSurface;
class IconButton;
class SearchField;
class TonalButtonGroup;
class AnimatedGlyph;
}  // namespace quorvex::ui

namespace quorvex {

class FindCounter;

class FindPanel : public ui::View {
 public:
  FindPanel(FindController& findController, bool readOnly, double topInset, QWidget* parent = nullptr);
  ~FindPanel() override;

  FindController& findController() const { return find_; }
  bool showsReplace() const;
  bool stacked() const { return stacked_; }
  // What the counter shows; empty while hidden.
  QString counterText() const;
  ui::SearchField* findField() const { return findField_; }
  ui::SearchField* replaceField() const { return replaceField_; }
  ui::IconButton* previousButton() const { return previous_; }
  ui::IconButton* nextButton() const { return next_; }
  ui::IconButton* replaceToggle() const { return replaceToggle_; }
  ui::IconButton* matchCaseToggle() const { return matchCase_; }
  ui::IconButton* regexToggle() const { return regex_; }
  ui::IconButton* closeButton() const { return close_; }
  ui::FilledButton* replaceButton() const { return replaceOne_; }
  ui::FilledButton* replaceAllButton() const { return replaceAll_; }
  ui::TonalButtonGroup* replaceActions() const { return replaceActions_; }
  // Enter in the replace field.
  void submitReplace();

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dependenciesChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Placed;
  double textScale() const;
  // The rows' rectangles for an inner width.
  Placed place(double width) const;
  void apply();
  void layoutRows();
  void watchKeys(QWidget* root);
  bool handleKey(QKeyEvent* event);

  FindController& find_;
  bool readOnly_;
  double topInset_;
  bool stacked_ = false;
  ui::TextEditingController findText_;
  ui::TextEditingController replaceText_;
  std::unique_ptr<ui::FocusNode> findFocus_;
  std::unique_ptr<ui::FocusNode> replaceFocus_;
  ui::GooSurface* goo_ = nullptr;
  QWidget* rows_ = nullptr;
  QWidget* findBox_ = nullptr;
  QWidget* replaceBox_ = nullptr;
  ui::SearchField* findField_ = nullptr;
  ui::SearchField* replaceField_ = nullptr;
  FindCounter* counter_ = nullptr;
  QWidget* counterGap_ = nullptr;
  ui::IconButton* matchCase_ = nullptr;
  ui::AnimatedGlyph* matchCaseGlyph_ = nullptr;
  ui::IconButton* regex_ = nullptr;
  ui::AnimatedGlyph* regexGlyph_ = nullptr;
  QWidget* trailing_ = nullptr;
  ui::TonalButtonGroup* navigation_ = nullptr;
  ui::IconButton* previous_ = nullptr;
  ui::IconButton* next_ = nullptr;
  QWidget* replaceToggleBox_ = nullptr;
  ui::IconButton* replaceToggle_ = nullptr;
  QWidget* closeBox_ = nullptr;
  ui::IconButton* close_ = nullptr;
  ui::TonalButtonGroup* replaceActions_ = nullptr;
  ui::FilledButton* replaceOne_ = nullptr;
  ui::FilledButton* replaceAll_ = nullptr;
  int findListener_ = 0;
  int findInputListener_ = 0;
  int replaceInputListener_ = 0;
  bool syncing_ = false;
};

}  // namespace quorvex
