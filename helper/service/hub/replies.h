// The four reply shapes of the helper API, byte for byte: error bodies, the
// start and stop replies and plain text.
#pragma once

#include "helper/service/hub/http_message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex::helper {

inline constexpr std::string_view helperProtocolHeader = "x-quorvex-helper-protocol";
inline constexpr std::string_view helperProtocolVersion = "8";

struct HelperErrorDetails {
  std::int32_t osError = 0;
  bool operator==(const HelperErrorDetails&) const = default;
};

struct HelperErrorBody {
  std::string code;
  std::string message;
  std::optional<HelperErrorDetails> details;
  bool operator==(const HelperErrorBody&) const = default;
};

struct StartReply {
  std::string sessionId;
  std::uint32_t pid = 0;
};

struct StopReply {
  std::string sessionId;
  bool stopped = false;
  std::optional<std::string> reason;
};

// A JSON string literal: quote, backslash and control bytes escaped, other bytes kept.
std::string jsonString(std::string_view text);

std::string serialise(const HelperErrorBody& body);
std::string serialise(const StartReply& reply);
std::string serialise(const StopReply& reply);

HttpResponse writeErrorBody(int status, const HelperErrorBody& body);
HttpResponse writeErrorBody(int status, std::string code, std::string message);
HttpResponse writeStopReply(int status, const StopReply& reply);
HttpResponse writeStartReply(const StartReply& reply);
// 200 with the text, or 409 with a failure's description; always with the protocol header.
HttpResponse textResponse(std::string text, bool failed = false);

}  // namespace quorvex::helper
