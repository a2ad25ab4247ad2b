// The request pipeline of the helper API: header reading, the client guard,
// routing, method, route input, then the route's handler. Every refusal is a
// reply with a JSON error body.
#pragma once

#include "helper/service/hub/helper_log.h"
#include "helper/service/hub/http_message.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex::helper {

inline constexpr std::size_t helperBodyLimit = 4096;

struct StartParams {
  std::string address;
  std::string sessionId;
  bool operator==(const StartParams&) const = default;
};

struct StopParams {
  std::string sessionId;
  bool operator==(const StopParams&) const = default;
};

// The blocking bodies of /ping, /start and /stop.
class HelperCoreTasks {
 public:
  virtual ~HelperCoreTasks() = default;
  virtual HttpResponse ping(const std::string& coreSha256) = 0;
  virtual HttpResponse start(const StartParams& params) = 0;
  virtual HttpResponse stop(const StopParams& params) = 0;
};

enum class ApiRoute { ping, start, stop, logs };

// One step of the pipeline: a reply, or what the server must do next.
struct FilterStep {
  enum class Kind { reply, readBody, runTask };
  Kind kind = Kind::reply;
  HttpResponse reply;
  ApiRoute route = ApiRoute::ping;
  std::size_t bodyLength = 0;
  std::string coreSha256;
  StartParams start;
  StopParams stop;
};

// Everything up to the body: a reply, a body of bodyLength bytes to read, or
// the ping task to run.
FilterStep filterHead(const HttpRequestHead& head, const HelperLog& log);
// The body of /start or /stop, read whole: a refusal or the task to run.
FilterStep filterBody(ApiRoute route, std::string_view body);
// Runs a task step; a task that throws gets the route's task-failure reply.
HttpResponse runFilterTask(const FilterStep& step, HelperCoreTasks& tasks);

// The whole pipeline for a request whose body (if any) is already at hand.
HttpResponse helperApiFilter(const HttpRequestHead& head, std::string_view body, HelperCoreTasks& tasks,
                             const HelperLog& log);

// The pieces, for the server and the tests.
bool isAllowedHost(std::string_view hostHeader);
std::optional<std::string> readPingQuery(std::string_view query);
std::optional<StartParams> readStartParams(std::string_view body);
std::optional<StopParams> readStopParams(std::string_view body);

}  // namespace quorvex::helper
