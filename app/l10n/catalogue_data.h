// Tables that the build generates from the catalogue JSON files
// (tools/l10n_gen/l10n_gen.py). Plain data: the runtime compiles a message
// text the first time its catalogue is used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvex::l10n {

// Index of a message key in the code-point-ordered key list.
enum class MessageId : std::uint16_t {};

namespace data {

struct MessageSpec {
  const char* key;
  const char* accessor;          // the key, or the key + "_" for a C++ keyword
  const char* text;              // English text in the catalogue's message syntax (UTF-8)
  const char* placeholderNames;  // comma-separated, in argument order
  const char* placeholderTypes;  // one letter per argument: S text, I whole number, N number, O value
};

struct TranslatedMessage {
  std::uint16_t id;
  const char* text;
};

struct CatalogueSpec {
  const char* localeName;
  const TranslatedMessage* messages;  // null for English, whose texts are kMessages
  std::size_t count;
};

struct PluralCategoriesSpec {
  const char* language;
  const char* categories;  // space-separated, as the generator checks them
};

extern const MessageSpec kMessages[];
extern const std::size_t kMessageCount;
extern const CatalogueSpec kCatalogues[];
extern const std::size_t kCatalogueCount;
extern const PluralCategoriesSpec kPluralCategories[];
extern const std::size_t kPluralCategoriesCount;

}  // namespace data
}  // namespace quorvex::l10n
