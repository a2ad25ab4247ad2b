#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  // Tests never need a real display; a caller may still choose one.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QV_BIN_DIR", QV_TEST_BIN_DIR, 0);
  setenv("QV_SOURCE_DIR", QV_TEST_SOURCE_DIR, 0);
  // A private runtime folder per test process, so pipes and sockets of tests
  // running side by side never meet.
  std::string runtime = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/qv-test-XXXXXX";
  if (mkdtemp(runtime.data())) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  } else {
    runtime.clear();
  }
  std::error_code ec0;
  // The app's folders too: a test never reads or writes the user's own
  // profiles and settings (a test that needs them set points them itself).
  if (!runtime.empty()) {
    for (const char* name : {"QUORVEX_DATA_HOME", "QUORVEX_CACHE_HOME", "QUORVEX_TEMP_DIR", "QUORVEX_DOWNLOAD_DIR",
                             "QUORVEX_SYSTEM_ROOT"}) {
      const std::string dir = runtime + "/app/" + name;
      std::filesystem::create_directories(dir, ec0);
      setenv(name, dir.c_str(), 0);
    }
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  // Work a test handed to the global pool and no longer waits for ends
  // before the application does: a job still queued at exit is leaked.
  QThreadPool::globalInstance()->waitForDone(10000);
  std::error_code ec;
  if (!runtime.empty()) std::filesystem::remove_all(runtime, ec);
  return rc;
}
