// Reject policies and the URL-rewrite types they become.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvex::mitm {

inline constexpr std::pair<std::string_view, std::string_view> kRejectPolicies[] = {
    {"REJECT", "reject"},           {"REJECT-DROP", "reject"},  {"REJECT-NO-DROP", "reject"},
    {"REJECT-TINYGIF", "reject-img"}, {"REJECT-IMG", "reject-img"}, {"REJECT-DICT", "reject-dict"},
    {"REJECT-ARRAY", "reject-array"}, {"REJECT-200", "reject-200"},
};

// The URL-rewrite type of an upper-case reject policy.
std::optional<std::string> rejectRewriteType(std::string_view policy);
// One of reject, reject-img, reject-dict, reject-array, reject-200.
bool isRejectRewrite(std::string_view type);

}  // namespace quorvex::mitm
