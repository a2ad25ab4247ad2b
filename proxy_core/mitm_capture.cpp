#include "proxy_core/mitm_capture.h"

#include "proxy_core/text_codec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace quorvex::core {

namespace {

// The response head is read up to this size; a longer one is no head.
constexpr std::size_t kMaxCapturedHead = 64 * 1024;

std::string captureTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

const std::string* headerValue(const std::map<std::string, std::vector<std::string>>& headers, const std::string& name) {
  for (const auto& [k, v] : headers)
    if (lowered(k) == name && !v.empty()) return &v.front();
  return nullptr;
}

long long millisBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

}  // namespace

std::string dechunk(const std::string& body) {
  std::string out;
  std::size_t pos = 0;
  while (pos < body.size()) {
    const auto lineEnd = body.find("\r\n", pos);
    if (lineEnd == std::string::npos) break;
    std::size_t size = 0;
    std::size_t i = pos;
    bool digits = false;
    for (; i < lineEnd && std::isxdigit(static_cast<unsigned char>(body[i])); ++i) {
      if (size > (std::size_t(1) << 40)) return out;
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(body[i])));
      size = size * 16 + static_cast<std::size_t>(c <= '9' ? c - '0' : c - 'a' + 10);
      digits = true;
    }
    if (!digits || size == 0) break;
    const std::size_t start = lineEnd + 2;
    if (start >= body.size()) break;
    out.append(body, start, std::min(size, body.size() - start));
    pos = start + size + 2;
  }
  return out;
}

void MitmCapture::configure(bool on, Limits limits) {
  std::lock_guard lock(mutex_);
  limits.entries = std::max<std::size_t>(limits.entries, 1);
  limits_ = limits;
  if (on && !on_) {
    kept_.clear();
    closed_.clear();
    bytes_ = 0;
    since_ = captureTime(std::chrono::system_clock::now());
  }
  on_ = on;
  trim();
}

bool MitmCapture::capturing() const {
  std::lock_guard lock(mutex_);
  return on_;
}

std::optional<long long> MitmCapture::begin(const std::string& connection, const std::string& method,
                                            const std::string& url, const std::string& proto,
                                            const Headers& requestHeaders) {
  std::lock_guard lock(mutex_);
  if (!on_) return std::nullopt;
  Exchange e;
  e.id = nextId_++;
  e.connection = connection;
  e.start = captureTime(std::chrono::system_clock::now());
  e.started = Clock::now();
  e.method = method;
  e.url = url;
  e.proto = proto;
  for (const auto& [k, v] : requestHeaders) {
    // The proxy login is the user's secret, not part of the request.
    if (lowered(k) == "proxy-authorization") continue;
    e.request.headers[k].push_back(v);
  }
  kept_.push_back(std::move(e));
  trim();
  return kept_.empty() ? std::nullopt : std::optional<long long>(kept_.back().id);
}

MitmCapture::Exchange* MitmCapture::find(long long id) {
  auto it = std::lower_bound(kept_.begin(), kept_.end(), id, [](const Exchange& e, long long v) { return e.id < v; });
  return it != kept_.end() && it->id == id ? &*it : nullptr;
}

const MitmCapture::Exchange* MitmCapture::find(long long id) const {
  return const_cast<MitmCapture*>(this)->find(id);
}

void MitmCapture::append(Side& side, const char* data, std::size_t size) {
  side.size += size;
  const std::size_t room = limits_.body > side.body.size() ? limits_.body - side.body.size() : 0;
  const std::size_t taken = std::min(room, size);
  side.body.append(data, taken);
  bytes_ += taken;
  if (taken < size) side.truncated = true;
}

void MitmCapture::requestBytes(long long id, const char* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  Exchange* e = find(id);
  if (!e || e->ended || size == 0) return;
  append(e->request, data, size);
  trim();
}

void MitmCapture::responseBytes(long long id, const char* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  Exchange* e = find(id);
  if (!e || e->ended || size == 0) return;
  if (!e->firstByte) e->firstByte = Clock::now();
  if (e->headDone) {
    append(e->response, data, size);
    trim();
    return;
  }
  // Heads are bounded on their own; only bodies count against the bytes.
  Side& r = e->response;
  r.head.append(data, size);
  const auto end = r.head.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (r.head.size() > kMaxCapturedHead) {
      e->headDone = true;
      e->error = "The response head is too large";
      r.head.clear();
    }
    return;
  }
  const std::string rest = r.head.substr(end + 4);
  r.head.resize(end);
  e->headDone = true;
  const auto lineEnd = std::min(r.head.find("\r\n"), r.head.size());
  const std::string statusLine = r.head.substr(0, lineEnd);
  if (const auto sp = statusLine.find(' '); sp != std::string::npos) e->status = std::atoi(statusLine.c_str() + sp + 1);
  std::size_t pos = lineEnd + 2;
  while (pos < r.head.size()) {
    const auto next = std::min(r.head.find("\r\n", pos), r.head.size());
    const std::string line = r.head.substr(pos, next - pos);
    if (const auto colon = line.find(':'); colon != std::string::npos) {
      r.headers[trimmed(line.substr(0, colon))].push_back(trimmed(line.substr(colon + 1)));
    }
    pos = next + 2;
  }
  r.head.clear();
  append(r, rest.data(), rest.size());
  trim();
}

void MitmCapture::finish(long long id, const std::string& error) {
  std::lock_guard lock(mutex_);
  Exchange* e = find(id);
  if (!e || e->ended) return;
  e->ended = Clock::now();
  if (!e->headDone && e->error.empty()) e->error = error;
  Side& r = e->response;
  if (const std::string* te = headerValue(r.headers, "transfer-encoding"); te && lowered(*te).find("chunked") != std::string::npos) {
    const std::size_t before = r.body.size();
    r.body = dechunk(r.body);
    bytes_ -= before - r.body.size();
  }
  r.head.clear();
}

void MitmCapture::connectionClosed(const std::string& connection) {
  std::lock_guard lock(mutex_);
  closed_.insert(connection);
  // Remembered only while one of its exchanges is kept.
  if (closed_.size() > limits_.entries * 2) {
    std::set<std::string> live;
    for (const auto& e : kept_) live.insert(e.connection);
    std::erase_if(closed_, [&](const std::string& c) { return live.count(c) == 0; });
  }
}

void MitmCapture::trim() {
  while (!kept_.empty() && (kept_.size() > limits_.entries || bytes_ > limits_.bytes)) {
    bytes_ -= std::min(bytes_, kept_.front().kept());
    kept_.pop_front();
  }
}

MitmCapture::Json MitmCapture::summary(const Exchange& e) {
  const auto now = Clock::now();
  return Json{{"id", e.id},
              {"start", e.start},
              {"pending", !e.ended.has_value()},
              {"duration", millisBetween(e.started, e.ended.value_or(now))},
              {"method", e.method},
              {"url", e.url},
              {"status", e.status},
              {"request-size", e.request.size},
              {"response-size", e.response.size},
              {"error", e.error}};
}

MitmCapture::Json MitmCapture::exchanges(const std::string& connection) const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  for (const auto& e : kept_)
    if (e.connection == connection) list.push_back(summary(e));
  return Json{{"capturing", on_},
              {"since", since_.empty() ? Json() : Json(since_)},
              {"exchanges", std::move(list)},
              {"closed", closed_.count(connection) != 0}};
}

MitmCapture::Json MitmCapture::exchange(long long id) const {
  std::lock_guard lock(mutex_);
  const Exchange* e = find(id);
  if (!e) return nullptr;
  Json out = summary(*e);
  out["ttfb"] = e->firstByte ? millisBetween(e->started, *e->firstByte) : 0;
  out["original-url"] = e->url;
  out["proto"] = e->proto;
  out["connection"] = e->connection;
  out["request-header"] = e->request.headers;
  out["response-header"] = e->response.headers;
  out["actions"] = Json::array();
  return out;
}

MitmCapture::Json MitmCapture::body(long long id, bool response) const {
  std::lock_guard lock(mutex_);
  const Exchange* e = find(id);
  if (!e) return nullptr;
  const Side& side = response ? e->response : e->request;
  std::string encoding;
  if (const std::string* ce = headerValue(side.headers, "content-encoding"); ce && lowered(trimmed(*ce)) != "identity") {
    encoding = trimmed(*ce);
  }
  return Json{{"data", base64Encode(side.body, false, true)}, {"truncated", side.truncated}, {"encoding", encoding}};
}

}  // namespace quorvex::core
