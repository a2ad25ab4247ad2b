#include "app/net/http_overrides.h"
#include "app/net/request.h"
#include "tests/app/net/net_test_support.h"
#include "tests/app/net/reader_reset.h"

#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>

namespace quorvex {
namespace {

using nettest::failureOf;
using nettest::run;

// A self-signed certificate for 127.0.0.1, written as PEM files.
bool writeSelfSigned(const std::string& certPath, const std::string& keyPath) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) return false;
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  const bool signedOk = X509_sign(cert, key, EVP_sha256()) > 0;
  FILE* c = std::fopen(certPath.c_str(), "wb");
  FILE* k = std::fopen(keyPath.c_str(), "wb");
  const bool ok = signedOk && c && k && PEM_write_X509(c, cert) && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  if (c) std::fclose(c);
  if (k) std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

using nettest::ReaderReset;

TEST(Certificates, CoreRootsAddOnlyCertificatesThatParse) {
  const auto original = QSslConfiguration::defaultConfiguration();
  QTemporaryDir dir;
  const std::string cert = dir.filePath("ca.crt").toStdString();
  ASSERT_TRUE(writeSelfSigned(cert, dir.filePath("ca.key").toStdString()));
  auto count = [] { return QSslConfiguration::defaultConfiguration().caCertificates().size(); };
  const auto before = count();
  QuorvexHttpOverrides::trustCoreRoots(dir.filePath("missing.crt"));
  QuorvexHttpOverrides::trustCoreRootsPem("   \n", "empty");
  QuorvexHttpOverrides::trustCoreRootsPem("-----BEGIN CERTIFICATE-----\nnot base64\n", "garbage");
  EXPECT_EQ(count(), before);
  QuorvexHttpOverrides::trustCoreRoots(QString::fromStdString(cert));
  EXPECT_EQ(count(), before + 1);
  QSslConfiguration::setDefaultConfiguration(original);
}

TEST(Certificates, SelfSignedServerFollowsTheSettingButNeverOnTheReleaseClient) {
  QTemporaryDir tmp;
  const std::string cert = tmp.filePath("cert.pem").toStdString(), key = tmp.filePath("key.pem").toStdString();
  ASSERT_TRUE(writeSelfSigned(cert, key));
  httplib::SSLServer server(cert.c_str(), key.c_str());
  ASSERT_TRUE(server.is_valid());
  server.Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
  server.set_keep_alive_max_count(1);
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/x";

  ReaderReset reset;
  HttpStateSnapshot state;
  setHttpStateReader([&state] { return state; });
  auto refused = request().getFileResponseForUrl(url);
  EXPECT_EQ((failureOf<HttpResponse, HttpFailure>(refused).kind()), HttpFailureKind::badCertificate);

  state.checkCertificate = false;
  auto accepted = request().getFileResponseForUrl(url);
  EXPECT_EQ(run(accepted).body.value_or(""), "secret");

  // The same through the app's own reader of profile downloads.
  for (bool check : {true, false}) {
    state.checkCertificate = check;
    HttpRequest own;
    own.url = QUrl(QString::fromStdString(url));
    own.strictFraming = true;
    auto sending = request().downloadClient().send(own);
    if (check) {
      EXPECT_EQ((failureOf<HttpResponse, HttpFailure>(sending).kind()), HttpFailureKind::badCertificate);
    } else {
      EXPECT_EQ(run(sending).body.value_or(""), "secret");
    }
  }

  HttpRequest release;
  release.url = QUrl(QString::fromStdString(url));
  auto strict = request().releaseClient().send(release);
  EXPECT_EQ((failureOf<HttpResponse, HttpFailure>(strict).kind()), HttpFailureKind::badCertificate);

  server.stop();
  thread.join();
}

}  // namespace
}  // namespace quorvex
