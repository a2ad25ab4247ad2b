#include "app/mitm/mitm_body.h"

#include "app/common/app_exception.h"
#include "app/mitm/mitm_protobuf.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cctype>

#include <nlohmann/json.hpp>

namespace quorvex {

namespace {

constexpr int kPreviewLimit = 3000;
constexpr int kPreviewLines = 30;

std::string mediaTypeOf(const std::string& contentType) {
  const QString type = QString::fromStdString(contentType.substr(0, contentType.find(';')));
  return type.trimmed().toLower().toStdString();
}

bool mentions(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool isControlUnit(char16_t c) { return c < 32 && c != 9 && c != 10 && c != 13; }

std::string declaredCharset(const QByteArray& bytes, const std::string& contentType, const std::string& mediaType) {
  static const QRegularExpression inType(QStringLiteral("charset\\s*=\\s*[\"']?([\\w.:-]+)"));
  static const QRegularExpression inMarkup(
      QStringLiteral("<(?:meta[^>]+charset|\\?xml[^>]+encoding)\\s*=\\s*[\"']?([\\w.:-]+)"),
      QRegularExpression::CaseInsensitiveOption);
  QRegularExpressionMatch m = inType.match(QString::fromStdString(contentType));
  if (!m.hasMatch() && (mediaType.empty() || mentions(mediaType, "ml"))) {
    m = inMarkup.match(QString::fromLatin1(bytes.left(1024)));
  }
  if (!m.hasMatch()) return "";
  const std::string charset = m.captured(1).toLower().toStdString();
  if (charset == "utf-8" || charset == "utf8" || charset == "us-ascii" || charset == "ascii") return "";
  return charset;
}

// Malformed sequences fail the decoding unless the body was cut, when the
// cut may fall inside a character.
std::optional<QString> utf8Text(const QByteArray& bytes, bool truncated) {
  // Stateless: a sequence cut at the end is an error too, not input kept for later.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError() && !truncated) return std::nullopt;
  return text;
}

// Text with a NUL, or with control characters in more than one per cent of
// it, is bytes; fewer control characters are shown as U+FFFD.
std::optional<QString> readableText(QString text) {
  qsizetype controls = 0;
  for (QChar c : text) {
    if (c.unicode() == 0) return std::nullopt;
    if (isControlUnit(c.unicode())) ++controls;
  }
  if (controls == 0) return text;
  if (static_cast<double>(controls) > static_cast<double>(text.size()) * 0.01) return std::nullopt;
  for (QChar& c : text) {
    if (isControlUnit(c.unicode())) c = QChar(0xFFFD);
  }
  return text;
}

Language languageOf(const std::string& mediaType, const QString& text) {
  if (mentions(mediaType, "json")) return Language::json;
  if (mentions(mediaType, "javascript") || mentions(mediaType, "ecmascript")) return Language::javaScript;
  if (mentions(mediaType, "xml") || mentions(mediaType, "html")) return Language::xml;
  if (!mediaType.empty()) return Language::text;
  const QString head = text.trimmed();
  if (head.startsWith('{') || head.startsWith('[')) return Language::json;
  return Language::text;
}

// Deeper than this, re-indenting (which recurses once per level) could run
// the worker out of stack on a hostile body; such a text is shown as sent.
constexpr int kMaxIndentDepth = 512;

bool nestedTooDeep(const std::string& json) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : json) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxIndentDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

QString indented(const QString& text) {
  const std::string json = text.toStdString();
  if (nestedTooDeep(json)) return text;
  const nlohmann::ordered_json value = nlohmann::ordered_json::parse(json, nullptr, false);
  if (value.is_discarded()) return text;
  return QString::fromStdString(value.dump(2));
}

QString previewOf(const QString& text) {
  const qsizetype limit = std::min<qsizetype>(text.size(), kPreviewLimit);
  int lines = 0;
  for (qsizetype i = 0; i < limit; ++i) {
    if (text[i] == '\n' && ++lines == kPreviewLines) return text.left(i);
  }
  return text.left(limit);
}

MitmBodyContent textContent(const QByteArray& bytes, QString text, const std::string& mediaType, bool truncated,
                            const std::string& charset) {
  MitmBodyContent c;
  c.kind = MitmBodyKind::text;
  c.bytes = bytes;
  c.language = languageOf(mediaType, text);
  c.text = c.language == Language::json ? indented(text) : std::move(text);
  c.preview = previewOf(c.text);
  c.truncated = truncated;
  c.charset = charset;
  return c;
}

MitmBodyContent opaque(MitmBodyKind kind, const QByteArray& bytes, const MitmBody& body, std::string charset) {
  MitmBodyContent c;
  c.kind = kind;
  c.bytes = bytes;
  c.truncated = body.truncated;
  if (kind == MitmBodyKind::binary) c.encoding = body.encoding;
  c.charset = std::move(charset);
  return c;
}

MitmBodyContent protobufContent(const QByteArray& bytes, QString reading, bool truncated) {
  MitmBodyContent c;
  c.kind = MitmBodyKind::text;
  c.bytes = bytes;
  c.preview = previewOf(reading);
  c.text = std::move(reading);
  c.truncated = truncated;
  c.format = MitmBodyFormat::protobuf;
  return c;
}

}  // namespace

MitmBodyContent readMitmBody(const MitmBody& body, const std::string& contentType) {
  const auto decoded =
      QByteArray::fromBase64Encoding(QByteArray::fromStdString(body.data), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw FormatException("the body is not base64");
  const QByteArray& bytes = *decoded;
  const std::string mediaType = mediaTypeOf(contentType);
  // Still encoded: nothing else can be read from it.
  if (!body.encoding.empty()) return opaque(MitmBodyKind::binary, bytes, body, "");
  if (mediaType.rfind("image/", 0) == 0 && !mentions(mediaType, "svg")) {
    return opaque(MitmBodyKind::image, bytes, body, "");
  }
  if (mediaType.rfind("application/grpc", 0) == 0) {
    // Unreadable frames go on to the text steps, not to the plain reader.
    if (auto reading = mitmGrpcText(bytes, body.truncated)) return protobufContent(bytes, *reading, body.truncated);
  } else if (mentions(mediaType, "proto")) {
    if (auto reading = mitmProtobufText(bytes, /*cut=*/body.truncated)) {
      return protobufContent(bytes, *reading, body.truncated);
    }
  }
  const std::string charset = declaredCharset(bytes, contentType, mediaType);
  if (auto text = utf8Text(bytes, body.truncated)) {
    if (auto readable = readableText(std::move(*text))) {
      return textContent(bytes, std::move(*readable), mediaType, body.truncated, charset);
    }
  }
  if (!charset.empty()) return opaque(MitmBodyKind::binary, bytes, body, charset);
  // A last guess for bodies that name no type of their own.
  if (!body.truncated && (mediaType.empty() || mediaType == "application/octet-stream")) {
    if (auto reading = mitmProtobufText(bytes, /*cut=*/false, /*guessed=*/true)) {
      return protobufContent(bytes, *reading, false);
    }
  }
  return opaque(MitmBodyKind::binary, bytes, body, "");
}

std::optional<QString> mitmBodyText(const QByteArray& bytes, bool truncated) {
  // A leading byte-order mark is part of what was sent: copies and exports
  // repeat the body, so it stays.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  if (decoder.hasError() && !truncated) return std::nullopt;
  for (QChar c : text) {
    if (isControlUnit(c.unicode())) return std::nullopt;
  }
  return text;
}

QString mitmBodyCopyText(const MitmBody& body) {
  const QString data = QString::fromStdString(body.data);
  if (!body.encoding.empty()) return data;
  const auto decoded =
      QByteArray::fromBase64Encoding(QByteArray::fromStdString(body.data), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return data;
  return mitmBodyText(*decoded, body.truncated).value_or(data);
}

std::string mitmHeaderValue(const HeaderMap& headers, const std::string& name) {
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string wanted = lower(name);
  for (const auto& [key, values] : headers) {
    if (!values.empty() && lower(key) == wanted) return values.front();
  }
  return "";
}

MitmBodyContent readMitmCharsetText(const MitmBodyContent& content, const QByteArray& converted,
                                    const std::string& contentType) {
  auto readable = readableText(*utf8Text(converted, /*truncated=*/true));
  if (!readable) return content;
  return textContent(content.bytes, std::move(*readable), mediaTypeOf(contentType), content.truncated, "");
}

}  // namespace quorvex
