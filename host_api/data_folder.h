// Where an installation keeps its files, as both sides find it: the runner
// (one window per data folder, the app library under it) and the app (its
// settings, profiles and database). Header only, like the rest of the
// interface, so the two cannot drift apart.
#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quorvex {

// <base>/com.ostrel/Quorvex_Vimo; the home folder stands in for a base the
// platform has none of.
inline std::string productFolderUnder(QStandardPaths::StandardLocation base) {
  QString root = QStandardPaths::writableLocation(base);
  if (root.isEmpty()) root = QDir::homePath();
  return (std::filesystem::path(root.toStdString()) / "com.ostrel" / "Quorvex_Vimo").string();
}

// The data folder: QUORVEX_DATA_HOME when set and not empty (tests and
// portable set-ups), else the product folder under the generic data
// location. As written: neither made absolute nor created.
inline std::string dataHomeFolder() {
  if (const char* home = std::getenv("QUORVEX_DATA_HOME"); home && *home) return home;
  return productFolderUnder(QStandardPaths::GenericDataLocation);
}

}  // namespace quorvex
