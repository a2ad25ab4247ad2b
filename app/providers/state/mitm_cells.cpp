/*
 * Fetches exchange lists, single exchanges and bodies from the core and turns its JSON into cell
 * values. Lists and exchanges poll: a build that finds unfinished data starts a timer that
 * invalidates its own cell, and the next build decides anew, so polling stops at the first final
 * answer. A body has no timer; it is decoded in a worker and, when a charset is named, converted
 * and decoded a second time.
 */
#include "app/providers/state/mitm_cells.h"

#include "app/common/common_print.h"
#include "app/core/core_handler.h"
#include "app/models/enums.h"
#include "app/native/script_bindings.h"
#include "app/providers/state/runtime_cells.h"

#include <algorithm>

namespace quorvex::state {

namespace {

// Builds the cell again after a while; the timer dies with the cell.
void rereadLater(Ref ref) {
  const Scheduler::TimerId timer =
      scheduler().startTimer(kMitmRereadDelay, ref.taskScope().guard([ref]() mutable { ref.invalidateSelf(); }));
  ref.onDispose([timer] { scheduler().cancelTimer(timer); });
}

// The coroutines take the Ref by value: the one handed to a build lives only
// until the build's first suspension.
Task<MitmExchangeList> readExchanges(Ref ref, std::string id) {
  auto reading = ref.read(coreHandlerProvider)->getMitmExchanges(id);
  const Json raw = co_await reading;
  MitmExchangeList list = MitmExchangeList::fromJson(raw);
  // A closed list can still hold a pending exchange, so both are tested: closed with one pending
  // is read again after 2000 ms, closed with none is final. An open list without exchanges is also
  // read again.
  const bool pending =
      std::any_of(list.exchanges.begin(), list.exchanges.end(), [](const MitmExchangeSummary& s) { return s.pending; });
  if (!list.closed || pending) rereadLater(ref);
  co_return list;
}

Task<std::optional<MitmExchange>> readExchange(Ref ref, Int id) {
  auto reading = ref.read(coreHandlerProvider)->getMitmExchange(id);
  const std::optional<Json> raw = co_await reading;
  // Returns before the timer is started, so an exchange the core does not have is not polled for.
  if (!raw) co_return std::nullopt;
  MitmExchange exchange = MitmExchange::fromJson(*raw);
  if (exchange.pending) rereadLater(ref);
  co_return exchange;
}

Task<std::optional<MitmBodyContent>> readBody(Ref ref, MitmBodyKey key) {
  auto reading = ref.read(coreHandlerProvider)->getMitmBody(key.id, key.response);
  const std::optional<Json> raw = co_await reading;
  if (!raw) co_return std::nullopt;
  const MitmBody body = MitmBody::fromJson(*raw);
  const std::string contentType = key.contentType;
  auto decoding = runInWorker([body, contentType] { return readMitmBody(body, contentType); });
  const MitmBodyContent first = co_await decoding;
  // Without a named charset the first decoding is the result and the transcoder is not called.
  if (first.charset.empty()) co_return first;
  std::optional<QByteArray> converted;
  std::exception_ptr failure;
  try {
    // A truncated body may end inside a multi-byte character, so the flag is handed on as `lossy`.
    auto converting = mitmCharsetTranscoder()(first.bytes, first.charset, first.truncated);
    converted = co_await converting;
  } catch (...) {
    failure = std::current_exception();
  }
  // A failed conversion does not fail the cell: like a conversion that gives none, it falls back
  // to the first decoding. Errors from the core or the worker do reach the cell.
  if (failure) {
    commonPrint().log("Reading " + first.charset + " failed: " + compactError(failure), LogLevel::info);
    co_return first;
  }
  if (!converted) co_return first;
  const QByteArray bytes = *converted;
  auto reading2 = runInWorker([first, bytes, contentType] { return readMitmCharsetText(first, bytes, contentType); });
  co_return co_await reading2;
}

}  // namespace

// Hands out a reference to the one stored function, so assigning to it changes the converter for
// later calls.
MitmCharsetTranscoder& mitmCharsetTranscoder() {
  static MitmCharsetTranscoder transcoder = [](const QByteArray& bytes, const std::string& charset, bool lossy) {
    return transcodeCharset(bytes, charset, lossy);
  };
  return transcoder;
}

const Family<MitmBodyKey, AsyncProvider<std::optional<MitmBodyContent>>> mitmBodyProvider(
    "mitmBodyProvider",
    [](std::string name, const MitmBodyKey& key) {
      return std::make_unique<AsyncProvider<std::optional<MitmBodyContent>>>(
          std::move(name), [key](Ref& ref) { return readBody(ref, key); }, /*keepAlive=*/false);
    },
    [](const MitmBodyKey& k) {
      // Key {7, "text/html", true} reads "7, contentType: text/html, response: true".
      return std::to_string(k.id) + ", contentType: " + k.contentType +
             ", response: " + (k.response ? "true" : "false");
    });

const NotifierProvider<MitmExportWarned> mitmExportWarnedProvider("mitmExportWarnedProvider");

const Family<std::string, AsyncProvider<MitmExchangeList>> mitmExchangesProvider(
    "mitmExchangesProvider", [](std::string name, const std::string& id) {
      // The builder runs again on each re-read, after this factory has returned, so it captures
      // its own copy of the id.
      return std::make_unique<AsyncProvider<MitmExchangeList>>(
          std::move(name), [id](Ref& ref) { return readExchanges(ref, id); }, /*keepAlive=*/false);
    });

const Family<Int, AsyncProvider<std::optional<MitmExchange>>> mitmExchangeProvider(
    "mitmExchangeProvider", [](std::string name, const Int& id) {
      return std::make_unique<AsyncProvider<std::optional<MitmExchange>>>(
          std::move(name), [id](Ref& ref) { return readExchange(ref, id); }, /*keepAlive=*/false);
    });

}  // namespace quorvex::state
