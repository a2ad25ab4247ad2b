// The identities that tie the app, the core and the helper together: the
// pipe name (one per run), the session id (one per core start) and the
// core digest the manifest beside the executable states.
#pragma once

#include "app/common/task.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quorvex {

inline constexpr const char* kWindowsPipePrefix = "\\\\.\\pipe\\QuorvexVimoCore_";

// 16 bytes as 32 lowercase hexadecimal characters.
std::string hexId(const std::array<std::uint8_t, 16>& bytes);
// 16 bytes from the system's secure generator, as hexId. A new value each call.
std::string randomPipeId();
std::string createCoreSessionId();

// "\\.\pipe\QuorvexVimoCore_" + randomPipeId(), made on first use and kept
// for the life of the process.
const std::string& windowsPipeName();

class CoreManifest {
 public:
  // "coreSha256" of "manifest.json" beside the running executable, when it is
  // 64 lowercase hexadecimal characters; nothing otherwise (also when the file
  // is missing or is not JSON).
  static Task<std::optional<std::string>> readCoreSha256();
  static Task<std::optional<std::string>> readCoreSha256(const QString& directory);
  static std::optional<std::string> parseCoreSha256(const QByteArray& manifestText);
  // The manifest read by readCoreSha256() (the build writes it beside the core).
  static QString defaultPath();
};

}  // namespace quorvex
