// A code field in its viewport over a controller, as the component view
// puts them together, for the editor view tests.
#pragma once

#include "app/editor/code_forge_controller.h"
#include "app/editor/view/code_field.h"
#include "app/editor/view/code_viewport.h"
#include "app/models/enums.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "tests/app/editor/editor_test_support.h"

#include <QPainter>
#include <QPixmap>

#include <memory>

namespace quorvex::editor_test {

inline CodeForgeDocument documentOf(const QString& text) { return CodeForgeDocument(Rope::create(text), text); }

// Loads a fresh document of `text` into `controller`.
inline void loadText(CodeForgeController& controller, const QString& text) {
  CodeForgeDocument doc = documentOf(text);
  controller.load(doc);
  doc.dispose();
}

// The rigs' text style: a monospaced face at 14 px.
inline std::shared_ptr<ui::TextStyle> rigTextStyle() {
  auto style = std::make_shared<ui::TextStyle>();
  style->fontFamily = QStringLiteral("DejaVu Sans Mono");
  style->fontSize = 14;
  return style;
}

// First member of a rig: the ropes need the library loaded.
struct NativeReady {
  NativeReady() { initNativeLib(); }
};

struct FieldRig {
  NativeReady native;
  CodeForgeController controller;
  ui::ScrollController vertical, horizontal;
  ui::AnimationController blink, flash;
  ui::ValueNotifier<bool> selectionActive{false};
  CaretRectNotifier caretRect;
  MagnifierNotifier magnifier;
  // A child of a window, so that resizing it is synchronous.
  QWidget host;
  CodeViewport viewport{&vertical, &horizontal, &host};
  CodeField* field = nullptr;

  explicit FieldRig(const QString& text, bool wrap = false, QSize size = QSize(400, 600),
                    std::shared_ptr<const EdgeInsets> padding = nullptr) {
    loadText(controller, text);
    viewport.resize(size);
    viewport.setLineWrap(wrap);
    field = new CodeField(config(wrap, std::move(padding)), &viewport);
  }

  CodeFieldConfig config(bool wrap, std::shared_ptr<const EdgeInsets> padding) {
    CodeFieldConfig c;
    c.controller = &controller;
    c.verticalScroll = &vertical;
    c.horizontalScroll = &horizontal;
    c.caretBlink = &blink;
    c.lineHighlight = &flash;
    c.selectionActive = &selectionActive;
    c.caretRect = &caretRect;
    c.magnifier = &magnifier;
    c.language = grammarFor(Language::yaml);
    c.textStyle = rigTextStyle();
    c.innerPadding = std::move(padding);
    c.lineWrap = wrap;
    return c;
  }

  void show() {
    host.resize(1000, 1000);
    host.show();
  }

  // One paint of the whole viewport.
  void paint() {
    viewport.ensureLayout();
    QPixmap target(viewport.size());
    QPainter p(&target);
    field->paintField(p, QPointF(0, 0));
  }
};

}  // namespace quorvex::editor_test
