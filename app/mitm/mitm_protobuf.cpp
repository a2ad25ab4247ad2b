#include "app/mitm/mitm_protobuf.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quorvex {

namespace {

constexpr int kMaxDepth = 16;
constexpr std::uint64_t kMaxFieldNumber = 536870911;  // 2^29 - 1
constexpr std::uint64_t kMaxGuessedFieldNumber = 65536;
constexpr qsizetype kHexLimit = 256;
constexpr std::size_t kInflateBudget = 8 * 1024 * 1024;

struct Field {
  enum class Kind { varint, fixed64, fixed32, text, message, bytes };
  std::uint64_t number = 0;
  Kind kind = Kind::varint;
  std::uint64_t value = 0;
  std::string text;  // the string, or the bytes' hex form
  std::vector<Field> nested;
};

using Bytes = const unsigned char*;

bool readVarint(Bytes d, std::size_t& pos, std::size_t end, std::uint64_t& out) {
  std::uint64_t result = 0;
  int shift = 0;
  for (;;) {
    if (pos >= end) return false;
    const unsigned char b = d[pos++];
    // Bits past 64 are dropped.
    if (shift < 64) result |= static_cast<std::uint64_t>(b & 0x7f) << shift;
    if (!(b & 0x80)) break;
    shift += 7;
    if (shift >= 70) return false;
  }
  out = result;
  return true;
}

std::uint64_t littleEndian(Bytes d, std::size_t pos, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | d[pos + static_cast<std::size_t>(i)];
  return v;
}

// Strict UTF-8 with no control bytes but tab, line feed and carriage return.
bool printable(Bytes d, std::size_t start, std::size_t end) {
  std::size_t i = start;
  while (i < end) {
    const unsigned char b = d[i];
    if (b < 0x80) {
      if (b < 32 && b != 9 && b != 10 && b != 13) return false;
      ++i;
      continue;
    }
    int extra = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if ((b & 0xe0) == 0xc0) {
      extra = 1, cp = b & 0x1f, min = 0x80;
    } else if ((b & 0xf0) == 0xe0) {
      extra = 2, cp = b & 0x0f, min = 0x800;
    } else if ((b & 0xf8) == 0xf0) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (end - i <= static_cast<std::size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char c = d[i + static_cast<std::size_t>(k)];
      if ((c & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3f);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

std::string hexForm(Bytes d, std::size_t start, std::size_t end) {
  static const char* digits = "0123456789abcdef";
  const std::size_t total = end - start;
  const std::size_t shown = std::min<std::size_t>(total, kHexLimit);
  std::string out = "<";
  for (std::size_t i = 0; i < shown; ++i) {
    out += digits[d[start + i] >> 4];
    out += digits[d[start + i] & 0xf];
  }
  if (total > static_cast<std::size_t>(kHexLimit)) out += "\xe2\x80\xa6 " + std::to_string(total) + " bytes";
  return out + ">";
}

std::string hexForm(const QByteArray& b) {
  return hexForm(reinterpret_cast<Bytes>(b.constData()), 0, static_cast<std::size_t>(b.size()));
}

std::optional<std::vector<Field>> parse(Bytes d, std::size_t start, std::size_t end, int depth, bool cut);

Field lengthDelimited(Bytes d, std::uint64_t number, std::size_t start, std::size_t end, int depth) {
  Field f;
  f.number = number;
  if (printable(d, start, end)) {
    f.kind = Field::Kind::text;
    f.text.assign(reinterpret_cast<const char*>(d + start), end - start);
    return f;
  }
  if (depth < kMaxDepth) {
    if (auto nested = parse(d, start, end, depth + 1, false); nested && !nested->empty()) {
      f.kind = Field::Kind::message;
      f.nested = std::move(*nested);
      return f;
    }
  }
  f.kind = Field::Kind::bytes;
  f.text = hexForm(d, start, end);
  return f;
}

std::optional<std::vector<Field>> parse(Bytes d, std::size_t start, std::size_t end, int depth, bool cut) {
  std::vector<Field> fields;
  std::size_t pos = start;
  auto stop = [&]() -> std::optional<std::vector<Field>> {
    if (cut && !fields.empty()) return fields;
    return std::nullopt;
  };
  while (pos < end) {
    std::uint64_t key = 0;
    if (!readVarint(d, pos, end, key)) return stop();
    const std::uint64_t number = key >> 3;
    if (number == 0 || number > kMaxFieldNumber) return stop();
    Field f;
    f.number = number;
    switch (key & 7) {
      case 0:
        if (!readVarint(d, pos, end, f.value)) return stop();
        f.kind = Field::Kind::varint;
        break;
      case 1:
        if (end - pos < 8) return stop();
        f.kind = Field::Kind::fixed64;
        f.value = littleEndian(d, pos, 8);
        pos += 8;
        break;
      case 2: {
        std::uint64_t length = 0;
        if (!readVarint(d, pos, end, length)) return stop();
        if (static_cast<std::int64_t>(length) < 0 || length > end - pos) return stop();
        f = lengthDelimited(d, number, pos, pos + length, depth);
        pos += length;
        break;
      }
      case 5:
        if (end - pos < 4) return stop();
        f.kind = Field::Kind::fixed32;
        f.value = littleEndian(d, pos, 4);
        pos += 4;
        break;
      default:
        return stop();  // groups and undefined types
    }
    fields.push_back(std::move(f));
  }
  return fields;
}

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string fixedHex(std::uint64_t v, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%0*llx", digits, static_cast<unsigned long long>(v));
  return buf;
}

void write(std::string& out, const std::vector<Field>& fields, const std::string& indent) {
  for (const Field& f : fields) {
    out += indent + std::to_string(f.number);
    switch (f.kind) {
      case Field::Kind::varint: out += ": " + std::to_string(f.value) + "\n"; break;
      case Field::Kind::fixed64: out += ": " + fixedHex(f.value, 16) + "\n"; break;
      case Field::Kind::fixed32: out += ": " + fixedHex(f.value, 8) + "\n"; break;
      case Field::Kind::text: out += ": " + jsonString(f.text) + "\n"; break;
      case Field::Kind::bytes: out += ": " + f.text + "\n"; break;
      case Field::Kind::message:
        out += " {\n";
        write(out, f.nested, indent + "  ");
        out += indent + "}\n";
        break;
    }
  }
}

void trimEnd(std::string& s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
}

// Gzip (or zlib) stream inflated, or nothing when it is corrupt or its
// output passes `limit`. Output is checked before it is kept and the buffer
// grows no further than the limit, so a small bomb never holds more.
std::optional<QByteArray> gunzip(const QByteArray& in, std::size_t limit) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 32) != Z_OK) return std::nullopt;
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
  z.avail_in = static_cast<uInt>(in.size());
  QByteArray out;
  unsigned char chunk[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_FINISH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return std::nullopt;
    const auto produced = static_cast<qsizetype>(sizeof chunk - z.avail_out);
    const qsizetype needed = out.size() + produced;
    if (static_cast<std::size_t>(needed) > limit) return std::nullopt;
    if (needed > out.capacity()) {
      out.reserve(std::min(static_cast<qsizetype>(limit), std::max(needed, 2 * out.capacity())));
    }
    out.append(reinterpret_cast<const char*>(chunk), produced);
    // Input ended before the stream did: corrupt.
    if (rc == Z_BUF_ERROR && produced == 0) return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<QString> mitmProtobufText(const QByteArray& bytes, bool cut, bool guessed) {
  const auto* d = reinterpret_cast<Bytes>(bytes.constData());
  const auto fields = parse(d, 0, static_cast<std::size_t>(bytes.size()), 0, cut);
  if (!fields || fields->empty()) return std::nullopt;
  if (guessed) {
    for (const Field& f : *fields) {
      if (f.number > kMaxGuessedFieldNumber) return std::nullopt;
    }
  }
  std::string out;
  write(out, *fields, "");
  trimEnd(out);
  return QString::fromStdString(out);
}

std::optional<QString> mitmGrpcText(const QByteArray& bytes, bool truncated) {
  const auto* d = reinterpret_cast<Bytes>(bytes.constData());
  const std::size_t size = static_cast<std::size_t>(bytes.size());
  std::size_t pos = 0;
  int frames = 0;
  std::size_t used = 0;
  std::string out;
  while (size - pos >= 5) {
    const unsigned char flags = d[pos];
    const std::uint64_t length = (static_cast<std::uint64_t>(d[pos + 1]) << 24) | (d[pos + 2] << 16) |
                                 (d[pos + 3] << 8) | d[pos + 4];
    const std::uint64_t frameEnd = pos + 5 + length;
    if (frameEnd > size) {
      if (truncated) break;
      return std::nullopt;
    }
    out += "# " + std::to_string(++frames) + "\n";
    const QByteArray message = bytes.mid(static_cast<qsizetype>(pos + 5), static_cast<qsizetype>(length));
    std::string text;
    if (flags & 0x80) {
      text = QString::fromLatin1(message).trimmed().toStdString();
    } else if (flags & 0x01) {
      const auto inflated = gunzip(message, kInflateBudget - used);
      if (inflated) used += static_cast<std::size_t>(inflated->size());
      const auto read = inflated ? mitmProtobufText(*inflated) : std::nullopt;
      text = read ? read->toStdString() : hexForm(inflated ? *inflated : message);
    } else {
      const auto read = mitmProtobufText(message);
      text = read ? read->toStdString() : hexForm(message);
    }
    out += text + "\n";
    pos = static_cast<std::size_t>(frameEnd);
  }
  if (frames == 0) return std::nullopt;
  if (!truncated && pos != size) return std::nullopt;
  trimEnd(out);
  return QString::fromStdString(out);
}

}  // namespace quorvex
