// A code editor in a window of its own, as the editor page holds it: the
// window is its parent, sized with it, and shown. Options give the window
// the media data a page's context carries (its size) and hand the editor's
// field the keyboard focus in the active window.
#pragma once

#include "app/editor/view/code_editor.h"
#include "app/ui_toolkit/layout/context.h"

#include <QApplication>
#include <QSize>
#include <QWidget>

namespace quorvex::testing_support {

struct EditorWindowOptions {
  QSize size{400, 300};
  bool media = false;
  bool focus = true;
};

class EditorWindow {
 public:
  explicit EditorWindow(const CodeForgeConfig& config, EditorWindowOptions options = {}) {
    window.resize(options.size);
    if (options.media) {
      media.size = QSizeF(options.size);
      ui::placeMediaData(&window, media);
    }
    editor = new CodeEditor(config, &window);
    editor->resize(options.size);
    window.show();
    if (options.focus) {
      QApplication::setActiveWindow(&window);
      editor->field()->setFocus();
    }
  }
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  QWidget window;
  // What the window was given (with `media`); a test changes it and places
  // it again.
  ui::MediaData media;
  // Owned by the window.
  CodeEditor* editor = nullptr;
};

}  // namespace quorvex::testing_support
