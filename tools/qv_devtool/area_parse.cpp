// qv-devtool parse list|map|urls: parses pasted text from standard input and
// prints the entries with the issues found:
//   {"values":[...],"skipped":0,"issues":[{"line":1,"raw":"x","kind":"invalidUrl"}],"isValid":false}
// Map values are {"key","value"} objects; URLs are checked as web URLs or
// share links.
#include "app/common/input_parsing.h"
#include "app/common/text_helpers.h"
#include "tools/qv_devtool/devtool.h"

#include <limits>
#include <string>

namespace quorvex::devtool {
namespace {

template <typename T, typename ValueJson>
nlohmann::ordered_json toJson(const ParsedInput<T>& parsed, ValueJson&& valueJson) {
  nlohmann::ordered_json out;
  out["values"] = nlohmann::ordered_json::array();
  for (const T& value : parsed.values) out["values"].push_back(valueJson(value));
  out["skipped"] = parsed.skipped;
  out["issues"] = nlohmann::ordered_json::array();
  for (const InputIssue& issue : parsed.issues) {
    nlohmann::ordered_json entry;
    entry["line"] = issue.line;
    entry["raw"] = issue.raw;
    entry["kind"] = std::string(inputIssueKindName(issue.kind));
    out["issues"].push_back(std::move(entry));
  }
  out["isValid"] = parsed.isValid();
  return out;
}

void runParse(const Invocation& inv) {
  constexpr const char* kUsage = "parse list|map|urls  (text on standard input)";
  inv.expectArgs(0, 0, kUsage);
  auto text = [](const std::string& value) { return nlohmann::ordered_json(value); };
  if (inv.command == "list") {
    inv.writeJson(toJson(parseListInput(inv.readAll()), text));
  } else if (inv.command == "map") {
    constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
    inv.writeJson(toJson(parseMapInput(inv.readAll(), false, kUnlimited, kUnlimited), [](const MapInputEntry& e) {
      nlohmann::ordered_json entry;
      entry["key"] = e.first;
      entry["value"] = e.second;
      return entry;
    }));
  } else if (inv.command == "urls") {
    auto valid = [](const std::string& value) { return isUrl(value) || isShareLink(value); };
    inv.writeJson(toJson(parseUrlInput(inv.readAll(), {}, valid), text));
  } else {
    throw DevtoolError("unknown command: parse " + inv.command + " (list | map | urls)");
  }
}

const Area parseArea("parse", "parse list|map|urls  (text on standard input)", runParse);

}  // namespace
}  // namespace quorvex::devtool
