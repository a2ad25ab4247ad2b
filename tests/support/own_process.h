// A test that starts the whole app runs in a process of its own: the
// native library and the app's start-up (its folders, its database, its
// core, the process-wide services) run once a process. Under ctest each
// such test is a process already; a run of the whole program, or a
// repeated one, hands each to a child process of this program that runs it
// alone, and takes the child's result as its own. Such a test begins with
// QV_OWN_PROCESS(); a fixture that starts the app in SetUp starts nothing
// unless runsHere(). Tests of a suite that share one start say so
// (QV_OWN_PROCESS("Suite")): a run of that suite alone, once, stays here.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace quorvex::testing_support {

// Set in the child to the one test it runs here ("Suite.Name"). Any other
// test of that process, or of a process that only inherited the variable,
// still gets a child of its own: two app starts never meet in one process.
inline constexpr const char* kOwnProcessVariable = "QV_OWN_PROCESS";

inline bool runsHere(const char* sharedSuite = nullptr) {
  const QByteArray named = qgetenv(kOwnProcessVariable);
  if (!named.isEmpty()) {
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
      return named == QByteArray(info->test_suite_name()) + '.' + info->name();
    // A suite's own set-up, before its tests: the named one is of the suite.
    return sharedSuite && named.startsWith(QByteArray(sharedSuite) + '.');
  }
  const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
  if (GTEST_FLAG_GET(repeat) != 1) return false;
  if (unit->test_to_run_count() == 1) return true;
  if (!sharedSuite) return false;
  for (int i = 0; i < unit->total_test_suite_count(); ++i) {
    const ::testing::TestSuite* suite = unit->GetTestSuite(i);
    if (std::string(suite->name()) == sharedSuite) return suite->test_to_run_count() == unit->test_to_run_count();
  }
  return false;
}

inline void runInOwnProcess() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString name = QString::fromUtf8(info->test_suite_name()) + '.' + QString::fromUtf8(info->name());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kOwnProcessVariable), name);
  // The child's test main makes its own runtime and app folders, as any
  // test process does, instead of reusing what earlier tests here pointed at.
  for (const char* dir : {"XDG_RUNTIME_DIR", "QUORVEX_DATA_HOME", "QUORVEX_CACHE_HOME", "QUORVEX_TEMP_DIR",
                          "QUORVEX_DOWNLOAD_DIR", "QUORVEX_SYSTEM_ROOT"})
    env.remove(QString::fromLatin1(dir));
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + name, QStringLiteral("--gtest_repeat=1"),
                                                       QStringLiteral("--gtest_also_run_disabled_tests")});
  constexpr int kLimitMs = 240000;
  const bool ended = child.waitForStarted(10000) && child.waitForFinished(kLimitMs);
  if (!ended) {
    child.kill();
    child.waitForFinished(5000);
  }
  const QByteArray out = child.readAll();
  for (const QByteArray& line : out.split('\n')) std::printf("  %s\n", line.constData());
  std::fflush(stdout);
  const QByteArray named = ' ' + name.toUtf8() + ' ';
  if (!ended) {
    ADD_FAILURE() << "its own process did not end within " << kLimitMs / 1000 << " s";
  } else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
    ADD_FAILURE() << "failed in its own process (exit status " << child.exitStatus() << ", code " << child.exitCode()
                  << "): its output is above";
  } else if (out.contains("[  SKIPPED ]" + named)) {
    GTEST_SKIP() << "skipped in its own process: its output is above";
  } else if (!out.contains("[       OK ]" + named)) {
    ADD_FAILURE() << "did not run in its own process: its output is above";
  }
}

}  // namespace quorvex::testing_support

// The first line of a test that starts the whole app (or shares the start
// of the suite named).
#define QV_OWN_PROCESS(...)                                    \
  do {                                                         \
    if (!::quorvex::testing_support::runsHere(__VA_ARGS__)) {  \
      ::quorvex::testing_support::runInOwnProcess();           \
      return;                                                  \
    }                                                          \
  } while (false)
