// A captured exchange as text that leaves the app: a HAR 1.2 document, the
// raw HTTP request or response, and a cURL command line that repeats the
// request. Each builder takes one message and gives one string, so it runs
// in a background worker on copies of its inputs.
#pragma once

#include "app/models/mitm_capture.h"

#include <optional>
#include <string>

namespace quorvex {

struct MitmHarInput {
  MitmExchange exchange;
  std::optional<MitmBody> request;
  std::optional<MitmBody> response;
  // The app's version, written as the creator's.
  std::string version;
};

// One side of an exchange: the exchange and that side's body, if fetched.
struct MitmExchangeSide {
  MitmExchange exchange;
  std::optional<MitmBody> body;
};

// Indented by two spaces, keys in HAR order. Texts that are not valid UTF-8
// are written with U+FFFD. Throws FormatException when a body's `data` is
// not base64.
std::string mitmHar(const MitmHarInput& input);
// Lines joined by a bare line feed; the body as its copy text.
std::string mitmRawRequest(const MitmExchangeSide& side);
std::string mitmRawResponse(const MitmExchangeSide& side);
// POSIX shell syntax: single-quoted words, a binary body piped in through
// base64. Not for cmd or PowerShell. Throws FormatException when the body's
// `data` is not base64.
std::string mitmCurl(const MitmExchangeSide& request);

}  // namespace quorvex
