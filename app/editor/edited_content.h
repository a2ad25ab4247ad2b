// How screens read the text the editor page edited: as a string or as
// UTF-8 bytes (long documents are produced off the loop).
#pragma once

#include "app/common/task.h"

#include <QByteArray>
#include <QString>

namespace quorvex {

class CodeForgeController;

class EditorContent {
 public:
  virtual ~EditorContent() = default;
  virtual Task<QString> readText() = 0;
  virtual Task<QByteArray> readBytes() = 0;
};

// The page's reader over its controller; owns nothing, so it is used only
// while the page lives.
class EditedContent final : public EditorContent {
 public:
  explicit EditedContent(CodeForgeController& controller) : controller_(controller) {}
  Task<QString> readText() override;
  Task<QByteArray> readBytes() override;

 private:
  CodeForgeController& controller_;
};

}  // namespace quorvex
