// Everything the core would reject in one custom profile, by item, before
// it is applied. Large profiles are examined in a background worker; only
// the newest result is shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

struct CustomProxy;
struct CustomIssue;
struct CustomProfileData;
struct CustomProfileIssues;
struct Rule;

using Int = std::int64_t;
using IssueList = std::vector<CustomIssue>;

namespace state {

template <class N>
class NotifierProvider;
template <class Arg, class P>
class Family;
class CustomProfileIssuesState;

extern const Family<Int, NotifierProvider<CustomProfileIssuesState>> customProfileIssuesProvider;

// The dialer issue of one custom proxy (at most one).
IssueList proxyDialerIssues(const CustomProxy& proxy, const std::optional<std::string>& target,
                            const CustomProfileData& data);

}  // namespace state
}  // namespace quorvex
