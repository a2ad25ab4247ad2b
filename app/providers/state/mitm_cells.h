// The man-in-the-middle capture as the screens read it: the exchanges the
// core recorded for one connection, one exchange, and whether the user
// accepted the warning shown before exchanges are exported. The capture
// cells read themselves again every 2 s while the capture still runs.
#pragma once

#include "app/mitm/mitm_body.h"
#include "app/models/mitm_capture.h"
#include "app/providers/state/cell.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace quorvex::state {

// Remembered for the rest of the run only: the warning shows again after
// the next start.
class MitmExportWarned : public Notifier<bool> {
 public:
  bool build() override { return false; }
  bool accept() {
    setValue(true);
    return true;
  }
};

inline constexpr Duration kMitmRereadDelay{2000};

extern const NotifierProvider<MitmExportWarned> mitmExportWarnedProvider;
// Connection id -> its exchanges; final once the list is closed and no
// exchange is pending.
extern const Family<std::string, AsyncProvider<MitmExchangeList>> mitmExchangesProvider;
// Exchange id -> the exchange (none when the core has none); final once it
// is no longer pending.
extern const Family<Int, AsyncProvider<std::optional<MitmExchange>>> mitmExchangeProvider;

// Which body of which exchange, and the Content-Type it was sent with.
struct MitmBodyKey {
  Int id = 0;
  std::string contentType;
  bool response = false;
  bool operator==(const MitmBodyKey&) const = default;
  bool operator<(const MitmBodyKey& o) const {
    return std::tie(id, contentType, response) < std::tie(o.id, o.contentType, o.response);
  }
};

// Bytes in a named charset converted to UTF-8, or none when that cannot be
// done. Replaceable (the native library's converter by default).
using MitmCharsetTranscoder =
    std::function<Task<std::optional<QByteArray>>(const QByteArray& bytes, const std::string& charset, bool lossy)>;
MitmCharsetTranscoder& mitmCharsetTranscoder();

// The body prepared for display, with its declared charset applied; none
// when the core has no such body.
extern const Family<MitmBodyKey, AsyncProvider<std::optional<MitmBodyContent>>> mitmBodyProvider;

}  // namespace quorvex::state
