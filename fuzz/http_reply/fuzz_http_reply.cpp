// The core's reader of HTTP replies (head and body, chunked or with a
// length): it answers or refuses with "request_error", within its limit,
// and in bounded time, whatever the server sent.
#include "fuzz/fuzz_check.h"
#include "proxy_core/core_error.h"
#include "proxy_core/http_fetch.h"

#include <chrono>

using namespace quorvex;

namespace {

constexpr std::size_t kLimit = 4096;
// Far more than any input of the fuzz run needs, even on a loaded machine
// under the sanitizers; a reader that loops runs past it.
constexpr auto kPerInput = std::chrono::seconds(5);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(fuzz::text(data, size));
  const auto deadline = std::chrono::steady_clock::now() + kPerInput;
  const auto inTime = [&] {
    if (std::chrono::steady_clock::now() > deadline) fuzz::fail("the reply was still being read after its time limit");
  };
  core::HttpResponse reply;
  try {
    reply = core::parseHttpReply(raw, kLimit, inTime);
  } catch (const core::CoreError& e) {
    fuzz::check(e.code() == "request_error", "unexpected failure code " + e.code());
    inTime();
    return 0;
  }
  inTime();
  fuzz::check(reply.body.size() <= kLimit, "a body over the limit was taken");
  fuzz::check(reply.status >= 0 && reply.status <= 999, "status out of range: " + std::to_string(reply.status));
  fuzz::check(raw.size() >= reply.body.size(), "the body is longer than the reply");
  // The body read back through a clean framing of its own is the same body.
  std::string again = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  if (!reply.body.empty()) {
    static const char* hex = "0123456789abcdef";
    std::string size;
    for (std::size_t n = reply.body.size(); n > 0; n >>= 4) size.insert(size.begin(), hex[n & 15]);
    again += size + "\r\n" + reply.body + "\r\n";
  }
  again += "0\r\n\r\n";
  fuzz::check(core::parseHttpReply(again, kLimit, inTime).body == reply.body, "a body does not read back the same");
  return 0;
}
