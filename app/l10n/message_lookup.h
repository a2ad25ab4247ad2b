// One language's catalogue: its locale name and the compiled text of each
// message key it holds. Built once, on first use, and kept for the process.
#pragma once

#include "app/l10n/catalogue_data.h"
#include "app/l10n/message_pattern.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvex::l10n {

class MessageLookup {
 public:
  // The catalogue built from the generated tables for `localeName`; the
  // English one holds the reference texts.
  explicit MessageLookup(const data::CatalogueSpec& spec);

  const QString& localeName() const { return localeName_; }
  // Null when this catalogue lacks the key.
  const MessagePattern* find(MessageId id) const;
  std::size_t size() const { return size_; }

 private:
  QString localeName_;
  std::vector<std::optional<MessagePattern>> messages_;
  std::size_t size_ = 0;
};

// Facts about the generated key list.
std::size_t messageCount();
QString messageKey(MessageId id);
QString accessorName(MessageId id);
QStringList placeholderNames(MessageId id);
// One letter per argument: S text, I whole number, N number, O value.
QString placeholderTypes(MessageId id);
// Binary search over the code-point-ordered keys.
std::optional<MessageId> messageIdOf(QStringView key);

// The reference (English) text of a message, compiled once; it is both the
// English catalogue's entry and what an accessor answers when no catalogue
// does.
const MessagePattern& englishPattern(MessageId id);

}  // namespace quorvex::l10n
