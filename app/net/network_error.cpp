/*
 * Turns an exception into a NetworkFailure, and that into one localised sentence. networkFailureOf
 * reads HttpFailure and DAVException itself and offers anything else to the installed extractor,
 * whose fields networkFailureOfCore then classifies. An empty optional means the failure is not a
 * network failure, and networkErrorMessage passes that on. The extractor is process-wide state:
 * until one is set, failures of other types give nullopt.
 */
#include "app/net/network_error.h"

#include "app/l10n/app_localizations.h"
#include "app/net/dav_client.h"
#include "app/net/http_client.h"

#include <QString>

namespace quorvex {

namespace {

// nullopt for `none` tells the caller that the transport has nothing to add, so it must fall back
// to the failure's own kind.
std::optional<NetworkFailureKind> fromTransport(TransportError t) {
  switch (t) {
    case TransportError::tls: return NetworkFailureKind::tls;
    case TransportError::timeout: return NetworkFailureKind::timeout;
    case TransportError::hostLookup: return NetworkFailureKind::hostLookup;
    case TransportError::socket:
    case TransportError::protocol: return NetworkFailureKind::connection;
    case TransportError::cut: return NetworkFailureKind::interrupted;
    case TransportError::tooManyRedirects: return NetworkFailureKind::tooManyRedirects;
    case TransportError::redirectScheme: return NetworkFailureKind::redirectScheme;
    case TransportError::redirectInvalid: return NetworkFailureKind::redirectInvalid;
    case TransportError::none: return std::nullopt;
  }
  return std::nullopt;
}

// The exception's own message wins over the transport text. A message of spaces only counts as
// missing, and nullopt is the answer when both are empty.
std::optional<std::string> detailOf(const HttpFailure& f) {
  const QString message = QString::fromStdString(f.what()).trimmed();
  if (!message.isEmpty()) return message.toStdString();
  if (!f.transportText().empty()) return f.transportText();
  return std::nullopt;
}

// The failure's kind decides first; only connectionError and unknown leave the switch to be
// refined by the transport error. A connectionError with TransportError::hostLookup thus becomes
// hostLookup, while one with TransportError::none stays connection and carries a detail.
NetworkFailure fromHttpClient(const HttpFailure& f) {
  switch (f.kind()) {
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout: return {NetworkFailureKind::timeout, {}, {}};
    case HttpFailureKind::badCertificate: return {NetworkFailureKind::tls, {}, {}};
    case HttpFailureKind::cancel: return {NetworkFailureKind::cancelled, {}, {}};
    case HttpFailureKind::badResponse:
      // Without a status there is no code to show, so the result is unknown rather than
      // httpStatus.
      if (auto code = f.responseStatusCode()) return {NetworkFailureKind::httpStatus, code, {}};
      return {NetworkFailureKind::unknown, {}, {}};
    case HttpFailureKind::connectionError:
    case HttpFailureKind::unknown: break;
  }
  if (auto k = fromTransport(f.transport())) return {*k, {}, {}};
  return {f.kind() == HttpFailureKind::connectionError ? NetworkFailureKind::connection : NetworkFailureKind::unknown,
          {}, detailOf(f)};
}

CoreFailureExtractor& extractorSlot() {
  static CoreFailureExtractor extractor;
  return extractor;
}

}  // namespace

void setCoreFailureExtractor(CoreFailureExtractor extractor) { extractorSlot() = std::move(extractor); }

// Classifies by code, status and reason. Details of an unexpected shape or type are ignored, not
// treated as errors, so a failure with no usable details can still be read from its message.
std::optional<NetworkFailure> networkFailureOfCore(const CoreRequestFailure& e) {
  const auto& details = e.details;
  std::optional<std::string> reason;
  std::optional<int> status;
  if (details && details->is_object()) {
    if (auto it = details->find("reason"); it != details->end() && it->is_string()) reason = it->get<std::string>();
    if (auto it = details->find("statusCode"); it != details->end() && it->is_number_integer())
      status = it->get<int>();
  }
  if (!status) {
    // The first word may be the status: "404 Not Found" gives 404. With no space, find returns
    // npos and substr takes the whole message.
    const std::string first = e.message.substr(0, e.message.find(' '));
    bool ok = false;
    const int n = QString::fromStdString(first).toInt(&ok, 10);
    // toInt alone would accept a sign, as in "+404", so the word must also consist of digits only.
    // A number too large for int leaves `ok` false and sets no status.
    if (ok && !first.empty() && first.find_first_not_of("0123456789") == std::string::npos) status = n;
  }
  if (e.code == "request_bad_response" && status) return NetworkFailure{NetworkFailureKind::httpStatus, status, {}};
  // A request_bad_response without a status gets past this line and is classified by its reason,
  // like a request_error.
  if (e.code != "request_bad_response" && e.code != "request_error") return std::nullopt;
  NetworkFailureKind kind = NetworkFailureKind::unknown;
  // An absent reason compares unequal to each of these strings, so the kind stays unknown.
  if (reason == "timeout") kind = NetworkFailureKind::timeout;
  else if (reason == "dns") kind = NetworkFailureKind::hostLookup;
  else if (reason == "tls") kind = NetworkFailureKind::tls;
  else if (reason == "connection") kind = NetworkFailureKind::connection;
  return NetworkFailure{kind, {}, e.message};
}

std::optional<NetworkFailure> networkFailureOf(const std::exception_ptr& failure) {
  if (!failure) return std::nullopt;
  try {
    // An exception_ptr does not reveal its type, so it is rethrown here and sorted by the
    // handlers.
    std::rethrow_exception(failure);
  } catch (const HttpFailure& f) {
    return fromHttpClient(f);
  } catch (const DAVException& e) {
    // Asked before the plain status, which would otherwise hide the folder's name behind a general
    // HTTP message.
    if (e.missingFolder()) return NetworkFailure{NetworkFailureKind::missingFolder, e.statusCode(), e.missingFolder()};
    if (e.statusCode()) return NetworkFailure{NetworkFailureKind::httpStatus, e.statusCode(), {}};
    return NetworkFailure{NetworkFailureKind::connection, {}, {}};
  } catch (...) {
  }
  // Reached only by exceptions that neither typed handler took. An empty std::function must not be
  // called, hence the test first.
  if (extractorSlot())
    if (auto core = extractorSlot()(failure)) return networkFailureOfCore(*core);
  return std::nullopt;
}

QString networkFailureMessage(const NetworkFailure& f, const AppLocalizations& t) {
  switch (f.kind) {
    case NetworkFailureKind::timeout: return t.networkTimeoutError();
    case NetworkFailureKind::hostLookup: return t.networkHostLookupError();
    case NetworkFailureKind::connection: return t.networkConnectionError();
    case NetworkFailureKind::tls: return t.networkTlsError();
    case NetworkFailureKind::cancelled: return t.networkCancelledError();
    case NetworkFailureKind::interrupted: return t.networkInterruptedError();
    case NetworkFailureKind::tooManyRedirects: return t.networkTooManyRedirectsError();
    case NetworkFailureKind::redirectScheme: return t.networkRedirectSchemeError();
    case NetworkFailureKind::redirectInvalid: return t.networkRedirectInvalidError();
    case NetworkFailureKind::missingFolder:
      return t.davMissingFolderError(QString::fromStdString(f.detail.value_or("/")));
    case NetworkFailureKind::httpStatus: {
      // A missing status counts as 0 and ends at the bad response text. Of the others, 407 reads
      // as access denied, 410 as not found and 503 as a server error, while 418 matches no group
      // and also gets the bad response text.
      const int code = f.status.value_or(0);
      if (code == 401 || code == 403 || code == 407) return t.networkAccessDeniedError(code);
      if (code == 404 || code == 410) return t.networkNotFoundError(code);
      if (code == 429) return t.networkRateLimitedError();
      if (code >= 500 && code <= 599) return t.networkServerError(code);
      return t.networkBadResponseError(code);
    }
    case NetworkFailureKind::unknown:
      // The detail is shown for this kind only, apart from the folder name above; the other kinds
      // have fixed sentences.
      if (f.detail && !f.detail->empty()) return t.networkRequestFailed(QString::fromStdString(*f.detail));
      return t.unknownNetworkError();
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return t.unknownNetworkError();
}

std::optional<QString> networkErrorMessage(const std::exception_ptr& failure, const AppLocalizations& texts) {
  auto f = networkFailureOf(failure);
  if (!f) return std::nullopt;
  return networkFailureMessage(*f, texts);
}

// A cancellation comes in two forms: the task's own, known to isCancellation, and an HttpFailure
// of kind cancel. A null pointer means nothing failed and gives false.
bool isCancelledOutcome(const std::exception_ptr& failure) {
  if (!failure) return false;
  if (isCancellation(failure)) return true;
  try {
    std::rethrow_exception(failure);
  } catch (const HttpFailure& e) {
    return e.kind() == HttpFailureKind::cancel;
  } catch (...) {
  }
  return false;
}

}  // namespace quorvex
