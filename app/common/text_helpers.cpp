#include "app/common/text_helpers.h"

#include "app/common/common_log.h"

#include <QRegularExpression>
#include <QString>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>

namespace quorvex {
namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string utf8(const QString& text) { return text.toStdString(); }

// `text` cut to at most `n` UTF-16 units without leaving half a surrogate pair.
QString leftUnits(const QString& text, qsizetype n) {
  if (n <= 0) return QString();
  if (text.size() <= n) return text;
  if (text.at(n - 1).isHighSurrogate()) --n;
  return text.left(n);
}

bool isBlankOrSeparator(QChar c) { return c == u',' || c == u';' || c.isSpace(); }

}  // namespace

std::string toLowerText(std::string_view text) { return utf8(qs(text).toLower()); }

std::string trimText(std::string_view text) { return utf8(qs(text).trimmed()); }

std::size_t utf16Length(std::string_view text) { return static_cast<std::size_t>(qs(text).size()); }

SearchQuery::SearchQuery(std::string_view text) {
  const QString lower = qs(text).toLower();
  const QStringList pieces = lower.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  for (const QString& piece : pieces) terms_.push_back(utf8(piece));
}

std::string SearchQuery::textOf(const OptionalTexts& fields) {
  std::string joined;
  bool first = true;
  for (const auto& field : fields) {
    if (!field) continue;
    if (!first) joined.push_back('\n');
    joined += *field;
    first = false;
  }
  return toLowerText(joined);
}

bool SearchQuery::matchesText(std::string_view text) const {
  return std::all_of(terms_.begin(), terms_.end(),
                     [&](const std::string& term) { return text.find(term) != std::string_view::npos; });
}

bool SearchQuery::matches(const OptionalTexts& fields) const {
  if (terms_.empty()) return true;
  return matchesText(textOf(fields));
}

void SearchTextCache::prune() {
  if (entries_.size() < pruneAt_) return;
  std::erase_if(entries_, [](const auto& entry) { return entry.second.owner.expired(); });
  pruneAt_ = std::max<std::size_t>(64, entries_.size() * 2);
}

std::string takeFirstValid(const std::optional<std::string>& text, const OptionalTexts& candidates) {
  if (text) {
    const QString trimmed = qs(*text).trimmed();
    if (!trimmed.isEmpty()) return utf8(trimmed);
  }
  for (const auto& candidate : candidates) {
    if (!candidate) continue;
    const QString trimmed = qs(*candidate).trimmed();
    if (!trimmed.isEmpty()) return utf8(trimmed);
  }
  return std::string();
}

std::string takeText(std::string_view text, std::size_t n) {
  return utf8(leftUnits(qs(text), static_cast<qsizetype>(std::min<std::size_t>(n, 1u << 30))));
}

std::string uniqueLabelFor(const std::optional<std::string>& wanted, const std::string& fallback,
                           const std::function<bool(const std::string&)>& taken) {
  const qsizetype maxLength = static_cast<qsizetype>(kMaxLabelLength);
  const std::optional<std::string> wantedTrimmed =
      wanted ? std::optional<std::string>(trimText(*wanted)) : std::nullopt;
  const QString base = leftUnits(qs(takeFirstValid(wantedTrimmed, {fallback})), maxLength).trimmed();
  if (!taken(utf8(base))) return utf8(base);

  static const QRegularExpression counter(QStringLiteral("\\(([0-9]{1,9})\\)$"));
  QString stem = base;
  long long n = 0;
  const QRegularExpressionMatch match = counter.match(base);
  if (match.hasMatch()) {
    n = match.captured(1).toLongLong();
    stem = base.left(match.capturedStart(0));
  }
  for (long long i = n + 1;; ++i) {
    const QString suffix = QStringLiteral("(%1)").arg(i);
    const std::string candidate = utf8(leftUnits(stem, maxLength - suffix.size()) + suffix);
    if (!taken(candidate)) return candidate;
  }
}

std::string generateRandomString() {
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> extraLength(0, 180);
  std::uniform_int_distribution<int> coin(0, 1);
  std::uniform_int_distribution<int> letter(0, static_cast<int>(kSecretAlphabet.size()) - 1);
  std::uniform_int_distribution<int> ideograph(0x4E00, 0x9FA5);
  const int length = 20 + extraLength(random);
  QString text;
  text.reserve(length);
  for (int i = 0; i < length; ++i) {
    if (coin(random) == 0) {
      text.append(QChar(kSecretAlphabet[static_cast<std::size_t>(letter(random))]));
    } else {
      text.append(QChar(static_cast<char16_t>(ideograph(random))));
    }
  }
  return utf8(text);
}

std::string toMd5(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) {
    throw std::runtime_error("MD5 digest failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xF]);
  }
  return hex;
}

std::variant<std::vector<std::string>, std::string> splitByMultipleSeparators(std::string_view text) {
  const QString source = qs(text);
  std::vector<std::string> pieces;
  qsizetype start = -1;
  for (qsizetype i = 0; i <= source.size(); ++i) {
    const bool separator = i == source.size() || isBlankOrSeparator(source.at(i));
    if (separator) {
      if (start >= 0) pieces.push_back(utf8(source.mid(start, i - start)));
      start = -1;
    } else if (start < 0) {
      start = i;
    }
  }
  if (pieces.size() > 1) return pieces;
  return std::string(text);
}

std::string fileStem(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(text);
  return std::string(text.substr(0, dot));
}

std::optional<std::string> urlFileName(std::string_view text) {
  const QUrl url(qs(text), QUrl::TolerantMode);
  if (!url.isValid()) return std::nullopt;
  const QStringList segments = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
  if (segments.isEmpty()) return std::nullopt;
  return utf8(segments.last());
}

namespace {

std::optional<QUrl> acceptedWebUri(const QUrl& url) {
  const QString scheme = url.scheme();
  if (scheme != u"http" && scheme != u"https" && scheme != u"ftp") return std::nullopt;
  if (url.host().isEmpty()) return std::nullopt;
  return url;
}

// "https://user:p@ss@host" does not parse: escape every "@" of the user
// information but the last one.
std::optional<QUrl> parseWithBareAtInUserInfo(std::string_view text) {
  const std::size_t marker = text.find("://");
  if (marker == std::string_view::npos) return std::nullopt;
  const std::size_t authorityStart = marker + 3;
  std::size_t authorityEnd = text.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string_view::npos) authorityEnd = text.size();
  const std::string_view authority = text.substr(authorityStart, authorityEnd - authorityStart);
  const std::size_t lastAt = authority.rfind('@');
  if (lastAt == std::string_view::npos || lastAt == 0) return std::nullopt;
  std::string rebuilt(text.substr(0, authorityStart));
  for (char c : authority.substr(0, lastAt)) {
    if (c == '@') {
      rebuilt += "%40";
    } else {
      rebuilt.push_back(c);
    }
  }
  rebuilt += text.substr(authorityStart + lastAt);
  const QUrl url(qs(rebuilt), QUrl::TolerantMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

}  // namespace

std::optional<QUrl> webUri(std::string_view text) {
  const QUrl url(qs(text), QUrl::TolerantMode);
  if (url.isValid()) return acceptedWebUri(url);
  if (std::optional<QUrl> escaped = parseWithBareAtInUserInfo(text)) return acceptedWebUri(*escaped);
  return std::nullopt;
}

bool isUrl(std::string_view text) { return webUri(text).has_value(); }

const std::vector<std::string_view>& shareLinkSchemes() {
  static const std::vector<std::string_view> schemes = {
      "hysteria", "hysteria2", "hy2",   "hysteria2+realm", "hy2+realm", "tuic",     "trojan", "vless",
      "vmess",    "ss",        "ssr",   "socks",           "socks5",    "socks5h",  "anytls", "mierus"};
  return schemes;
}

bool isShareLink(std::string_view text) {
  const std::size_t marker = text.find("://");
  if (marker == std::string_view::npos || marker == 0 || marker + 3 >= text.size()) return false;
  if (text.find('\n') != std::string_view::npos) return false;
  const std::string scheme = toLowerText(text.substr(0, marker));
  const auto& schemes = shareLinkSchemes();
  return std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

bool isSvg(std::string_view text) {
  if (text.starts_with("data:")) return text.starts_with("data:image/svg+xml");
  const QUrl url(qs(text), QUrl::TolerantMode);
  const QString path = url.isValid() ? url.path() : qs(text);
  return path.toLower().endsWith(QStringLiteral(".svg"));
}

std::optional<QByteArray> getBase64(std::string_view text) {
  constexpr std::string_view kMarker = "base64,";
  const std::size_t marker = text.find(kMarker);
  if (marker == std::string_view::npos) return std::nullopt;
  const std::size_t start = marker + kMarker.size();
  std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) end = text.size();
  if (end == start) return std::nullopt;
  const QByteArray data(text.data() + start, static_cast<qsizetype>(end - start));
  const auto decoded =
      QByteArray::fromBase64Encoding(data, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    const char* reason = decoded.decodingStatus == QByteArray::Base64DecodingStatus::IllegalPadding
                             ? "illegal padding"
                             : decoded.decodingStatus == QByteArray::Base64DecodingStatus::IllegalInputLength
                                   ? "illegal input length"
                                   : "illegal character";
    commonLog(std::string("invalid base64 data ") + reason, CommonLogLevel::debug);
    return std::nullopt;
  }
  return decoded.decoded;
}

std::string countryFlagEmoji(std::string_view text) {
  const QString upper = qs(text).toUpper();
  if (upper.size() != 2) return std::string(text);
  for (QChar c : upper) {
    if (c < u'A' || c > u'Z') return std::string(text);
  }
  constexpr char32_t kRegionalIndicatorOffset = 127397;
  const char32_t flag[2] = {upper.at(0).unicode() + kRegionalIndicatorOffset,
                            upper.at(1).unicode() + kRegionalIndicatorOffset};
  return utf8(QString::fromUcs4(flag, 2));
}

}  // namespace quorvex
