// Protobuf and gRPC bodies read without their schema, and how the body
// reader picks them.
#include "app/mitm/mitm_body.h"
#include "app/mitm/mitm_protobuf.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <sys/resource.h>

#include <string>

using namespace quorvex;

namespace {

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

std::string text(const std::optional<QString>& t) { return t ? t->toStdString() : "<nothing>"; }

QByteArray frame(unsigned char flags, const QByteArray& message) {
  QByteArray f;
  f.append(static_cast<char>(flags));
  const auto n = static_cast<quint32>(message.size());
  f.append(static_cast<char>(n >> 24)).append(static_cast<char>(n >> 16));
  f.append(static_cast<char>(n >> 8)).append(static_cast<char>(n));
  return f + message;
}

QByteArray gzip(const QByteArray& in) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(in.size())) + 32), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  return out;
}

TEST(MitmProtobuf, WireTypesAndLineForms) {
  struct Case {
    const char* bytes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"089601", "1: 150"},
      {"120774657374696e67", "2: \"testing\""},
      {"1a03089601", "3 {\n  1: 150\n}"},
      {"08ffffffffffffffffff01", "1: 18446744073709551615"},
      {"090102030405060708", "1: 0x0807060504030201"},
      {"0d01000000", "1: 0x00000001"},
      {"0a00", "1: \"\""},
      {"0a03220a5c", "1: \"\\\"\\n\\\\\""},
      {"0a02ff00", "1: <ff00>"},
      {"", "<nothing>"},
      {"0096", "<nothing>"},           // field number 0
      {"0b0c", "<nothing>"},           // a group
      {"08ffffffffffffffffffff01", "<nothing>"},  // an eleven-byte varint
      {"0a05616263", "<nothing>"},     // a length past the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(mitmProtobufText(hex(c.bytes))), c.expected) << c.bytes;
  }
  // Cut: the fields before the damage.
  EXPECT_EQ(text(mitmProtobufText(hex("0896010096"), /*cut=*/true)), "1: 150");
  EXPECT_EQ(text(mitmProtobufText(hex("0896010096"))), "<nothing>");
  EXPECT_EQ(text(mitmProtobufText(hex("0b0c"), /*cut=*/true)), "<nothing>");
}

TEST(MitmProtobuf, LongBytesAndGuesses) {
  QByteArray opaque = hex("0aac02");  // field 1, 300 bytes
  opaque += QByteArray(300, '\x01');
  const std::string t = text(mitmProtobufText(opaque));
  EXPECT_EQ(t.rfind("1: <0101", 0), 0u);
  const std::string tail = "\xe2\x80\xa6 300 bytes>";
  EXPECT_EQ(t.substr(t.size() - tail.size()), tail);
  EXPECT_EQ(t.size(), std::string("1: <").size() + 512 + std::string("\xe2\x80\xa6 300 bytes>").size());

  // 65536 << 3 = 0x80000, as a varint 80 80 20; 65537 gives 88 80 20.
  EXPECT_EQ(text(mitmProtobufText(hex("80802001"), false, /*guessed=*/true)), "65536: 1");
  EXPECT_EQ(text(mitmProtobufText(hex("88802001"), false, /*guessed=*/true)), "<nothing>");
  EXPECT_EQ(text(mitmProtobufText(hex("88802001"))), "65537: 1");
}

TEST(MitmGrpc, FramesTrailersCompressionAndCuts) {
  const QByteArray a = hex("089601");
  const QByteArray b = hex("120774657374696e67");
  EXPECT_EQ(text(mitmGrpcText(frame(0, a) + frame(0, b), false)), "# 1\n1: 150\n# 2\n2: \"testing\"");
  EXPECT_EQ(text(mitmGrpcText(frame(0, {}) + frame(0x80, " grpc-status: 0 \r\n"), false)),
            "# 1\n<>\n# 2\ngrpc-status: 0");
  EXPECT_EQ(text(mitmGrpcText(frame(1, gzip(a)), false)), "# 1\n1: 150");

  const QByteArray cut = (frame(0, a) + frame(0, b)).left(12);
  EXPECT_EQ(text(mitmGrpcText(cut, /*truncated=*/true)), "# 1\n1: 150");
  EXPECT_EQ(text(mitmGrpcText(cut, false)), "<nothing>");
  EXPECT_EQ(text(mitmGrpcText(hex("00000000"), true)), "<nothing>");
  EXPECT_EQ(text(mitmGrpcText(frame(0, a) + hex("00"), false)), "<nothing>");
  // A corrupt compressed frame shows its compressed bytes.
  EXPECT_EQ(text(mitmGrpcText(frame(1, hex("1f8b0000")), false)), "# 1\n<1f8b0000>");
}

TEST(MitmGrpc, InflationBudgetIsForTheWholeBody) {
  const qsizetype budget = 8 * 1024 * 1024;
  // Exactly the budget inflates; one byte more in the next frame does not.
  const QByteArray big = gzip(QByteArray(budget, '\0'));
  const QByteArray one = gzip(QByteArray(1, '\0'));
  const std::string t = text(mitmGrpcText(frame(1, big) + frame(1, one), false));
  ASSERT_NE(t, "<nothing>");
  EXPECT_EQ(t.find("# 1\n<0000"), 0u) << "inflated, not Protobuf, shown as hex";
  const std::size_t second = t.find("# 2\n");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(t.substr(second + 4), "<" + one.toHex().toStdString() + ">");
}

// Field 1 holding field 1 holding ... `levels` deep, around 08 01. Lengths
// are worked out from the inside, so building it is linear too.
QByteArray nestedMessage(int levels) {
  std::vector<quint64> lengths{2};
  const auto varintSize = [](quint64 v) {
    int n = 1;
    while (v >= 0x80) v >>= 7, ++n;
    return n;
  };
  for (int i = 1; i < levels; ++i) lengths.push_back(1 + varintSize(lengths.back()) + lengths.back());
  QByteArray out;
  out.reserve(static_cast<qsizetype>(1 + varintSize(lengths.back()) + lengths.back()));
  for (auto it = lengths.rbegin(); it != lengths.rend(); ++it) {
    out.append('\x0a');
    for (quint64 v = *it; ; v >>= 7) {
      if (v < 0x80) {
        out.append(static_cast<char>(v));
        break;
      }
      out.append(static_cast<char>((v & 0x7f) | 0x80));
    }
  }
  return out + hex("0801");
}

TEST(MitmProtobuf, AMillionLevelsDeepOpenSixteenAndShowTheRestAsBytes) {
  const QByteArray deep = nestedMessage(1000000);
  ASSERT_GT(deep.size(), 3 * 1024 * 1024);
  const std::string t = text(mitmProtobufText(deep));
  std::string expected;
  std::string indent;
  for (int i = 0; i < 16; ++i, indent += "  ") expected += indent + "1 {\n";
  ASSERT_EQ(t.rfind(expected, 0), 0u) << t.substr(0, 400);
  const std::size_t line = t.find('\n', expected.size());
  const std::string bytesLine = t.substr(expected.size(), line - expected.size());
  EXPECT_EQ(bytesLine.rfind(indent + "1: <0a", 0), 0u) << bytesLine;
  EXPECT_TRUE(bytesLine.ends_with(" bytes>")) << "the 17th level is opaque, cut at 256 bytes";
  EXPECT_LT(t.size(), 2048u);
}

long peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(MitmGrpc, AFrameInflatingPastTheBudgetIsShownCompressedAndNeverHeld) {
  // 64 MiB of zeros, deflated a MiB at a time so the test never holds them.
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  const QByteArray zeros(1024 * 1024, '\0');
  QByteArray bomb;
  char out[65536];
  for (int i = 0; i < 64; ++i) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    z.avail_in = static_cast<uInt>(zeros.size());
    const int flush = i == 63 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, flush);
      bomb.append(out, static_cast<qsizetype>(sizeof out - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  ASSERT_LT(bomb.size(), 1024 * 1024);

  const long before = peakRssKiB();
  const std::string t = text(mitmGrpcText(frame(1, bomb), false));
  const long grown = peakRssKiB() - before;
  EXPECT_EQ(t.rfind("# 1\n<" + bomb.left(256).toHex().toStdString() + "\xe2\x80\xa6 ", 0), 0u);
  // What was inflated up to the 8 MiB budget, and little else: a buffer
  // that doubled past the budget would hold 16 MiB.
#if !defined(__SANITIZE_ADDRESS__)  // there the peak holds ASan's quarantine, not the inflater's buffer
  EXPECT_LT(grown, (8 + 2) * 1024) << "KiB";
#else
  (void)grown;
#endif
}

MitmBody protoBodyOf(const QByteArray& bytes, bool truncated = false) {
  MitmBody b;
  b.data = bytes.toBase64().toStdString();
  b.truncated = truncated;
  return b;
}

TEST(MitmBodyReading, ProtobufAndGrpcByTypeAndAsALastGuess) {
  const QByteArray msg = hex("1a03089601");
  auto grpc = readMitmBody(protoBodyOf(frame(0, msg)), "application/grpc");
  EXPECT_EQ(grpc.kind, MitmBodyKind::text);
  EXPECT_EQ(grpc.format, MitmBodyFormat::protobuf);
  EXPECT_EQ(grpc.text.toStdString(), "# 1\n3 {\n  1: 150\n}");
  EXPECT_EQ(grpc.preview, grpc.text);

  auto proto = readMitmBody(protoBodyOf(msg), "application/x-protobuf; charset=binary");
  EXPECT_EQ(proto.format, MitmBodyFormat::protobuf);
  EXPECT_TRUE(proto.charset.empty());

  // Unreadable gRPC-Web frames go on to the text steps, not to the plain reader.
  auto web = readMitmBody(protoBodyOf("plain words"), "application/grpc-web+proto");
  EXPECT_EQ(web.kind, MitmBodyKind::text);
  EXPECT_EQ(web.format, MitmBodyFormat::plain);
  EXPECT_EQ(web.text.toStdString(), "plain words");

  // No type of its own: guessed unless cut.
  EXPECT_EQ(readMitmBody(protoBodyOf(hex("08960100ff")), "").format, MitmBodyFormat::plain);
  EXPECT_EQ(readMitmBody(protoBodyOf(hex("0896011aff")), "application/octet-stream").kind, MitmBodyKind::binary);
  const QByteArray opaque = hex("089601120300ff01");
  EXPECT_EQ(readMitmBody(protoBodyOf(opaque), "application/octet-stream").format, MitmBodyFormat::protobuf);
  EXPECT_EQ(readMitmBody(protoBodyOf(opaque, /*truncated=*/true), "").format, MitmBodyFormat::plain);
  EXPECT_EQ(readMitmBody(protoBodyOf(opaque), "application/pdf").kind, MitmBodyKind::binary);
}

}  // namespace
