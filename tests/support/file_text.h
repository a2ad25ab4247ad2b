// Whole-file reads for tests; a file that cannot be read reads as "<missing>".
#pragma once

#include <QFile>
#include <QString>

#include <string>

namespace quorvex::testing {

inline std::string readFileText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}

}  // namespace quorvex::testing
