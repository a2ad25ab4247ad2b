/*
 * Checks the tasks that read files, encode logs and YAML, and parse configurations, by waiting for
 * each result. Errors raised inside a task must come out of waitFor.
 */
#include "app/providers/actions/background_tasks.h"

#include "app/common/task_wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace quorvex;

namespace {

TEST(BackgroundTasks, ReadTextFile) {
  QTemporaryDir dir;
  const std::string missing = dir.filePath("none.js").toStdString();
  EXPECT_EQ(waitFor(readTextFileTask(missing)), std::nullopt) << "a missing file is not a failure";
  const QString good = dir.filePath("good.js");
  QFile g(good);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  // The last two bytes are one UTF-8 character, which must come back unchanged.
  g.write("main = (c) => c; // \xc3\xa9");
  g.close();
  EXPECT_EQ(waitFor(readTextFileTask(good.toStdString())), "main = (c) => c; // \xc3\xa9");
  const QString bad = dir.filePath("bad.js");
  QFile b(bad);
  ASSERT_TRUE(b.open(QIODevice::WriteOnly));
  // The byte 0xff never occurs in UTF-8, so this file exists but cannot be decoded, and unlike a
  // missing file it must throw.
  b.write("\xff\xfe bad");
  b.close();
  EXPECT_THROW(waitFor(readTextFileTask(bad.toStdString())), FormatException);
}

TEST(BackgroundTasks, EncodeLogsAndYaml) {
  EXPECT_EQ(waitFor(encodeLogsTask({})), "");
  Log one;
  one.logLevel = LogLevel::info;
  one.payload = "hello";
  one.dateTime = "2026-12-15 08:00:00";
  EXPECT_EQ(waitFor(encodeLogsTask({one})), "Log(logLevel: LogLevel.info, payload: hello, dateTime: 2026-12-15 08:00:00)");
  // The first newline sits right after the first entry, so entries are joined by a newline with
  // nothing before it.
  EXPECT_EQ(waitFor(encodeLogsTask({one, one})).find('\n'), waitFor(encodeLogsTask({one})).size());
  EXPECT_EQ(waitFor(encodeYamlTask(Json::parse(R"({"proxies":[]})"))), "proxies: []\n");
}

TEST(BackgroundTasks, DirarConfigFromAMapAndItsFailure) {
  const auto config = waitFor(dirarConfigTask(Json::parse(R"({"proxies":[],"proxy-groups":[],"rules":["MATCH,DIRECT"]})")));
  ASSERT_EQ(config.rules.size(), 1u);
  EXPECT_EQ(config.rules[0].rawValue(), "MATCH,DIRECT");
  EXPECT_ANY_THROW(waitFor(dirarConfigTask(Json::parse(R"({"proxy-groups":"not a list"})"))));
}

}  // namespace
