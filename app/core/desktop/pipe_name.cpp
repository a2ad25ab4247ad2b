#include "app/core/desktop/pipe_name.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <regex>

namespace quorvex {

std::string hexId(const std::array<std::uint8_t, 16>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (auto b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

std::string randomPipeId() {
  std::array<std::uint8_t, 16> bytes{};
  // The system generator reads the kernel's secure source.
  QRandomGenerator* rng = QRandomGenerator::system();
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng->bounded(256u));
  return hexId(bytes);
}

std::string createCoreSessionId() { return randomPipeId(); }

const std::string& windowsPipeName() {
  static const std::string name = std::string(kWindowsPipePrefix) + randomPipeId();
  return name;
}

std::optional<std::string> CoreManifest::parseCoreSha256(const QByteArray& manifestText) {
  const auto json = nlohmann::json::parse(manifestText.constBegin(), manifestText.constEnd(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  const auto it = json.find("coreSha256");
  if (it == json.end() || !it->is_string()) return std::nullopt;
  const std::string value = it->get<std::string>();
  static const std::regex kDigest("^[0-9a-f]{64}$");
  if (!std::regex_match(value, kDigest)) return std::nullopt;
  return value;
}

QString CoreManifest::defaultPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/manifest.json"); }

Task<std::optional<std::string>> CoreManifest::readCoreSha256() {
  return readCoreSha256(QCoreApplication::applicationDirPath());
}

Task<std::optional<std::string>> CoreManifest::readCoreSha256(const QString& directory) {
  const QString path = directory + QStringLiteral("/manifest.json");
  return runInWorker([path]() -> std::optional<std::string> {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return parseCoreSha256(file.readAll());
  });
}

}  // namespace quorvex
