// The process-wide proxy and certificate choice of the app's HTTP clients:
// through the running core's mixed port, direct otherwise or for 127.0.0.1,
// and certificates that failed verification accepted only when the user
// switched checking off.
#pragma once

#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

namespace quorvex {

// The state values one decision reads, taken once per decision.
struct HttpStateSnapshot {
  bool coreRunning = false;
  bool suspended = false;  // listeners off on an excluded Wi-Fi network
  int mixedPort = 7890;
  bool authenticationEnabled = false;
  std::string authUser;
  std::string authPassword;
  bool checkCertificate = true;
  std::optional<std::string> globalUa;  // the core patch's "global-ua"
};

using HttpStateReader = std::function<HttpStateSnapshot()>;

class QuorvexHttpOverrides {
 public:
  static std::string findProxyForReader(const HttpStateReader& read, const QUrl& uri);
  static bool allowBadCertificateForReader(const HttpStateReader& read, const QSslCertificate& certificate,
                                           const QString& host, int port);
  // Adds the PEM roots in `pemPath` to the default TLS configuration; a missing,
  // empty or unreadable file is logged and leaves the roots as they were.
  static void trustCoreRoots(const QString& pemPath);
  // The same for bytes already read; `source` names them in the log.
  static void trustCoreRootsPem(const QByteArray& pem, const QString& source);
  // The same for roots already parsed (off the loop: some hundred of them
  // take a tenth of a second); none is logged as an empty file.
  static void trustCoreRootCertificates(const QList<QSslCertificate>& certs, const QString& source);
};

// The reader the app's clients use; none until start-up sets it (all DIRECT then).
void setHttpStateReader(HttpStateReader reader);
const HttpStateReader& httpStateReader();

}  // namespace quorvex
