#include <QApplication>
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
  if (mkdtemp(runtime.data())) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(runtime, ec);
  return rc;
}
