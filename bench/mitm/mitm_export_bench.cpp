// Captured bodies at the 4 MiB the core keeps, each against its floor:
// - readMitmBody of a JSON body against one nlohmann parse and dump of it;
// - adversarial Protobuf bodies against one varint scan of the same bytes:
//   fields nested a million deep (cheap: the nesting stops at 16), and the
//   worst case, two chains 17 levels deep whose every level reads as text
//   up to its last bytes, so each level scans nearly the whole body; the
//   reader's cost is bounded by the nesting cap plus one such scans;
// - mitmHar with a text and a binary body against base64-encoding both.
#include "app/mitm/mitm_body.h"
#include "app/mitm/mitm_export.h"
#include "app/mitm/mitm_protobuf.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>

namespace quorvex {
namespace {

constexpr qsizetype kBodySize = 4 * 1024 * 1024;

QByteArray jsonBody() {
  std::string text = "[";
  for (int i = 0; static_cast<qsizetype>(text.size()) < kBodySize - 200; ++i) {
    if (i > 0) text += ',';
    const std::string n = std::to_string(i);
    text += R"({"id":)" + n + R"(,"name":"item )" + n + R"(","tags":["a","b"],"price":1.5,"ok":true})";
  }
  return QByteArray::fromStdString(text + "]");
}

QByteArray binaryBody() {
  std::mt19937 random(7);
  QByteArray out(kBodySize, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// Field 1 within field 1 ... a million deep; the lengths are written from
// the outside in after being worked out from the inside out.
QByteArray deepProtobuf() {
  const auto varintSize = [](quint64 v) {
    int n = 1;
    while (v >= 0x80) v >>= 7, ++n;
    return n;
  };
  std::vector<quint64> lengths{2};
  for (int i = 1; i < 1000000; ++i) lengths.push_back(1 + varintSize(lengths.back()) + lengths.back());
  QByteArray out;
  for (auto it = lengths.rbegin(); it != lengths.rend(); ++it) {
    out.append('\x0a');
    quint64 v = *it;
    for (; v >= 0x80; v >>= 7) out.append(static_cast<char>((v & 0x7f) | 0x80));
    out.append(static_cast<char>(v));
  }
  return out + QByteArray::fromHex("0801");
}

// A varint of three bytes that is also valid UTF-8 with no control
// character: a two-byte character, then a byte from 0x20 to 0x7f.
bool printableVarint(quint64 v) {
  const quint64 low = v & 0x7f;
  const quint64 mid = (v >> 7) & 0x7f;
  const quint64 high = v >> 14;
  return low >= 0x42 && low <= 0x5f && mid <= 0x3f && high >= 0x20 && high <= 0x7f;
}

void appendVarint(QByteArray& out, quint64 v) {
  for (; v >= 0x80; v >>= 7) out.append(static_cast<char>((v & 0x7f) | 0x80));
  out.append(static_cast<char>(v));
}

// Levels C1..C17: C17 is plain text; each other level is field 1 holding the
// next one, then field 1 = 1 (its 0x01 byte ends the text reading) and
// filler fields that make every length a printable varint.
QByteArray printableChain() {
  constexpr int kLevels = 17;
  std::vector<quint64> lengths(kLevels + 1);
  lengths[kLevels] = (quint64{126} << 14) + 0x42;
  std::vector<quint64> pads(kLevels + 1, 0);
  for (int d = kLevels - 1; d >= 1; --d) {
    const quint64 minimal = 1 + 3 + lengths[d + 1] + 2;
    quint64 length = minimal;
    while (!printableVarint(length) || length - minimal == 1) ++length;
    lengths[d] = length;
    pads[d] = length - minimal;
  }
  // Built from the outside in: each level's head, then the tails in reverse.
  QByteArray out;
  out.append('\x0a');
  appendVarint(out, lengths[1]);
  for (int d = 1; d < kLevels; ++d) {
    out.append('\x0a');
    appendVarint(out, lengths[d + 1]);
  }
  out.append(QByteArray(static_cast<qsizetype>(lengths[kLevels]), 'a'));
  for (int d = kLevels - 1; d >= 1; --d) {
    out.append("\x08\x01", 2);
    for (quint64 pad = pads[d]; pad > 0;) {
      quint64 chunk = std::min<quint64>(pad, 129);
      if (pad - chunk == 1) --chunk;
      out.append('\x1a');
      out.append(static_cast<char>(chunk - 2));
      out.append(QByteArray(static_cast<qsizetype>(chunk - 2), '\0'));
      pad -= chunk;
    }
  }
  return out;
}

MitmBody bodyOf(const QByteArray& bytes) {
  MitmBody b;
  b.data = bytes.toBase64().toStdString();
  return b;
}

void MitmReadJsonBody4MiB(benchmark::State& state) {
  const MitmBody body = bodyOf(jsonBody());
  for (auto _ : state) benchmark::DoNotOptimize(readMitmBody(body, "application/json"));
}
BENCHMARK(MitmReadJsonBody4MiB)->Unit(benchmark::kMillisecond);

void MitmJsonParseAndDump4MiB(benchmark::State& state) {
  const std::string text = jsonBody().toStdString();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text).dump(2));
}
BENCHMARK(MitmJsonParseAndDump4MiB)->Unit(benchmark::kMillisecond);

void MitmProtobufMillionDeep4MiB(benchmark::State& state) {
  const QByteArray bytes = deepProtobuf();
  for (auto _ : state) benchmark::DoNotOptimize(mitmProtobufText(bytes));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(MitmProtobufMillionDeep4MiB)->Unit(benchmark::kMillisecond);

void MitmProtobufPrintableChains4MiB(benchmark::State& state) {
  const QByteArray chain = printableChain();
  const QByteArray bytes = chain + chain;
  const auto t = mitmProtobufText(bytes);
  if (!t || !t->contains(QString(16 * 2, ' ') + "1: \"aaaa")) state.SkipWithError("not read to the 17th level");
  for (auto _ : state) benchmark::DoNotOptimize(mitmProtobufText(bytes));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(MitmProtobufPrintableChains4MiB)->Unit(benchmark::kMillisecond);

void MitmVarintScan4MiB(benchmark::State& state) {
  const QByteArray chain = printableChain();
  const QByteArray bytes = chain + chain;
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto size = static_cast<std::size_t>(bytes.size());
  for (auto _ : state) {
    std::uint64_t sum = 0;
    std::uint64_t value = 0;
    int shift = 0;
    for (std::size_t i = 0; i < size; ++i) {
      value |= static_cast<std::uint64_t>(d[i] & 0x7f) << (shift & 63);
      if (d[i] & 0x80) {
        shift += 7;
      } else {
        sum += value;
        value = 0;
        shift = 0;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(MitmVarintScan4MiB)->Unit(benchmark::kMillisecond);

MitmHarInput harInput() {
  MitmHarInput in;
  in.exchange.method = "POST";
  in.exchange.url = "https://api.example.com/upload?x=1";
  in.exchange.proto = "HTTP/1.1";
  in.exchange.status = 200;
  in.exchange.requestHeader = {{"Content-Type", {"application/json"}}};
  in.exchange.responseHeader = {{"Content-Type", {"application/octet-stream"}}};
  in.request = bodyOf(jsonBody());
  in.response = bodyOf(binaryBody());
  in.version = "1.0.0";
  return in;
}

void MitmHarTwo4MiBBodies(benchmark::State& state) {
  const MitmHarInput in = harInput();
  for (auto _ : state) benchmark::DoNotOptimize(mitmHar(in));
}
BENCHMARK(MitmHarTwo4MiBBodies)->Unit(benchmark::kMillisecond);

void MitmBase64Two4MiBBodies(benchmark::State& state) {
  const QByteArray text = jsonBody();
  const QByteArray binary = binaryBody();
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.toBase64());
    benchmark::DoNotOptimize(binary.toBase64());
  }
}
BENCHMARK(MitmBase64Two4MiBBodies)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex
