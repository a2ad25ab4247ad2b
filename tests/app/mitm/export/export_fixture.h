// Exchange fixtures of the export tests: {"exchange", "request",
// "response", "version"} as qv-devtool mitm reads them.
#pragma once

#include "app/mitm/mitm_export.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <string>
#include <vector>

namespace quorvex::mitm_export_test {

inline QString fixtureDir() { return qEnvironmentVariable("QV_SOURCE_DIR") + "/tests/app/mitm/export/fixtures"; }

inline std::string readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

inline std::optional<MitmBody> bodyAt(const Json& fixture, const char* key) {
  const auto it = fixture.find(key);
  if (it == fixture.end() || it->is_null()) return std::nullopt;
  return MitmBody::fromJson(*it);
}

struct ExchangeSample {
  QString name;  // file name without ".json"
  MitmHarInput input;
};

// Every fixture but the deliberately broken ones ("bad_*").
inline std::vector<ExchangeSample> exchangeSamples() {
  std::vector<ExchangeSample> out;
  const QStringList files = QDir(fixtureDir()).entryList({"*.json"}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    if (file.startsWith("bad_")) continue;
    const Json j = Json::parse(readFile(fixtureDir() + "/" + file));
    ExchangeSample s;
    s.name = file.chopped(5);
    s.input.exchange = MitmExchange::fromJson(j.at("exchange"));
    s.input.request = bodyAt(j, "request");
    s.input.response = bodyAt(j, "response");
    s.input.version = j.value("version", "");
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace quorvex::mitm_export_test
