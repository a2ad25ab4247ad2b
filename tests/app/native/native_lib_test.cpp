#include "app/common/task_wait.h"
#include "app/native/ipc_server.h"
#include "app/native/native_lib.h"

#include <gtest/gtest.h>

using namespace quorvex;

namespace {

std::string errorOf(const Task<void>& t) {
  try {
    waitFor(t);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Runs first in a fresh process (ctest gives every case its own); skipped
// when an earlier case of the same run has initialised the bindings.
TEST(NativeLib, OperationsBeforeInitFailWithTheStateError) {
  if (isNativeLibInitialized()) GTEST_SKIP() << "needs a process where the bindings are not initialised";
  Task<IpcServer> bound = IpcServer::bind("\\\\.\\pipe\\QuorvexVimoCore_00000000000000000000000000000000");
  ASSERT_TRUE(bound.isDone());
  try {
    bound.result();
    FAIL();
  } catch (const StateError& e) {
    EXPECT_NE(std::string(e.what()).find("NativeLib.init"), std::string::npos) << e.what();
  }
  EXPECT_THROW(handleTypeRecord(NativeHandleType::ipcServer), StateError);
  EXPECT_THROW(NativeLib::instance().api(), StateError);
}

TEST(NativeLib, InitLoadsChecksTheHashAndRunsOnce) {
  const std::string path = NativeLib::libraryPath();

  NativeLib missing;
  EXPECT_NE(errorOf(missing.init("/nonexistent/libnative_api.so")).find("/nonexistent/libnative_api.so"),
            std::string::npos);
  EXPECT_FALSE(missing.isInitialized());

  NativeLib stale;
  const std::string mismatch = errorOf(stale.init(path, 0x12345678u));
  EXPECT_NE(mismatch.find("0x12345678"), std::string::npos) << mismatch;
  EXPECT_NE(mismatch.find("0x51a7c0de"), std::string::npos) << mismatch;
  EXPECT_NE(mismatch.find("out of sync"), std::string::npos) << mismatch;
  EXPECT_FALSE(stale.isInitialized());

  NativeLib lib;
  EXPECT_EQ(errorOf(lib.init(path)), "");
  EXPECT_TRUE(lib.isInitialized());
  EXPECT_NE(errorOf(lib.init(path)).find("twice"), std::string::npos);
  EXPECT_TRUE(lib.isInitialized());
}

}  // namespace
