// Probes the editor model from the shell.
//   editor_tool roundtrip IN OUT   opens IN as the editor does and writes
//                                  the document's UTF-8 bytes to OUT
// A failure prints "error: <message>" and exits with status 1.
#include "app/common/task_wait.h"
#include "app/editor/code_forge_controller.h"
#include "app/editor/code_forge_document.h"
#include "app/native/native_lib.h"

#include <QCoreApplication>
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

int run(const QStringList& args) {
  if (args.size() != 4 || args[1] != QStringLiteral("roundtrip")) {
    std::cerr << "usage: editor_tool roundtrip IN OUT\n";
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
  QCoreApplication app(argc, argv);
  try {
    return quorvex::run(QCoreApplication::arguments());
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}
