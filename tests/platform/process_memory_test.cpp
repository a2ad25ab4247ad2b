// The process's resident size: read from the statm text's second count,
// never its first (the whole address space), and present for this process.
#include "platform/process_memory.h"

#include <gtest/gtest.h>

namespace quorvex::platform {
namespace {

TEST(ProcessMemory, ResidentBytesComeFromTheSecondStatmCount) {
  struct Case {
    const char* text;
    std::int64_t page;
    std::optional<std::int64_t> bytes;
  };
  const Case cases[] = {
      {"5000 1200 300 10 0 900 0\n", 4096, 1200 * 4096LL},
      {"  7\t3", 16384, 3 * 16384LL},
      {"5000", 4096, std::nullopt},
      {"", 4096, std::nullopt},
      {"abc 12", 4096, std::nullopt},
      {"10 -4", 4096, std::nullopt},
      {"10 4", 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(residentBytesOfStatm(c.text, c.page), c.bytes) << c.text;
}

#ifndef _WIN32
TEST(ProcessMemory, ThisProcessHasAResidentSize) {
  const auto rss = residentSetSize();
  ASSERT_TRUE(rss.has_value());
  EXPECT_GT(*rss, 0);
}
#endif

}  // namespace
}  // namespace quorvex::platform
