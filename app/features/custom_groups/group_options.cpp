/*
 * Describes the optional settings of a proxy group and edits them on copies. An option counts as
 * present when its field holds a value, even an empty string or false, and shownIn collects the
 * present ones as the starting set. From such a set optionRows and addableOptions split the
 * options that apply to the group's type into rows and candidates, and addSheetGroups sorts
 * candidates by section. The setters take a group by value and return the changed one, so the
 * caller must keep the result.
 */
#include "app/features/custom_groups/group_options.h"

#include "app/l10n/app_localizations.h"
#include "app/models/provider_options.h"

#include <algorithm>

namespace quorvex::groups {

OptionSection sectionOf(GroupOption option) {
  switch (option) {
    case GroupOption::url:
    case GroupOption::interval:
    case GroupOption::timeout:
    case GroupOption::maxFailedTimes:
    case GroupOption::lazy:
    case GroupOption::expectedStatus:
    case GroupOption::tolerance: return OptionSection::healthCheck;
    // An option not listed above falls under other, so a new health check setting has to be added
    // to the list.
    default: return OptionSection::other;
  }
}

OptionRowKind rowKindOf(GroupOption option) {
  switch (option) {
    case GroupOption::emptyFallback:
    case GroupOption::defaultSelected:
    case GroupOption::strategy: return OptionRowKind::picker;
    case GroupOption::url:
    case GroupOption::expectedStatus: return OptionRowKind::text;
    case GroupOption::interval:
    case GroupOption::timeout:
    case GroupOption::maxFailedTimes:
    case GroupOption::tolerance: return OptionRowKind::number;
    // What remains is lazy, hashKey, hidden and disableUDP. The hashKey field holds a string, but
    // switchShown and toggled present it as on or off.
    default: return OptionRowKind::toggle;
  }
}

QString label(GroupOption option, const AppLocalizations& t) {
  switch (option) {
    case GroupOption::emptyFallback: return t.emptyFallback();
    case GroupOption::url: return t.testUrl();
    case GroupOption::interval: return t.testInterval();
    case GroupOption::timeout: return t.timeout();
    case GroupOption::maxFailedTimes: return t.maxFailedTimes();
    case GroupOption::lazy: return t.testWhenUsed();
    case GroupOption::expectedStatus: return t.expectedStatus();
    case GroupOption::tolerance: return t.tolerance();
    case GroupOption::defaultSelected: return t.defaultSelected();
    case GroupOption::strategy: return t.strategy();
    case GroupOption::hashKey: return t.hashByInUser();
    case GroupOption::hidden: return t.hideFromList();
    case GroupOption::disableUDP: return t.disableUDP();
  }
  // The switch has no default, which lets a compiler warn when an option is added without a label;
  // this line only serves values outside the enumeration.
  return {};
}

QString section(GroupOption option, const AppLocalizations& t) {
  return sectionOf(option) == OptionSection::healthCheck ? t.healthCheck() : t.other();
}

bool appliesTo(GroupOption option, GroupType type, std::optional<LoadBalanceStrategy> strategy) {
  switch (option) {
    case GroupOption::tolerance: return type == GroupType::URLTest;
    case GroupOption::defaultSelected: return type == GroupType::Selector;
    case GroupOption::strategy: return type == GroupType::LoadBalance;
    case GroupOption::hashKey:
      // An unset strategy counts as consistentHashing, so the option applies to a load balancing
      // group that has not chosen one. Only roundRobin rules it out.
      return type == GroupType::LoadBalance && strategy.value_or(LoadBalanceStrategy::consistentHashing) !=
                                                   LoadBalanceStrategy::roundRobin;
    default: return true;
  }
}

namespace {

// Runs `f` on the field of the option, typed.
template <class G, class F>
void onField(GroupOption option, G& g, F&& f) {
  // The fields have different optional types, so `f` must be generic, as the lambdas of clear and
  // isPresent are. An option without a case here would be left untouched by clear and reported
  // absent by isPresent.
  switch (option) {
    case GroupOption::emptyFallback: f(g.emptyFallback); break;
    case GroupOption::url: f(g.url); break;
    case GroupOption::interval: f(g.interval); break;
    case GroupOption::timeout: f(g.timeout); break;
    case GroupOption::maxFailedTimes: f(g.maxFailedTimes); break;
    case GroupOption::lazy: f(g.lazy); break;
    case GroupOption::expectedStatus: f(g.expectedStatus); break;
    case GroupOption::tolerance: f(g.tolerance); break;
    case GroupOption::defaultSelected: f(g.defaultSelected); break;
    case GroupOption::strategy: f(g.strategy); break;
    case GroupOption::hashKey: f(g.hashKey); break;
    case GroupOption::hidden: f(g.hidden); break;
    case GroupOption::disableUDP: f(g.disableUDP); break;
  }
}

}  // namespace

ProxyGroup clear(GroupOption option, ProxyGroup group) {
  // Empties the optional, so the option is no longer present. The function reset below differs: it
  // stores a default and keeps the option present.
  onField(option, group, [](auto& field) { field.reset(); });
  return group;
}

ProxyGroup reset(GroupOption option, ProxyGroup group) {
  switch (option) {
    case GroupOption::emptyFallback: group.emptyFallback = kCompatible; break;
    case GroupOption::url: group.url = kDefaultTestUrl; break;
    case GroupOption::interval: group.interval = 300; break;
    case GroupOption::timeout: group.timeout = 5000; break;
    case GroupOption::maxFailedTimes: group.maxFailedTimes = 5; break;
    case GroupOption::lazy: group.lazy = true; break;
    // An empty string is still a value, so isPresent stays true and the row can remain, whereas
    // withText turns empty text into an absent field.
    case GroupOption::expectedStatus: group.expectedStatus = std::string(); break;
    case GroupOption::tolerance: group.tolerance = 0; break;
    case GroupOption::defaultSelected: group.defaultSelected = std::string(); break;
    case GroupOption::strategy: group.strategy = LoadBalanceStrategy::consistentHashing; break;
    case GroupOption::hashKey: group.hashKey = std::string(); break;
    case GroupOption::hidden: group.hidden = false; break;
    case GroupOption::disableUDP: group.disableUDP = false; break;
  }
  return group;
}

bool isPresent(GroupOption option, const ProxyGroup& group) {
  // Stays false if no field matches the option.
  bool present = false;
  onField(option, group, [&](const auto& field) { present = field.has_value(); });
  return present;
}

bool contains(const OptionSet& set, GroupOption option) {
  return std::find(set.begin(), set.end(), option) != set.end();
}

OptionSet withOption(OptionSet set, GroupOption option) {
  // Keeps the set free of duplicates, since it is a plain sequence. The order of adding does not
  // reach the screen lists, which follow kGroupOptions.
  if (!contains(set, option)) set.push_back(option);
  return set;
}

OptionSet withoutOption(OptionSet set, GroupOption option) {
  set.erase(std::remove(set.begin(), set.end(), option), set.end());
  return set;
}

OptionSet shownIn(const ProxyGroup& group) {
  OptionSet out;
  // Takes no account of the group's type: a tolerance stored in a Selector group is included here
  // and filtered out later by optionRows.
  for (GroupOption o : kGroupOptions)
    if (isPresent(o, group)) out.push_back(o);
  return out;
}

std::vector<GroupOption> applicableOptions(GroupType type, std::optional<LoadBalanceStrategy> strategy) {
  std::vector<GroupOption> out;
  for (GroupOption o : kGroupOptions)
    if (appliesTo(o, type, strategy)) out.push_back(o);
  return out;
}

std::vector<GroupOption> optionRows(GroupType type, std::optional<LoadBalanceStrategy> strategy,
                                    const OptionSet& shown) {
  std::vector<GroupOption> out;
  // Walks the applicable options rather than `shown`, so rows keep one fixed order whatever order
  // they were added in.
  for (GroupOption o : applicableOptions(type, strategy))
    if (contains(shown, o)) out.push_back(o);
  return out;
}

std::vector<GroupOption> addableOptions(GroupType type, std::optional<LoadBalanceStrategy> strategy,
                                        const OptionSet& shown) {
  std::vector<GroupOption> out;
  // The complement of optionRows: for the same arguments an applicable option is in exactly one of
  // the two results.
  for (GroupOption o : applicableOptions(type, strategy))
    if (!contains(shown, o)) out.push_back(o);
  return out;
}

std::vector<OptionGroup> addSheetGroups(const std::vector<GroupOption>& addable) {
  std::vector<OptionGroup> out;
  for (GroupOption o : addable) {
    const OptionSection s = sectionOf(o);
    auto it = std::find_if(out.begin(), out.end(), [s](const OptionGroup& g) { return g.section == s; });
    // Sections appear in the order their first option does, and none is created empty. The
    // iterator is taken from insert because growing the vector can invalidate the old one.
    // Interval, hidden, timeout give healthCheck with interval and timeout, then other with
    // hidden.
    if (it == out.end()) it = out.insert(out.end(), OptionGroup{s, {}});
    it->options.push_back(o);
  }
  return out;
}

std::string emptyFallbackOf(const ProxyGroup& group) {
  // Absent and empty both read as kCompatible, so a caller need not tell them apart.
  if (!group.emptyFallback || group.emptyFallback->empty()) return kCompatible;
  return *group.emptyFallback;
}

std::optional<Int> parseOptionNumber(std::string_view text) {
  // The length check comes before the loop because it is what bounds the value and rules out
  // overflow.
  if (text.empty() || text.size() > static_cast<std::size_t>(kOptionNumberDigits)) return std::nullopt;
  // Ten decimal digits stay far below the 64-bit limit.
  Int value = 0;
  for (char c : text) {
    // Signs, spaces and decimal points are refused along with letters. "42" goes 0, 4, 42, and
    // leading zeros pass, so "007" gives 7.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<Int> numberOf(GroupOption option, const ProxyGroup& group) {
  switch (option) {
    case GroupOption::interval: return group.interval;
    case GroupOption::timeout: return group.timeout;
    case GroupOption::maxFailedTimes: return group.maxFailedTimes;
    case GroupOption::tolerance: return group.tolerance;
    // The same result as for an absent number, so nullopt alone does not show which of the two it
    // was.
    default: return std::nullopt;
  }
}

ProxyGroup withNumber(GroupOption option, ProxyGroup group, std::optional<Int> value) {
  // A value of nullopt clears the field, which makes the option absent. Options that are not
  // numbers return the group unchanged.
  switch (option) {
    case GroupOption::interval: group.interval = value; break;
    case GroupOption::timeout: group.timeout = value; break;
    case GroupOption::maxFailedTimes: group.maxFailedTimes = value; break;
    case GroupOption::tolerance: group.tolerance = value; break;
    default: break;
  }
  return group;
}

std::optional<std::string> textOf(GroupOption option, const ProxyGroup& group) {
  if (option == GroupOption::url) return group.url;
  if (option == GroupOption::expectedStatus) return group.expectedStatus;
  return std::nullopt;
}

ProxyGroup withText(GroupOption option, ProxyGroup group, std::optional<std::string> value) {
  // Text that was emptied removes the field instead of storing "".
  if (value && value->empty()) value.reset();
  if (option == GroupOption::url) group.url = std::move(value);
  else if (option == GroupOption::expectedStatus) group.expectedStatus = std::move(value);
  return group;
}

bool switchShown(GroupOption option, const ProxyGroup& group) {
  switch (option) {
    // An absent lazy shows as on, while absent hidden and disableUDP show as off.
    case GroupOption::lazy: return group.lazy.value_or(true);
    case GroupOption::hidden: return group.hidden.value_or(false);
    case GroupOption::disableUDP: return group.disableUDP.value_or(false);
    // On means exactly kInUser; an absent, empty or different key shows as off.
    case GroupOption::hashKey: return group.hashKey == std::optional<std::string>(kInUser);
    default: return false;
  }
}

ProxyGroup toggled(GroupOption option, ProxyGroup group) {
  // Flips what is shown, not what is stored: an absent lazy shows as on and becomes false, and an
  // absent hidden becomes true. A hashKey with some other key shows as off, so toggling replaces
  // that key with kInUser.
  const bool on = switchShown(option, group);
  switch (option) {
    case GroupOption::lazy: group.lazy = !on; break;
    case GroupOption::hidden: group.hidden = !on; break;
    case GroupOption::disableUDP: group.disableUDP = !on; break;
    // Off keeps the option present with an empty key.
    case GroupOption::hashKey: group.hashKey = on ? std::string() : std::string(kInUser); break;
    default: break;
  }
  return group;
}

}  // namespace quorvex::groups
