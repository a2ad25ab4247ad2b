/*
 * Encrypts text for an age recipient through a chain of keys. A random file key is wrapped under a
 * key from a one-time X25519 exchange; keys derived from the file key then authenticate the header
 * and seal the payload in chunks. makeAgeKey supplies the pair for it: the identity as Bech32 text
 * for the decrypting side, the public key as raw bytes for ageEncrypt. Binary data travels in
 * std::string, so its length is always taken from size() and never from a NUL.
 */
#include "tests/proxy_core/age_test_util.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace quorvex::test {

namespace {

using Bytes = std::string;

Bytes randomBytes(size_t n) {
  Bytes b(n, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), static_cast<int>(n));
  return b;
}

// Gathers bits in `acc` and takes out six at a time. The byte 'M' (01001101) gives 010011 = 'T';
// the two bits left are filled up to 010000 = 'Q', so the result is "TQ", or "TQ==" when padded.
// Old bits above `bits` do no harm, as the mask cuts them off.
std::string b64(const Bytes& data, bool padded) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : data) {
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(a[(acc >> bits) & 63]);
    }
  }
  if (bits > 0) out.push_back(a[(acc << (6 - bits)) & 63]);
  while (padded && out.size() % 4 != 0) out.push_back('=');
  return out;
}

// Regroups the data into 5-bit values and adds a checksum of six more. A 32-byte key is 256 bits:
// 51 full groups, one bit filled up with zeros as the 52nd, then the checksum.
std::string bech32(const std::string& hrp, const Bytes& data) {
  static const char* charset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
  std::vector<uint8_t> values;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : data) {
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      values.push_back((acc >> bits) & 31);
    }
  }
  if (bits > 0) values.push_back((acc << (5 - bits)) & 31);
  // `chk` keeps 30 bits. The five that are pushed out at the top choose which constants are mixed
  // in.
  auto polymod = [](const std::vector<uint8_t>& v) {
    const uint32_t gen[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
    uint32_t chk = 1;
    for (uint8_t x : v) {
      uint8_t top = chk >> 25;
      chk = ((chk & 0x1ffffff) << 5) ^ x;
      for (int i = 0; i < 5; ++i) {
        if ((top >> i) & 1) chk ^= gen[i];
      }
    }
    return chk;
  };
  std::vector<uint8_t> check;
  // The prefix enters the checksum split in two: the high bits of its characters, a zero, then
  // their low five bits. 'a' (0x61) gives 3 and later 1.
  for (char c : hrp) check.push_back(static_cast<uint8_t>(c) >> 5);
  check.push_back(0);
  for (char c : hrp) check.push_back(static_cast<uint8_t>(c) & 31);
  check.insert(check.end(), values.begin(), values.end());
  // Six zeros hold the place of the checksum while it is worked out; its groups are then added
  // highest first, the first shifted by 25.
  check.insert(check.end(), 6, 0);
  uint32_t mod = polymod(check) ^ 1;
  for (int i = 0; i < 6; ++i) values.push_back((mod >> (5 * (5 - i))) & 31);
  std::string out = hrp + "1";
  for (uint8_t v : values) out.push_back(charset[v]);
  // Upper case comes last, because the checksum is taken over the lower-case prefix.
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

Bytes hkdf(const Bytes& ikm, const Bytes& salt, const std::string& info) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
  // The parameters keep just pointers to these buffers and want them writable, so the copies must
  // live until the derivation is done.
  std::string i = info, k = ikm, s = salt;
  char digest[] = "SHA256";
  std::vector<OSSL_PARAM> params = {OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
                                    OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, k.data(), k.size())};
  if (!s.empty()) params.push_back(OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, s.data(), s.size()));
  params.push_back(OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, i.data(), i.size()));
  params.push_back(OSSL_PARAM_construct_end());
  Bytes out(32, '\0');
  EVP_KDF_derive(ctx, reinterpret_cast<unsigned char*>(out.data()), 32, params.data());
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(kdf);
  return out;
}

// Returns the ciphertext, as long as the plain text, followed by the 16-byte tag. Empty input
// gives the tag alone.
Bytes seal(const Bytes& key, const unsigned char nonce[12], const Bytes& plain) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nonce);
  Bytes out(plain.size() + 16, '\0');
  int len = 0;
  if (!plain.empty()) {
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  }
  int fin = 0;
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &fin);
  // The tag exists only once the encryption has been finished, so it is read after
  // EVP_EncryptFinal_ex.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + plain.size());
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

// The caller owns the key and frees it with EVP_PKEY_free.
EVP_PKEY* keygen() {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_keygen_init(ctx);
  EVP_PKEY_keygen(ctx, &key);
  EVP_PKEY_CTX_free(ctx);
  return key;
}

Bytes rawPublic(EVP_PKEY* key) {
  Bytes out(32, '\0');
  size_t len = 32;
  EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(out.data()), &len);
  return out;
}

}  // namespace

AgeKeyPair makeAgeKey() {
  EVP_PKEY* key = keygen();
  Bytes secret(32, '\0');
  size_t len = 32;
  EVP_PKEY_get_raw_private_key(key, reinterpret_cast<unsigned char*>(secret.data()), &len);
  // bech32 adds the "1" that separates prefix and data, so the identity starts with
  // "AGE-SECRET-KEY-1".
  AgeKeyPair pair{bech32("age-secret-key-", secret), rawPublic(key)};
  EVP_PKEY_free(key);
  return pair;
}

std::string ageEncrypt(const std::string& plain, const std::string& recipient, bool armour) {
  const Bytes fileKey = randomBytes(16);
  EVP_PKEY* eph = keygen();
  const Bytes share = rawPublic(eph);
  EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr,
                                               reinterpret_cast<const unsigned char*>(recipient.data()), 32);
  EVP_PKEY_CTX* dctx = EVP_PKEY_CTX_new(eph, nullptr);
  EVP_PKEY_derive_init(dctx);
  EVP_PKEY_derive_set_peer(dctx, peer);
  Bytes shared(32, '\0');
  size_t slen = 32;
  EVP_PKEY_derive(dctx, reinterpret_cast<unsigned char*>(shared.data()), &slen);
  EVP_PKEY_CTX_free(dctx);
  EVP_PKEY_free(peer);
  EVP_PKEY_free(eph);

  const unsigned char zero[12] = {};
  // The salt joins both public keys, which ties the wrapping key to this exchange. The 16-byte
  // file key and its tag make 32 bytes, or 43 characters without padding.
  const Bytes body = seal(hkdf(shared, share + recipient, "age-encryption.org/v1/X25519"), zero, fileKey);
  // The header ends right after the dashes because the MAC covers exactly that much; the blank and
  // the MAC are added afterwards.
  std::string header = "age-encryption.org/v1\n-> X25519 " + b64(share, false) + "\n" + b64(body, false) + "\n---";
  const Bytes macKey = hkdf(fileKey, "", "header");
  unsigned char mac[32];
  unsigned int macLen = 0;
  HMAC(EVP_sha256(), macKey.data(), 32, reinterpret_cast<const unsigned char*>(header.data()), header.size(), mac,
       &macLen);
  std::string out = header + " " + b64(Bytes(reinterpret_cast<char*>(mac), 32), false) + "\n";

  const Bytes nonce = randomBytes(16);
  out += nonce;
  const Bytes payloadKey = hkdf(fileKey, nonce, "payload");
  const size_t chunk = 64 * 1024;
  uint64_t counter = 0;
  size_t pos = 0;
  // The body runs at least once, so empty text still gives a final chunk. Text of exactly 65536
  // bytes is one chunk marked last, with no empty one behind it.
  do {
    const size_t n = std::min(chunk, plain.size() - pos);
    const bool last = pos + n == plain.size();
    unsigned char cn[12] = {};
    // The nonce is an 11-byte big-endian counter and a last-chunk flag: chunk 1 sets cn[10] to 1,
    // chunk 256 sets cn[9] to 1.
    for (int i = 0; i < 8; ++i) cn[10 - i] = static_cast<unsigned char>(counter >> (8 * i));
    cn[11] = last ? 1 : 0;
    out += seal(payloadKey, cn, plain.substr(pos, n));
    pos += n;
    ++counter;
  } while (pos < plain.size());

  if (!armour) return out;
  const std::string text = b64(out, true);
  std::string armoured = "-----BEGIN AGE ENCRYPTED FILE-----\n";
  for (size_t i = 0; i < text.size(); i += 64) armoured += text.substr(i, 64) + "\n";
  return armoured + "-----END AGE ENCRYPTED FILE-----\n";
}

}  // namespace quorvex::test
