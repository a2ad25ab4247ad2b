/*
 * Decides, from one snapshot of the app's state, which proxy a URL gets and whether a certificate
 * that failed verification is accepted, and adds CA roots to Qt's default TLS configuration. The
 * two decisions take the state reader as an argument; the slot at the end holds one reader for the
 * whole process. The trust functions form a chain from file to bytes to parsed certificates, and
 * the last link changes the configuration.
 */
#include "app/net/http_overrides.h"

#include "app/common/common_print.h"
#include "app/models/enums.h"

#include <QFile>
#include <QSslConfiguration>

namespace quorvex {

std::string QuorvexHttpOverrides::findProxyForReader(const HttpStateReader& read, const QUrl& uri) {
  if (uri.host() == QLatin1String("127.0.0.1")) return "DIRECT";
  if (!read) return "DIRECT";
  const HttpStateSnapshot s = read();
  if (!s.coreRunning || s.suspended) return "DIRECT";
  std::string directive = "PROXY ";
  if (s.authenticationEnabled && !s.authUser.empty()) directive += s.authUser + ":" + s.authPassword + "@";
  // For example "PROXY localhost:7890", or "PROXY u:p@localhost:7890" with authentication on.
  return directive + "localhost:" + std::to_string(s.mixedPort);
}

bool QuorvexHttpOverrides::allowBadCertificateForReader(const HttpStateReader& read,
                                                        const QSslCertificate& certificate, const QString& host,
                                                        int port) {
  // Without a reader, checking counts as on and the certificate is refused.
  const bool check = read ? read().checkCertificate : true;
  commonPrint().log("untrusted certificate for " + host.toStdString() + ":" + std::to_string(port) + " issued by " +
                        certificate.issuerDisplayName().toStdString() + ", check: " + (check ? "true" : "false"),
                    LogLevel::warning);
  return !check;
}

void QuorvexHttpOverrides::trustCoreRoots(const QString& pemPath) {
  QFile file(pemPath);
  if (!file.open(QIODevice::ReadOnly)) {
    commonPrint().log("trustCoreRoots error cannot open " + pemPath.toStdString(), LogLevel::warning);
    return;
  }
  trustCoreRootsPem(file.readAll(), pemPath);
}

void QuorvexHttpOverrides::trustCoreRootsPem(const QByteArray& pem, const QString& source) {
  if (pem.trimmed().isEmpty()) return;
  trustCoreRootCertificates(QSslCertificate::fromData(pem, QSsl::Pem), source);
}

void QuorvexHttpOverrides::trustCoreRootCertificates(const QList<QSslCertificate>& certs, const QString& source) {
  if (certs.isEmpty()) {
    commonPrint().log("trustCoreRoots error no certificate in " + source.toStdString(), LogLevel::warning);
    return;
  }
  // This is a copy, so it must be set again below; connections already open are not affected.
  auto config = QSslConfiguration::defaultConfiguration();
  config.addCaCertificates(certs);
  QSslConfiguration::setDefaultConfiguration(config);
}

namespace {
HttpStateReader& readerSlot() {
  static HttpStateReader reader;
  return reader;
}
}  // namespace

void setHttpStateReader(HttpStateReader reader) { readerSlot() = std::move(reader); }
const HttpStateReader& httpStateReader() { return readerSlot(); }

}  // namespace quorvex
