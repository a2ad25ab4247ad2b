/*
 * Compiles the generated message tables into patterns and answers questions about their keys. A
 * MessageId is the position of its row in data::kMessages, so one number selects the key, the
 * placeholder names and the slot in a catalogue. The placeholder names are split once, and English
 * and translated texts are both compiled against them, so argument positions agree across
 * languages. The English patterns are compiled once too, then copied into the English catalogue
 * and handed out as reference texts.
 */
#include "app/l10n/message_lookup.h"

#include <algorithm>
#include <cstring>

namespace quorvex::l10n {
namespace {

std::size_t indexOf(MessageId id) { return static_cast<std::size_t>(id); }

const std::vector<QStringList>& allPlaceholderNames() {
  static const std::vector<QStringList> names = [] {
    std::vector<QStringList> v;
    v.reserve(data::kMessageCount);
    for (std::size_t i = 0; i < data::kMessageCount; ++i) {
      const QString joined = QString::fromLatin1(data::kMessages[i].placeholderNames);
      // Splitting an empty string would give a list with one empty name, so a message without
      // placeholders gets an empty list here.
      v.push_back(joined.isEmpty() ? QStringList() : joined.split(u','));
    }
    return v;
  }();
  return names;
}

const std::vector<MessagePattern>& englishPatterns() {
  static const std::vector<MessagePattern> patterns = [] {
    std::vector<MessagePattern> v;
    v.reserve(data::kMessageCount);
    for (std::size_t i = 0; i < data::kMessageCount; ++i) {
      v.push_back(MessagePattern::compile(QString::fromUtf8(data::kMessages[i].text), allPlaceholderNames()[i]));
    }
    return v;
  }();
  return patterns;
}

}  // namespace

MessageLookup::MessageLookup(const data::CatalogueSpec& spec)
    : localeName_(QString::fromLatin1(spec.localeName)), messages_(data::kMessageCount) {
  if (spec.messages == nullptr && localeName_ == QLatin1String("en")) {
    const auto& english = englishPatterns();
    for (std::size_t i = 0; i < english.size(); ++i) messages_[i] = english[i];
    size_ = english.size();
    return;
  }
  for (std::size_t i = 0; i < spec.count; ++i) {
    const data::TranslatedMessage& m = spec.messages[i];
    // An id past the key list has neither a slot nor placeholder names, so its row is skipped and
    // not counted.
    if (m.id >= data::kMessageCount) continue;
    messages_[m.id] = MessagePattern::compile(QString::fromUtf8(m.text), allPlaceholderNames()[m.id]);
    ++size_;
  }
}

const MessagePattern* MessageLookup::find(MessageId id) const {
  const std::size_t i = indexOf(id);
  if (i >= messages_.size() || !messages_[i]) return nullptr;
  return &*messages_[i];
}

std::size_t messageCount() { return data::kMessageCount; }

QString messageKey(MessageId id) { return QString::fromLatin1(data::kMessages[indexOf(id)].key); }

QString accessorName(MessageId id) { return QString::fromLatin1(data::kMessages[indexOf(id)].accessor); }

QStringList placeholderNames(MessageId id) { return allPlaceholderNames()[indexOf(id)]; }

QString placeholderTypes(MessageId id) { return QString::fromLatin1(data::kMessages[indexOf(id)].placeholderTypes); }

std::optional<MessageId> messageIdOf(QStringView key) {
  const QByteArray latin = key.toLatin1();
  const data::MessageSpec* begin = data::kMessages;
  const data::MessageSpec* end = data::kMessages + data::kMessageCount;
  const data::MessageSpec* it = std::lower_bound(begin, end, latin, [](const data::MessageSpec& m, const QByteArray& k) {
    return std::strcmp(m.key, k.constData()) < 0;
  });
  // lower_bound stops at the first key that is not smaller, which may be another key or the end,
  // so the match is confirmed before the offset becomes the id.
  if (it == end || key.size() != static_cast<qsizetype>(std::strlen(it->key)) || latin != it->key) return std::nullopt;
  return MessageId(static_cast<std::uint16_t>(it - begin));
}

const MessagePattern& englishPattern(MessageId id) { return englishPatterns()[indexOf(id)]; }

}  // namespace quorvex::l10n
