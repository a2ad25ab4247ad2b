// One event of the native pipe server.
#pragma once

#include "app/native/native_codec.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvex {

enum class IpcEventKind : std::uint32_t { connected = 0, message = 1, disconnected = 2, failed = 3 };
inline constexpr std::uint32_t kIpcEventKindCount = 4;

// "IpcEventKind.connected", ...
std::string toString(IpcEventKind kind);

struct IpcEvent {
  IpcEventKind kind = IpcEventKind::connected;
  std::optional<std::uint32_t> pid;  // on connected
  QByteArray payload;                // on message: one whole frame
  std::optional<std::string> message;  // on disconnected: the reason; on failed: the error

  // The payload counts as equal only when it is the same buffer (a shared
  // copy), not merely the same bytes.
  bool operator==(const IpcEvent& o) const {
    return kind == o.kind && pid == o.pid && payload.constData() == o.payload.constData() &&
           payload.size() == o.payload.size() && message == o.message;
  }
};

std::size_t hashValue(const IpcEvent& e);

// Fields in wire order: kind, pid, payload, message.
IpcEvent decodeIpcEvent(ByteReader& r);
void encodeIpcEvent(ByteWriter& w, const IpcEvent& e);

}  // namespace quorvex

template <>
struct std::hash<quorvex::IpcEvent> {
  std::size_t operator()(const quorvex::IpcEvent& e) const { return quorvex::hashValue(e); }
};
