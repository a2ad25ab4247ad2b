#include "app/pages/mitm/mitm_samples.h"

#include "app/mitm/mitm_body.h"
#include "app/models/mitm_capture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace quorvex::pages {

namespace {

std::string base64(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }

QByteArray samplePng() {
  QImage image(160, 96, QImage::Format_ARGB32);
  image.fill(QColor(0x1e, 0x88, 0xe5));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 255, 255, 220));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(56, 24, 48, 48));
  p.end();
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

QByteArray sampleJson() {
  QByteArray out = "{\"id\":4211,\"name\":\"Alex\",\"email\":\"alex@example.org\",\"items\":[";
  for (int i = 0; i < 24; ++i) out += (i ? "," : "") + QByteArray("{\"n\":") + QByteArray::number(i) + "}";
  return out + "]}";
}

struct Sample {
  MitmExchange exchange;
  std::optional<QByteArray> request;
  std::optional<QByteArray> response;
};

DateTime at(int secondsAgo) {
  const DateTime now = localNow();
  return DateTime{now.micros - Int(secondsAgo) * 1000000, now.utc};
}

std::vector<Sample> samples() {
  std::vector<Sample> out;
  auto add = [&](Int id, const char* method, const char* url, Int status, Int duration, bool pending) -> Sample& {
    Sample s;
    s.exchange.id = id;
    s.exchange.start = at(int(60 - id * 7));
    s.exchange.method = method;
    s.exchange.url = url;
    s.exchange.status = status;
    s.exchange.duration = duration;
    s.exchange.ttfb = duration / 3;
    s.exchange.pending = pending;
    s.exchange.proto = "HTTP/1.1";
    s.exchange.connection = kMitmSampleConnection;
    s.exchange.requestHeader = {{"Host", {"api.example.org"}}, {"User-Agent", {"curl/8.5.0"}}, {"Accept", {"*/*"}}};
    out.push_back(std::move(s));
    return out.back();
  };
  {
    Sample& s = add(101, "GET", "https://api.example.org/v1/profile?fields=name,email", 200, 142, false);
    const QByteArray body = sampleJson();
    s.exchange.responseSize = body.size();
    s.exchange.responseHeader = {{"Content-Type", {"application/json; charset=utf-8"}},
                                 {"Cache-Control", {"no-store"}},
                                 {"Set-Cookie", {"session=abc123; Path=/; HttpOnly", "theme=dark; Path=/"}}};
    s.exchange.actions = {MitmAction{"header-rewrite", "request", "User-Agent"},
                          MitmAction{"script", "response", "profile-patch.js"}};
    s.response = body;
  }
  {
    Sample& s = add(102, "POST", "https://api.example.org/v1/upload", 201, 1530, false);
    const QByteArray request = QByteArray::fromHex("0a0568656c6c6f10ea0718012203010203");
    s.exchange.requestSize = request.size();
    s.exchange.requestHeader.set("Content-Type", {"application/octet-stream"});
    s.exchange.responseHeader = {{"Content-Type", {"text/plain"}}};
    s.exchange.responseSize = 7;
    s.request = request;
    s.response = QByteArray("created");
  }
  {
    Sample& s = add(103, "GET", "https://api.example.org/assets/logo.png", 200, 88, false);
    const QByteArray png = samplePng();
    s.exchange.responseSize = png.size();
    s.exchange.responseHeader = {{"Content-Type", {"image/png"}}};
    s.response = png;
  }
  {
    Sample& s = add(104, "GET", "https://api.example.org/v1/feed?page=2", 0, 0, true);
    s.exchange.responseSize = 0;
  }
  {
    Sample& s = add(105, "GET", "https://api.example.org/ads/banner", 0, 12, false);
    s.exchange.originalUrl = "https://ads.example.net/banner?slot=top";
    s.exchange.error = "connection reset by peer";
    s.exchange.actions = {MitmAction{"url-rewrite", "request", "^https://ads\\.example\\.net/"}};
  }
  return out;
}

const Sample* findSample(const std::vector<Sample>& all, Int id) {
  for (const auto& s : all)
    if (s.exchange.id == id) return &s;
  return nullptr;
}

Task<CoreResult> answer(Json value) { co_return CoreResult{std::move(value), {}}; }

}  // namespace

std::vector<Int> mitmSampleIds() {
  std::vector<Int> out;
  for (const auto& s : samples()) out.push_back(s.exchange.id);
  return out;
}

std::vector<MitmSampleBody> mitmSampleBodies() {
  std::vector<MitmSampleBody> out;
  for (const auto& s : samples()) {
    if (s.request) out.push_back({s.exchange.id, false, mitmHeaderValue(s.exchange.requestHeader, "Content-Type")});
    if (s.response) out.push_back({s.exchange.id, true, mitmHeaderValue(s.exchange.responseHeader, "Content-Type")});
  }
  return out;
}

Task<CoreResult> MitmSampleCore::call(CoreMethod method, Json arguments, std::optional<Duration> timeout) {
  const auto all = samples();
  switch (method) {
    case CoreMethod::mitmExchanges: {
      MitmExchangeList list;
      list.capturing = true;
      list.since = at(600);
      if (arguments.value("id", std::string()) == kMitmSampleConnection)
        for (const auto& s : all) {
          const MitmExchange& e = s.exchange;
          list.exchanges.push_back(MitmExchangeSummary{e.id, e.start, e.pending, e.duration, e.method, e.url, e.status,
                                                       e.requestSize, e.responseSize, e.error});
        }
      return answer(list.toJson());
    }
    case CoreMethod::mitmExchange: {
      const Sample* s = findSample(all, arguments.value("id", Int(0)));
      return answer(s ? s->exchange.toJson() : Json());
    }
    case CoreMethod::mitmBody: {
      const Sample* s = findSample(all, arguments.value("id", Int(0)));
      const bool response = arguments.value("response", false);
      const std::optional<QByteArray>* bytes = s ? (response ? &s->response : &s->request) : nullptr;
      if (!bytes || !*bytes) return answer(Json());
      MitmBody body;
      body.data = base64(**bytes);
      return answer(body.toJson());
    }
    default: return next_->call(method, std::move(arguments), timeout);
  }
}

}  // namespace quorvex::pages
