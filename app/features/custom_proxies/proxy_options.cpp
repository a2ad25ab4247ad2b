/*
 * Keeps the editor's optional rows in step with the proxy record. shown_ holds the fields that
 * have a row, untouched_ those that were added and never given a value. Changes pass through
 * updated or typed into sync, which recomputes the rows and returns the record with its
 * emptyOptions rewritten; filled does the same for a record read from a link. The caller must take
 * over the returned record and report value changes through recordChanged, or the rows and the
 * record drift apart.
 */
#include "app/features/custom_proxies/proxy_options.h"

#include "app/models/json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace quorvex {

namespace {

bool listed(const ProxyFieldList& list, ProxyField f) { return std::find(list.begin(), list.end(), f) != list.end(); }

ProxyFieldSet without(const ProxyFieldSet& set, ProxyField f) {
  ProxyFieldSet out;
  for (ProxyField x : set)
    if (x != f) out.insert(x);
  return out;
}

}  // namespace

// Null alone counts as no value; a false or 0 that valueOf returns is a value.
bool holdsValue(const CustomProxy& proxy, ProxyField field) { return !proxy.valueOf(field).is_null(); }

// A field listed as empty that does hold a value is shown but not taken as untouched.
ProxyOptionRows::ProxyOptionRows(const CustomProxy& record) : shown_(shownIn(record)) {
  for (ProxyField f : record.emptyOptions)
    if (!holdsValue(record, f)) untouched_.insert(f);
}

ProxyFieldSet ProxyOptionRows::shownIn(const CustomProxy& record) {
  ProxyFieldSet out;
  for (ProxyField f : record.options())
    if (holdsValue(record, f) || record.emptyOptions.contains(f)) out.insert(f);
  return out;
}

// Fields leave the set here and are not put back if their value is cleared later. Such a row stays
// in shown_ but is no longer saved as an empty option.
void ProxyOptionRows::recordChanged(const CustomProxy& record) {
  ProxyFieldSet still;
  for (ProxyField f : untouched_)
    if (!holdsValue(record, f)) still.insert(f);
  untouched_ = std::move(still);
}

// emptyOptions is rebuilt from nothing, so stale entries of the record vanish. A field gets in
// when it is shown, has no value and is untouched.
CustomProxy ProxyOptionRows::withShown(const CustomProxy& record, const ProxyFieldSet& shown) const {
  CustomProxy out = record;
  out.emptyOptions = {};
  for (ProxyField f : shown)
    if (!holdsValue(record, f) && untouched_.contains(f)) out.emptyOptions.insert(f);
  return out;
}

ProxyFieldList ProxyOptionRows::addable(const CustomProxy& record) const {
  ProxyFieldList out;
  for (ProxyField f : record.options())
    if (!shown_.contains(f)) out.push_back(f);
  return out;
}

// The outer loop runs over the sections, so groups come in the order of kOptionSections and fields
// keep their order within a group.
std::vector<std::pair<OptionSection, ProxyFieldList>> ProxyOptionRows::grouped(const ProxyFieldList& addable) {
  std::vector<std::pair<OptionSection, ProxyFieldList>> out;
  for (OptionSection s : kOptionSections) {
    ProxyFieldList group;
    for (ProxyField f : addable)
      if (section(f) == s) group.push_back(f);
    if (!group.empty()) out.emplace_back(s, std::move(group));
  }
  return out;
}

// The row is entered before updated runs, because sync keeps a valueless field only if it is shown
// or newly unlocked. A switch starts at true and is not untouched; a text option starts at null
// and is.
CustomProxy ProxyOptionRows::added(const CustomProxy& record, ProxyField field) {
  const Json start = optionStartValue(record, field);
  shown_.insert(field);
  if (start.is_null()) untouched_.insert(field);
  return updated(record, field, start);
}

// The row has to go first, otherwise sync would find the field still shown and keep it as an empty
// row.
CustomProxy ProxyOptionRows::removed(const CustomProxy& record, ProxyField field) {
  shown_ = without(shown_, field);
  return updated(record, field, nullptr);
}

// A value can change which options the record offers. With options a, b before and a, b, c after,
// c is unlocked and gets a row at once, even without a value.
CustomProxy ProxyOptionRows::updated(const CustomProxy& record, ProxyField field, const Json& value) {
  const CustomProxy next = record.withField(field, value);
  const ProxyFieldList before = record.options();
  ProxyFieldList unlocked;
  for (ProxyField f : next.options())
    if (!listed(before, f)) unlocked.push_back(f);
  return sync(next, unlocked);
}

// Passes no unlocked fields, so options that come with the new type get a row only if they hold a
// value or were shown already.
CustomProxy ProxyOptionRows::typed(const CustomProxy& record, const std::string& type) {
  return sync(record.withType(type), {});
}

// Rows empty in the current record are offered to withShown, which keeps those that are untouched
// and still empty in the next one. A row that was filled and then cleared is therefore dropped.
CustomProxy ProxyOptionRows::filled(const CustomProxy& current, const CustomProxy& next) {
  ProxyFieldSet candidates;
  for (ProxyField f : shown_)
    if (!holdsValue(current, f)) candidates.insert(f);
  CustomProxy state = withShown(next, candidates);
  shown_ = shownIn(state);
  return state;
}

// Walking the record's own options drops rows the record no longer offers.
CustomProxy ProxyOptionRows::sync(const CustomProxy& record, const ProxyFieldList& unlocked) {
  ProxyFieldSet next;
  for (ProxyField f : record.options())
    if (shown_.contains(f) || listed(unlocked, f) || holdsValue(record, f)) next.insert(f);
  // Must precede withShown, which reads untouched_ to decide what is saved as empty.
  for (ProxyField f : unlocked)
    if (!holdsValue(record, f)) untouched_.insert(f);
  shown_ = std::move(next);
  return withShown(record, shown_);
}

// A choice without any choices starts at null like a text option, so added treats it as untouched.
Json optionStartValue(const CustomProxy& record, ProxyField field) {
  Json v = record.valueOf(field);
  if (!v.is_null()) return v;
  switch (kindOf(field)) {
    case ProxyFieldKind::toggle: return true;
    case ProxyFieldKind::choice: {
      const TextList choices = record.choicesOf(field);
      return choices.empty() ? Json(nullptr) : Json(choices.front());
    }
    default: return nullptr;
  }
}

std::optional<Int> wholeNumber(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  Int out = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const int d = c.unicode() - '0';
    // Tested before multiplying, since signed overflow is undefined. For 9223372036854775807 the
    // last step has 922337203685477580 and digit 7, and the bound is exactly that number; with
    // digit 8 the bound is one lower and the text is refused.
    if (out > (std::numeric_limits<Int>::max() - d) / 10) return std::nullopt;
    out = out * 10 + d;
  }
  return out;
}

QString valueText(const Json& value) {
  if (value.is_null()) return {};
  return QString::fromStdString(json::textForm(value));
}

// Gives the form rowLabel compares against, so the result can be passed there to get the row's
// label.
std::string fieldKey(ProxyField field) {
  std::string out;
  for (const std::string& k : pathOf(field)) {
    if (!out.empty()) out += '.';
    out += k;
  }
  return out;
}

bool isRequiredKey(const CustomProxy& record, const std::string& key) {
  const TextList required = record.requiredKeys();
  return std::find(required.begin(), required.end(), key) != required.end();
}

}  // namespace quorvex
