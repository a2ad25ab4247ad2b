// Shared by the editor view benchmarks: a widget application on the
// offscreen platform, the native library, and a field over a document.
#pragma once

#include "app/editor/view/code_field.h"
#include "app/editor/view/code_viewport.h"
#include "app/models/enums.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "bench/editor/bench_support.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include <cstdlib>
#include <memory>

namespace quorvex::editor_bench {

inline void viewReady() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(argc, argv);
  if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
}

struct BenchField {
  CodeForgeController controller;
  ui::ScrollController vertical, horizontal;
  ui::AnimationController blink, flash;
  ui::ValueNotifier<bool> active{false};
  CaretRectNotifier caretRect;
  MagnifierNotifier magnifier;
  CodeViewport viewport{&vertical, &horizontal};
  CodeField* field = nullptr;
  QPixmap target{800, 1008};

  explicit BenchField(const Rope& rope, QSize size = QSize(800, 1008)) {
    CodeForgeDocument doc(rope.snapshot(), std::nullopt);
    controller.load(doc);
    doc.dispose();
    viewport.resize(size);
    target = QPixmap(size);
    CodeFieldConfig c;
    c.controller = &controller;
    c.verticalScroll = &vertical;
    c.horizontalScroll = &horizontal;
    c.caretBlink = &blink;
    c.lineHighlight = &flash;
    c.selectionActive = &active;
    c.caretRect = &caretRect;
    c.magnifier = &magnifier;
    c.language = grammarFor(Language::yaml);
    auto style = std::make_shared<ui::TextStyle>();
    style->fontFamily = QStringLiteral("DejaVu Sans Mono");
    style->fontSize = 14;
    c.textStyle = style;
    field = new CodeField(std::move(c), &viewport);
  }

  void paint() {
    viewport.ensureLayout();
    QPainter p(&target);
    field->paintField(p, QPointF(0, 0));
  }
};

}  // namespace quorvex::editor_bench
