// Reads an HTTP/1.1 reply as its bytes arrive: the head within a bound, then
// the body by its length, its chunks or the connection's end. Unlike Qt's
// reader it tells a broken framing (a chunk size that is no size, a chunk
// cut short, a head that never ends) from a complete reply.
#pragma once

#include "app/net/http_client.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvex {

class HttpReplyReader {
 public:
  enum class State { head, body, done, broken };
  using Sink = std::function<void(const char*, qsizetype)>;

  static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

  // `bodiless`: the answer to a HEAD request, whose head announces a body that does not come.
  explicit HttpReplyReader(bool bodiless = false) : bodiless_(bodiless) {}

  // Takes the bytes that arrived; body bytes go to `sink` as they are read.
  void feed(const QByteArray& bytes, const Sink& sink);
  // The connection ended: a body that runs to the close is then whole, any other unfinished reply is cut.
  void closed();

  State state() const { return state_; }
  // Why the reply is broken; `cut`: it was cut short rather than malformed.
  const std::string& reason() const { return reason_; }
  bool cut() const { return cut_; }

  int status() const { return status_; }
  const QByteArray& statusText() const { return statusText_; }
  const HttpHeaders& headers() const { return headers_; }
  std::uint64_t bodyBytes() const { return bodyBytes_; }

 private:
  enum class Framing { length, chunked, toClose, none };
  enum class Chunk { size, data, dataEnd, trailers };

  void readHead();
  void readBody(const Sink& sink);
  void fail(std::string reason, bool cut = false);

  bool bodiless_;
  State state_ = State::head;
  std::string reason_;
  bool cut_ = false;
  QByteArray pending_;
  qsizetype scanned_ = 0;  // of pending_, already searched for the head's end
  int status_ = 0;
  QByteArray statusText_;
  HttpHeaders headers_;
  Framing framing_ = Framing::none;
  Chunk chunk_ = Chunk::size;
  std::uint64_t left_ = 0;  // of the length or of the current chunk
  std::optional<std::uint64_t> announced_;
  std::uint64_t bodyBytes_ = 0;
  qsizetype trailerBytes_ = 0;
};

}  // namespace quorvex
