// Probes the editor from the shell.
//   editor_tool roundtrip IN OUT   opens IN as the editor does and writes
//                                  the document's UTF-8 bytes to OUT
//   editor_tool show FILE --screenshot OUT [--size WxH] [--wrap]
//                    [--select L:C-L:C] [--find TEXT] [--end]
//                    [--fold LINE[,LINE...]]
//                                  lays FILE out in a code field with the
//                                  grammar of its extension (YAML
//                                  otherwise) and writes a PNG; --select
//                                  selects from one line:column to another
//                                  (both 1-based), --find highlights the
//                                  matches of TEXT (the first one current),
//                                  --end scrolls to the far end (right, or
//                                  bottom when wrapped) where the cut
//                                  marker of a long line shows; --fold
//                                  folds the blocks opened on the given
//                                  1-based lines, in that order;
//                    [--caret L:C] [--compose TEXT]
//                                  --caret puts the caret at a line:column,
//                                  --compose shows TEXT as an input method's
//                                  composition at the caret (drawn over the
//                                  line, not in the document)
//   editor_tool show FILE --type TEXT --at LINE:COL --screenshot OUT
//                    [--size WxH] [--theme light|dark]
//                                  types TEXT at LINE:COL (1-based) in
//                                  the editing component with the
//                                  completion of the file's language,
//                                  waits out the completion delay and
//                                  draws the suggestion popup, in the
//                                  app's colours of the given brightness
// A failure prints "error: <message>" and exits with status 1.
#include "app/common/task_wait.h"
#include "app/editor/code_forge_controller.h"
#include "app/editor/code_forge_document.h"
#include "app/editor/find_controller.h"
#include "app/editor/text_input.h"
#include "app/editor/text_offsets.h"
#include "app/editor/view/code_field.h"
#include "app/editor/view/code_editor.h"
#include "app/editor/view/code_viewport.h"
#include "app/features/editor/completion_ranking.h"
#include "app/models/enums.h"
#include "app/pages/editor/editor_completion_popup.h"
#include "app/pages/editor/editor_styles.h"
#include "app/native/native_lib.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/theme.h"

#include <QApplication>
#include <QElapsedTimer>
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
std::int64_t offsetAt(CodeForgeController& controller, const QString& position, const std::string& option = "--select") {
  const QStringList lc = position.split(u':');
  bool okLine = false, okColumn = false;
  const std::int64_t line = lc.size() == 2 ? lc[0].toLongLong(&okLine) : 0;
  const std::int64_t column = lc.size() == 2 ? lc[1].toLongLong(&okColumn) : 0;
  if (!okLine || !okColumn || line < 1 || column < 1) {
    throw std::runtime_error("bad " + option + " position " + position.toStdString() + ", want LINE:COLUMN from 1");
  }
  if (line > controller.lineCount()) {
    throw std::runtime_error(option + " line " + std::to_string(line) + " is past the last line");
  }
  const std::int64_t start = controller.getLineStartOffset(line - 1);
  const std::int64_t length = scalarLength(controller.getLineText(line - 1));
  return start + std::min(column - 1, length);
}

void savePng(const QImage& image, const QString& out) {
  QSaveFile target(out);
  if (!target.open(QIODevice::WriteOnly) || !image.save(&target, "PNG") || !target.commit()) {
    throw std::runtime_error("cannot write " + out.toStdString() + ": " + target.errorString().toStdString());
  }
}

void pumpFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Types `text` at `at` in the editing component, as keys would, and draws
// the editor with the completion popup that appears after the delay.
int showTyped(const QString& file, const QString& at, const QString& text, QSize size, ui::Brightness brightness,
              const QString& out) {
  CodeForgeController controller;
  waitFor(openInto(file, &controller), std::chrono::minutes(10));
  const QString suffix = QFileInfo(file).suffix().toLower();
  const Language language = suffix == u"js" ? Language::javaScript
                            : (suffix == u"yaml" || suffix == u"yml") ? Language::yaml
                                                                     : Language::text;
  std::unique_ptr<CompletionSource> source = editorCompletionSource(language, EditorSchema::config);
  controller.wordCompletion = true;
  if (source) controller.completionSource = [&source](const CodeForgeCompletionRequest& r) { return source->call(r); };
  FindController find(controller);
  ui::ScrollController vertical;
  auto style = std::make_shared<ui::TextStyle>();
  style->fontFamily = QStringLiteral("JetBrains Mono");
  style->fontFamilyFallback = QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")};
  style->fontSize = 14;
  CodeForgeConfig config;
  config.controller = &controller;
  config.findController = &find;
  config.verticalScrollController = &vertical;
  // The app's colours: the popup reads the scheme above it, the text the
  // highlight map made from that scheme.
  QWidget host;
  host.resize(size);
  const ui::ThemePtr appTheme = ui::ThemeData::make({.brightness = brightness});
  new ui::Theme(&host, appTheme);
  config.editorTheme = std::make_shared<const EditorTheme>(editorHighlightTheme(*appTheme->colorScheme(), language));
  config.language = grammarForExtension(suffix);
  config.textStyle = style;
  config.innerPadding = std::make_shared<const EdgeInsets>(EdgeInsets{8, 8, 16, 8});
  config.suggestionPopupBuilder = [style](CodeEditor&, const CodeForgeSuggestionDetails& d, QWidget* previous) {
    return buildEditorCompletionPopup(d, *style, previous);
  };
  auto* editorWidget = new CodeEditor(config, &host);
  CodeEditor& editor = *editorWidget;
  editor.resize(size);
  host.show();
  QApplication::setActiveWindow(&host);
  editor.field()->setFocus(Qt::OtherFocusReason);
  pumpFor(50);
  editor.viewport()->ensureLayout();
  const QStringList lc = at.split(u':');
  if (lc.size() != 2) throw std::runtime_error("bad --at, want LINE:COL");
  controller.setSelection(TextSelection::collapsed(offsetAt(controller, at)));
  for (const QChar ch : text) {
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    editor.handleKeyEvent(&key);
  }
  // The delay, the buffer's flush before it, and the words from the library.
  QElapsedTimer waited;
  waited.start();
  while (!controller.suggestions() && waited.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  pumpFor(100);
  if (!controller.suggestions()) std::cerr << "note: no suggestions for the typed text\n";
  (void)editor.grab();
  waitFor(editor.field()->highlightsSettled(), std::chrono::minutes(2));
  pumpFor(50);
  savePng(host.grab().toImage(), out);
  return 0;
}

int show(const QStringList& args) {
  QString file, out, select, query, folds, typed, typeAt, caret, compose;
  ui::Brightness brightness = ui::Brightness::light;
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
    } else if (args[i] == u"--fold" && i + 1 < args.size()) {
      folds = args[++i];
    } else if (args[i] == u"--type" && i + 1 < args.size()) {
      typed = args[++i];
    } else if (args[i] == u"--at" && i + 1 < args.size()) {
      typeAt = args[++i];
    } else if (args[i] == u"--theme" && i + 1 < args.size()) {
      const QString name = args[++i];
      if (name != u"light" && name != u"dark") throw std::runtime_error("bad --theme, want light or dark");
      brightness = name == u"dark" ? ui::Brightness::dark : ui::Brightness::light;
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
                 "[--find TEXT] [--end] [--fold LINE[,LINE...]] [--caret L:C] [--compose TEXT] "
                 "[--type TEXT --at L:C [--theme light|dark]]\n";
    return 2;
  }
  if (!typed.isEmpty()) return showTyped(file, typeAt.isEmpty() ? QStringLiteral("1:1") : typeAt, typed, size, brightness, out);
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
  if (!folds.isEmpty()) {
    for (const QString& part : folds.split(u',')) {
      bool ok = false;
      const std::int64_t line = part.trimmed().toLongLong(&ok);
      if (!ok || line < 1 || line > controller.lineCount()) {
        throw std::runtime_error("bad --fold line " + part.toStdString());
      }
      FoldRangePtr range = field->getOrComputeFoldRange(line - 1);
      // A large document has no ranges before its background computation.
      if (!range) range = field->computeFoldRangeForLine(line - 1);
      if (!range || !range->usable() || !field->toggleFold(range)) {
        throw std::runtime_error("no block opens on line " + std::to_string(line));
      }
    }
    viewport.ensureLayout();
  }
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
                 "[--select L:C-L:C] [--find TEXT] [--end] [--fold LINE[,LINE...]] [--caret L:C] [--compose TEXT] "
                 "[--type TEXT --at L:C [--theme light|dark]]\n";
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
