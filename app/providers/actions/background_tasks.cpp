/*
 * Moves each argument into the closure it hands to the worker, so a running job does not depend on
 * anything the caller may free meanwhile.
 */
#include "app/providers/actions/background_tasks.h"

#include "app/common/app_exception.h"
#include "app/models/yaml_io.h"
#include "app/providers/state/record_buffers.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace quorvex {

Task<DirarConfig> dirarConfigTask(Json config) {
  return runInWorker([config = std::move(config)] { return DirarConfig::fromJson(config); });
}

Task<std::optional<std::string>> readTextFileTask(std::string path) {
  return runInWorker([path = std::move(path)]() -> std::optional<std::string> {
    const QString name = QString::fromStdString(path);
    // A missing path and a folder both count as no file; a file that is there but cannot be opened
    // throws instead.
    if (!QFileInfo(name).isFile()) return std::nullopt;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) throw FormatException("Cannot read " + path + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Building the QString is what runs the decoder, so hasError() means something only after it.
    // Stateless makes a sequence cut off at the end an error too. The decoded text is dropped and
    // the raw bytes go back unchanged.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw FormatException("Not UTF-8 text: " + path);
    return bytes.toStdString();
  });
}

Task<std::string> encodeYamlTask(Json value) {
  return runInWorker([value = std::move(value)] { return yaml::writeYaml(value); });
}

Task<std::string> encodeLogsTask(std::vector<Log> logs) {
  return runInWorker([logs = std::move(logs)] { return state::logsExportText(logs); });
}

}  // namespace quorvex
