// AES-256-GCM under a per-installation key. Sealed layout: "QVS1", a 12-byte
// nonce, the cipher text, the 16-byte tag; the magic is authenticated too.
#include "platform/secret_protection.h"

#include "platform/account.h"
#include "platform/registry.h"
#include "platform/secure_random.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::platform {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::uint8_t, 4> magic{'Q', 'V', 'S', '1'};
constexpr std::size_t keySize = 32;
constexpr std::size_t nonceSize = 12;
constexpr std::size_t tagSize = 16;

using Key = std::array<std::uint8_t, keySize>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

SystemError damaged() { return {EBADMSG, "protected data is damaged or was protected under another key"}; }

Result<Key> readKey(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return lastSystemError();
  struct stat st {};
  Key key{};
  std::size_t got = 0;
  if (::fstat(fd, &st) != 0) {
    const auto e = lastSystemError();
    ::close(fd);
    return e;
  }
  // A key others could read (or swap) protects nothing.
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
      static_cast<std::size_t>(st.st_size) != keySize) {
    ::close(fd);
    return SystemError{EPERM, "secret key file " + path.string() + " must be a 32-byte file readable by its owner only"};
  }
  while (got < keySize) {
    const ssize_t n = ::read(fd, key.data() + got, keySize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != keySize) return SystemError{EIO, "secret key file " + path.string() + " is short"};
  return key;
}

Result<Key> loadOrCreateKey(const fs::path& path) {
  auto existing = readKey(path);
  if (existing || existing.error().code != ENOENT) return existing;
  std::error_code ec;
  const bool existed = fs::exists(path.parent_path(), ec);
  fs::create_directories(path.parent_path(), ec);
  if (ec) return systemError(static_cast<std::uint32_t>(ec.value()));
  if (!existed) ::chmod(path.parent_path().c_str(), 0700);  // ours: keep others out
  Key key{};
  secureRandomBytes(key);
  std::string temp = (path.parent_path() / ".secret.key.XXXXXX").string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return lastSystemError();
  bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                 ::fsync(fd) == 0;
  ::close(fd);
  // link() never replaces: when another process made the key first, use theirs.
  const bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
  const int linkError = errno;
  ::unlink(temp.c_str());
  if (!written) return SystemError{EIO, "could not write secret key file " + path.string()};
  if (!linked && linkError != EEXIST) return systemError(static_cast<std::uint32_t>(linkError));
  return readKey(path);
}

fs::path defaultKeyFile() { return systemRoot() / "users" / currentAccountSid() / "secret.key"; }

}  // namespace

SecretProtector::SecretProtector(SecretProtectionOptions options) : options_(std::move(options)) {}

SecretProtector& secretProtector() {
  static SecretProtector protector;
  return protector;
}

Result<std::vector<std::uint8_t>> SecretProtector::protect(std::span<const std::uint8_t> plain) const {
  auto key = loadOrCreateKey(options_.keyFile.empty() ? defaultKeyFile() : options_.keyFile);
  if (!key) return key.error();
  std::vector<std::uint8_t> out(magic.size() + nonceSize + plain.size() + tagSize);
  std::memcpy(out.data(), magic.data(), magic.size());
  std::uint8_t* nonce = out.data() + magic.size();
  secureRandomBytes({nonce, nonceSize});
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  std::uint8_t* cipher = nonce + nonceSize;
  const bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonceSize), nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key->data(), nonce) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, magic.data(), static_cast<int>(magic.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), cipher, &len, plain.data(), static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), cipher + len, &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tagSize), cipher + plain.size()) == 1;
  if (!ok) return SystemError{EIO, "secret encryption failed"};
  return out;
}

Result<std::vector<std::uint8_t>> SecretProtector::unprotect(std::span<const std::uint8_t> sealed) const {
  if (sealed.size() < magic.size() + nonceSize + tagSize || std::memcmp(sealed.data(), magic.data(), magic.size()) != 0)
    return damaged();
  auto key = readKey(options_.keyFile.empty() ? defaultKeyFile() : options_.keyFile);
  if (!key) return key.error();
  const std::uint8_t* nonce = sealed.data() + magic.size();
  const std::uint8_t* cipher = nonce + nonceSize;
  const std::size_t cipherSize = sealed.size() - magic.size() - nonceSize - tagSize;
  std::vector<std::uint8_t> tag(cipher + cipherSize, cipher + cipherSize + tagSize);
  std::vector<std::uint8_t> out(cipherSize + 16);
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0, tail = 0;
  const bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonceSize), nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key->data(), nonce) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, magic.data(), static_cast<int>(magic.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), out.data(), &len, cipher, static_cast<int>(cipherSize)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagSize), tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), out.data() + len, &tail) == 1;
  if (!ok) return damaged();
  out.resize(static_cast<std::size_t>(len + tail));
  return out;
}

}  // namespace quorvex::platform
