// The vocabulary of the pipe between the app and the proxy core: methods with
// their wire names, call and reply messages, failure codes and events.
#pragma once

#include "app/common/app_exception.h"
#include "app/models/core_results.h"
#include "app/models/enums.h"

#include <nlohmann/json.hpp>

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvex {

enum class CoreMethod {
  coreInit, coreInitialized, coreGc, coreMemory, coreCrash,
  configSetup, configUpdate, configValidate, configDecrypt, configRead,
  profileBase, profileOutbounds, profileBuild, profileClearEffect,
  proxyList, proxySelect, proxyDefinition, proxyTestDelay, proxyValidate, proxyConvert,
  shareLinkEncode, shareLinkDecode, filterValidate,
  providerList, providerGet, providerUpdate, providerSideLoad,
  ruleSetDump, ruleSetCompile, geoUpdate,
  trafficCurrent, trafficTotal, trafficReset,
  connectionList, connectionCount, connectionClose, connectionCloseAll, connectionReset,
  dnsClearCache, networkChanged, logStart, logStop, listenerStart, listenerStop,
  routeWatch, routeCheck, probeOutboundIp, probeServices,
  mitmCertificate, mitmGenerateCertificate, mitmValidate, mitmIssueCertificate, mitmRunScript,
  mitmExchanges, mitmExchange, mitmBody,
  message,
};

inline constexpr std::size_t kCoreMethodCount = 57;

// Every method in declaration order.
const std::array<CoreMethod, kCoreMethodCount>& allCoreMethods();
// The dotted name that travels in "method" ("config.setup").
std::string_view wireName(CoreMethod m);
// The value name ("configSetup").
std::string_view valueName(CoreMethod m);
// "CoreMethod.configSetup".
std::string toString(CoreMethod m);
// Throws ArgumentError("name", "Unknown Core method") for an unknown name.
CoreMethod coreMethodFromWireName(std::string_view name);

struct CoreMethodError {
  std::string code;
  std::string message;
  Json details;  // null when absent

  bool operator==(const CoreMethodError&) const = default;
  Json toJson() const;
  // "code" and "message" must be texts.
  static CoreMethodError fromJson(const Json& j);
};

struct CoreMethodCall {
  std::optional<std::string> id;
  CoreMethod method = CoreMethod::message;
  Json arguments;  // always written, null included

  bool operator==(const CoreMethodCall&) const = default;
  Json toJson() const;
  static CoreMethodCall fromJson(const Json& j);
};

struct CoreMethodResponse {
  std::optional<std::string> id;
  Json result;
  std::optional<CoreMethodError> error;
  std::optional<std::string> file;

  bool operator==(const CoreMethodResponse&) const = default;
  Json toJson() const;
  // An "error" that is not an object is ignored: the reply counts as a result.
  static CoreMethodResponse fromJson(const Json& j);
};

// A call while the core is down (lost, and no command started it again)
// fails at once with this code, which counts as an unavailable core.
inline constexpr const char* kCoreNotRunningCode = "core_unavailable";
inline constexpr const char* kCoreNotRunningText = "Core not running";

// Every failed core call raises this in the app.
class CoreMethodException : public AppException {
 public:
  CoreMethodException(std::string code, std::string message, std::optional<Json> details = std::nullopt);

  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  const std::optional<Json>& details() const { return details_; }
  bool isCoreUnavailable() const;
  // "CoreMethodException(code, message, details)"; absent details read "null".
  std::string toString() const;

  static CoreMethodException fromError(const CoreMethodError& e);

 private:
  std::string code_;
  std::string message_;
  std::optional<Json> details_;
};

enum class CoreFailureLogLevel { debug, warning };

// Debug for time-outs and an unavailable core, warning for everything else.
CoreFailureLogLevel coreFailureLogLevel(std::exception_ptr failure);
// coreFailureLogLevel as the level a log line takes.
LogLevel coreFailureLevel(std::exception_ptr failure);
// Time-outs and the codes "no_response" and "core_unavailable".
bool isUnansweredCoreError(std::exception_ptr failure);
// A CoreMethodException of an unavailable core (gone, not started, its
// connection closed): what a call in flight meets when the core stops.
bool isCoreUnavailableError(std::exception_ptr failure);

// CoreEventType comes with the app's enumerations; its JSON text is its name.
inline std::string_view coreEventTypeName(CoreEventType t) { return enumName(t); }
inline std::optional<CoreEventType> coreEventTypeFromName(std::string_view name) { return enumFromName<CoreEventType>(name); }

// CoreEvent (type and data) is a record of the app data model.

// One frame as read from the pipe: a call by the core, or a reply.
using CoreFrame = std::variant<CoreMethodCall, CoreMethodResponse>;

// Throws FormatException for anything that is not a readable message.
CoreFrame readCoreFrame(std::string_view bytes);
std::string encodeCoreCall(const CoreMethodCall& call);

struct CoreEventsRead {
  std::vector<CoreEvent> events;
  std::vector<std::string> errors;  // one per element that could not be read
};

// Events of a "message" call: a single object counts as a list of one,
// non-objects are skipped, unreadable objects give an error text each.
CoreEventsRead readCoreEvents(const Json& arguments);

}  // namespace quorvex
