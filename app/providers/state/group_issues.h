// The checks of a custom profile's proxy groups and rules: what would make
// the core reject an item or misbehave. Large profiles are checked off the
// event loop (see kBackgroundWork).
#pragma once

#include "app/models/ordered.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

struct ProxyGroup;
struct Rule;
struct CustomIssue;
struct CustomProfileData;
template <class T>
class Task;

using Int = std::int64_t;
using IssueList = std::vector<CustomIssue>;
using TextList = std::vector<std::string>;

namespace state {

// From this many groups plus member entries (plus rules, for a whole
// profile) on, a check runs in a background worker.
inline constexpr Int kBackgroundWork = 2000;

// A rule line may name it: a rule target of the profile without a comma.
bool isRuleLineTarget(const CustomProfileData& data, const std::optional<std::string>& target);

// The issues of one group (stored or under edit) in the profile.
IssueList proxyGroupIssues(const ProxyGroup& group, const CustomProfileData& data);
// The first loop of groups through this one ([A, B, A]), or none.
std::optional<TextList> proxyGroupLoop(const ProxyGroup& group, const std::vector<ProxyGroup>& groups);
// Groups plus the member entries of all groups; once per data object.
Int groupWorkOf(const CustomProfileData& data);
// At most one issue.
IssueList customRuleIssues(const Rule& rule, const CustomProfileData& data);

// The group editor's checker: every change is checked, large profiles in a
// worker where only the newest request is delivered.
class ProxyGroupIssueCheck {
 public:
  explicit ProxyGroupIssueCheck(std::function<void(IssueList)> onResult);
  ~ProxyGroupIssueCheck();
  ProxyGroupIssueCheck(const ProxyGroupIssueCheck&) = delete;
  ProxyGroupIssueCheck& operator=(const ProxyGroupIssueCheck&) = delete;

  void check(const CustomProfileData& data, const ProxyGroup& group);
  // Drops a pending or running background check.
  void cancel();
  bool isComputing() const;

  // The one-shot form.
  static Task<IssueList> checkOnce(const CustomProfileData& data, const ProxyGroup& group);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace state
}  // namespace quorvex
