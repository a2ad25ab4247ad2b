// The rules behind the profile edit, extend and added-rules screens that
// need no window: the rule form's check, the rule presets, how a rule row
// colours its target, the match target's choices, the profile edit's
// validation and the record it saves, and when "Apply now" is offered.
#pragma once

#include "app/models/dirar_config.h"
#include "app/models/profile.h"
#include "app/models/rules.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::profiles {

// ---- rule form ----

enum class RuleField { content, target };
enum class RuleIssueKind {
  emptyContent,
  payload,      // the payload check's own message
  extraField,   // the content would read back as another rule
  emptyTarget,
};
struct RuleIssue {
  RuleField field;
  RuleIssueKind kind;
  std::optional<RulePayloadError> payload = std::nullopt;
  bool operator==(const RuleIssue&) const = default;
};

// The first issue of the form's values. Blank content is refused; content is
// only taken when the rule's text reads back as the same type, payload and
// target (a comma cannot smuggle in a target or a parameter).
std::optional<RuleIssue> ruleFormIssue(RuleAction action, const std::string& content, const std::string& target);

// The split strategy choices: the current target first when it is no
// built-in name, then the rule targets, then "MATCH".
std::vector<std::string> ruleTargetOptions(const std::string& current);

// ---- presets ----

enum class RulePreset { blockQuic, blockStun, blockDot, blockLoopback, lanDirect, systemServicesDirect, bittorrentDirect };
const std::vector<RulePreset>& rulePresets();
const std::vector<std::string>& presetLines(RulePreset preset);
// The rules of the chosen presets in preset order, whatever the order chosen.
std::vector<Rule> presetRules(const std::set<RulePreset>& chosen);

// ---- rule rows ----

enum class RuleTone { success, warning, tertiary, error };
struct RuleLook {
  RuleTone tone = RuleTone::tertiary;
  bool invalid = false;
  bool operator==(const RuleLook&) const = default;
};
// `checkerMessage`: none when the row has no checker, else the checker's
// answer (none inside when the checker reports nothing).
RuleLook ruleLook(const Rule& rule, bool matchAllowed, const std::optional<std::optional<std::string>>& checkerMessage);
// The target text of a row.
std::string ruleTargetText(const Rule& rule, bool matchAllowed, const std::string& matchTargetLabel);
// The widest the target part of a row's title may be.
double ruleTitleRightWidth(double width, double typeNameWidth);
// Whether an added rule's target is one the profile knows: a built-in name,
// MATCH where allowed, one of the read-back configuration's groups or
// proxies, or for a sub-rule one of its sub-rules.
bool ruleTargetKnown(const Rule& rule, bool matchAllowed, const DirarConfig& config);

// ---- match target ----

// Set, the configuration loaded, and naming neither a rule target, a
// group nor a proxy.
bool matchTargetInvalid(const std::optional<std::string>& target, const DirarConfig* config);
struct NamedChoice {
  std::string name;
  std::string kind;  // group kind or proxy type
  bool operator==(const NamedChoice&) const = default;
};
struct MatchTargetChoices {
  std::vector<std::string> basic;
  std::vector<NamedChoice> groups;
  std::vector<NamedChoice> proxies;
};
// Without a configuration: every rule target and nothing else.
MatchTargetChoices matchTargetChoices(const DirarConfig* config);

// ---- profile edit ----

struct ProfileEditFields {
  std::string label;
  std::string url;
  std::string ageSecretKey;
  std::string interval;
  bool autoUpdate = false;
};
enum class ProfileField { label, url, autoUpdateInterval };
enum class ProfileIssueKind { nameEmpty, urlEmpty, urlInvalid, intervalEmpty, intervalInvalid };
struct ProfileIssue {
  ProfileField field;
  ProfileIssueKind kind;
  bool operator==(const ProfileIssue&) const = default;
};

// Null or empty: the name is missing (spaces count as a name).
bool profileNameMissing(const std::optional<std::string>& text);
// Whole minutes, 1 or more, as a duration in microseconds; none for text
// that is no such number or whose duration would not fit.
std::optional<Int> intervalMicros(const std::string& text);
// The stored interval in whole minutes.
std::string intervalText(Int micros);
std::optional<ProfileIssue> profileEditIssue(ProfileType type, const ProfileEditFields& fields);
// The base profile with the form's values; an unusable interval keeps the
// base's.
Profile editedProfile(const Profile& base, const ProfileEditFields& fields);
// A new URL or key: the profile must be downloaded again.
bool sourceChanged(const Profile& base, const Profile& edited);

// ---- extend page ----

struct ExtendInputs {
  ExtendType extendType = ExtendType::standard;
  std::optional<Int> scriptId;
  std::optional<std::string> matchTarget;
  std::vector<Rule> rules;
  std::vector<Int> disabledIds;
  bool operator==(const ExtendInputs&) const = default;
};

// What the page takes as applied, and whether it offers "Apply now".
class ExtendApplyState {
 public:
  // Each build's inputs (none while loading); the first present ones are
  // taken as applied.
  void observe(const std::optional<ExtendInputs>& inputs);
  bool offered(bool isCurrent) const;
  void markUnappliedOnOpen() { unappliedOnOpen_ = true; }
  // A successful apply of `inputs`.
  void applied(ExtendInputs inputs);
  const std::optional<ExtendInputs>& inputs() const { return inputs_; }
  bool unappliedOnOpen() const { return unappliedOnOpen_; }

 private:
  std::optional<ExtendInputs> inputs_;
  std::optional<ExtendInputs> applied_;
  bool unappliedOnOpen_ = false;
};

}  // namespace quorvex::profiles
