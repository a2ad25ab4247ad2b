#include "app/core/desktop/core_launcher.h"

#include <gtest/gtest.h>

using namespace quorvex;

namespace {

// The core's output as reads deliver it: lines cut anywhere, several per read.
TEST(CoreOutputLines, ReadsBecomeWholeLines) {
  OutputLines lines;
  EXPECT_TRUE(lines.add("[info] Listen").empty());
  EXPECT_EQ(lines.add("ing on mixed port 7890\n[warn"), (std::vector<std::string>{"[info] Listening on mixed port 7890"}));
  EXPECT_EQ(lines.add("ing] a\r\n\n[info] b\n[info] c\r"), (std::vector<std::string>{"[warning] a", "[info] b"}));
  EXPECT_EQ(lines.add("\n"), (std::vector<std::string>{"[info] c"}));
  EXPECT_EQ(lines.add("unfinished"), std::vector<std::string>{});
  EXPECT_EQ(lines.finish(), std::optional<std::string>("unfinished"));
  EXPECT_EQ(lines.finish(), std::nullopt);
}

TEST(CoreOutputLines, AnEndlessLineIsCutAtTheCapBetweenCharacters) {
  OutputLines lines(8);
  EXPECT_EQ(lines.add("0123456789abc"), (std::vector<std::string>{"01234567"}));
  EXPECT_EQ(lines.add("\n1234567\xc3\xa9xy\n"), (std::vector<std::string>{"89abc", "1234567", "\xc3\xa9xy"}));
  EXPECT_EQ(lines.add("abcdefgh\n"), (std::vector<std::string>{"abcdefgh"}));  // exactly the cap: one line
}

// The core's log lines reach the buffer as its log events; only other
// output is logged from the stream.
TEST(CoreOutputLines, OnlyTheCoresLogLinesAreLeftToItsEvents) {
  const std::pair<const char*, bool> cases[] = {
      {"[info] Listening on mixed port 7890", true},
      {"[warning] DNS: skipped", true},
      {"[debug] x", true},
      {"[error] y", true},
      {"[TCP] 127.0.0.1:1 --> a:80 match Match using DIRECT", false},  // a payload tag, not a level
      {"[info]", false},
      {"[info]x", false},
      {"info x", false},
      {"Crashing on request", false},
      {"terminate called after throwing an instance of 'std::bad_alloc'", false},
  };
  for (const auto& [line, log] : cases) EXPECT_EQ(isCoreLogLine(line), log) << line;
}

}  // namespace
