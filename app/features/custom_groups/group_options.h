// The optional settings of a proxy group: which exist, where they are
// listed, which group types they apply to, what adding and removing one
// writes, and the number text of the numeric ones. All pure.
#pragma once

#include "app/models/dirar_config.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::groups {

// The order is the order of the option rows and of the add sheet.
enum class GroupOption {
  emptyFallback,
  url,
  interval,
  timeout,
  maxFailedTimes,
  lazy,
  expectedStatus,
  tolerance,
  defaultSelected,
  strategy,
  hashKey,
  hidden,
  disableUDP,
};
inline constexpr std::array<GroupOption, 13> kGroupOptions{
    GroupOption::emptyFallback,  GroupOption::url,       GroupOption::interval,        GroupOption::timeout,
    GroupOption::maxFailedTimes, GroupOption::lazy,      GroupOption::expectedStatus,  GroupOption::tolerance,
    GroupOption::defaultSelected, GroupOption::strategy, GroupOption::hashKey,         GroupOption::hidden,
    GroupOption::disableUDP};

enum class OptionSection { healthCheck, other };

// How the editor shows an option.
enum class OptionRowKind { picker, text, number, toggle };

// The empty fallback written on add and shown while unset.
inline constexpr const char* kCompatible = "COMPATIBLE";
// The hash key that "Hash by inbound user" switches on.
inline constexpr const char* kInUser = "in-user";

OptionSection sectionOf(GroupOption option);
OptionRowKind rowKindOf(GroupOption option);
QString label(GroupOption option, const AppLocalizations& t);
QString section(GroupOption option, const AppLocalizations& t);
// An unset strategy counts as consistent hashing.
bool appliesTo(GroupOption option, GroupType type, std::optional<LoadBalanceStrategy> strategy);
// The group with this option's field unset; nothing else changes.
ProxyGroup clear(GroupOption option, ProxyGroup group);
// The group with this option's field at its value on add.
ProxyGroup reset(GroupOption option, ProxyGroup group);
// Present: the field is set (an empty text counts).
bool isPresent(GroupOption option, const ProxyGroup& group);

// An insertion-ordered set of options.
using OptionSet = std::vector<GroupOption>;
OptionSet withOption(OptionSet set, GroupOption option);
OptionSet withoutOption(OptionSet set, GroupOption option);
bool contains(const OptionSet& set, GroupOption option);

// The present options, in table order.
OptionSet shownIn(const ProxyGroup& group);
std::vector<GroupOption> applicableOptions(GroupType type, std::optional<LoadBalanceStrategy> strategy);
// The applicable options that have a row, in table order.
std::vector<GroupOption> optionRows(GroupType type, std::optional<LoadBalanceStrategy> strategy, const OptionSet& shown);
std::vector<GroupOption> addableOptions(GroupType type, std::optional<LoadBalanceStrategy> strategy,
                                        const OptionSet& shown);

// The add sheet's groups: by section, in the order each section's first
// option comes.
struct OptionGroup {
  OptionSection section;
  std::vector<GroupOption> options;
  bool operator==(const OptionGroup&) const = default;
};
std::vector<OptionGroup> addSheetGroups(const std::vector<GroupOption>& addable);

// The empty fallback as shown: COMPATIBLE while unset or empty.
std::string emptyFallbackOf(const ProxyGroup& group);

// The number options' fields: digits only, at most ten of them.
inline constexpr int kOptionNumberDigits = 10;
// The whole text as a 64-bit value; none when empty, when anything but an
// ASCII digit is in it or when it is longer than ten digits.
std::optional<Int> parseOptionNumber(std::string_view text);
// The number field of an option (interval, timeout, maxFailedTimes,
// tolerance); others answer none and write nothing.
std::optional<Int> numberOf(GroupOption option, const ProxyGroup& group);
ProxyGroup withNumber(GroupOption option, ProxyGroup group, std::optional<Int> value);
// The text field of url and expectedStatus.
std::optional<std::string> textOf(GroupOption option, const ProxyGroup& group);
ProxyGroup withText(GroupOption option, ProxyGroup group, std::optional<std::string> value);
// The switch rows: the value shown, and the group after a toggle.
bool switchShown(GroupOption option, const ProxyGroup& group);
ProxyGroup toggled(GroupOption option, ProxyGroup group);

}  // namespace quorvex::groups
