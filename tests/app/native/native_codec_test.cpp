#include "app/native/ipc_event.h"
#include "app/native/native_codec.h"
#include "app/native/native_lib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorvex;

namespace {

enum class Colour { red, green, blue };

QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

TEST(NativeCodec, ScalarsAndStringsBothWays) {
  ByteWriter w;
  w.writeBool(true);
  w.writeBool(false);
  w.writeU32(0xA1B2C3D4u);
  w.writeUsize(0x0102030405060708ull);
  w.writeString(std::string("h\xC3\xA9llo \xE2\x82\xAC"));  // "héllo €": 7 characters, 10 bytes
  w.writeEnum(Colour::blue);
  const QByteArray out = w.bytes();
  EXPECT_EQ(out.left(10), bytes({1, 0, 0xD4, 0xC3, 0xB2, 0xA1, 8, 7, 6, 5}));
  EXPECT_EQ(out.mid(14, 4), bytes({10, 0, 0, 0}));  // byte length, not characters
  EXPECT_EQ(out.right(4), bytes({2, 0, 0, 0}));

  ByteReader r(out);
  EXPECT_TRUE(r.readBool());
  EXPECT_FALSE(r.readBool());
  EXPECT_EQ(r.readU32(), 0xA1B2C3D4u);
  EXPECT_EQ(r.readUsize(), 0x0102030405060708ull);
  EXPECT_EQ(r.readString(), "h\xC3\xA9llo \xE2\x82\xAC");
  EXPECT_EQ(r.readEnum<Colour>(3), Colour::blue);
  EXPECT_TRUE(r.atEnd());

  // Any non-zero byte reads as true.
  const QByteArray looseBytes = bytes({7});
  ByteReader loose(looseBytes);
  EXPECT_TRUE(loose.readBool());

  ByteWriter q;
  q.writeString(QStringLiteral("日本"));
  EXPECT_EQ(q.bytes().left(4), bytes({6, 0, 0, 0}));
}

TEST(NativeCodec, ByteListsListsOptionalsAndHandles) {
  ByteWriter w;
  w.writeBytes(bytes({0, 255, 7}));
  w.writeBytes(std::vector<int>{1, 2});
  w.writeList(std::vector<std::uint32_t>{5, 6}, [](ByteWriter& x, std::uint32_t v) { x.writeU32(v); });
  w.writeOptional(std::optional<std::uint32_t>(), [](ByteWriter& x, std::uint32_t v) { x.writeU32(v); });
  w.writeOptional(std::optional<std::uint32_t>(9), [](ByteWriter& x, std::uint32_t v) { x.writeU32(v); });
  w.writeHandle(0x1122334455667788ull);
  w.writeU32(64);  // a handle result carries a size hint after the address
  const QByteArray out = w.bytes();
  // Absent optional: the single byte 0; present: 1 then the value.
  EXPECT_EQ(out.mid(25, 6), bytes({0, 1, 9, 0, 0, 0}));

  ByteReader r(out);
  EXPECT_EQ(r.readBytes(), bytes({0, 255, 7}));
  EXPECT_EQ(r.readBytes(), bytes({1, 2}));
  EXPECT_EQ(r.readList([](ByteReader& x) { return x.readU32(); }), (std::vector<std::uint32_t>{5, 6}));
  EXPECT_EQ(r.readOptional([](ByteReader& x) { return x.readU32(); }), std::nullopt);
  EXPECT_EQ(r.readOptional([](ByteReader& x) { return x.readU32(); }), std::optional<std::uint32_t>(9));
  EXPECT_EQ(r.readHandle(), (NativeHandleResult{0x1122334455667788ull, 64}));
  EXPECT_TRUE(r.atEnd());

  ByteWriter bad;
  EXPECT_THROW(bad.writeBytes(std::vector<int>{1, 256}), NativeBridgeError);
  EXPECT_TRUE(bad.bytes().isEmpty() || bad.bytes().size() == 4);
}

TEST(NativeCodec, MalformedInputIsRefused) {
  struct Case {
    const char* name;
    QByteArray data;
  };
  const std::vector<Case> strings = {
      {"truncated length", bytes({3, 0})},
      {"truncated body", bytes({3, 0, 0, 0, 'a'})},
      {"negative length", bytes({0xFF, 0xFF, 0xFF, 0xFF})},
      {"lone continuation", bytes({1, 0, 0, 0, 0x80})},
      {"overlong slash", bytes({2, 0, 0, 0, 0xC0, 0xAF})},
      {"surrogate", bytes({3, 0, 0, 0, 0xED, 0xA0, 0x80})},
      {"beyond U+10FFFF", bytes({4, 0, 0, 0, 0xF4, 0x90, 0x80, 0x80})},
      {"cut sequence", bytes({2, 0, 0, 0, 0xE2, 0x82})},
  };
  for (const auto& c : strings) {
    ByteReader r(c.data);
    EXPECT_THROW(r.readString(), NativeBridgeError) << c.name;
  }
  const QByteArray eBytes = bytes({3, 0, 0, 0});
  ByteReader e(eBytes);
  EXPECT_THROW(e.readEnum<Colour>(3), NativeBridgeError);
}

TEST(NativeReply, ActionCodes) {
  NativeErrorDecoder none;
  {
    const QByteArray rBytes = bytes({0, 42});
    ByteReader r(rBytes);
    readReplyAction(r, none);
    EXPECT_EQ(r.readU8(), 42);
  }
  {
    const QByteArray rBytes = bytes({1, 3, 0, 0, 0, 'b', 'a', 'd'});
    ByteReader r(rBytes);
    try {
      readReplyAction(r, decodeStringError);
      FAIL();
    } catch (const NativeLibraryError& e) {
      EXPECT_STREQ(e.what(), "bad");
    }
  }
  {
    // Without a declared error type the raw bytes are quoted.
    const QByteArray rBytes = bytes({1, 0xAB, 0xCD});
    ByteReader r(rBytes);
    try {
      readReplyAction(r, none);
      FAIL();
    } catch (const NativeBridgeError& e) {
      EXPECT_NE(std::string(e.what()).find("ab cd"), std::string::npos) << e.what();
    }
  }
  {
    const QByteArray rBytes = bytes({3, 4, 0, 0, 0, 'o', 'o', 'p', 's'});
    ByteReader r(rBytes);
    try {
      readReplyAction(r, decodeStringError);
      FAIL();
    } catch (const NativePanicException& e) {
      EXPECT_EQ(e.message(), "oops");
    }
  }
  for (int code : {4, 200}) {
    const QByteArray rBytes = bytes({code});
    ByteReader r(rBytes);
    try {
      readReplyAction(r, decodeStringError);
      FAIL();
    } catch (const NativeBridgeError& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(code)), std::string::npos) << e.what();
    }
  }
  const QByteArray emptyBytes = QByteArray{};
  ByteReader empty(emptyBytes);
  EXPECT_THROW(readReplyAction(empty, none), NativeBridgeError);
}

TEST(IpcEventCodec, FieldsInWireOrderAndBufferIdentity) {
  IpcEvent connected{IpcEventKind::connected, std::nullopt, QByteArray(), std::nullopt};
  ByteWriter w;
  encodeIpcEvent(w, connected);
  EXPECT_EQ(w.bytes(), bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ByteReader r(w.bytes());
  const IpcEvent back = decodeIpcEvent(r);
  EXPECT_EQ(back.kind, IpcEventKind::connected);
  EXPECT_FALSE(back.pid.has_value());
  EXPECT_TRUE(r.atEnd());

  IpcEvent gone{IpcEventKind::disconnected, 77u, QByteArray("x"), std::string("reset")};
  ByteWriter w2;
  encodeIpcEvent(w2, gone);
  ByteReader r2(w2.bytes());
  const IpcEvent gone2 = decodeIpcEvent(r2);
  EXPECT_EQ(gone2.pid, 77u);
  EXPECT_EQ(gone2.message, "reset");
  EXPECT_EQ(gone2.payload, QByteArray("x"));

  // Same bytes in another buffer: not equal; a shared copy: equal, same hash.
  EXPECT_FALSE(gone == gone2);
  const IpcEvent copy = gone;
  EXPECT_TRUE(copy == gone);
  EXPECT_EQ(std::hash<IpcEvent>()(copy), std::hash<IpcEvent>()(gone));
  EXPECT_EQ(toString(IpcEventKind::failed), "IpcEventKind.failed");

  const QByteArray badKindBytes = bytes({4, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ByteReader badKind(badKindBytes);
  EXPECT_THROW(decodeIpcEvent(badKind), NativeBridgeError);
}

}  // namespace
