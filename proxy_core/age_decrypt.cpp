/*
 * Turns an age v1 file into its plain text with OpenSSL, holding everything in memory. ageDecrypt
 * decodes the identities, removes any armour, parses the header, unwraps the file key through
 * X25519, HKDF and ChaCha20-Poly1305, checks the header MAC and then opens the payload chunk by
 * chunk. Header and payload are read through one shared position, so the steps depend on this
 * order. Helpers that decode or open data return nothing on bad input, and ageDecrypt picks the
 * error message.
 */
#include "proxy_core/age_decrypt.h"

#include "proxy_core/core_error.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

namespace quorvex::core {

namespace {

using Bytes = std::vector<unsigned char>;

[[noreturn]] void fail(const std::string& message) {
  throw CoreError("decrypt_failed", "age: " + message);
}

// The result -1 marks a character outside the alphabet, '=' included, so padding must be stripped
// before the digits are read.
int b64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard alphabet; `padded` selects the armour form, else no padding allowed.
std::optional<Bytes> base64Decode(const std::string& in, bool padded) {
  std::string s = in;
  if (padded) {
    if (s.size() % 4 != 0) return std::nullopt;
    while (!s.empty() && s.back() == '=') s.pop_back();
    if (in.size() - s.size() > 2) return std::nullopt;
  }
  if (s.size() % 4 == 1) return std::nullopt;
  Bytes out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    int v = b64Value(c);
    if (v < 0) return std::nullopt;
    // High bits may fall out of acc as it shifts; fewer than 8 unread bits remain after each step,
    // so none are lost. "QQ==" gives 16 and 16, so acc is 1040: 1040 >> 4 yields the byte 65 and
    // the low 4 bits are zero. "QR==" would leave a 1 there and is refused.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((acc >> bits) & 0xff));
    }
  }
  // Canonical encodings only: leftover bits must be zero.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

// Bech32 (BIP 173) decoding of an age identity.
std::optional<Bytes> bech32Decode(const std::string& text, const std::string& wantHrp) {
  static const std::string charset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
  std::string s;
  // The prefix and the charset are lower case and the checksum runs over the lower-case form, so
  // capitals are folded first.
  for (char c : text) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The charset has no '1', so the last one is the separator. At least six symbols must follow,
  // because the checksum takes six.
  const auto sep = s.rfind('1');
  if (sep == std::string::npos || s.substr(0, sep) != wantHrp || s.size() - sep - 1 < 6) return std::nullopt;
  std::vector<uint8_t> values;
  for (size_t i = sep + 1; i < s.size(); ++i) {
    auto p = charset.find(s[i]);
    if (p == std::string::npos) return std::nullopt;
    values.push_back(static_cast<uint8_t>(p));
  }
  // Keeps a 30-bit state: each symbol pushes out the top 5 bits, and each of those that is set
  // mixes in one generator value.
  auto polymod = [](const std::vector<uint8_t>& v) {
    static const uint32_t gen[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
    uint32_t chk = 1;
    for (uint8_t x : v) {
      uint8_t top = static_cast<uint8_t>(chk >> 25);
      chk = ((chk & 0x1ffffff) << 5) ^ x;
      for (int i = 0; i < 5; ++i) {
        if ((top >> i) & 1) chk ^= gen[i];
      }
    }
    return chk;
  };
  // The prefix enters the checksum as the high 3 bits of its characters, a zero, then their low 5
  // bits; 'a' (97) gives 3 and 1.
  std::vector<uint8_t> check;
  for (char c : wantHrp) check.push_back(static_cast<uint8_t>(static_cast<unsigned char>(c) >> 5));
  check.push_back(0);
  for (char c : wantHrp) check.push_back(static_cast<uint8_t>(static_cast<unsigned char>(c) & 31));
  check.insert(check.end(), values.begin(), values.end());
  if (polymod(check) != 1) return std::nullopt;
  values.resize(values.size() - 6);
  Bytes out;
  uint32_t acc = 0;
  int bits = 0;
  for (uint8_t v : values) {
    acc = (acc << 5) | v;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((acc >> bits) & 0xff));
    }
  }
  // A 32-byte key takes 52 symbols, or 260 bits, which leaves 4 bits that must be zero. Five or
  // more would mean a symbol that adds no data.
  if (bits >= 5 || (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

// Does HKDF-SHA256 extract and expand in one call. The info text keeps keys apart: one file key
// gives unrelated keys for "header" and "payload".
Bytes hkdf(const Bytes& ikm, const Bytes& salt, const std::string& info, size_t length) {
  std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), EVP_KDF_free);
  if (!kdf) fail("HKDF is not available");
  std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
  char digest[] = "SHA256";
  // OSSL_PARAM takes non-const pointers and does not copy the data, so these copies must live
  // until EVP_KDF_derive has returned.
  std::string infoCopy = info;
  Bytes ikmCopy = ikm;
  Bytes saltCopy = salt;
  OSSL_PARAM params[5];
  int n = 0;
  params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
  params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikmCopy.data(), ikmCopy.size());
  if (!saltCopy.empty()) {
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), saltCopy.size());
  }
  params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoCopy.data(), infoCopy.size());
  params[n++] = OSSL_PARAM_construct_end();
  Bytes out(length);
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) fail("key derivation failed");
  return out;
}

// ChaCha20-Poly1305; returns nothing when the tag does not match.
std::optional<Bytes> aeadOpen(const Bytes& key, const std::array<unsigned char, 12>& nonce, const unsigned char* data,
                              size_t size) {
  // The last 16 bytes are the tag, so shorter input cannot be valid, and exactly 16 bytes stand
  // for an empty plain text.
  if (size < 16 || key.size() != 32) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (EVP_DecryptInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, key.data(), nonce.data()) != 1) return std::nullopt;
  Bytes out(size - 16 + 16);
  int len = 0;
  if (size > 16 && EVP_DecryptUpdate(ctx.get(), out.data(), &len, data, static_cast<int>(size - 16)) != 1) {
    return std::nullopt;
  }
  Bytes tag(data + size - 16, data + size);
  // The tag must be set before EVP_DecryptFinal_ex, which compares it. Until that call succeeds,
  // the bytes in out are unverified and must not be returned.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, 16, tag.data()) != 1) return std::nullopt;
  int fin = 0;
  if (EVP_DecryptFinal_ex(ctx.get(), out.data() + len, &fin) != 1) return std::nullopt;
  out.resize(static_cast<size_t>(len + fin));
  return out;
}

std::optional<Bytes> x25519(const Bytes& secret, const Bytes& peer) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> priv(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret.data(), secret.size()), EVP_PKEY_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pub(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer.data(), peer.size()), EVP_PKEY_free);
  if (!priv || !pub) return std::nullopt;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(priv.get(), nullptr),
                                                                  EVP_PKEY_CTX_free);
  size_t len = 32;
  Bytes shared(32);
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), pub.get()) != 1 ||
      EVP_PKEY_derive(ctx.get(), shared.data(), &len) != 1 || len != 32) {
    return std::nullopt;
  }
  // A peer share of low order gives an all-zero secret whatever our own key is, so that result is
  // refused.
  bool allZero = true;
  for (auto b : shared) allZero = allZero && b == 0;
  if (allZero) return std::nullopt;
  return shared;
}

Bytes x25519Public(const Bytes& secret) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> priv(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret.data(), secret.size()), EVP_PKEY_free);
  Bytes pub(32);
  size_t len = 32;
  if (!priv || EVP_PKEY_get_raw_public_key(priv.get(), pub.data(), &len) != 1) fail("invalid identity");
  return pub;
}

// One header entry: args[0] is its type and body holds the decoded bytes. The parser refuses an
// entry without args, so args[0] can be read unchecked.
struct Stanza {
  std::vector<std::string> args;
  Bytes body;
};

// Input that does not start with the begin marker, after white space, is returned unchanged, so
// binary files pass through. Once the marker is found, a fault is an error and not a reason to try
// the binary form.
std::string dearmor(const std::string& file) {
  static const std::string begin = "-----BEGIN AGE ENCRYPTED FILE-----";
  static const std::string end = "-----END AGE ENCRYPTED FILE-----";
  size_t start = file.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || file.compare(start, begin.size(), begin) != 0) return file;
  size_t stop = file.find(end, start + begin.size());
  if (stop == std::string::npos) fail("armoured file has no end line");
  if (file.find_first_not_of(" \t\r\n", stop + end.size()) != std::string::npos) fail("data after the armour end");
  std::istringstream lines(file.substr(start + begin.size(), stop - start - begin.size()));
  std::string line;
  std::string b64;
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) continue;
    if (line.size() > 64) fail("armour line is too long");
    b64 += line;
  }
  auto bytes = base64Decode(b64, true);
  if (!bytes) fail("armour is not valid base64");
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

std::string ageDecrypt(const std::string& input, const std::string& identities) {
  // Identities.
  std::vector<Bytes> secrets;
  {
    std::istringstream in(identities);
    std::string line;
    while (std::getline(in, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      size_t b = line.find_first_not_of(' ');
      if (b == std::string::npos || line[b] == '#') continue;
      auto key = bech32Decode(line.substr(b), "age-secret-key-");
      if (!key || key->size() != 32) fail("the secret key is not a valid AGE-SECRET-KEY-1 identity");
      secrets.push_back(*key);
    }
  }
  if (secrets.empty()) fail("no secret key given");

  const std::string file = dearmor(input);
  size_t pos = 0;
  // Moves pos past the line break, so after the MAC line pos stands at the first payload byte.
  auto readLine = [&]() -> std::string {
    size_t nl = file.find('\n', pos);
    if (nl == std::string::npos) fail("header is truncated");
    std::string line = file.substr(pos, nl - pos);
    pos = nl + 1;
    return line;
  };
  if (readLine() != "age-encryption.org/v1") fail("not an age v1 file");

  std::vector<Stanza> stanzas;
  std::string macLine;
  size_t macEnd = 0;
  for (;;) {
    size_t lineStart = pos;
    std::string line = readLine();
    if (line.rfind("---", 0) == 0) {
      // The MAC covers the header from its first byte through the three dashes, without the space
      // or the MAC text, so the end is taken from the line start.
      macEnd = lineStart + 3;
      if (line.size() < 4 || line[3] != ' ') fail("malformed header MAC line");
      macLine = line.substr(4);
      break;
    }
    if (line.rfind("-> ", 0) != 0) fail("malformed header stanza");
    Stanza st;
    std::istringstream words(line.substr(3));
    std::string w;
    while (words >> w) st.args.push_back(w);
    if (st.args.empty()) fail("stanza without a type");
    std::string body;
    for (;;) {
      std::string bl = readLine();
      if (bl.size() > 64) fail("stanza body line is too long");
      body += bl;
      // A line below 64 characters ends the body. A 32-byte body is 43 characters and fits one
      // line; a body of exactly 64 needs an empty line after it.
      if (bl.size() < 64) break;
    }
    auto bytes = base64Decode(body, false);
    if (!bytes) fail("stanza body is not valid base64");
    st.body = *bytes;
    stanzas.push_back(std::move(st));
  }
  if (stanzas.empty()) fail("header has no recipients");

  // Unwrap the file key with any identity.
  std::optional<Bytes> fileKey;
  bool sawX25519 = false;
  bool sawScrypt = false;
  for (const auto& st : stanzas) {
    if (st.args[0] == "scrypt") sawScrypt = true;
    if (st.args[0] != "X25519") continue;
    sawX25519 = true;
    if (st.args.size() != 2) fail("malformed X25519 stanza");
    auto share = base64Decode(st.args[1], false);
    if (!share || share->size() != 32 || st.body.size() != 32) fail("malformed X25519 stanza");
    for (const auto& secret : secrets) {
      auto shared = x25519(secret, *share);
      if (!shared) continue;
      // The salt is the sender's share followed by the recipient's public key; the other order
      // would give a different wrap key.
      Bytes salt = *share;
      Bytes pub = x25519Public(secret);
      salt.insert(salt.end(), pub.begin(), pub.end());
      Bytes wrapKey = hkdf(*shared, salt, "age-encryption.org/v1/X25519", 32);
      std::array<unsigned char, 12> zero{};
      auto key = aeadOpen(wrapKey, zero, st.body.data(), st.body.size());
      // A tag that does not match only means this identity is not the recipient, so the search
      // goes on. The 32 body bytes are 16 of file key and 16 of tag.
      if (key && key->size() == 16) {
        fileKey = key;
        break;
      }
    }
    if (fileKey) break;
  }
  if (!fileKey) {
    if (!sawX25519 && sawScrypt) fail("passphrase-encrypted files are not supported");
    if (!sawX25519) fail("no X25519 recipient in the file");
    fail("no identity matches any recipient of the file");
  }

  // Header MAC.
  auto mac = base64Decode(macLine, false);
  if (!mac || mac->size() != 32) fail("malformed header MAC");
  // The MAC key comes from the file key, so the header can be checked only after a stanza was
  // unwrapped, and it is checked before the payload is opened.
  Bytes macKey = hkdf(*fileKey, {}, "header", 32);
  unsigned char expected[32];
  unsigned int macLen = 0;
  HMAC(EVP_sha256(), macKey.data(), static_cast<int>(macKey.size()),
       reinterpret_cast<const unsigned char*>(file.data()), macEnd, expected, &macLen);
  if (macLen != 32 || CRYPTO_memcmp(expected, mac->data(), 32) != 0) fail("header MAC does not match");

  // Payload: 16-byte nonce, then STREAM chunks of 64 KiB.
  if (file.size() - pos < 16) fail("payload is truncated");
  Bytes nonce(file.begin() + static_cast<long>(pos), file.begin() + static_cast<long>(pos + 16));
  pos += 16;
  Bytes payloadKey = hkdf(*fileKey, nonce, "payload", 32);
  constexpr size_t kChunk = 64 * 1024 + 16;
  const auto* data = reinterpret_cast<const unsigned char*>(file.data());
  std::string plain;
  uint64_t counter = 0;
  if (pos == file.size()) fail("payload is truncated");
  while (pos < file.size()) {
    size_t left = file.size() - pos;
    size_t size = std::min(left, kChunk);
    // A plain text of 100000 bytes is stored as 65552 and 34480 bytes: the first chunk leaves data
    // behind it, the second equals what is left and is the last.
    bool last = size == left;
    std::array<unsigned char, 12> n{};
    // Bytes 0 to 10 hold the counter with the highest byte first, and byte 11 marks the last
    // chunk. Counter 258 sets n[9] to 1 and n[10] to 2. A file cut at a chunk border fails,
    // because its new last chunk was sealed with a 0 there.
    for (int i = 0; i < 8; ++i) n[10 - i] = static_cast<unsigned char>((counter >> (8 * i)) & 0xff);
    n[11] = last ? 1 : 0;
    auto chunk = aeadOpen(payloadKey, n, data + pos, size);
    if (!chunk && !last) {
      fail("payload is corrupted");
    }
    if (!chunk) fail("payload is corrupted or truncated");
    // An empty chunk is accepted only as the sole chunk, which is how an empty plain text is
    // stored.
    if (chunk->empty() && counter > 0) fail("payload ends with an empty chunk");
    plain.append(chunk->begin(), chunk->end());
    pos += size;
    ++counter;
  }
  return plain;
}

}  // namespace quorvex::core
