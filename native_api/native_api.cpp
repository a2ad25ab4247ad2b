// Entry points and the function table of the native support library.
#include "native_api/native_api.h"

#include "native_api/charset.h"
#include "native_api/hot_keys.h"
#include "native_api/pipe_server.h"
#include "native_api/rope.h"
#include "native_api/rope_analysis.h"
#include "native_api/script_engine.h"
#include "native_api/wire_codec.h"
#include "native_api/worker_pool.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvex::native_api {
namespace {

// Fixed when the interface was generated; the app carries the same value.
constexpr std::uint32_t kInterfaceHash = 0x51A7C0DEu;

// These numbers arrive as the function argument of a dispatch call, so renumbering an entry would
// redirect calls the app already makes. Each is served by just one route, prepareRopeJob, runAsync
// or runSync; sent through the wrong dispatcher it ends in a panic reply.
enum Function : std::int32_t {
  kIpcServerBind = 1,
  kIpcServerClose = 2,
  kIpcServerEvents = 3,
  kIpcServerSend = 4,
  kRopeCachedLinesRange = 5,
  kRopeCharToLine = 6,
  kRopeCreate = 7,
  kRopeFromUtf8 = 8,
  kRopeGetText = 9,
  kRopeInsert = 10,
  kRopeLenChars = 11,
  kRopeLenLines = 12,
  kRopeLine = 13,
  kRopeLineToChar = 14,
  kRopeOpenFile = 15,
  kRopeRemove = 16,
  kRopeSameText = 17,
  kRopeSlice = 18,
  kRopeSnapshot = 19,
  kRopeUtf8Bytes = 20,
  kRopeUploadFinish = 21,
  kRopeUploadNew = 22,
  kRopeUploadPush = 23,
  kEvaluateScript = 24,
  kFoldsComputeAll = 25,
  kFoldsFindMatchingBracket = 26,
  kGuidesComputeViewport = 27,
  kHotKeyEvents = 28,
  kInitApp = 29,
  kSetHotKeys = 30,
  kTranscodeCharset = 31,
  kWordsExtract = 32,
};

// Kinds of EditorOpenError, in wire order.
enum class OpenErrorKind : std::uint32_t { notFound = 0, notUtf8 = 1, unreadable = 2 };

struct OpenError {
  OpenErrorKind kind;
  std::string message;
};

// Atomic because worker threads read it while the app may be storing it. Until it is set every
// post counts as refused, so postBytes answers false.
std::atomic<native_api_post_fn> postFn{nullptr};

// False when the app refused the message.
bool postBytes(std::int64_t port, const Bytes& message) {
  if (auto fn = postFn.load()) return fn(port, message.data(), message.size()) != 0;
  return false;
}

// A reference-counted server object; its address is the handle the app holds.
struct ServerBox {
  std::atomic<int> refs{1};
  std::unique_ptr<PipeServer> server;
};

// Turns the wire value back into a pointer. Only zero is caught here; a non-zero value has to be
// an address from an earlier bind whose reference is still held.
ServerBox* serverAt(std::uint64_t address) {
  if (address == 0) throw std::runtime_error("null IpcServer handle");
  return reinterpret_cast<ServerBox*>(static_cast<std::uintptr_t>(address));
}

void retainServer(ServerBox* box) { box->refs.fetch_add(1, std::memory_order_relaxed); }

// fetch_sub answers the count before the decrement, so 1 means this was the last reference.
// acq_rel makes the writes of earlier releasers visible to the thread that deletes the box.
void releaseServer(ServerBox* box) {
  if (box->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete box;
}

// Drops the reference the app passed along with a call once the call is done.
struct ConsumedRef {
  ServerBox* box;
  ~ConsumedRef() { releaseServer(box); }
};

// A document or an upload; like servers, the address is the handle. The
// mutex orders the loop's edits against snapshots taken for other threads.
struct RopeBox {
  std::atomic<int> refs{1};
  std::mutex mutex;
  Rope rope;

  // The result is built before the guard unlocks, so callers get a consistent text and can work on
  // it without holding up edits.
  Rope copy() {
    std::lock_guard lock(mutex);
    return rope;
  }
};

struct UploadBox {
  std::atomic<int> refs{1};
  std::mutex mutex;
  std::string bytes;
  bool finished = false;
};

template <class Box>
Box* boxAt(std::uint64_t address, const char* type) {
  if (address == 0) throw std::runtime_error(std::string("null ") + type + " handle");
  return reinterpret_cast<Box*>(static_cast<std::uintptr_t>(address));
}

template <class Box>
void releaseBox(Box* box) {
  if (box->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete box;
}

// Takes over one reference for a handle read from the arguments. Construction consumes eight bytes
// from the reader, so these objects must be declared in wire order. Copying is barred because two
// copies would release the same reference twice. When declared before a lock_guard, the box
// outlives the unlocking of its own mutex.
template <class Box>
struct ConsumedBox {
  Box* box;
  ConsumedBox(WireReader& in, const char* type) : box(boxAt<Box>(in.u64(), type)) {}
  ConsumedBox(const ConsumedBox&) = delete;
  ConsumedBox& operator=(const ConsumedBox&) = delete;
  ~ConsumedBox() { releaseBox(box); }
  Box* operator->() const { return box; }
};
using ConsumedRope = ConsumedBox<RopeBox>;
using ConsumedUpload = ConsumedBox<UploadBox>;

// Size reported beside a handle: 1000 bytes give 1256, while 3 GiB is capped at 0x7fffffff, the
// largest signed 32-bit value.
std::uint32_t sizeHint(std::uint64_t bytes) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes + 256, 0x7fffffffu));
}

// The body is the address as eight bytes, then the hint as four. The box's initial reference
// travels to the app with it, so nothing is released here. releaseUnclaimed relies on the address
// coming first.
Bytes handleReply(const void* box, std::uint32_t hint) {
  WireWriter w(Action::ok, 16);
  w.u64(reinterpret_cast<std::uintptr_t>(box));
  w.u32(hint);
  return std::move(w.buffer());
}

Bytes ropeReply(Rope rope) {
  auto* box = new RopeBox;
  const std::uint64_t bytes = rope.lenBytes();
  box->rope = std::move(rope);
  return handleReply(box, sizeHint(bytes));
}

Bytes openErrorReply(const OpenError& e) {
  WireWriter w(Action::error, e.message.size() + 16);
  w.u32(static_cast<std::uint32_t>(e.kind));
  w.string(e.message);
  return std::move(w.buffer());
}

// Decodes a whole document. Line breaks are "\n" only: a "\r\n" pair of
// a file written on Windows becomes "\n", so no line ends in a stray "\r".
Bytes documentReply(std::string bytes) {
  // Checked before line breaks are rewritten, so the reported offset counts in the bytes as they
  // came in.
  if (const std::size_t bad = firstInvalidUtf8(bytes); bad != std::string::npos) {
    return openErrorReply({OpenErrorKind::notUtf8, "the text is not valid UTF-8 (bad byte at offset " +
                                                       std::to_string(bad) + ")"});
  }
  if (bytes.find("\r\n") != std::string::npos) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Skips a '\r' only when '\n' follows directly: "a\r\nb" shrinks from four bytes to the
      // three of "a\nb", while a lone '\r' or one at the very end stays.
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
      out.push_back(bytes[i]);
    }
    bytes = std::move(out);
  }
  return ropeReply(Rope(bytes));
}

Bytes openFileReply(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return openErrorReply({OpenErrorKind::notFound, "no such file: " + path});
    return openErrorReply({OpenErrorKind::unreadable, "cannot read " + path + ": " + std::strerror(err)});
  }
  // Tested before fopen, because opening a named pipe for reading could block the worker until a
  // writer shows up.
  if (!S_ISREG(st.st_mode)) return openErrorReply({OpenErrorKind::unreadable, "not a regular file: " + path});
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    const int err = errno;
    if (err == ENOENT) return openErrorReply({OpenErrorKind::notFound, "no such file: " + path});
    return openErrorReply({OpenErrorKind::unreadable, "cannot read " + path + ": " + std::strerror(err)});
  }
  std::string bytes;
  // A starting size only: the loop reads until fread returns zero, so a file that has grown since
  // stat is still read to its end.
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.append(buf, n);
  // fread returns zero both at the end and on failure; ferror tells the two apart. errno is saved
  // before fclose, which may overwrite it.
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) return openErrorReply({OpenErrorKind::unreadable, "cannot read " + path + ": " + std::strerror(err)});
  return documentReply(std::move(bytes));
}

Bytes unitReply() { return Bytes{static_cast<std::uint8_t>(Action::ok)}; }

Bytes u64Reply(std::uint64_t v) {
  WireWriter w(Action::ok, 9);
  w.u64(v);
  return std::move(w.buffer());
}

Bytes boolReply(bool v) {
  WireWriter w(Action::ok, 2);
  w.boolean(v);
  return std::move(w.buffer());
}

Bytes stringListReply(const std::vector<std::string>& items) {
  std::size_t size = 8;
  for (const auto& s : items) size += s.size() + 4;
  WireWriter w(Action::ok, size);
  w.length(items.size());
  for (const auto& s : items) w.string(s);
  return std::move(w.buffer());
}

// The number must reach the end of the string: "42" gives 42, "42x" fails on the leftover
// character and "-1" on its value. The empty string needs its own test, since strtoll would answer
// 0 with nothing left over.
std::int64_t streamPort(const std::string& channel) {
  char* end = nullptr;
  const long long port = std::strtoll(channel.c_str(), &end, 10);
  if (channel.empty() || end == nullptr || *end != '\0' || port < 0) {
    throw std::runtime_error("bad stream channel name: " + channel);
  }
  return port;
}

// The body is the same for ok, error and panic; just the action byte differs. Error marks a
// failure the function expects, panic an exception caught by a dispatcher.
Bytes textReply(Action action, const std::string& text) {
  WireWriter w(action, text.size() + 8);
  w.string(text);
  return std::move(w.buffer());
}

std::string unknownFunction(std::int32_t func) { return "unknown native function " + std::to_string(func); }

// Runs on a worker. Expected failures come back as error replies; whatever is thrown out of here
// becomes a panic reply in native_api_dispatch_async.
Bytes runAsync(std::int32_t func, const Bytes& args) {
  WireReader in(args.data(), args.size());
  switch (func) {
    case kInitApp:
      return unitReply();
    case kIpcServerBind: {
      const std::string name = in.string();
      std::unique_ptr<PipeServer> server;
      try {
        server = PipeServer::bind(name, [](std::int64_t port, const Bytes& m) { postBytes(port, m); });
      } catch (const std::exception& e) {
        return textReply(Action::error, e.what());
      }
      auto* box = new ServerBox;
      box->server = std::move(server);
      WireWriter w(Action::ok, 16);
      w.u64(reinterpret_cast<std::uintptr_t>(box));
      w.u32(static_cast<std::uint32_t>(sizeof(ServerBox) + sizeof(PipeServer)));
      return std::move(w.buffer());
    }
    case kIpcServerClose: {
      // Declared first, so the reference is dropped after stop has returned, or if it throws.
      // Stopping does not delete the box by itself: other holders keep a valid handle to a stopped
      // server.
      ConsumedRef ref{serverAt(in.u64())};
      ref.box->server->stop();
      return unitReply();
    }
    case kIpcServerEvents: {
      ConsumedRef ref{serverAt(in.u64())};
      ref.box->server->attachEvents(streamPort(in.string()));
      return unitReply();
    }
    case kRopeFromUtf8: {
      auto [data, n] = in.bytes();
      return documentReply(std::string(reinterpret_cast<const char*>(data), n));
    }
    case kRopeOpenFile:
      return openFileReply(in.string());
    case kRopeUploadPush: {
      ConsumedUpload upload(in, "RopeUpload");
      auto [data, n] = in.bytes();
      std::lock_guard lock(upload->mutex);
      if (upload->finished) throw std::runtime_error("RopeUpload.push after finish");
      upload->bytes.append(reinterpret_cast<const char*>(data), n);
      return unitReply();
    }
    case kRopeUploadFinish: {
      ConsumedUpload upload(in, "RopeUpload");
      std::string bytes;
      {
        std::lock_guard lock(upload->mutex);
        if (upload->finished) throw std::runtime_error("RopeUpload.finish called twice");
        // Set before the text is decoded, so an upload that turns out not to be UTF-8 cannot be
        // finished again; it takes a new upload.
        upload->finished = true;
        bytes = std::move(upload->bytes);
        // A moved-from string has an unspecified value; this makes it definitely empty while other
        // references may keep the box alive.
        upload->bytes = std::string();
      }
      return documentReply(std::move(bytes));
    }
    case kEvaluateScript: {
      const std::string script = in.string();
      const std::string config = in.string();
      try {
        return textReply(Action::ok, evaluateScript(script, config));
      } catch (const ScriptError& e) {
        return textReply(Action::error, e.what());
      }
    }
    case kTranscodeCharset: {
      auto [data, n] = in.bytes();
      const std::string label = in.string();
      const bool lossy = in.boolean();
      const std::optional<std::string> text = transcodeCharset(data, n, label, lossy);
      WireWriter w(Action::ok, (text ? text->size() : 0) + 8);
      // The flag comes first and the string follows only when it is true, so the reader must test
      // the flag before reading on.
      w.boolean(text.has_value());
      if (text) w.string(*text);
      return std::move(w.buffer());
    }
    case kSetHotKeys: {
      const std::size_t count = in.length();
      std::vector<HotKeySpec> specs;
      for (std::size_t i = 0; i < count; ++i) {
        HotKeySpec spec;
        spec.action = in.u32();
        spec.key = in.u32();
        const std::size_t mods = in.length();
        for (std::size_t k = 0; k < mods; ++k) {
          const std::uint32_t m = in.u32();
          // Valid values are 0 to 5, so 6 throws. The list is decoded in full before setHotKeys is
          // called, so a bad entry leaves the registered keys as they were.
          if (m >= kHotKeyModifierCount) throw std::runtime_error("unknown hot-key modifier " + std::to_string(m));
          spec.modifiers.push_back(static_cast<HotKeyModifier>(m));
        }
        specs.push_back(std::move(spec));
      }
      std::vector<HotKeyFailure> failures;
      try {
        failures = setHotKeys(specs);
      } catch (const std::exception& e) {
        return textReply(Action::error, e.what());
      }
      WireWriter w(Action::ok, 64);
      w.length(failures.size());
      for (const auto& f : failures) {
        w.u32(f.action);
        w.string(f.message);
      }
      return std::move(w.buffer());
    }
    case kHotKeyEvents: {
      const std::int64_t port = streamPort(in.string());
      // The port is captured by value because the sink lives on after this call and its reader are
      // gone. Each press then posts an ok message holding the action number.
      addHotKeySink([port](std::uint32_t action) {
        WireWriter w(Action::ok, 8);
        w.u32(action);
        (void)postBytes(port, w.buffer());
      });
      return unitReply();
    }
    default:
      throw std::runtime_error(unknownFunction(func));
  }
}

// A reply the app refused (its caller went: the app is closing) owns the
// handle it carries, which nobody else will ever release.
void releaseUnclaimed(std::int32_t func, const Bytes& reply) {
  // Nine bytes are the action byte plus an eight-byte address; shorter replies and error or panic
  // ones carry no handle.
  if (reply.size() < 9 || reply[0] != static_cast<std::uint8_t>(Action::ok)) return;
  const std::uint64_t address = WireReader(reply.data() + 1, reply.size() - 1).u64();
  switch (func) {
    case kIpcServerBind:
      releaseServer(serverAt(address));
      break;
    case kRopeFromUtf8:
    case kRopeOpenFile:
    case kRopeUploadFinish:
      releaseBox(boxAt<RopeBox>(address, "RopeBridge"));
      break;
    // Ok replies of other functions may be long enough too, but hold text or counts instead of an
    // address. An asynchronous function that returns a new handle needs its own case above.
    default:
      break;
  }
}

// Whole-document work on a rope reads a snapshot taken when the call is
// made, so later edits on the loop neither race with it nor change it.
std::function<Bytes()> prepareRopeJob(std::int32_t func, const Bytes& args) {
  if (func != kRopeUtf8Bytes && func != kFoldsComputeAll && func != kWordsExtract) return nullptr;
  WireReader in(args.data(), args.size());
  // The app's reference is given up when this function returns. The job carries its own Rope, so
  // it no longer needs the box.
  ConsumedRope doc(in, "RopeBridge");
  Rope rope = doc->copy();
  switch (func) {
    case kRopeUtf8Bytes:
      return [rope] {
        WireWriter w(Action::ok, rope.lenBytes() + 8);
        w.string(rope.text());
        return std::move(w.buffer());
      };
    case kFoldsComputeAll: {
      // Limited before the cast, since a huge unsigned value would turn negative: 4 stays 4, 5000
      // becomes 1024.
      const auto tab = static_cast<std::int64_t>(std::min<std::uint64_t>(in.u64(), 1024));
      return [rope, tab] {
        const std::vector<FoldRange> folds = computeFolds(rope, tab);
        WireWriter w(Action::ok, folds.size() * 8 + 8);
        w.length(folds.size());
        for (const auto& f : folds) {
          w.u32(static_cast<std::uint32_t>(f.startLine));
          w.u32(static_cast<std::uint32_t>(f.endLine));
        }
        return std::move(w.buffer());
      };
    }
    // Only kWordsExtract gets here, thanks to the test at the top; a number added there without a
    // case here would run word extraction.
    default:
      return [rope] { return stringListReply(extractWords(rope)); };
  }
}

// Runs on the caller's thread and reads the arguments in place, as no work here outlives the call.
// Short reads and edits hold the document's mutex, while whole-text work such as bracket matching
// or guides uses a copy made under it.
Bytes runSync(std::int32_t func, const std::uint8_t* args, std::size_t len) {
  WireReader in(args, len);
  switch (func) {
    case kIpcServerSend: {
      ConsumedRef ref{serverAt(in.u64())};
      auto [data, n] = in.bytes();
      try {
        ref.box->server->send(data, n);
      } catch (const std::exception& e) {
        return textReply(Action::error, e.what());
      }
      return unitReply();
    }
    case kRopeCreate: {
      const std::string text = in.string();
      // Unlike in documentReply, bad text ends in a panic reply and "\r\n" pairs are not rewritten
      // here.
      if (!validUtf8(text)) throw std::runtime_error("RopeBridge.create got text that is not UTF-8");
      return ropeReply(Rope(text));
    }
    case kRopeUploadNew: {
      const std::uint64_t total = in.u64();
      auto* box = new UploadBox;
      // The size is a hint: a wrong one costs a reallocation, nothing more,
      // and an absurd one does not reserve memory up front.
      box->bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(total, 512ull << 20)));
      // The hint follows the announced total, not the capped reserve: 1 GiB reserves 512 MiB but
      // reports 1073742080.
      return handleReply(box, sizeHint(total));
    }
    case kRopeLenChars: {
      ConsumedRope doc(in, "RopeBridge");
      std::lock_guard lock(doc->mutex);
      return u64Reply(doc->rope.lenChars());
    }
    case kRopeLenLines: {
      ConsumedRope doc(in, "RopeBridge");
      std::lock_guard lock(doc->mutex);
      return u64Reply(doc->rope.lenLines());
    }
    case kRopeCharToLine: {
      ConsumedRope doc(in, "RopeBridge");
      const std::uint64_t pos = in.u64();
      std::lock_guard lock(doc->mutex);
      return u64Reply(doc->rope.charToLine(pos));
    }
    case kRopeLineToChar: {
      ConsumedRope doc(in, "RopeBridge");
      const std::uint64_t line = in.u64();
      std::lock_guard lock(doc->mutex);
      return u64Reply(doc->rope.lineToChar(line));
    }
    case kRopeLine: {
      ConsumedRope doc(in, "RopeBridge");
      const std::uint64_t line = in.u64();
      std::lock_guard lock(doc->mutex);
      return textReply(Action::ok, doc->rope.line(line));
    }
    case kRopeSlice: {
      ConsumedRope doc(in, "RopeBridge");
      const std::uint64_t start = in.u64();
      const std::uint64_t end = in.u64();
      std::lock_guard lock(doc->mutex);
      return textReply(Action::ok, doc->rope.slice(start, end));
    }
    case kRopeCachedLinesRange: {
      ConsumedRope doc(in, "RopeBridge");
      const std::uint64_t start = in.u64();
      const std::uint64_t end = in.u64();
      std::lock_guard lock(doc->mutex);
      return stringListReply(doc->rope.lines(start, end));
    }
    case kRopeInsert: {
      ConsumedRope doc(in, "RopeBridge");
      const std::uint64_t pos = in.u64();
      const std::string text = in.string();
      if (!validUtf8(text)) throw std::runtime_error("RopeBridge.insert got text that is not UTF-8");
      std::lock_guard lock(doc->mutex);
      doc->rope.insert(pos, text);
      return unitReply();
    }
    case kRopeRemove: {
      ConsumedRope doc(in, "RopeBridge");
      const std::uint64_t start = in.u64();
      const std::uint64_t end = in.u64();
      std::lock_guard lock(doc->mutex);
      doc->rope.remove(start, end);
      return unitReply();
    }
    case kRopeSameText: {
      ConsumedRope doc(in, "RopeBridge");
      ConsumedRope other(in, "RopeBridge");
      const std::uint64_t spliceStart = in.u64();
      const std::uint64_t spliceLength = in.u64();
      const std::string spliceText = in.string();
      // Copied one at a time: the two handles may be the same document.
      const Rope a = doc->copy();
      const Rope b = other->copy();
      return boolReply(a.sameText(b, spliceStart, spliceLength, spliceText));
    }
    case kRopeSnapshot: {
      ConsumedRope doc(in, "RopeBridge");
      // The reply holds a new box with its own mutex and count, so later edits through either
      // handle stay out of the other.
      return ropeReply(doc->copy());
    }
    case kRopeGetText: {
      ConsumedRope doc(in, "RopeBridge");
      return textReply(Action::ok, doc->copy().text());
    }
    case kFoldsFindMatchingBracket: {
      ConsumedRope doc(in, "RopeBridge");
      const std::uint64_t pos = in.u64();
      const std::optional<std::uint64_t> match = findMatchingBracket(doc->copy(), pos);
      WireWriter w(Action::ok, 10);
      w.boolean(match.has_value());
      if (match) w.u64(*match);
      return std::move(w.buffer());
    }
    case kGuidesComputeViewport: {
      ConsumedRope doc(in, "RopeBridge");
      const std::uint64_t first = in.u64();
      const std::uint64_t last = in.u64();
      const auto tab = static_cast<std::int64_t>(std::min<std::uint64_t>(in.u64(), 1024));
      const std::vector<GuideBlock> blocks = computeGuides(doc->copy(), first, last, tab);
      WireWriter w(Action::ok, blocks.size() * 16 + 8);
      w.length(blocks.size());
      for (const auto& b : blocks) {
        w.u32(static_cast<std::uint32_t>(b.startLine));
        w.u32(static_cast<std::uint32_t>(b.endLine));
        w.u32(static_cast<std::uint32_t>(b.indentLevel));
        w.u32(static_cast<std::uint32_t>(b.leadingColumns));
      }
      return std::move(w.buffer());
    }
    default:
      throw std::runtime_error(unknownFunction(func));
  }
}

}  // namespace
}  // namespace quorvex::native_api

using namespace quorvex::native_api;

extern "C" {

uint32_t native_api_interface_hash(void) { return kInterfaceHash; }

void native_api_set_post(native_api_post_fn post) { postFn.store(post); }

void native_api_dispatch_async(int32_t func, int64_t port, const uint8_t* args, size_t len) {
  // Copied because the job may run after this call has returned, when the caller's buffer may be
  // gone.
  Bytes copy(args, args + len);
  std::function<Bytes()> prepared;
  try {
    // Done on the calling thread, so the snapshot shows the document at the moment of the call,
    // before an edit the caller makes next.
    prepared = prepareRopeJob(func, copy);
  } catch (const std::exception& e) {
    const std::string why = e.what();
    // Handed to a worker as well, so the app gets its reply by the same path whether or not
    // preparing failed. The text is captured by value, since the exception ends with this handler.
    runOnWorker([port, why] { (void)postBytes(port, textReply(Action::panic, why)); });
    return;
  }
  runOnWorker([func, port, copy = std::move(copy), prepared = std::move(prepared)] {
    Bytes reply;
    try {
      reply = prepared ? prepared() : runAsync(func, copy);
    } catch (const std::exception& e) {
      reply = textReply(Action::panic, e.what());
    } catch (...) {
      reply = textReply(Action::panic, "unknown failure in native function " + std::to_string(func));
    }
    // By accepting the message the app takes over the reference inside it. Releasing is right only
    // after a refusal; doing it in both cases would free a box still in use.
    if (!postBytes(port, reply)) releaseUnclaimed(func, reply);
  });
}

uint8_t* native_api_dispatch_sync(int32_t func, const uint8_t* args, size_t len, size_t* out_len) {
  Bytes reply;
  // Exceptions may not cross the C interface, so they are turned into panic replies.
  try {
    reply = runSync(func, args, len);
  } catch (const std::exception& e) {
    reply = textReply(Action::panic, e.what());
  } catch (...) {
    reply = textReply(Action::panic, "unknown failure in native function " + std::to_string(func));
  }
  // malloc pairs with the free in native_api_free; the reply's own buffer would be gone on return.
  auto* out = static_cast<uint8_t*>(std::malloc(reply.size()));
  if (out == nullptr) {
    *out_len = 0;
    return nullptr;
  }
  std::memcpy(out, reply.data(), reply.size());
  *out_len = reply.size();
  return out;
}

void native_api_free(uint8_t* data, size_t) { std::free(data); }

// Adds a reference to a handle the app still holds. The address is used as it comes, so it must be
// that of a live server box, not null.
void native_api_ipc_server_retain(const void* handle) {
  retainServer(const_cast<ServerBox*>(static_cast<const ServerBox*>(handle)));
}

void native_api_ipc_server_release(const void* handle) {
  releaseServer(const_cast<ServerBox*>(static_cast<const ServerBox*>(handle)));
}

void native_api_rope_bridge_retain(const void* handle) {
  static_cast<RopeBox*>(const_cast<void*>(handle))->refs.fetch_add(1, std::memory_order_relaxed);
}

// Deletes the document when this was the last reference. Calls that take a document handle give up
// a reference as well, so the app has to retain once for each such call if it wants to keep the
// handle.
void native_api_rope_bridge_release(const void* handle) {
  releaseBox(static_cast<RopeBox*>(const_cast<void*>(handle)));
}

void native_api_rope_upload_retain(const void* handle) {
  static_cast<UploadBox*>(const_cast<void*>(handle))->refs.fetch_add(1, std::memory_order_relaxed);
}

void native_api_rope_upload_release(const void* handle) {
  releaseBox(static_cast<UploadBox*>(const_cast<void*>(handle)));
}

// Each call sets both limits, so changing one means passing the current value of the other as
// well.
void native_api_set_script_limits(uint32_t time_ms, uint64_t memory_bytes) {
  ScriptLimits limits;
  limits.time = std::chrono::milliseconds(time_ms);
  limits.memoryBytes = static_cast<std::size_t>(memory_bytes);
  setScriptLimits(limits);
}

}  // extern "C"
