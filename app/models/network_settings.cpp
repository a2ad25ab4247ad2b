/*
 * Converts the stored network, VPN, hot-key and WebDAV settings from and to JSON where a field
 * needs more than the standard codec. The record hooks call the plain functions here, which turn a
 * WebDAV password into its protected text and back, or a bypass list into separate entries.
 * Protection is done by one process-wide SecretSeal behind a mutex; it has to be set before
 * passwords are read or written, because without it protected ones decode to empty and new ones
 * are not stored.
 */
#include "app/models/network_settings.h"

#include "app/models/model_log.h"
#include "app/models/secret_seal.h"

#include <QByteArray>
#include <QStringDecoder>

#include <mutex>

namespace quorvex {

namespace {

std::mutex sealMutex;
// Callers hold sealMutex. The pointer is a local static, so it exists from the first call,
// whatever the order in which other globals are set up.
std::shared_ptr<const SecretSeal>& sealRef() {
  static std::shared_ptr<const SecretSeal> seal;
  return seal;
}

// Key of the v1 form; kept only to read passwords written in that form.
constexpr std::uint8_t kLegacyDavKey[16] = {0x5a, 0x13, 0xc7, 0x2e, 0x91, 0x4b, 0xe8, 0x06,
                                            0x7d, 0xb2, 0x39, 0xf4, 0x60, 0x1f, 0xa5, 0xcc};

// A character outside the alphabet fails the whole decode instead of being skipped, so damaged
// text is not turned into other bytes.
std::optional<QByteArray> fromBase64Url(const std::string& text) {
  auto r = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                          QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!r) return std::nullopt;
  return *r;
}

// The conversion to QString has to come first, because hasError() reports on what has been decoded
// so far.
std::optional<std::string> utf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString s = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return s.toStdString();
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto pos = s.find(sep, start);
    parts.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
    if (pos == std::string::npos) break;
    start = pos + 1;
  }
  return parts;
}

}  // namespace

void setSecretSeal(std::shared_ptr<const SecretSeal> seal) {
  std::lock_guard lock(sealMutex);
  sealRef() = std::move(seal);
}

// Returns a shared copy, so the caller can use the seal after the lock is released, even if
// setSecretSeal replaces it meanwhile.
std::shared_ptr<const SecretSeal> secretSeal() {
  std::lock_guard lock(sealMutex);
  return sealRef();
}

// Only the v2 form is written. An empty password is stored as empty text without using the seal.
// An absent seal and a failed protect() end the same way, with a warning and empty text.
std::string encodeDavPassword(const std::string& password) {
  if (password.empty()) return "";
  const auto seal = secretSeal();
  std::optional<std::vector<std::uint8_t>> sealed;
  if (seal) sealed = seal->protect(std::vector<std::uint8_t>(password.begin(), password.end()));
  if (!sealed) {
    // Never write the password in clear; it has to be typed again.
    modelWarning("WebDAV password not saved: secret protection is unavailable");
    return "";
  }
  const QByteArray bytes(reinterpret_cast<const char*>(sealed->data()), static_cast<qsizetype>(sealed->size()));
  return "v2." + bytes.toBase64(QByteArray::Base64UrlEncoding).toStdString();
}

// The form is chosen by the number of dot-separated parts and the first part: two with "v2", or
// three with "v1". Other text is a plain password and is returned as it is, so "my.pass" stays
// "my.pass". A tagged text that cannot be decoded gives an empty password, not the stored text.
std::string decodeDavPassword(const std::string& stored) {
  if (stored.empty()) return "";
  const auto parts = split(stored, '.');
  if (parts.size() == 2 && parts[0] == "v2") {
    const auto bytes = fromBase64Url(parts[1]);
    const auto seal = secretSeal();
    if (!bytes || !seal) return "";
    const auto plain = seal->unprotect(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    if (!plain) return "";
    return utf8(QByteArray(reinterpret_cast<const char*>(plain->data()), static_cast<qsizetype>(plain->size())))
        .value_or("");
  }
  if (parts.size() != 3 || parts[0] != "v1") return stored;
  const auto salt = fromBase64Url(parts[1]);
  const auto body = fromBase64Url(parts[2]);
  // The loop below takes the salt byte at i % 16, so a shorter salt would be read past its end.
  if (!salt || !body || salt->size() != 16) return "";
  // XOR undoes itself, so applying salt and key again gives the password. Both repeat every 16
  // bytes: byte 17 uses index 1.
  QByteArray plain = *body;
  for (qsizetype i = 0; i < plain.size(); ++i)
    plain[i] = static_cast<char>(plain[i] ^ (*salt)[i % 16] ^ static_cast<char>(kLegacyDavKey[i % 16]));
  return utf8(plain).value_or("");
}

// Serves as the initial value of the field and as the replacement for a JSON null.
TextList defaultBypassDomain() {
  return {"*zhihu.com", "*zhimg.com", "*jd.com", "100ime-iat-api.xfyun.cn", "*360buyimg.com",
          "localhost",  "*.local",    "127.*",   "10.*",                    "172.16.*",
          "172.17.*",   "172.18.*",   "172.19.*", "172.2*",                 "172.30.*",
          "172.31.*",   "192.168.*"};
}

// Null gives the defaults, but an empty text gives an empty list. Runs of separators count as one,
// so "a, b;c" gives a, b and c. Other JSON types throw DecodeError.
TextList bypassDomainFromJson(const Json& value) {
  if (value.is_null()) return defaultBypassDomain();
  if (value.is_array()) return record::Codec<TextList>::decode(value);
  if (value.is_string()) {
    TextList out;
    std::string cur;
    for (char c : value.get_ref<const std::string&>()) {
      // The cast is needed because std::isspace is undefined for negative values, which bytes of
      // non-ASCII text can have.
      if (c == ',' || c == ';' || std::isspace(static_cast<unsigned char>(c))) {
        if (!cur.empty()) out.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
  }
  throw DecodeError("Invalid bypassDomain value: " + value.dump());
}

// When the key is not found, out keeps the value it already has.
void record::BypassDomain::decode(const Json& object, std::string_view key, TextList& out) {
  if (const Json* v = json::find(object, key)) out = bypassDomainFromJson(*v);
}

void record::Credentials::debug(std::string& out, const TextList& v) {
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ", ";
    // Cuts at the first colon, so a password that contains colons is hidden in full: "u:p:q" is
    // shown as "u:***".
    const auto colon = v[i].find(':');
    out += (colon == std::string::npos ? v[i] : v[i].substr(0, colon)) + ":***";
  }
  out += ']';
}

// The record holds the readable password in memory; only the JSON holds the protected form.
void record::DavPassword::decode(const Json& object, std::string_view key, std::string& out) {
  if (const Json* v = json::find(object, key)) out = decodeDavPassword(json::readText(*v));
}

void record::DavPassword::encode(Json& object, std::string_view key, const std::string& v) {
  object[std::string(key)] = encodeDavPassword(v);
}

// A missing key and a null both throw, so out is not left at its default unnoticed.
void record::RequiredText::decode(const Json& object, std::string_view key, std::string& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) throw DecodeError("missing required text");
  out = json::readText(*it);
}

QV_RECORD_IMPL(AuthenticationProps)
QV_RECORD_IMPL(NetworkProps)
QV_RECORD_IMPL(AccessControlProps)
QV_RECORD_IMPL(VpnProps)
QV_RECORD_IMPL(HotKeyAction)
QV_RECORD_IMPL(DAVProps)

TextList credentials(const AuthenticationProps& auth) {
  // An empty password is allowed and gives "user:".
  if (!auth.enable || auth.username.empty()) return {};
  return {auth.username + ":" + auth.password};
}

// Looks at both lists whatever the mode, and does not check enable.
bool hasPackages(const AccessControlProps& props) { return !props.acceptList.empty() || !props.rejectList.empty(); }

}  // namespace quorvex
