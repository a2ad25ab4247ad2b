// The app's one way to the desktop's file dialogs (the runner's
// "file_selector" plugin, QFileDialog there): open a file, save bytes, save a
// prepared file, and read a profile link from a QR code in a picture. Every
// dialog starts in the downloads folder.
#pragma once

#include "app/common/task.h"
#include "app/manager/plugin_channel.h"

#include <QImage>
#include <QVariant>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

struct PickedFile {
  QString name;
  QString path;
  bool operator==(const PickedFile&) const = default;
};
// The file's bytes, read off the loop.
Task<std::string> readBytes(const PickedFile& file);

// Qt's name filters as the file selector's type groups (label, extensions);
// groups that take every file are left out.
QVariantList acceptedTypeGroupsOf(const QString& filter);

// The texts of every QR code in the picture, in the order found.
std::vector<QString> qrCodeTexts(const QImage& image);

class Picker {
 public:
  // `downloads` gives the starting folder (the app path's downloads by default).
  explicit Picker(PluginChannel channel, std::function<Task<std::string>()> downloads = {});

  // None when cancelled. `startFolder` empty: the downloads folder; `filter`
  // as Qt's name filters ("Images (*.png *.jpg);;Text (*.txt)"), empty: any.
  Task<std::optional<PickedFile>> pickerFile(QString startFolder = {}, QString filter = {});
  // The chosen path, written with the bytes; none when cancelled.
  Task<std::optional<QString>> saveFile(QString fileName, std::string bytes);
  // Offers the file's content (an empty file when it is missing) and removes
  // it afterwards, also when cancelled.
  Task<std::optional<QString>> saveFileWithPath(QString fileName, QString sourcePath);
  // The texts of the QR codes in a chosen picture (empty when it holds none
  // or is no picture); none when none was chosen.
  Task<std::optional<std::vector<QString>>> pickImageQrCodes();
  // The profile link of the chosen picture; none when none was chosen. A
  // picture without such a code fails with the localised "Please upload a
  // valid QR code".
  Task<std::optional<QString>> pickerConfigQRCode();

 private:
  Task<QString> startFolder();
  Task<std::optional<QString>> savePath(QString fileName);

  PluginChannel channel_;
  std::function<Task<std::string>()> downloads_;
};

Picker& picker();

}  // namespace quorvex
