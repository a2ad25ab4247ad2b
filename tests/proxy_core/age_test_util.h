#pragma once

// A small age (v1, X25519) encryptor built straight on OpenSSL, so that the
// core's decryption is checked against files it did not write itself.

#include <string>

namespace quorvex::test {

struct AgeKeyPair {
  std::string identity;  // AGE-SECRET-KEY-1...
  std::string publicKey;  // raw 32 bytes
};

AgeKeyPair makeAgeKey();
std::string ageEncrypt(const std::string& plain, const std::string& recipientPublicKey, bool armour);

}  // namespace quorvex::test
