// A test program killed mid-run (a time-out, a kill) takes with it what it
// started, a process detached from it included, and its runtime folder; and
// tests that start the whole app each run in a process of their own, even
// where the run inherited the own-process variable.
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

#include "tests/support/own_process.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr const char* kPidFile = "QV_LIFE_TEST_PID_FILE";

// Gone, or a zombie that nobody reaps (as under a container's first process).
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close == std::string::npos || line.compare(close + 2, 1, "Z") == 0;
}

// The child's part: starts a process detached as a service is (its own
// session, its parent gone), names it and its runtime folder, and waits to
// be killed.
TEST(TestLife, ChildStartsADetachedProcess) {
  const char* file = std::getenv(kPidFile);
  if (!file) GTEST_SKIP() << "run by WhatATestStartsEndsWithItsKill";
  const pid_t middle = ::fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    ::setsid();
    const pid_t daemon = ::fork();
    if (daemon == 0) {
      ::execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::ofstream(std::string(file) + ".tmp") << daemon << "\n" << std::getenv("XDG_RUNTIME_DIR") << "\n";
    std::filesystem::rename(std::string(file) + ".tmp", file);
    ::_exit(0);
  }
  for (;;) std::this_thread::sleep_for(1s);
}

TEST(TestLife, WhatATestStartsEndsWithItsKill) {
  const auto file = std::filesystem::temp_directory_path() / ("qv-life-" + std::to_string(::getpid()));
  std::filesystem::remove(file);
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kPidFile, QString::fromStdString(file.string()));
  // The child's own runtime folder, not this one's.
  env.remove("XDG_RUNTIME_DIR");
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TestLife.ChildStartsADetachedProcess"});
  ASSERT_TRUE(child.waitForStarted(10000));
  for (int i = 0; i < 300 && !std::filesystem::exists(file); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(std::filesystem::exists(file)) << "the child named no process within 15 s";
  pid_t daemon = 0;
  std::string runtime;
  {
    std::ifstream in(file);
    in >> daemon >> runtime;
  }
  std::filesystem::remove(file);
  ASSERT_GT(daemon, 1);
  EXPECT_FALSE(ended(daemon)) << "the detached process runs while the child does";
  EXPECT_TRUE(std::filesystem::is_directory(runtime)) << runtime;
  child.kill();
  ASSERT_TRUE(child.waitForFinished(10000));
  bool gone = false;
  for (int i = 0; i < 100 && !(gone = ended(daemon)); ++i) std::this_thread::sleep_for(50ms);
  if (!gone) ::kill(daemon, SIGKILL);
  EXPECT_TRUE(gone) << "the detached process outlived the killed test program by 5 s";
  bool removed = false;
  for (int i = 0; i < 100 && !(removed = !std::filesystem::exists(runtime)); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(removed) << runtime << " is left behind";
}

constexpr const char* kPidList = "QV_LIFE_TEST_PID_LIST";

// Stand-ins for two tests that start the app: each notes the process it ran in.
class OwnProcessChild : public ::testing::TestWithParam<int> {};
TEST_P(OwnProcessChild, NotesItsProcess) {
  if (!std::getenv(kPidList)) GTEST_SKIP() << "run by TwoAppTestsNeverShareAProcess";
  QV_OWN_PROCESS();
  std::ofstream(std::getenv(kPidList), std::ios::app) << ::getpid() << "\n";
}
INSTANTIATE_TEST_SUITE_P(Two, OwnProcessChild, ::testing::Values(1, 2));

TEST(TestLife, TwoAppTestsNeverShareAProcess) {
  const auto file = std::filesystem::temp_directory_path() / ("qv-own-" + std::to_string(::getpid()));
  std::filesystem::remove(file);
  // As from a run inside another test's own process, and as a child gets it.
  for (const char* inherited : {"1", "Two/OwnProcessChild.NotesItsProcess/1"}) {
    SCOPED_TRACE(inherited);
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kPidList, QString::fromStdString(file.string()));
    env.insert("QV_OWN_PROCESS", inherited);
    run.setProcessEnvironment(env);
    run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=Two/OwnProcessChild.*"});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
    std::ifstream in(file);
    std::vector<long> pids;
    for (long pid; in >> pid;) pids.push_back(pid);
    std::filesystem::remove(file);
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_NE(pids[0], pids[1]) << "both ran in one process";
  }
}

}  // namespace
