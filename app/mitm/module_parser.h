// The reader of one module text: its state and the readers of every dialect.
// One object reads exactly one text once.
#pragma once

#include "app/mitm/mitm_module.h"
#include "app/mitm/module_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvex::mitm {

// A script line as read back: name, parameters and type.
struct ScriptLine {
  std::string name;
  ParamMap params;
  std::string type;
};

// Caps that keep a hostile module from growing without bound.
inline constexpr std::size_t kMaxModuleYamlBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxModuleYamlNodes = 200000;
inline constexpr std::size_t kMaxSubstitutionGrowth = 64 * 1024;
inline constexpr int kMaxLogicDepth = 16;

// The YAML map of a Stash override, or nothing for a text module.
std::optional<Json> stashOverride(std::string_view text);

// Rule value checks.
std::optional<std::string> cidr(std::string_view text);
bool validPorts(std::string_view text);
// (rule text, no-resolve) of one written rule; nothing when refused.
std::optional<std::pair<std::string, bool>> translateRule(std::string_view type, std::string_view value,
                                                          const std::vector<std::string>& extras,
                                                          bool nested = false, int depth = 0);
// The operands of a logic rule value without their outer parentheses.
std::optional<std::vector<std::string>> operands(std::string_view value);
// Both script syntaxes (Surge "name = k=v,..." and Loon "type value k=v,...").
std::optional<ScriptLine> scriptLine(std::string_view line);
// Cron expression and the rest of a Quantumult X task line.
std::optional<std::pair<std::string, std::string>> qxCron(std::string_view line);

class ModuleParser {
 public:
  ModuleParser(TextMap resources, TextMap values);

  MitmModuleContent parse(std::string_view text);
  MitmModuleContent parseStash(const Json& map, std::string_view text);

 private:
  using Reason = MitmModuleSkipReason;

  // Declarations, arguments, sections and substitution.
  void readDeclarations(const std::vector<std::string_view>& lines);
  void readMeta(std::string_view rest);
  std::optional<MitmModuleArgument> loonArgument(std::string_view line) const;
  std::optional<std::string> substitute(const std::string& line) const;
  std::string valueOf(const MitmModuleArgument& argument) const;
  // name: the section name lower-cased; section: as written.
  void readLine(const std::string& name, const std::string& section, const std::string& line,
                const std::string& source);
  void skip(std::string section, std::string entry, Reason reason);
  MitmModuleContent content() const;

  // Rules and hostnames.
  void readRule(const std::string& section, const std::string& line, const std::string* shown = nullptr);
  void readMitm(const std::string& section, const std::string& line);

  // Rewrites, map-local mocks and scripts.
  void readLoonRewrite(const std::string& section, const std::string& line);
  void readLoonMock(const std::string& section, const std::string& line, const std::string& pattern,
                    const std::vector<Token>& options);
  void readMapLocal(const std::string& section, const std::string& line);
  void readScript(const std::string& section, const std::string& line, const std::string& sourceLine);
  void addMapLocal(const std::string& section, const std::string& entry, const std::string& pattern, ParamMap map);
  void addScript(const std::string& section, const std::string& entry, const std::string& name,
                 const std::string& path, const ParamMap& head, const ParamMap& further = {});
  void declareScript(const std::optional<std::string>& type, const std::string& line);
  std::optional<std::string> resource(const std::string& section, const std::string& entry, const std::string& key);
  std::optional<Json> objectArgument(const std::optional<std::string>& text) const;
  void addResourceUrl(const std::string& url);

  // Quantumult X snippets.
  bool readQuantumultX(const std::string& line);
  void readQxFilter(const std::string& line);
  void readQxRewrite(const std::string& line);
  void readQxTask(const std::string& line);

  // Stash overrides.
  void readStashArguments(const Json& value);
  void readStashHttp(const Json& http, const Json& providers);
  void readStashUrlRewrite(const std::string& key, const std::string& line);
  void readStashHeaderRewrite(const std::string& key, const std::string& line);
  void readStashBodyRewrite(const std::string& key, const std::string& line);
  void readStashMock(const std::string& key, const Json& item);
  void readStashScript(const std::string& section, const Json& item, const Json& providers);
  std::string stashText(const Json& value) const;
  static std::string stashLine(const Json& item);

  TextMap resources_;
  TextMap values_;
  TextMap meta_;
  std::vector<MitmModuleArgument> inlineArguments_;
  std::vector<MitmModuleArgument> declaredArguments_;
  std::vector<MitmModuleArgument> yamlArguments_;
  TextList insertedHostnames_;
  TextList appendedHostnames_;
  TextList urlRewrite_;
  TextList headerRewrite_;
  TextList bodyRewrite_;
  TextList mapLocal_;
  TextList script_;
  TextList declaredScripts_;
  TextList rules_;
  TextSet resourceUrls_;
  std::unordered_set<std::string> seenUrls_;  // resourceUrls_ without its linear search
  MitmModuleSkips skipped_;
  std::optional<ScriptLine> lastScript_;  // the [Script] line being read, as scriptLine() read it
};

}  // namespace quorvex::mitm
