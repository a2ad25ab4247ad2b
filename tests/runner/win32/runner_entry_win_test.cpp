// The entry arguments: the command line after the program path, as UTF-8,
// with text that is not valid UTF-16 as an empty string in its place.
#include "runner/win32/instance_hand_over.h"
#include "runner/win32/process_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvex::runner::win {
namespace {

TEST(WinRunnerEntry, Utf16ToUtf8) {
  const struct {
    const wchar_t* text;
    std::string utf8;
  } cases[] = {
      {nullptr, ""},
      {L"", ""},
      {L"quorvex://install-config?url=x", "quorvex://install-config?url=x"},
      {L"\u00e9\u4e2d", "\xc3\xa9\xe4\xb8\xad"},
      {L"\xd83d\xde00", "\xf0\x9f\x98\x80"},  // a surrogate pair
      {L"a\xd800", ""},                       // a high surrogate alone
      {L"\xdc00z", ""},                       // a low surrogate alone
      {L"\xde00\xd83d", ""},                  // a pair in the wrong order
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(c.text), c.utf8) << (c.text ? c.text : L"(null)");
  }
}

TEST(WinRunnerEntry, EntryArgumentsDropTheProgramPath) {
  const struct {
    const wchar_t* commandLine;
    std::vector<std::string> arguments;
  } cases[] = {
      {L"\"C:\\Program Files\\Quorvex\\Quorvex_Vimo.exe\"", {}},
      {L"Quorvex_Vimo.exe quorvex://install-config?url=https%3A%2F%2Fexample.com",
       {"quorvex://install-config?url=https%3A%2F%2Fexample.com"}},
      {L"Quorvex_Vimo.exe first \xd800 \"last one\"", {"first", "", "last one"}},
      {L"Quorvex_Vimo.exe \"\"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryArgumentsOf(c.commandLine), c.arguments) << c.commandLine;
}

TEST(WinRunnerEntry, LinkOfTheCommandLine) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> link;
  } cases[] = {
      {{}, std::nullopt},
      {{"--silent", " quorvex://install-config?url=a ", "dirar://b"}, "quorvex://install-config?url=a"},
      {{"C:\\profiles\\a.yaml"}, std::nullopt},
      {{"1quorvex://a", "plain"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LinkOfArguments(c.arguments), c.link);
}

}  // namespace
}  // namespace quorvex::runner::win
