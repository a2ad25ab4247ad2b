// Probes the editor from the shell.
//   editor_tool roundtrip IN OUT   opens IN as the editor does and writes
//                                  the document's UTF-8 bytes to OUT
//   editor_tool show FILE --screenshot OUT [--size WxH] [--wrap]
//                    [--select L:C-L:C] [--find TEXT] [--end]
//                                  lays FILE out in a code field with the
//                                  grammar of its extension (YAML
//                                  otherwise) and writes a PNG; --select
//                                  selects from one line:column to another
//                                  (both 1-based), --find highlights the
//                                  matches of TEXT (the first one current),
//                                  --end scrolls to the far end (right, or
//                                  bottom when wrapped) where the cut
//                                  marker of a long line shows
//                    [--caret L:C] [--compose TEXT]
//                                  --caret puts the caret at a line:column,
//                                  --compose shows TEXT as an input method's
//                                  composition at the caret (drawn over the
//                                  line, not in the document)
// A failure prints "error: <message>" and exits with status 1.
#include "app/common/task_wait.h"
#include "app/editor/code_forge_controller.h"
#include "app/editor/code_forge_document.h"
#include "app/editor/find_controller.h"
#include "app/editor/text_input.h"
#include "app/editor/text_offsets.h"
#include "app/editor/view/code_field.h"
#include "app/editor/view/code_viewport.h"
#include "app/native/native_lib.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

namespace quorvex {
namespace {

Task<QByteArray> roundTrip(QString in) {
  auto opening = CodeForgeDocument::openFile(in);
  CodeForgeDocument document = co_await opening;
  CodeForgeController controller;
  controller.load(document);
  document.dispose();
  auto reading = controller.readBytes();
  co_return co_await reading;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    throw std::runtime_error("cannot write " + path.toStdString() + ": " + out.errorString().toStdString());
  }
}

Task<void> openInto(QString path, CodeForgeController* controller) {
  auto opening = CodeForgeDocument::openFile(path);
  CodeForgeDocument document = co_await opening;
  controller->load(document);
  document.dispose();
}

// The light colours of the app's code editor.
EditorThemePtr toolTheme() {
  auto theme = std::make_shared<EditorTheme>();
  auto set = [&](std::initializer_list<const char*> names, ui::Argb argb, bool italic = false) {
    for (const char* n : names) {
      HighlightStyle s;
      s.color = ui::Color::fromArgb(argb);
      if (italic) s.italic = true;
      (*theme)[QString::fromLatin1(n)] = s;
    }
  };
  set({"comment", "quote"}, 0xFFA0A1A7, true);
  set({"doctag", "keyword", "formula"}, 0xFFA626A4);
  set({"section", "name", "selector-tag", "deletion", "subst", "attr", "property"}, 0xFFE45649);
  set({"literal"}, 0xFF0184BB);
  set({"string", "regexp", "addition", "attribute", "meta-string"}, 0xFF50A14F);
  set({"variable", "template-variable", "type", "number"}, 0xFF986801);
  set({"symbol", "bullet", "link", "meta", "selector-id", "title", "title.function"}, 0xFF4078F2);
  set({"built_in"}, 0xFFC18401);
  HighlightStyle root;
  root.color = ui::Color::fromArgb(0xFF1B1B1F);
  root.backgroundColor = ui::Color::fromArgb(0xFFFBF8FD);
  (*theme)[QStringLiteral("root")] = root;
  return theme;
}

// "L:C" (1-based) to a document offset, clamped into its line.
std::int64_t offsetAt(CodeForgeController& controller, const QString& spec, const std::string& option = "--select") {
  const QStringList lc = spec.split(u':');
  bool okLine = false, okColumn = false;
  const std::int64_t line = lc.size() == 2 ? lc[0].toLongLong(&okLine) : 0;
  const std::int64_t column = lc.size() == 2 ? lc[1].toLongLong(&okColumn) : 0;
  if (!okLine || !okColumn || line < 1 || column < 1) {
    throw std::runtime_error("bad " + option + " position " + spec.toStdString() + ", want LINE:COLUMN from 1");
  }
  if (line > controller.lineCount()) {
    throw std::runtime_error(option + " line " + std::to_string(line) + " is past the last line");
  }
  const std::int64_t start = controller.getLineStartOffset(line - 1);
  const std::int64_t length = scalarLength(controller.getLineText(line - 1));
  return start + std::min(column - 1, length);
}

int show(const QStringList& args) {
  QString file, out, select, query, caret, compose;
  QSize size(800, 600);
  bool wrap = false;
  bool toEnd = false;
  for (int i = 2; i < args.size(); ++i) {
    if (args[i] == u"--screenshot" && i + 1 < args.size()) {
      out = args[++i];
    } else if (args[i] == u"--size" && i + 1 < args.size()) {
      const QStringList wh = args[++i].split(u'x');
      if (wh.size() != 2 || wh[0].toInt() <= 0 || wh[1].toInt() <= 0) throw std::runtime_error("bad --size, want WxH");
      size = QSize(wh[0].toInt(), wh[1].toInt());
    } else if (args[i] == u"--wrap") {
      wrap = true;
    } else if (args[i] == u"--end") {
      toEnd = true;
    } else if (args[i] == u"--select" && i + 1 < args.size()) {
      select = args[++i];
    } else if (args[i] == u"--find" && i + 1 < args.size()) {
      query = args[++i];
    } else if (args[i] == u"--caret" && i + 1 < args.size()) {
      caret = args[++i];
    } else if (args[i] == u"--compose" && i + 1 < args.size()) {
      compose = args[++i];
    } else if (file.isEmpty()) {
      file = args[i];
    } else {
      throw std::runtime_error("unexpected argument " + args[i].toStdString());
    }
  }
  if (file.isEmpty() || out.isEmpty()) {
    std::cerr << "usage: editor_tool show FILE --screenshot OUT [--size WxH] [--wrap] [--select L:C-L:C] "
                 "[--find TEXT] [--end] [--caret L:C] [--compose TEXT]\n";
    return 2;
  }
  CodeForgeController controller;
  waitFor(openInto(file, &controller), std::chrono::minutes(10));
  std::optional<TextSelection> selection;
  if (!select.isEmpty()) {
    const QStringList ends = select.split(u'-');
    if (ends.size() != 2) throw std::runtime_error("bad --select, want L:C-L:C");
    selection = TextSelection{offsetAt(controller, ends[0]), offsetAt(controller, ends[1])};
  }
  FindController find(controller);
  if (!query.isEmpty()) {
    find.setActive(true);
    find.find(query, false);
    waitFor(find.searchIdle(), std::chrono::minutes(2));
  }
  if (selection) controller.setSelection(*selection);
  if (!caret.isEmpty()) controller.setSelection(TextSelection::collapsed(offsetAt(controller, caret, "--caret")));
  if (!compose.isEmpty()) {
    // What an input method sends when it starts composing at the caret.
    const EditingValue shown = controller.currentEditingValue();
    const std::int64_t at = shown.selection.extentOffset;
    const std::int64_t end = at + compose.size();
    controller.updateEditingValueWithDeltas(
        {TextDelta::insertion(shown.text, at, compose, TextSelection::collapsed(end), TextRange{at, end})});
  }
  ui::ScrollController vertical, horizontal;
  ui::AnimationController blink, flash;
  ui::ValueNotifier<bool> selectionActive(false);
  CaretRectNotifier caretRect;
  MagnifierNotifier magnifier;
  // Last: its field goes first, while what the field holds still exists.
  CodeViewport viewport(&vertical, &horizontal);
  viewport.resize(size);
  viewport.setLineWrap(wrap);
  CodeFieldConfig config;
  config.controller = &controller;
  config.verticalScroll = &vertical;
  config.horizontalScroll = &horizontal;
  config.caretBlink = &blink;
  config.lineHighlight = &flash;
  config.selectionActive = &selectionActive;
  config.caretRect = &caretRect;
  config.magnifier = &magnifier;
  config.editorTheme = toolTheme();
  config.language = grammarForExtension(QFileInfo(file).suffix());
  auto style = std::make_shared<ui::TextStyle>();
  style->fontFamily = QStringLiteral("JetBrains Mono");
  style->fontFamilyFallback = QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")};
  style->fontSize = 14;
  config.textStyle = style;
  config.innerPadding = std::make_shared<const EdgeInsets>(EdgeInsets{8, 8, 8, 8});
  config.lineWrap = wrap;
  config.selectionStyle = std::make_shared<const CodeSelectionStyle>(
      CodeSelectionStyle{std::nullopt, ui::Color::fromArgb(0x6E2195F3)});
  auto* field = new CodeField(std::move(config), &viewport);
  viewport.show();
  viewport.ensureLayout();
  if (toEnd) {
    if (wrap) {
      viewport.jumpVertical(viewport.verticalPosition().maxScrollExtent());
    } else {
      viewport.jumpHorizontal(viewport.horizontalPosition().maxScrollExtent());
    }
    viewport.ensureLayout();
  }
  (void)viewport.grab();  // the first paint asks for the visible lines' highlighting
  waitFor(field->highlightsSettled(), std::chrono::minutes(2));
  QCoreApplication::processEvents();
  viewport.ensureLayout();
  const QImage image = viewport.grab().toImage();
  QSaveFile target(out);
  if (!target.open(QIODevice::WriteOnly) || !image.save(&target, "PNG") || !target.commit()) {
    throw std::runtime_error("cannot write " + out.toStdString() + ": " + target.errorString().toStdString());
  }
  return 0;
}

int run(const QStringList& args) {
  if (args.size() >= 2 && args[1] == QStringLiteral("show")) {
    waitFor(NativeLib::instance().init());
    return show(args);
  }
  if (args.size() != 4 || args[1] != QStringLiteral("roundtrip")) {
    std::cerr << "usage: editor_tool roundtrip IN OUT | show FILE --screenshot OUT [--size WxH] [--wrap] "
                 "[--select L:C-L:C] [--find TEXT] [--end] [--caret L:C] [--compose TEXT]\n";
    return 2;
  }
  waitFor(NativeLib::instance().init());
  const QByteArray bytes = waitFor(roundTrip(args[2]), std::chrono::minutes(10));
  writeFile(args[3], bytes);
  return 0;
}

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) {
  // Pictures need no screen: without a display the offscreen platform serves.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  try {
    return quorvex::run(QCoreApplication::arguments());
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}
