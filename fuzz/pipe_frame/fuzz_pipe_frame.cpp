// The pipe's readers: a core frame (call or reply) and the events of a
// "message" call, and the native pipe server's event records. A frame either
// reads or fails with a format error, and what reads survives being written.
#include "app/common/app_exception.h"
#include "app/core/core_method.h"
#include "app/native/ipc_event.h"
#include "fuzz/fuzz_check.h"

using namespace quorvex;

namespace {

void checkFrame(std::string_view bytes) {
  CoreFrame frame;
  try {
    frame = readCoreFrame(bytes);
  } catch (const FormatException&) {
    return;
  }
  if (const auto* call = std::get_if<CoreMethodCall>(&frame)) {
    const CoreFrame back = readCoreFrame(encodeCoreCall(*call));
    fuzz::check(std::holds_alternative<CoreMethodCall>(back) && std::get<CoreMethodCall>(back) == *call,
                "a call changes when written: " + encodeCoreCall(*call));
    if (call->method == CoreMethod::message) {
      const CoreEventsRead read = readCoreEvents(call->arguments);
      std::size_t objects = 0;
      if (call->arguments.is_array()) {
        for (const auto& e : call->arguments) objects += e.is_object() ? 1 : 0;
      } else {
        objects = call->arguments.is_object() ? 1 : 0;
      }
      fuzz::check(read.events.size() + read.errors.size() == objects, "an event object was neither read nor refused");
      for (const auto& event : read.events)
        fuzz::check(CoreEvent::fromJson(event.toJson()) == event, "an event changes through its codec");
    }
    return;
  }
  const auto& reply = std::get<CoreMethodResponse>(frame);
  const std::string written = fuzz::shown(reply.toJson());
  const CoreFrame back = readCoreFrame(written);
  fuzz::check(std::holds_alternative<CoreMethodResponse>(back) && std::get<CoreMethodResponse>(back) == reply,
              "a reply changes when written: " + written);
}

void checkIpcEvent(const char* data, std::size_t size) {
  IpcEvent event;
  try {
    ByteReader r(data, size);
    event = decodeIpcEvent(r);
  } catch (const NativeBridgeError&) {
    return;
  }
  ByteWriter w;
  encodeIpcEvent(w, event);
  ByteReader r(w.bytes());
  const IpcEvent back = decodeIpcEvent(r);
  fuzz::check(r.atEnd(), "the written event has bytes left over");
  fuzz::check(back.kind == event.kind && back.pid == event.pid && back.payload == event.payload &&
                  back.message == event.message,
              "an event changes when written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkFrame(fuzz::text(data, size));
  checkIpcEvent(reinterpret_cast<const char*>(data), size);
  return 0;
}
