// One short localised sentence for a failed download, WebDAV transfer or
// fetch made by the core; none for failures that are not network failures.
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

#include <exception>
#include <optional>
#include <string>

namespace quorvex {

class AppLocalizations;

// `interrupted`: the connection closed during a transfer; `missingFolder`:
// a WebDAV folder of the address does not exist (the detail names it);
// `tooManyRedirects` and `redirectScheme`: the server's redirects were
// not followed (too many, or to an address that is not http or https).
enum class NetworkFailureKind { timeout, hostLookup, connection, tls, httpStatus, cancelled, unknown, interrupted,
                                missingFolder, tooManyRedirects, redirectScheme, redirectInvalid };

struct NetworkFailure {
  NetworkFailureKind kind;
  std::optional<int> status;
  std::optional<std::string> detail;
  bool operator==(const NetworkFailure&) const = default;
};

// A failure of an HTTP request the core made for the app ("request_error",
// "request_bad_response"), as the core layer reports it.
struct CoreRequestFailure {
  std::string code;
  std::string message;
  std::optional<nlohmann::ordered_json> details;
};
// Installed by the core layer: turns its method failures into the fields above.
using CoreFailureExtractor = std::function<std::optional<CoreRequestFailure>(const std::exception_ptr&)>;
void setCoreFailureExtractor(CoreFailureExtractor extractor);

std::optional<NetworkFailure> networkFailureOfCore(const CoreRequestFailure& failure);
std::optional<NetworkFailure> networkFailureOf(const std::exception_ptr& failure);
QString networkFailureMessage(const NetworkFailure& failure, const AppLocalizations& texts);
std::optional<QString> networkErrorMessage(const std::exception_ptr& failure, const AppLocalizations& texts);
// A cancellation that someone asked for (a cancelled task, import or
// request): an outcome with nothing to show the user.
bool isCancelledOutcome(const std::exception_ptr& failure);

}  // namespace quorvex
