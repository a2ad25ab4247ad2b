// The editor's connection to Qt's input method. It keeps what the input
// method is shown (the controller's input window plus the pre-edit text the
// input method is composing), answers the input method's queries from it,
// and turns each QInputMethodEvent into one batch of text deltas against
// it. This is the only code of the editor that speaks Qt's input method.
#pragma once

#include "app/editor/text_input.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <vector>

class QInputMethodEvent;

namespace quorvex {

class CodeForgeController;

class TextInputAdapter final : public TextInputConnection {
 public:
  explicit TextInputAdapter(QWidget* field) : field_(field) {}
  ~TextInputAdapter() override;
  // The widget that has the focus while the connection is open.
  void setField(QWidget* field) { field_ = field; }

  // Opens the connection for `controller` and shows the input method its window.
  void open(CodeForgeController* controller);
  // Closes it; a composition in progress is committed, listeners told after the event.
  void close();
  bool isOpen() const { return open_; }

  QVariant query(Qt::InputMethodQuery query) const;
  void handle(const QInputMethodEvent& event);
  // The batch an event makes against what the input method was shown.
  static std::vector<TextDelta> deltasFor(const EditingValue& shown, const QInputMethodEvent& event);

  const EditingValue& shown() const { return shown_; }
  QRectF caretRect() const { return caretRect_; }

  bool attached() const override { return open_; }
  bool isCurrent() const override;
  void setEditingState(const EditingValue& value) override;
  void acknowledgeClose() override { open_ = false; }
  void setEditableSizeAndTransform(QSizeF size, const QTransform& transform) override;
  void setCaretRect(const QRectF& rect) override;
  void setComposingRect(const QRectF& rect) override;

 private:
  void release();

  QPointer<QWidget> field_;
  CodeForgeController* controller_ = nullptr;
  EditingValue shown_;
  QRectF caretRect_;
  QRectF composingRect_;
  bool open_ = false;
  // While the input method is being reset, what it echoes back is not input.
  bool resetting_ = false;
};

}  // namespace quorvex
