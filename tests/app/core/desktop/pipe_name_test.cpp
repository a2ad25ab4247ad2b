/*
 * Checks the ids and names that a desktop run uses to find its core, and the digest read from the
 * core's manifest. Ids are 16 bytes written as hex, and the pipe name is a fixed prefix followed
 * by such an id, made once and then kept. The manifest parser is tried on text first and then
 * through a real file, and anything but a well-formed digest gives no value instead of an error.
 */
#include "app/common/task_wait.h"
#include "app/core/desktop/pipe_name.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <regex>
#include <set>

using namespace quorvex;

namespace {

TEST(PipeName, HexIdsAreThirtyTwoLowercaseDigits) {
  std::array<std::uint8_t, 16> bytes{};
  bytes[0] = 0;
  bytes[1] = 10;
  bytes[15] = 255;
  const std::string id = hexId(bytes);
  EXPECT_EQ(id.size(), 32u);
  // Each byte gives two digits, zero padded and in array order: 0 becomes "00" and 10 becomes
  // "0a".
  EXPECT_EQ(id.substr(0, 4), "000a");
  EXPECT_EQ(id.substr(30), "ff");

  const std::regex shape("^[0-9a-f]{32}$");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string a = randomPipeId();
    const std::string b = createCoreSessionId();
    EXPECT_TRUE(std::regex_match(a, shape)) << a;
    EXPECT_TRUE(std::regex_match(b, shape)) << b;
    seen.insert(a);
    seen.insert(b);
  }
  // 50 rounds with two ids each give 100 entries only if no id repeats, within or across the two
  // generators.
  EXPECT_EQ(seen.size(), 100u);
}

TEST(PipeName, OneNamePerRun) {
  const std::string& name = windowsPipeName();
  // The prefix is 25 characters and the id 32, which makes 57.
  EXPECT_EQ(name.size(), 57u);
  EXPECT_EQ(name.rfind("\\\\.\\pipe\\QuorvexVimoCore_", 0), 0u);
  // The same address shows that one stored string is handed out, not an equal copy.
  EXPECT_EQ(&windowsPipeName(), &name);
  EXPECT_EQ(windowsPipeName(), name);
}

TEST(CoreManifest, DigestOnlyWhenWellFormed) {
  const std::string good(64, 'a');
  struct Case {
    const char* text;
    std::optional<std::string> want;
  };
  const std::string goodJson = "{\"coreSha256\":\"" + good + "\",\"other\":1}";
  const std::string capitals = "{\"coreSha256\":\"" + std::string(64, 'A') + "\"}";
  const std::string short63 = "{\"coreSha256\":\"" + std::string(63, 'a') + "\"}";
  // The digest has to be a string of exactly 64 lowercase hex digits under its key in an object.
  // Capitals, 63 digits, a number, an array, broken JSON and empty text are each refused.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {goodJson, good},       {capitals, std::nullopt},          {short63, std::nullopt},
      {"{\"coreSha256\":5}", std::nullopt}, {"[\"" + good + "\"]", std::nullopt}, {"{not json", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(CoreManifest::parseCoreSha256(QByteArray::fromStdString(text)), want) << text;
  }

  QTemporaryDir dir;
  // The folder has no manifest yet, and a missing file counts as no digest.
  EXPECT_EQ(waitFor(CoreManifest::readCoreSha256(dir.path())), std::nullopt);
  QFile f(dir.path() + "/manifest.json");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray::fromStdString(goodJson));
  // Closing flushes the text to disk before it is read back.
  f.close();
  EXPECT_EQ(waitFor(CoreManifest::readCoreSha256(dir.path())), good);
}

}  // namespace
