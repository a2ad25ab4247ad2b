// Dialect samples read against their checked-in JSON. Set
// QV_MITM_WRITE_FIXTURES=1 to rewrite the JSON after a deliberate change
// (and review the diff).
#include "app/mitm/mitm_module.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <set>

namespace quorvex {
namespace {

QString fixtureDir() { return qEnvironmentVariable("QV_SOURCE_DIR") + "/tests/app/mitm/fixtures"; }

std::string fileText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

TextMap textMap(const Json& object) {
  TextMap out;
  if (object.is_object())
    for (const auto& [k, v] : object.items()) out.set(k, v.get<std::string>());
  return out;
}

struct Sample {
  QString path;
  MitmModuleContent content;
};

std::vector<Sample> readSamples() {
  std::vector<Sample> out;
  QDirIterator it(fixtureDir(), QDir::Files, QDirIterator::Subdirectories);
  QStringList paths;
  while (it.hasNext()) paths << it.next();
  paths.sort();
  for (const QString& path : paths) {
    if (path.endsWith(".json")) continue;
    const std::string inputsText = fileText(path + ".inputs.json");
    const Json inputs = inputsText.empty() ? Json::object() : Json::parse(inputsText);
    out.push_back({path, parseMitmModule(fileText(path), textMap(inputs.value("values", Json::object())),
                                         textMap(inputs.value("resources", Json::object())))});
  }
  return out;
}

TEST(MitmModuleFixtures, EverySampleReadsAsItsCheckedInJson) {
  const std::vector<Sample> samples = readSamples();
  ASSERT_GE(samples.size(), 10u);
  const bool write = qEnvironmentVariableIsSet("QV_MITM_WRITE_FIXTURES");
  for (const Sample& s : samples) {
    const std::string got = s.content.toJson().dump(2) + "\n";
    const QString expectedPath = s.path + ".json";
    if (write) {
      QFile f(expectedPath);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(QByteArray::fromStdString(got));
      continue;
    }
    EXPECT_EQ(got, fileText(expectedPath)) << s.path.toStdString();
    // The JSON form is the record's own codec: it reads back to the same content.
    EXPECT_EQ(MitmModuleContent::fromJson(s.content.toJson()), s.content) << s.path.toStdString();
  }
}

TEST(MitmModuleFixtures, SamplesProduceEverySkipReason) {
  std::set<MitmModuleSkipReason> seen;
  for (const Sample& s : readSamples())
    for (const MitmModuleSkip& skip : s.content.skipped) seen.insert(skip.reason);
  for (MitmModuleSkipReason reason : enumValues<MitmModuleSkipReason>())
    EXPECT_TRUE(seen.count(reason)) << enumName(reason);
}

TEST(MitmModuleFixtures, EmptinessOfTheDialectSamples) {
  for (const Sample& s : readSamples()) {
    const QString name = QFileInfo(s.path).fileName();
    const bool empty = name == "name_only.txt" || name == "yaml_without_keys.txt" || name == "malformed_yaml.txt";
    EXPECT_EQ(s.content.isEmpty(), empty) << name.toStdString();
  }
}

}  // namespace
}  // namespace quorvex
