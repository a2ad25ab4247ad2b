// The notifier behind customProfileIssuesProvider.
#pragma once

#include "app/models/custom_profile.h"
#include "app/providers/state/cell.h"
#include "app/providers/state/custom_profile_issues.h"

namespace quorvex::state {

// What one examination of a profile reads.
struct IssueCheckInput {
  CustomProfileData data;
  std::vector<CustomProxy> dialed;
  TextList dnsProxies;
  std::optional<std::string> ntpProxy;
  std::vector<Rule> rules;
};

CustomProfileIssues collectIssues(IssueCheckInput input);

class CustomProfileIssuesState : public Notifier<CustomProfileIssues> {
 public:
  explicit CustomProfileIssuesState(Int profileId);
  ~CustomProfileIssuesState() override;
  CustomProfileIssues build() override;
  // True while a background examination runs.
  bool isChecking() const;

 private:
  struct Check;
  Int profileId_;
  CustomProfileIssues last_;
  std::unique_ptr<Check> check_;
};

}  // namespace quorvex::state
