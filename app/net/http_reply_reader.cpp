/*
 * Parses an HTTP reply incrementally as a state machine that moves from head to body to done, or
 * to broken on the first fault. feed() appends to pending_, and readHead() and readBody() consume
 * from its front, leaving an incomplete piece there for the next call. The head fixes the framing,
 * which then decides how the body is cut and what closed() makes of the connection's end. Once
 * done or broken, the reader ignores further input.
 */
#include "app/net/http_reply_reader.h"

#include <algorithm>

namespace quorvex {

namespace {

// A decimal length: digits only, no sign, none that would wrap.
std::optional<std::uint64_t> decimalLength(const QByteArray& text) {
  // At most 18 digits keep the value below 2^63, so neither the sum nor a later cast to a signed
  // size can wrap.
  const QByteArray t = text.trimmed();
  if (t.isEmpty() || t.size() > 18) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// A chunk-size line: 1 to 16 hex digits, then at most blanks and ";ext".
std::optional<std::uint64_t> chunkSize(const QByteArray& line) {
  qsizetype digits = 0;
  std::uint64_t size = 0;
  for (; digits < line.size(); ++digits) {
    const char c = line[digits];
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v < 0) break;
    // A 17th digit would shift the top one out of 64 bits; leading zeros count as digits too.
    // "1a;x" gives 26.
    if (digits == 16) return std::nullopt;
    size = size << 4 | static_cast<std::uint64_t>(v);
  }
  if (digits == 0) return std::nullopt;
  qsizetype i = digits;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.size() && line[i] != ';') return std::nullopt;
  return size;
}

}  // namespace

void HttpReplyReader::fail(std::string reason, bool cut) {
  // The first failure keeps its reason, and a complete reply cannot become broken afterwards.
  if (state_ == State::broken || state_ == State::done) return;
  state_ = State::broken;
  reason_ = std::move(reason);
  cut_ = cut;
  pending_.clear();
}

void HttpReplyReader::feed(const QByteArray& bytes, const Sink& sink) {
  if (state_ == State::done || state_ == State::broken) return;
  pending_.append(bytes);
  // One call can hold several heads: a 100 answer followed by a 200 takes two passes, as the first
  // leaves the state at head. A pass that consumed nothing ends the loop.
  while (state_ == State::head && !pending_.isEmpty()) {
    const qsizetype before = pending_.size();
    readHead();
    if (state_ == State::head && pending_.size() == before) return;  // more of the head to come
  }
  if (state_ == State::body) readBody(sink);
}

void HttpReplyReader::readHead() {
  // Steps back three bytes because the end mark may be split between two feeds, such as "\r\n\r"
  // and then "\n".
  const qsizetype from = std::max<qsizetype>(0, scanned_ - 3);
  const qsizetype end = pending_.indexOf("\r\n\r\n", from);
  if (end < 0) {
    scanned_ = pending_.size();
    if (pending_.size() > kMaxHeadBytes) fail("the reply's head is larger than 64 KB");
    return;
  }
  // The end may lie beyond the bound when a single feed brought a large head whole.
  if (end > kMaxHeadBytes) return fail("the reply's head is larger than 64 KB");
  const QByteArray head = pending_.left(end);
  pending_.remove(0, end + 4);
  scanned_ = 0;
  const QList<QByteArray> lines = head.split('\n');
  QByteArray first = lines.front();
  if (first.endsWith('\r')) first.chop(1);
  // In "HTTP/1.1 200 OK" the blank is at index 8, the code at 9 to 11 and the next blank at 12;
  // "HTTP/1.1 200" without a reason text also passes.
  if (!first.startsWith("HTTP/1.") || first.size() < 12 || first[8] != ' ' ||
      !std::all_of(first.begin() + 9, first.begin() + 12, [](char c) { return c >= '0' && c <= '9'; }) ||
      (first.size() > 12 && first[12] != ' '))
    return fail("the reply's status line is malformed");
  const int status = first.mid(9, 3).toInt();
  HttpHeaders headers;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QByteArray line = lines[i];
    if (line.endsWith('\r')) line.chop(1);
    const qsizetype colon = line.indexOf(':');
    // The colon test must come first: it also catches an empty line, on which front() is not
    // allowed. A leading blank would be a folded continuation line, which is refused.
    if (colon <= 0 || line.front() == ' ' || line.front() == '\t' || line.left(colon).contains(' '))
      return fail("the reply's head holds a malformed line");
    headers.add(line.left(colon), line.mid(colon + 1).trimmed());
  }
  // An interim answer: the reply proper follows.
  if (status >= 100 && status < 200 && status != 101) return;
  status_ = status;
  statusText_ = first.mid(13);
  headers_ = std::move(headers);
  state_ = State::body;
  if (bodiless_ || status == 204 || status == 304 || (status >= 100 && status < 200)) {
    framing_ = Framing::none;
    state_ = State::done;
    return;
  }
  // Checked before Content-Length, which is then ignored. Only the last coding decides the
  // framing: "gzip, chunked" is read as chunks and the sink gets the gzip bytes.
  if (const auto te = headers_.value("transfer-encoding")) {
    const QList<QByteArray> codings = te->toLower().split(',');
    framing_ = codings.back().trimmed() == "chunked" ? Framing::chunked : Framing::toClose;
    return;
  }
  const std::vector<QByteArray> lengths = headers_.values("content-length");
  if (lengths.empty()) {
    framing_ = Framing::toClose;
    return;
  }
  for (const QByteArray& l : lengths) {
    const auto n = decimalLength(l);
    // Repeated lengths must agree: 5 and 5 pass, 5 and 6 fail.
    if (!n || (announced_ && *announced_ != *n)) return fail("the reply's Content-Length is malformed");
    announced_ = n;
  }
  framing_ = Framing::length;
  left_ = *announced_;
  // No body byte would come to trigger readBody(), so the reply ends here.
  if (left_ == 0) state_ = State::done;
}

void HttpReplyReader::readBody(const Sink& sink) {
  auto deliver = [&](qsizetype n) {
    bodyBytes_ += static_cast<std::uint64_t>(n);
    // The pointer leads into pending_ and is valid only during the call, since the bytes are
    // removed right after it.
    sink(pending_.constData(), n);
    pending_.remove(0, n);
  };
  switch (framing_) {
    case Framing::none: state_ = State::done; return;
    case Framing::toClose:
      if (!pending_.isEmpty()) deliver(pending_.size());
      return;
    case Framing::length: {
      const auto n = static_cast<qsizetype>(std::min<std::uint64_t>(left_, static_cast<std::uint64_t>(pending_.size())));
      if (n > 0) deliver(n);
      left_ -= static_cast<std::uint64_t>(n);
      if (left_ == 0) {
        state_ = State::done;
        pending_.clear();
      }
      return;
    }
    case Framing::chunked: break;
  }
  while (state_ == State::body && !pending_.isEmpty()) {
    switch (chunk_) {
      case Chunk::size: {
        const qsizetype nl = pending_.indexOf("\r\n");
        if (nl < 0) {
          // Bounds what is buffered while waiting for the line's end.
          if (pending_.size() > 1024) return fail("a chunk size is malformed");
          return;
        }
        const auto size = chunkSize(pending_.left(nl));
        if (!size) return fail("a chunk size is malformed");
        pending_.remove(0, nl + 2);
        left_ = *size;
        chunk_ = *size == 0 ? Chunk::trailers : Chunk::data;
        break;
      }
      case Chunk::data: {
        const auto n = static_cast<qsizetype>(std::min<std::uint64_t>(left_, static_cast<std::uint64_t>(pending_.size())));
        deliver(n);
        left_ -= static_cast<std::uint64_t>(n);
        if (left_ == 0) chunk_ = Chunk::dataEnd;
        break;
      }
      case Chunk::dataEnd:
        // A lone "\r" waits for its partner instead of counting as an error.
        if (pending_.size() < 2) return;
        if (!pending_.startsWith("\r\n")) return fail("a chunk is longer than its size");
        pending_.remove(0, 2);
        chunk_ = Chunk::size;
        break;
      case Chunk::trailers: {
        const qsizetype nl = pending_.indexOf("\r\n");
        if (nl < 0) {
          if (trailerBytes_ + pending_.size() > kMaxHeadBytes) return fail("the reply's trailers are larger than 64 KB");
          return;
        }
        // Counted across feeds, so many short trailer lines meet the same bound as one long line.
        // The lines themselves are dropped, and an empty one ends the reply.
        trailerBytes_ += nl + 2;
        if (trailerBytes_ > kMaxHeadBytes) return fail("the reply's trailers are larger than 64 KB");
        const bool last = nl == 0;
        pending_.remove(0, nl + 2);
        if (last) {
          state_ = State::done;
          pending_.clear();
        }
        break;
      }
    }
  }
}

void HttpReplyReader::closed() {
  if (state_ == State::done || state_ == State::broken) return;
  if (state_ == State::body && framing_ == Framing::toClose) {
    state_ = State::done;
    return;
  }
  if (state_ == State::head) return fail("the connection closed before the reply's head ended", true);
  if (framing_ == Framing::length)
    return fail("the connection closed after " + std::to_string(bodyBytes_) + " of " + std::to_string(*announced_) +
                    " bytes",
                true);
  fail("the connection closed before the chunked body ended", true);
}

}  // namespace quorvex
