// The editor's optional settings of one proxy: which options are shown as
// rows, which of them the user added and never filled (they stay as empty
// rows across saves), and what adding, removing, changing and a type
// change do to the record and to the rows. Plain values, no widgets.
#pragma once

#include "app/features/custom_proxies/proxy_field_rules.h"
#include "app/models/custom_profile.h"
#include "app/models/custom_proxy.h"
#include "app/providers/state/custom_proxy_editor.h"

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

bool holdsValue(const CustomProxy& proxy, ProxyField field);

class ProxyOptionRows {
 public:
  // The rows of a record as it is opened.
  explicit ProxyOptionRows(const CustomProxy& record);

  // The type's options that hold a value or are kept empty, in option order.
  static ProxyFieldSet shownIn(const CustomProxy& record);

  const ProxyFieldSet& shown() const { return shown_; }
  const ProxyFieldSet& untouched() const { return untouched_; }

  // Options given a value leave the untouched ones for good.
  void recordChanged(const CustomProxy& record);
  // The record with the shown options that were never filled as its empty options.
  CustomProxy withShown(const CustomProxy& record) const { return withShown(record, shown_); }
  CustomProxy withShown(const CustomProxy& record, const ProxyFieldSet& shown) const;

  // The type's options without a row, in option order.
  ProxyFieldList addable(const CustomProxy& record) const;
  // `addable` in the five groups of "Add setting", empty groups left out.
  static std::vector<std::pair<OptionSection, ProxyFieldList>> grouped(const ProxyFieldList& addable);

  // Each answers the record to hold next; the rows follow.
  CustomProxy added(const CustomProxy& record, ProxyField field);
  CustomProxy removed(const CustomProxy& record, ProxyField field);
  CustomProxy updated(const CustomProxy& record, ProxyField field, const Json& value);
  CustomProxy typed(const CustomProxy& record, const std::string& type);
  // The record filled from a link: options shown empty stay empty rows.
  CustomProxy filled(const CustomProxy& current, const CustomProxy& next);

 private:
  CustomProxy sync(const CustomProxy& record, const ProxyFieldList& unlocked);

  ProxyFieldSet shown_;
  ProxyFieldSet untouched_;
};

// The value an option starts with when added: its value, else on for a
// switch, the first choice for a choice, else none.
Json optionStartValue(const CustomProxy& record, ProxyField field);

// What the editor shows of the issues lives with its view state.
using state::nameIssueShown;
using state::shownProxyIssues;

// The whole text as a 64-bit integer (digits only); none otherwise.
std::optional<Int> wholeNumber(const QString& text);
// A value as the editor shows it in a text row.
QString valueText(const Json& value);

// "Required" when the type requires `key`, else none ("Optional" is the row's own).
bool isRequiredKey(const CustomProxy& record, const std::string& key);
std::string fieldKey(ProxyField field);

}  // namespace quorvex
