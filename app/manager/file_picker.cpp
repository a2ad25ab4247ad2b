#include "app/manager/file_picker.h"

#include <QRegularExpression>

#include "app/common/app_exception.h"
#include "app/common/app_path.h"
#include "app/common/file_helpers.h"
#include "app/l10n/app_localizations.h"
#include "app/net/app_links.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVariantList>

// Texts as UTF-8 (this zxing offers wide strings otherwise).
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include <ZXing/ReadBarcode.h>

namespace quorvex {

namespace {

std::optional<QString> pathOf(const QVariant& answer) {
  if (!answer.isValid() || answer.isNull()) return std::nullopt;
  QString path = answer.toString();
  if (path.startsWith(QLatin1String("file://"))) path = QUrl(path).toLocalFile();
  if (path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace

Task<std::string> readBytes(const PickedFile& file) {
  const QString path = file.path;
  return runInWorker([path] {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw AppException("cannot read " + path.toStdString() + ": " + f.errorString().toStdString());
    return f.readAll().toStdString();
  });
}

std::vector<QString> qrCodeTexts(const QImage& image) {
  std::vector<QString> out;
  if (image.isNull()) return out;
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  for (const auto& r : ZXing::ReadBarcodes(view, hints)) {
    if (r.isValid()) out.push_back(QString::fromStdString(r.text()));
  }
  return out;
}

Picker::Picker(PluginChannel channel, std::function<Task<std::string>()> downloads)
    : channel_(channel), downloads_(std::move(downloads)) {
  if (!downloads_) downloads_ = [] { return appPath().downloadDirPath(); };
}

Task<QString> Picker::startFolder() {
  auto folder = downloads_();
  co_return QString::fromStdString(co_await folder);
}

QVariantList acceptedTypeGroupsOf(const QString& filter) {
  static const QRegularExpression group(QStringLiteral("^\\s*(.*?)\\s*\\(([^()]*)\\)\\s*$"));
  QVariantList out;
  for (const QString& part : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch m = group.match(part);
    if (!m.hasMatch()) continue;
    QVariantList extensions;
    bool everything = false;
    for (const QString& pattern : m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      if (pattern == u"*" || pattern == u"*.*") everything = true;
      else if (pattern.startsWith(QStringLiteral("*.")) && pattern.size() > 2) extensions << pattern.mid(2);
    }
    // A group that takes every file narrows nothing.
    if (everything || extensions.isEmpty()) continue;
    out << QVariantMap{{"label", m.captured(1)}, {"extensions", extensions}};
  }
  return out;
}

Task<std::optional<PickedFile>> Picker::pickerFile(QString startIn, QString filter) {
  QString start = startIn;
  if (start.isEmpty()) {
    auto folder = startFolder();
    start = co_await folder;
  }
  QVariantMap args{{"initialDirectory", start}};
  const QVariantList groups = acceptedTypeGroupsOf(filter);
  if (!groups.isEmpty()) args.insert(QStringLiteral("acceptedTypeGroups"), groups);
  auto call = channel_.invoke(QStringLiteral("openFile"), args);
  const auto path = pathOf(co_await call);
  if (!path) co_return std::nullopt;
  co_return PickedFile{QFileInfo(*path).fileName(), *path};
}

Task<std::optional<QString>> Picker::savePath(QString fileName) {
  auto folder = startFolder();
  const QString start = co_await folder;
  auto call = channel_.invoke(QStringLiteral("getSavePath"), QVariantMap{{"initialDirectory", start}, {"suggestedName", fileName}});
  co_return pathOf(co_await call);
}

Task<std::optional<QString>> Picker::saveFile(QString fileName, std::string bytes) {
  auto choosing = savePath(fileName);
  const auto path = co_await choosing;
  if (!path) co_return std::nullopt;
  auto writing = safeWriteAsBytes(path->toStdString(), std::move(bytes));
  co_await writing;
  co_return path;
}

Task<std::optional<QString>> Picker::saveFileWithPath(QString fileName, QString sourcePath) {
  if (!QFile::exists(sourcePath)) {
    auto creating = safeWriteAsBytes(sourcePath.toStdString(), {});
    co_await creating;
  }
  auto reading = readBytes(PickedFile{QFileInfo(sourcePath).fileName(), sourcePath});
  std::string bytes = co_await reading;
  // A file prepared for the user alone (a backup) is saved the same way.
  const bool ownerOnly =
      !(QFileInfo(sourcePath).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
  std::optional<QString> chosen;
  std::exception_ptr failure;
  try {
    auto choosing = savePath(fileName);
    chosen = co_await choosing;
    if (chosen) {
      if (ownerOnly) makeOwnerOnlyFile(chosen->toStdString());
      auto writing = safeWriteAsBytes(chosen->toStdString(), std::move(bytes));
      co_await writing;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // The prepared file goes whatever the user chose.
  auto removing = safeDelete(sourcePath.toStdString());
  co_await removing;
  if (failure) std::rethrow_exception(failure);
  co_return chosen;
}

Task<std::optional<std::vector<QString>>> Picker::pickImageQrCodes() {
  auto folder = startFolder();
  const QString start = co_await folder;
  const QVariantList images{QVariantMap{{"label", "Images"},
                                        {"extensions", QVariantList{"png", "jpg", "jpeg", "bmp", "gif", "webp"}}}};
  auto call = channel_.invoke(QStringLiteral("openFile"), QVariantMap{{"initialDirectory", start}, {"acceptedTypeGroups", images}});
  const auto path = pathOf(co_await call);
  if (!path) co_return std::nullopt;
  const QString file = *path;
  auto decoding = runInWorker([file] { return qrCodeTexts(QImage(file)); });
  co_return co_await decoding;
}

Task<std::optional<QString>> Picker::pickerConfigQRCode() {
  auto scanning = pickImageQrCodes();
  const std::optional<std::vector<QString>> texts = co_await scanning;
  if (!texts) co_return std::nullopt;
  if (auto url = profileUrlFromQrCodes(*texts)) co_return url;
  throw MessageException(currentAppLocalizations().pleaseUploadValidQrcode().toStdString());
}

Picker& picker() {
  static Picker instance(pluginChannel(QStringLiteral("file_selector")));
  return instance;
}

}  // namespace quorvex
