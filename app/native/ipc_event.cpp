#include "app/native/ipc_event.h"

namespace quorvex {

std::string toString(IpcEventKind kind) {
  switch (kind) {
    case IpcEventKind::connected: return "IpcEventKind.connected";
    case IpcEventKind::message: return "IpcEventKind.message";
    case IpcEventKind::disconnected: return "IpcEventKind.disconnected";
    case IpcEventKind::failed: return "IpcEventKind.failed";
  }
  return "IpcEventKind." + std::to_string(static_cast<std::uint32_t>(kind));
}

std::size_t hashValue(const IpcEvent& e) {
  std::size_t h = std::hash<std::uint32_t>()(static_cast<std::uint32_t>(e.kind));
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(e.pid ? std::hash<std::uint32_t>()(*e.pid) + 1 : 0);
  mix(std::hash<const void*>()(e.payload.constData()));
  mix(static_cast<std::size_t>(e.payload.size()));
  mix(e.message ? std::hash<std::string>()(*e.message) + 1 : 0);
  return h;
}

IpcEvent decodeIpcEvent(ByteReader& r) {
  IpcEvent e;
  e.kind = r.readEnum<IpcEventKind>(kIpcEventKindCount);
  e.pid = r.readOptional([](ByteReader& x) { return x.readU32(); });
  e.payload = r.readBytes();
  e.message = r.readOptional([](ByteReader& x) { return x.readString(); });
  return e;
}

void encodeIpcEvent(ByteWriter& w, const IpcEvent& e) {
  w.writeEnum(e.kind);
  w.writeOptional(e.pid, [](ByteWriter& x, std::uint32_t v) { x.writeU32(v); });
  w.writeBytes(e.payload);
  w.writeOptional(e.message, [](ByteWriter& x, const std::string& v) { x.writeString(v); });
}

}  // namespace quorvex
