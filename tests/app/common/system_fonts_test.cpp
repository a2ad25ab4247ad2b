/*
 * Checks how font family names are cleaned and how loading them copes with a failing source.
 * Loading goes through a replaceable reader, and a failure in it becomes an empty list plus one
 * warning in the log. The reader and the log sink outlive a single test, so a test that swaps them
 * puts the previous ones back.
 */
#include "app/common/common_log.h"
#include "app/common/system_fonts.h"
#include "app/common/task_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace quorvex {
namespace {

// Of the three Noto Sans spellings the first survives, trimmed. Blank and dot-led names go, and
// "Ärial" sorts after "Zed".
TEST(SystemFonts, SortCleansDedupesAndOrdersWithoutCase) {
  EXPECT_EQ(sortFontFamilies({"  Noto Sans ", "noto sans", "NOTO SANS", ".SF NS", "", "   ", "arial", "Bahnschrift",
                              "Zed", "Ärial"}),
            (std::vector<std::string>{"arial", "Bahnschrift", "Noto Sans", "Zed", "Ärial"}));
  EXPECT_TRUE(sortFontFamilies({}).empty());
}

TEST(SystemFonts, FailingReaderGivesEmptyListAndOneWarning) {
  std::vector<std::pair<std::string, CommonLogLevel>> lines;
  const auto previousSink = setCommonLogSink([&](const std::string& t, CommonLogLevel l) { lines.emplace_back(t, l); });
  const auto previousReader = systemFontFamiliesReader();
  // The co_return makes this lambda a coroutine, so the exception is kept in the task instead of
  // leaving the call.
  systemFontFamiliesReader() = []() -> Task<std::vector<std::string>> {
    throw std::runtime_error("DWriteCreateFactory");
    co_return std::vector<std::string>{};
  };
  EXPECT_TRUE(waitFor(loadSystemFontFamilies()).empty());
  systemFontFamiliesReader() = previousReader;
  setCommonLogSink(previousSink);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, "loadSystemFontFamilies: DWriteCreateFactory");
  EXPECT_EQ(lines[0].second, CommonLogLevel::warning);
}

TEST(SystemFonts, DefaultReaderListsTheDesktopsFamilies) {
  const auto families = waitFor(loadSystemFontFamilies());
  EXPECT_FALSE(families.empty());  // fontconfig brings at least one family
  // Whatever is installed comes back cleaned: sorting it again changes nothing.
  EXPECT_EQ(sortFontFamilies(families), families);
  for (const auto& f : families) EXPECT_NE(f.front(), '.');
}

}  // namespace
}  // namespace quorvex
