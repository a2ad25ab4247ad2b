// Search queries and the small text functions many screens share: unique
// labels, random secrets, MD5, URL and share-link recognition, inline Base64
// images and flag emojis.
//
// Texts are UTF-8. Where a length or a cut counts "characters", it counts
// UTF-16 code units, as the stored data and the UI do.
#pragma once

#include "app/models/random_secret.h"

#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace quorvex {

using OptionalTexts = std::vector<std::optional<std::string>>;

// Unicode-aware lower case of a UTF-8 text.
std::string toLowerText(std::string_view text);
// Trims Unicode white space at both ends.
std::string trimText(std::string_view text);
// Length in UTF-16 code units.
std::size_t utf16Length(std::string_view text);

class SearchQuery {
 public:
  explicit SearchQuery(std::string_view text = {});

  const std::vector<std::string>& terms() const { return terms_; }
  bool isNotEmpty() const { return !terms_.empty(); }

  // The present fields joined with a line feed, lower-cased.
  static std::string textOf(const OptionalTexts& fields);
  // Every term occurs in `text` (already lower-cased).
  bool matchesText(std::string_view text) const;
  // A term may match in any field, but never across two fields.
  bool matches(const OptionalTexts& fields) const;

 private:
  std::vector<std::string> terms_;
};

// Joined search texts of items held by shared pointer, keyed by identity and
// dropped when the item dies, so re-filtering a big list over changing
// queries does not rebuild them.
class SearchTextCache {
 public:
  template <typename U, typename Compute>
  const std::string& textFor(const std::shared_ptr<U>& item, Compute&& compute) {
    const void* key = static_cast<const void*>(item.get());
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.owner.lock().get() == key) return it->second.text;
    prune();
    Entry& entry = entries_[key];
    entry.owner = std::weak_ptr<const void>(std::static_pointer_cast<const void>(item));
    entry.text = compute();
    return entry.text;
  }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<const void> owner;
    std::string text;
  };
  void prune();

  std::unordered_map<const void*, Entry> entries_;
  std::size_t pruneAt_ = 64;
};

namespace detail {
template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename U>
struct IsSharedPtr<std::shared_ptr<U>> : std::true_type {};
}  // namespace detail

// The items whose fields match; all of them when the query has no terms.
// `fieldsOf` maps an item to its OptionalTexts. A cache is used only for
// items held by shared pointer.
template <typename T, typename FieldsOf>
std::vector<T> whereMatches(const std::vector<T>& items, const SearchQuery& query, FieldsOf&& fieldsOf,
                            SearchTextCache* texts = nullptr) {
  if (!query.isNotEmpty()) return items;
  std::vector<T> result;
  for (const T& item : items) {
    bool match = false;
    if constexpr (detail::IsSharedPtr<T>::value) {
      if (texts && item) {
        match = query.matchesText(texts->textFor(item, [&] { return SearchQuery::textOf(fieldsOf(item)); }));
      } else {
        match = query.matches(fieldsOf(item));
      }
    } else {
      match = query.matches(fieldsOf(item));
    }
    if (match) result.push_back(item);
  }
  return result;
}

// `text` trimmed when it is not blank, else the first non-blank candidate
// trimmed, else "".
std::string takeFirstValid(const std::optional<std::string>& text, const OptionalTexts& candidates);
// The first `n` characters (never splitting a surrogate pair).
std::string takeText(std::string_view text, std::size_t n);

constexpr std::size_t kMaxLabelLength = 64;

// A label of at most 64 characters that `taken` rejects: the wanted label (or
// the fallback), else with a counter suffix "(n)" counting up from the
// counter the base already carries.
std::string uniqueLabelFor(const std::optional<std::string>& wanted, const std::string& fallback,
                           const std::function<bool(const std::string&)>& taken);

// Filler text for the developer view (not secure): 20 to 200 characters,
// each from the secret alphabet or a CJK ideograph.
std::string generateRandomString();

// MD5 of the bytes, as 32 lower-case hexadecimal digits.
std::string toMd5(std::string_view text);

// The pieces between runs of ",", ";" and blanks when there are two or
// more, otherwise the text itself unchanged.
std::variant<std::vector<std::string>, std::string> splitByMultipleSeparators(std::string_view text);

// The text before its last "." (the whole text when that dot is missing or first).
std::string fileStem(std::string_view text);
// The last non-empty path segment of the text as a URI.
std::optional<std::string> urlFileName(std::string_view text);

// The text as an http, https or ftp URI with a host. A user-info part with
// bare "@" (a password holding one) is escaped and tried again.
std::optional<QUrl> webUri(std::string_view text);
bool isUrl(std::string_view text);

// The schemes of proxy share links, lower-case.
const std::vector<std::string_view>& shareLinkSchemes();
bool isShareLink(std::string_view text);
bool isSvg(std::string_view text);

// The bytes after "base64," up to the end of that line; nothing when absent
// or not valid Base64 (logged at debug).
std::optional<QByteArray> getBase64(std::string_view text);

// A two-letter country code as its flag emoji; anything else unchanged.
std::string countryFlagEmoji(std::string_view text);

}  // namespace quorvex
